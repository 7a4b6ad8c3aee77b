/*
 * Reads the string list a tree node holds in column 0, under Qt::UserRole.
 */
#include "platform/ui/TreeNodes.h"

#include <QTreeWidgetItem>

namespace ui {

QStringList NodeData(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toStringList() : QStringList();
}

} // namespace ui
