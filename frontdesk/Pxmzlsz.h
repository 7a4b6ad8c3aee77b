#pragma once
// "项目资料设置": the item category tree and the item list, with the item editor and the
// Excel item import behind its buttons.

#include <QDialog>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QSortFilterProxyModel;
class QSqlQueryModel;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

class TFxmzlsz : public QDialog {
    Q_OBJECT
public:
    explicit TFxmzlsz(QWidget* parent = nullptr);

    // Clears and rebuilds the tree under the root "项目分类", all expanded, root selected.
    void LoadTree();
    // Runs the item search for the search text and the selected category's branch.
    void Search();
    // Every item again (search text cleared, root selected), positioned on `code`.
    void ShowAllItems(const QString& code = QString());
    QTreeWidgetItem* FindNode(const QString& code) const;
    QString CurrentItemCode() const;
    QString CurrentItemName() const;
    QSqlQueryModel* Model() const { return m_model; }

    // Stores a new name typed into a category node; on failure the node keeps its old name.
    void RenameNode(QTreeWidgetItem* node, const QString& text);

    QLineEdit* RzEdit1 = nullptr;        // "项目信息检索"
    QTreeWidget* RzTreeView1 = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N4 = nullptr;               // "增加子目录"
    QAction* N2 = nullptr;               // "修改当前类别"
    QAction* N3 = nullptr;               // "删除当前目录"
    QPushButton* RzBitBtn2 = nullptr;    // "添加项目信息"
    QPushButton* RzBitBtn12 = nullptr;   // "修改项目信息"
    QPushButton* RzBitBtn13 = nullptr;   // "删除项目信息"
    QPushButton* RzBitBtn11 = nullptr;   // "增加子目录"
    QPushButton* RzBitBtn7 = nullptr;    // "删除目录"
    QPushButton* RzBitBtn14 = nullptr;   // "导入资料"
    QPushButton* RzBitBtn15 = nullptr;   // "导入库存", not shown

public slots:
    void RzBitBtn11Click();   // add a sub-category
    void N2Click();           // rename the selected category
    void RzTreeView1DblClick();
    void RzBitBtn7Click();    // delete the selected category
    void RzBitBtn2Click();    // add an item
    void RzBitBtn12Click();   // change the current item
    void RzBitBtn13Click();   // delete the current item
    void RzBitBtn14Click();   // Excel item import
    void RzBitBtn15Click();   // opening-stock import

private:
    void startRename(QTreeWidgetItem* node);
    void onItemChanged(QTreeWidgetItem* node, int column);
    void setNodeIcon(QTreeWidgetItem* node, int image);
    void openEditor(const QString& editCode);

    QSqlQueryModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    QTreeWidgetItem* m_editing = nullptr;
    QString m_editingOldName;
    bool m_applying = false;
};
