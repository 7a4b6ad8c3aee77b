/*
 * Shows chosen fields of a query result in a read-only table and supplies the filter helpers of
 * the query windows. A QSqlQueryModel holds the raw result; GridModel maps each listed Column to a
 * source field by name and formats values through the column's kind, for display or for export.
 * After the source runs a new query, refresh() must be called so that every row is fetched and the
 * field mapping is rebuilt; fill() does both inside the database failure handling. The free
 * functions build the grid view, the date and time pickers, and read the choice of a filter box.
 */
#include "frontdesk/QueryGrid.h"

#include "core/DbFailure.h"
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"
#include "platform/excel/ExcelWriter.h"
#include "platform/ui/FormParts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTimeEdit>

namespace querygrid {

namespace {

// Every row of the model's query. A model without a query claims more rows forever.
void fetchAll(QSqlQueryModel* model)
{
    // A model with no columns has no query; canFetchMore could stay true for it, so it is left
    // alone.
    if (model->columnCount() == 0)
        return;
    // Stops once a fetch adds no rows, so a driver that keeps reporting more rows cannot loop
    // forever.
    while (model->canFetchMore()) {
        const int before = model->rowCount();
        model->fetchMore();
        if (model->rowCount() == before)
            break;
    }
}

} // namespace

void open(const QSqlDatabase& con, QSqlQueryModel* model, const Query& query)
{
    db::fillModel(con, model, query.sql, query.params);
}

QDateTime bound(const QDate& date, const QTime& time)
{
    // Drops milliseconds, so 08:30:15.750 becomes 08:30:15; an invalid time gives midnight.
    const QTime t = time.isValid() ? QTime(time.hour(), time.minute(), time.second()) : QTime(0, 0);
    return QDateTime(date, t);
}

QString choice(const QStringList& entries, int index)
{
    // An index of -1 (nothing chosen) or one past the end gives no condition.
    if (index < 0 || index >= entries.size())
        return QString();
    // Only index 0 counts as "all"; the same text at a later index is returned as a value.
    if (index == 0 && entries.first().startsWith(QStringLiteral("所有")))
        return QString();
    // Trimmed, so entries padded with blanks still compare as values.
    return entries.at(index).trimmed();
}

QString choice(const QComboBox* box)
{
    if (!box || box->count() == 0)
        return QString();
    const int index = box->currentIndex();
    // A box that takes typed text: the text stands unless it is the first entry "所有…".
    if (box->isEditable() && (index < 0 || box->currentText() != box->itemText(index))) {
        const QString typed = box->currentText().trimmed();
        // Typed text means "all" only when it equals the first entry exactly, after trimming, and
        // starts with "所有"; any other text is a value.
        return typed.startsWith(QStringLiteral("所有")) && typed == box->itemText(0).trimmed() ? QString() : typed;
    }
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    // The box's items are copied so that the rule for plain lists is applied to them.
    return choice(entries, index);
}

QString numberText(double v)
{
    // A quantity column with five places formats the value; only its display text is used.
    return ListColumn{QString(), QString(), ListColumn::Quantity, 5}.display(v).toString();
}

GridModel::GridModel(QSqlQueryModel* source, QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), m_source(source), m_columns(std::move(columns))
{
    // Builds the field mapping at once, so the grid is usable before its first query.
    refresh();
}

int GridModel::sourceColumn(const QString& field) const
{
    const QSqlRecord rec = m_source->record();
    // Matches field names case-insensitively; the first match wins and -1 means the field is not
    // in the result.
    for (int i = 0; i < rec.count(); ++i)
        if (rec.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void GridModel::refresh()
{
    // The reset brackets both the fetch and the new mapping, so views never see rows or columns
    // half updated.
    beginResetModel();
    fetchAll(m_source);
    m_map.clear();
    for (const Column& c : m_columns)
        m_map << sourceColumn(c.field);
    endResetModel();
}

void GridModel::clear()
{
    beginResetModel();
    m_source->clear();
    m_map.clear();
    // Every listed column stays, mapped to -1, so the header keeps its titles while data() returns
    // nothing.
    for (int i = 0; i < m_columns.size(); ++i)
        m_map << -1;
    endResetModel();
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source->rowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return QVariant();
    const Column& c = m_columns.at(index.column());
    // Alignment depends only on the column's kind, even when its field is missing.
    if (role == Qt::TextAlignmentRole && c.isNumber())
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != excel::kExportRole)
        return QVariant();
    const int col = m_map.value(index.column(), -1);
    if (col < 0)
        return QVariant();
    const QVariant v = m_source->data(m_source->index(index.row(), col));
    if (v.isNull())
        return QString();
    // Export gets the column's export value for numbers; every other case, export included, gets
    // the trimmed display text.
    if (role == excel::kExportRole && c.isNumber())
        return c.exportValue(v);
    return c.display(v).toString().trimmed();
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant GridModel::value(int row, const QString& field) const
{
    const int col = sourceColumn(field);
    if (col < 0 || row < 0 || row >= m_source->rowCount())
        return QVariant();
    return m_source->data(m_source->index(row, col));
}

Money GridModel::sum(const QString& field) const
{
    Money total;
    const int col = sourceColumn(field);
    if (col < 0)
        return total;
    for (int r = 0; r < m_source->rowCount(); ++r)
        total += Money::fromVariant(m_source->data(m_source->index(r, col)));
    return total;
}

double GridModel::quantitySum(const QString& field) const
{
    // Quantities carry five decimals: summed in whole hundred-thousandths.
    qint64 total = 0;
    const int col = sourceColumn(field);
    if (col < 0)
        return 0;
    for (int r = 0; r < m_source->rowCount(); ++r)
        total += qRound64(m_source->data(m_source->index(r, col)).toDouble() * 100000.0);
    return double(total) / 100000.0;
}

bool fill(const QSqlDatabase& con, GridModel* grid, const Query& query)
{
    // readShown reports true when the body ran without a shown failure; the refresh runs inside it
    // so that fetching the remaining rows is covered too.
    if (dbfailure::readShown("report query", con, nullptr, [&] {
            open(con, grid->source(), query);
            grid->refresh();
        }))
        return true;
    // After a failure the grid is emptied, so no rows from an earlier query stay on screen.
    grid->clear();
    return false;
}

QTableView* makeGrid(QWidget* parent, const QString& objectName, QAbstractTableModel* model, Widths widths)
{
    QTableView* g = formparts::rowGrid(parent, objectName, model);
    // Row numbers are hidden.
    g->verticalHeader()->setVisible(false);
    // Content widths keep the resize mode that rowGrid set up.
    if (widths == Widths::Grid)
        g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return g;
}

QDateEdit* makeDatePicker(QWidget* parent, const QString& objectName, const QDate& date)
{
    auto* e = new QDateEdit(date, parent);
    e->setObjectName(objectName);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    return e;
}

QTimeEdit* makeTimePicker(QWidget* parent, const QString& objectName, const QTime& time)
{
    auto* e = new QTimeEdit(time, parent);
    e->setObjectName(objectName);
    e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return e;
}

} // namespace querygrid
