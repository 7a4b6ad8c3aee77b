#pragma once
// What the cash book and the query windows share: a read-only grid model that shows chosen
// fields of a query under their titles (money in "0.00"), the time window of two date and two
// time pickers, and the filter boxes whose first entry "所有…" means no condition.

#include "platform/db/Money.h"
#include "platform/ui/ListGrid.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QVariantMap>

class QComboBox;
class QDateEdit;
class QSqlDatabase;
class QSqlQueryModel;
class QTableView;
class QTimeEdit;
class QWidget;

namespace querygrid {

// A query as SQL text with its bound values (date-times already in the storage format).
struct Query {
    QString sql;
    QVariantMap params;
};

// Runs the query into the model, every row fetched. Throws db::DbError.
void open(const QSqlDatabase& con, QSqlQueryModel* model, const Query& query);

// One bound of a time window: the date with the time, to the second.
QDateTime bound(const QDate& date, const QTime& time);

// A filter box's choice: empty (no condition) while its first entry, which begins with "所有",
// is chosen; otherwise the trimmed text.
QString choice(const QComboBox* box);
// The same rule on plain values: the entries of the box and the index chosen.
QString choice(const QStringList& entries, int index);

// A column shows its value the way the list grids do (its kind); quantities here carry five
// places. Money and quantities stand at the right.
using Column = ListColumn;

// The listed fields of a query result, in the listed order, read-only. Fields that are not
// listed stay readable through text()/value() (the hidden columns of the grid).
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    GridModel(QSqlQueryModel* source, QList<Column> columns, QObject* parent = nullptr);

    QSqlQueryModel* source() const { return m_source; }
    // Call after the source ran a new query (or was cleared).
    void refresh();
    // Empties the source and the grid.
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Any field of a row (listed or not); invalid when the field is not in the result.
    QVariant value(int row, const QString& field) const;
    QString text(int row, const QString& field) const { return value(row, field).toString().trimmed(); }
    // Exact sum of a money field over every row.
    Money sum(const QString& field) const;
    // Sum of a quantity field.
    double quantitySum(const QString& field) const;

private:
    int sourceColumn(const QString& field) const;

    QSqlQueryModel* m_source;
    QList<Column> m_columns;
    QList<int> m_map;   // source column of each listed column, -1 when absent
};

// Runs the query into the grid's source and shows it. A failure leaves the grid empty, tells
// the operator "查询失败！" (with the reason when the database is busy, read-only or the like),
// writes the driver's text to the log and returns false: the caller shows no totals then. A lost
// connection is thrown on (db::DbError).
bool fill(const QSqlDatabase& con, GridModel* grid, const Query& query);

// How a query grid shares out its width.
enum class Widths {
    Content,   // each column as wide as its title and what it shows, scrolled sideways when wider
    Grid,      // the columns share the grid's width, for a grid whose few columns always fit
};

// A read-only grid on a model: whole rows, one selection. Content widths are kept by the
// program's column fitting (platform/ui/GridFit) as the rows change.
QTableView* makeGrid(QWidget* parent, const QString& objectName, QAbstractTableModel* model,
                     Widths widths = Widths::Content);

// Date picker ("yyyy-MM-dd") and time picker ("HH:mm:ss") of a time window.
QDateEdit* makeDatePicker(QWidget* parent, const QString& objectName, const QDate& date);
QTimeEdit* makeTimePicker(QWidget* parent, const QString& objectName, const QTime& time);

// The text of a number with its trailing zeros dropped ("1.50000" -> "1.5").
QString numberText(double v);

} // namespace querygrid
