#pragma once
// The item category tree as the windows show it (windows only; the rows themselves are read
// by Categories): each node captioned with its name, carrying {code, name, sign} and the image
// of a top-level or an ordinary category.

#include <QString>

class QSqlDatabase;
class QTreeWidget;
class QTreeWidgetItem;

// Adds the categories under parentCode below `parent` (the top of the tree when null), depth
// first, brothers in code order. A database error goes to the caller.
void LoadProductKindTree(QTreeWidget* tree, QTreeWidgetItem* parent, const QSqlDatabase& con,
                         const QString& parentCode);
