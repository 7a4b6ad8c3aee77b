#pragma once
// The oral (tooth) chart of a client: the finding items of the three examination tabs, the
// EmpMouth column of each cell, and the order in which the columns are written.

#include <QList>
#include <QString>
#include <QStringList>

namespace oralchart {

// Where an item's free-text name field sits.
enum class NameField {
    None,    // caption only
    After,   // caption, then the name field
    Above,   // the name field above the caption
    Before,  // the name field, then the caption ("…向错位")
    Only     // a name field and no caption
};

struct Item {
    QString base;      // column stem: "Mqk1", "MTC_QT1", "MYJS"
    QString degree;    // "" or "1".."3": put after the quadrant ("MYJS_LT1") and the name ("MYQSXF_MC1")
    QString caption;   // may be empty
    NameField name = NameField::None;

    // The four cells in column order: upper left, lower left, upper right, lower right.
    QStringList cellColumns() const;
    // The name column, empty when the item has none.
    QString nameColumn() const;
    // Cells, then the name: the item's columns in the table's order.
    QStringList columns() const;
};

// A row of the chart: a caption with items, or a caption with one memo column.
struct Row {
    QString caption;
    QList<Item> items;
    QString memoColumn;
};

struct Tab {
    QString caption;
    QList<Row> rows;
};

const QList<Tab>& tabs();
// Every chart column of EmpMouth in the table's order (without MEid).
const QStringList& columns();

} // namespace oralchart
