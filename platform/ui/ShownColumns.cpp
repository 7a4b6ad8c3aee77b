/*
 * A read-only table model over a grid view, for exports. The constructor takes the shown columns
 * once, in the header's visual order and without hidden ones. Every later call reads the grid's
 * model live through that list, and row numbers pass through unchanged.
 */
#include "platform/ui/ShownColumns.h"

#include "platform/excel/ExcelWriter.h"

#include <QHeaderView>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTableView>

namespace ui {

ShownColumns::ShownColumns(QTableView* grid) : m_grid(grid), m_model(grid->model())
{
    const QHeaderView* h = grid->horizontalHeader();
    // Visual position v is mapped to its logical column, so a column the operator dragged to the
    // front is listed first.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!grid->isColumnHidden(logical))
            m_columns.push_back(logical);
    }
}

int ShownColumns::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_model ? 0 : m_model->rowCount();
}

int ShownColumns::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ShownColumns::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != excel::kExportRole))
        return QVariant();
    const QModelIndex src = m_model->index(index.row(), m_columns[size_t(index.column())]);
    // Export takes the cell's own export value first, then a number as it is; any other cell falls
    // through to the delegate's display text.
    if (role == excel::kExportRole) {
        const QVariant own = src.data(excel::kExportRole);
        if (own.isValid())
            return own;
        if (excel::isNumber(src.data()))
            return src.data();
    }
    // Dates and numbers as the grid shows them.
    if (QAbstractItemDelegate* d = m_grid->itemDelegateForColumn(src.column()))
        if (auto* sd = qobject_cast<QStyledItemDelegate*>(d))
            return sd->displayText(src.data(), QLocale());
    return src.data();
}

QVariant ShownColumns::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && section >= 0 && section < int(m_columns.size()))
        return m_model->headerData(m_columns[size_t(section)], o, role);
    return QVariant();
}

} // namespace ui
