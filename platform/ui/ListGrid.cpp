/*
 * ListGridProxy sits between an SQL query model and a read-only QTableView. Each column of the
 * source is matched by field name, ignoring case, to a ListColumn. The result is cached in
 * m_byColumn until the source signals that its columns may have changed. data() uses that match to
 * format display text, give numbers for spreadsheet export, right-align money and colour rows.
 * lessThan sorts by the column's kind. applyTo sets the titles, hides unlisted fields and orders
 * the columns, so it is called after setUpListGrid and again whenever the source's query changes.
 */
#include "platform/ui/ListGrid.h"

#include "platform/db/KeysetModel.h"
#include "platform/db/Money.h"
#include "platform/db/Sql.h"
#include "platform/excel/ExcelWriter.h"

#include <QHeaderView>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

#include <cmath>

ListGridProxy::ListGridProxy(QSqlQueryModel* source, QList<ListColumn> columns, QObject* parent)
    : QSortFilterProxyModel(parent), m_source(source), m_columns(std::move(columns))
{
    setSourceModel(source);
    // The source's columns change only with its query.
    const auto forget = [this] { m_mapped = false; };
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, forget);
    connect(source, &QAbstractItemModel::modelReset, this, forget);
    connect(source, &QAbstractItemModel::layoutChanged, this, forget);
    connect(source, &QAbstractItemModel::columnsInserted, this, forget);
    connect(source, &QAbstractItemModel::columnsRemoved, this, forget);
    connect(source, &QAbstractItemModel::columnsMoved, this, forget);
}

QSqlRecord ListGridProxy::fields() const
{
    // A paged list keeps its rows itself, not in a statement of QSqlQueryModel's.
    if (const auto* paged = dynamic_cast<const db::KeysetModel*>(m_source))
        return paged->record();
    return m_source->record();
}

const ListColumn* ListGridProxy::columnOf(int sourceColumn) const
{
    if (!m_mapped) {
        const QSqlRecord rec = fields();
        // Every source column starts unlisted; a field listed twice maps to its first entry
        // because of the break.
        m_byColumn.fill(nullptr, rec.count());
        for (int col = 0; col < rec.count(); ++col)
            for (const ListColumn& c : m_columns)
                if (c.field.compare(rec.fieldName(col), Qt::CaseInsensitive) == 0) {
                    // The pointers refer into m_columns, which is set only in the constructor, so
                    // they stay valid.
                    m_byColumn[col] = &c;
                    break;
                }
        m_mapped = true;
    }
    // A column outside the record, or an unlisted one, gives null.
    return m_byColumn.value(sourceColumn, nullptr);
}

namespace {

// A quantity cell's value, rounded to its places (decimal text on the server engine).
double quantityOf(const QVariant& v, int places)
{
    const double p = std::pow(10.0, places);
    // Places 2: 1.236 × 100 = 123.6, rounded to 124, divided by 100 gives 1.24.
    return std::round(v.toDouble() * p) / p;
}

} // namespace

QVariant ListColumn::display(const QVariant& v) const
{
    if (v.isNull())
        return v;
    switch (kind) {
    case Text:
        return v;
    case Date:
    case DateTime: {
        const QDateTime dt = db::dateTimeFrom(v);
        if (!dt.isValid())
            return v;
        return dt.toString(kind == Date ? QStringLiteral("yyyy-MM-dd") : QLatin1String(db::kDateTimeFormat));
    }
    case Money:
        return ::Money::fromVariant(v).toString();
    case Quantity: {
        QString s = QString::number(quantityOf(v, places), 'f', places);
        // Places 3 without trailing zeros: 1.5 becomes "1.500", then "1.5"; 2 becomes "2.000",
        // then "2.", then "2".
        if (!trailingZeros && s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        // A small negative value that rounds to zero, such as -0.001 at 2 places, prints as
        // "-0.00" and is trimmed to "-0", which is shown as "0".
        return s == QLatin1String("-0") ? QStringLiteral("0") : s;
    }
    }
    return v;
}

double ListColumn::exportValue(const QVariant& v) const
{
    // Any kind other than Money is rounded as a quantity; data() calls this only for number
    // columns.
    return kind == Money ? ::Money::fromVariant(v).toDouble() : quantityOf(v, places);
}

QVariant ListGridProxy::data(const QModelIndex& index, int role) const
{
    if (role == Qt::ForegroundRole && rowColour) {
        // The colour is asked for by source row, so it stays with its record when the grid is
        // sorted.
        const QColor c = rowColour(mapToSource(index).row());
        if (c.isValid())
            return c;
    }
    const ListColumn* c = columnOf(mapToSource(index).column());
    if (role == Qt::TextAlignmentRole && c && c->kind == ListColumn::Money)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role == excel::kExportRole) {
        if (!c || !c->isNumber())
            return QVariant();
        const QVariant v = QSortFilterProxyModel::data(index, Qt::DisplayRole);
        // A null number exports as an empty string, so the spreadsheet cell stays blank rather
        // than showing 0.
        if (v.isNull())
            return QString();
        return c->exportValue(v);
    }
    const QVariant v = QSortFilterProxyModel::data(index, role);
    if (role != Qt::DisplayRole || !c)
        return v;
    return c->display(v);
}

