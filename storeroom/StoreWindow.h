#pragma once
// Pieces the storeroom's document windows (库房进货, 库房盘点, the stock documents) and the
// Excel import windows share: the category tree under "项目分类", resetting
// the item filter after a save, and asking for the workbook of an import.

#include <QString>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace storewin {

// Fills the tree with the root "项目分类" (node data {"YPFL", "项目分类", rootSign}) and the
// category tree under it, fully expanded; returns the root.
QTreeWidgetItem* addKindTree(QTreeWidget* tree, const QString& rootSign);

// Clears the search box and selects the tree's root without either reacting; the caller
// lists again once.
void resetItemFilter(QLineEdit* search, QTreeWidget* tree, QTreeWidgetItem* root);

// Asks whether the data stand in a sheet named Sheet1 and then for the workbook; empty when
// the operator declined or chose none.
QString askSheet1Workbook(QWidget* parent);

} // namespace storewin
