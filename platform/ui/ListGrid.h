#pragma once
// The read-only list grids: titled columns in a fixed order (other fields hidden), each of a
// kind that says how it shows its values (dates in their display formats, money with two
// places at the right, quantities with their places), sorting by a click on a title by the
// values of that kind, and an optional per-row text colour.

#include <QColor>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>

#include <functional>

class QSqlQueryModel;
class QSqlRecord;
class QTableView;

struct ListColumn {
    QString field;   // case-insensitive
    QString title;
    // Money: two places ("0.00"), right-aligned. Quantity: `places` decimals, trailing zeros
    // dropped ("1.5", "2") unless the list keeps them ("12.500"). Both go to a spreadsheet as
    // numbers.
    enum Kind { Text, Date, DateTime, Money, Quantity } kind = Text;
    int places = 0;              // of a Quantity
    bool trailingZeros = false;  // of a Quantity

    // The text a cell of this column shows for a value.
    QVariant display(const QVariant& v) const;
    bool isNumber() const { return kind == Money || kind == Quantity; }
    // The number a spreadsheet gets for a value of a Money or Quantity column (an amount
    // rounded to its cents, a quantity to its places).
    double exportValue(const QVariant& v) const;
};

class ListGridProxy : public QSortFilterProxyModel {
public:
    ListGridProxy(QSqlQueryModel* source, QList<ListColumn> columns, QObject* parent);

    // Colour of a source row's text; an invalid colour keeps the grid's own.
    std::function<QColor(int sourceRow)> rowColour;

    QVariant data(const QModelIndex& index, int role) const override;
    // Titles and hidden columns again, after the source's query changed.
    void applyTo(QTableView* grid) const;
    // The source row of the grid's current row (-1 when none).
    int currentSourceRow(const QTableView* grid) const;
    // Selects the row whose field equals the value (trimmed); false when none does.
    bool selectByField(QTableView* grid, const QString& field, const QString& value) const;
    // A field of a source row (trimmed text).
    QString text(int sourceRow, const QString& field) const;
    QVariant value(int sourceRow, const QString& field) const;

protected:
    bool lessThan(const QModelIndex& a, const QModelIndex& b) const override;

private:
    // The source's columns.
    QSqlRecord fields() const;
    const ListColumn* columnOf(int sourceColumn) const;
    QSqlQueryModel* m_source;
    QList<ListColumn> m_columns;
    // Each source column's listed column (null: not listed), worked out once for the source's
    // columns: every cell the grid paints asks for it, for every role.
    mutable QVector<const ListColumn*> m_byColumn;
    mutable bool m_mapped = false;
};

// Read-only, single whole-row selection, sortable; shows `proxy`.
void setUpListGrid(QTableView* grid, ListGridProxy* proxy);
