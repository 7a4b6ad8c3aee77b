#pragma once
// Small look-and-feel pieces the item, warehouse and supplier windows share: the font size
// setting, code boxes without an input method, read-only sortable grids with titled columns
// and the query that fills one.

#include <QString>
#include <QVariantMap>

#include <utility>
#include <vector>

class QAbstractItemModel;
class QSqlQueryModel;
class QSortFilterProxyModel;
class QTableView;
class QWidget;

namespace storelook {

// [Fontcheck] Fontcheck1 set: every control of the window takes the size [Font] Font1.
void applyFontSetting(QWidget* window);
// Code and number boxes take no input method.
void noInputMethod(QWidget* box);

// A grid column: field name (case-insensitive), title, hidden.
struct Column {
    QString field;
    QString title;
    bool hidden = false;
};

// Read-only, whole-row selection, sorting by a click on a title (through `proxy`), titles
// from `columns`, fields not listed hidden.
void setUpGrid(QTableView* grid, QSortFilterProxyModel* proxy, QSqlQueryModel* source,
               const std::vector<Column>& columns);
// Titles again after the model's query changed (a new query resets the header texts).
void applyTitles(QTableView* grid, QSqlQueryModel* source, const std::vector<Column>& columns);
// The grid's current row as a row of the source model (-1 when none).
int currentSourceRow(QTableView* grid, QSortFilterProxyModel* proxy);
// Selects the row whose `field` equals `value` (trimmed); false when none does.
bool selectByField(QTableView* grid, QSortFilterProxyModel* proxy, QSqlQueryModel* source, const QString& field,
                   const QString& value);
// The trimmed text of a field in a source row.
QString fieldText(QSqlQueryModel* source, int row, const QString& field);
// Runs a list's query into `model` on the program's connection. A query that fails empties the
// list (rows of an earlier query would pass for the answer) and shows "查询失败！" with the
// reason; false then. A lost connection is thrown.
bool openList(QSqlQueryModel* model, const QString& sql, const QVariantMap& params = {});

} // namespace storelook
