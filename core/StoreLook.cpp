/*
 * Sets up the shared list grids. setUpGrid links a query model to a sorting proxy and the view,
 * then titles the columns, and applyTitles runs again after each new query. Row lookups map
 * between proxy and source rows because sorting reorders only the proxy.
 */
#include "core/StoreLook.h"

#include "core/DbFailure.h"
#include "core/Pdm.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractItemView>
#include <QFont>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QWidget>

namespace storelook {

void applyFontSetting(QWidget* window)
{
    // Leaves the window unchanged when there is no data module or settings file, when the setting
    // is off, or when the size is zero or less.
    if (!Fdm || !Fdm->SettingsFile)
        return;
    if (!Fdm->SettingsFile->readBool(cfg::Fontcheck, false))
        return;
    const int size = Fdm->SettingsFile->readInteger(cfg::Font, 9);
    if (size <= 0)
        return;
    QFont f = window->font();
    // Setting the window's font lets its child controls inherit the size unless they set their own
    // font.
    f.setPointSize(size);
    window->setFont(f);
}

void noInputMethod(QWidget* box)
{
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
}

void applyTitles(QTableView* grid, QSqlQueryModel* source, const std::vector<Column>& columns)
{
    const QSqlRecord rec = source->record();
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i);
        bool listed = false;
        for (const Column& c : columns) {
            // Fields are matched case-insensitively, and the first listed column with the field's
            // name wins.
            if (c.field.compare(name, Qt::CaseInsensitive) == 0) {
                source->setHeaderData(i, Qt::Horizontal, c.title);
                grid->setColumnHidden(i, c.hidden);
                listed = true;
                break;
            }
        }
        if (!listed)
            grid->setColumnHidden(i, true);
    }
}

void setUpGrid(QTableView* grid, QSortFilterProxyModel* proxy, QSqlQueryModel* source,
               const std::vector<Column>& columns)
{
    proxy->setSourceModel(source);
    proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    grid->setModel(proxy);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSortingEnabled(true);
    grid->horizontalHeader()->setSortIndicatorShown(true);
    // Column -1 shows no sort indicator, so rows keep the query's order until a title is clicked.
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    applyTitles(grid, source, columns);
}

int currentSourceRow(QTableView* grid, QSortFilterProxyModel* proxy)
{
    const QModelIndex cur = grid->currentIndex();
    if (!cur.isValid())
        return -1;
    // Mapped through the proxy because, after sorting, the view's row numbers differ from the
    // model's.
    return proxy->mapToSource(cur).row();
}

QString fieldText(QSqlQueryModel* source, int row, const QString& field)
{
    if (row < 0 || row >= source->rowCount())
        return QString();
    return source->record(row).value(field).toString().trimmed();
}

bool selectByField(QTableView* grid, QSortFilterProxyModel* proxy, QSqlQueryModel* source, const QString& field,
                   const QString& value)
{
    const QString key = value.trimmed();
    if (key.isEmpty())
        return false;
    // QSqlQueryModel fetches rows in batches, so every row is fetched first; otherwise a match
    // beyond the loaded rows would be missed.
    while (source->canFetchMore())
        source->fetchMore();
    for (int r = 0; r < source->rowCount(); ++r) {
        // The first matching row wins.
        if (fieldText(source, r, field) == key) {
            const QModelIndex idx = proxy->mapFromSource(source->index(r, 0));
            int col = 0;
            // The current index goes to the first column that is not hidden, so it lands on a
            // shown cell.
            while (col < proxy->columnCount() && grid->isColumnHidden(col))
                ++col;
            grid->setCurrentIndex(proxy->index(idx.row(), col));
            grid->scrollTo(grid->currentIndex());
            return true;
        }
    }
    return false;
}

bool openList(QSqlQueryModel* model, const QString& sql, const QVariantMap& params)
{
    // Returns readShown's result; the query itself runs inside its callback.
    return dbfailure::readShown("list query", Fdm->ADOCon, model, [&] { Fdm->OpenQuery(model, sql, params); });
}

} // namespace storelook
