#pragma once
// What a grid shows, as a table of its own: the grid's rows in their shown order, its visible
// columns in their shown order with their titles, and each cell as the grid's delegate writes it
// (numbers stay numbers for a spreadsheet). Exports read this, so a file holds what the operator
// saw, never a hidden key column.

#include <QAbstractTableModel>

#include <vector>

class QTableView;

namespace ui {

class ShownColumns : public QAbstractTableModel {
public:
    explicit ShownColumns(QTableView* grid);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    QTableView* m_grid;
    QAbstractItemModel* m_model;
    std::vector<int> m_columns;
};

} // namespace ui
