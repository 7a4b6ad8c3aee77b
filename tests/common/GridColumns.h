#pragma once
// Finding a grid's column the way the operator does: by the title shown over it.

#include <QAbstractItemModel>
#include <QString>
#include <QTableView>

namespace testgrid {

// The model column shown under `title` (-1 when no shown column has it).
inline int shownColumn(const QTableView* grid, const QString& title)
{
    const QAbstractItemModel* m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (!grid->isColumnHidden(c) && m->headerData(c, Qt::Horizontal).toString() == title)
            return c;
    return -1;
}

} // namespace testgrid
