/*
 * Helpers for the storeroom windows: build the item category tree under one root, clear the item
 * search without firing change handlers, and ask for a workbook after the user confirms its sheet
 * is named Sheet1.
 */
#include "storeroom/StoreWindow.h"

#include "core/Pdm.h"
#include "model/CategoryTree.h"
#include "platform/ui/Dialogs.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QStringList>
#include <QTreeWidget>

namespace storewin {

QTreeWidgetItem* addKindTree(QTreeWidget* tree, const QString& rootSign)
{
    auto* root = new QTreeWidgetItem(tree);
    root->setText(0, QStringLiteral("项目分类"));
    root->setData(0, Qt::UserRole, QStringList{QStringLiteral("YPFL"), QStringLiteral("项目分类"), rootSign});
    LoadProductKindTree(tree, root, Fdm->ADOCon, QStringLiteral("YPFL"));
    tree->expandAll();
    return root;
}

void resetItemFilter(QLineEdit* search, QTreeWidget* tree, QTreeWidgetItem* root)
{
    // Both blockers last to the end of the function, so clearing the text and selecting the root
    // fire no signals.
    const QSignalBlocker blockText(search);
    const QSignalBlocker blockTree(tree);
    search->clear();
    tree->setCurrentItem(root);
}

QString askSheet1Workbook(QWidget* parent)
{
    // Declining returns an empty string before any file dialog opens.
    if (!ui::Confirm(QStringLiteral("请确认数据所在的Excel的博名为Sheet1,如果不是请更改为Sheet1,是否继续？")))
        return QString();
    return ui::GetOpenFileName(parent, QStringLiteral("选择导入表格"),
                               QStringLiteral("文件(*.xls *.xlsx *.Xls *.XLS *.XLSX)"));
}

} // namespace storewin
