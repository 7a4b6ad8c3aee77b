#pragma once
// The record a node of a tree window carries: a list of texts (code, name, ...) under
// Qt::UserRole, read the same way by every tree.

#include <QStringList>

class QTreeWidgetItem;

namespace ui {

// The node's record; empty for no node.
QStringList NodeData(const QTreeWidgetItem* item);

} // namespace ui