bool ListGridProxy::lessThan(const QModelIndex& a, const QModelIndex& b) const
{
    // Sorting compares the raw source values rather than the formatted text, so 9.00 comes before
    // 10.00.
    const QVariant va = sourceModel()->data(a), vb = sourceModel()->data(b);
    const ListColumn* c = columnOf(a.column());
    if (c && c->kind == ListColumn::Money)
        return ::Money::fromVariant(va) < ::Money::fromVariant(vb);
    if (c && c->kind == ListColumn::Quantity)
        return quantityOf(va, c->places) < quantityOf(vb, c->places);
    // Date and DateTime are the remaining kinds and sort as date-times.
    if (c && c->kind != ListColumn::Text)
        return db::dateTimeFrom(va) < db::dateTimeFrom(vb);
    if (!c)
        return QSortFilterProxyModel::lessThan(a, b);
    // Listed text columns sort in the user's locale order.
    return QString::localeAwareCompare(va.toString(), vb.toString()) < 0;
}

void ListGridProxy::applyTo(QTableView* grid) const
{
    const QSqlRecord rec = fields();
    QHeaderView* header = grid->horizontalHeader();
    for (int col = 0; col < rec.count(); ++col) {
        const ListColumn* c = columnOf(col);
        // Only listed fields are visible; their titles go to the source's header, which the proxy
        // passes on.
        grid->setColumnHidden(col, !c);
        if (c)
            m_source->setHeaderData(col, Qt::Horizontal, c->title);
    }
    // The listed order, whatever the order of the query's fields.
    int visual = 0;
    // Each listed field that the query has moves to the next visual position; a missing field is
    // skipped and takes no position. With the list B, A and the query's order A, B, B moves to 0
    // and A to 1.
    for (const ListColumn& c : m_columns) {
        const int col = rec.indexOf(c.field);
        if (col < 0)
            continue;
        header->moveSection(header->visualIndex(col), visual++);
    }
}

int ListGridProxy::currentSourceRow(const QTableView* grid) const
{
    const QModelIndex i = grid->currentIndex();
    return i.isValid() ? mapToSource(i).row() : -1;
}

bool ListGridProxy::selectByField(QTableView* grid, const QString& field, const QString& value) const
{
    for (int r = 0; r < m_source->rowCount(); ++r) {
        // The first source row whose trimmed text matches wins.
        if (text(r, field) == value.trimmed()) {
            // The source row is mapped through the sort to find the row the grid actually shows.
            const QModelIndex i = mapFromSource(m_source->index(r, 0));
            grid->setCurrentIndex(i);
            grid->selectRow(i.row());
            return true;
        }
    }
    return false;
}

QVariant ListGridProxy::value(int sourceRow, const QString& field) const
{
    if (sourceRow < 0 || sourceRow >= m_source->rowCount())
        return QVariant();
    const int col = fields().indexOf(field);
    // Reads the source directly, so the value is raw and carries none of the proxy's formatting.
    return col < 0 ? QVariant() : m_source->data(m_source->index(sourceRow, col), Qt::EditRole);
}

QString ListGridProxy::text(int sourceRow, const QString& field) const
{
    return value(sourceRow, field).toString().trimmed();
}

void setUpListGrid(QTableView* grid, ListGridProxy* proxy)
{
    grid->setModel(proxy);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The query's own order until a title is clicked.
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid->setSortingEnabled(true);
    grid->verticalHeader()->setDefaultSectionSize(22);
}
