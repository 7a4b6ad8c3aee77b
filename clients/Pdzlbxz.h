#pragma once
// "地址列表选择": the tree of address parts. The operator grows it (add, rename, delete) and
// picks a part: the names from the top level down to it go to the session's PickedAddressPath.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFdzlbxz : public QDialog {
    Q_OBJECT
public:
    explicit TFdzlbxz(QWidget* parent = nullptr);

    void FormShow();
    void AddSibling();     // "增加同级地址"
    void AddChild();       // "增子目录" / "增加子目录"
    void Rename();         // "修改" / "修改当前地址"
    void DeleteNode();     // "删除" / "删除当前地址"
    void Choose();         // "选择", double click on a node
    // Sets PickedAddressPath from a node at level 1 or deeper.
    void BuildAddressPath(QTreeWidgetItem* node);

    QTreeWidget* Tree() const { return RzTreeView1; }
    QTreeWidgetItem* Root() const { return m_root; }
    // The node of a code (null when the tree has none).
    QTreeWidgetItem* NodeOf(const QString& code) const;

    QCheckBox* RzCheckBox1 = nullptr;   // "选择确定的同时不再进行提示"

private:
    void LoadAddressChildren(QTreeWidgetItem* node, const QString& code);
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& code, const QString& name);
    void add(QTreeWidgetItem* parent, QTreeWidgetItem* selected);
    void captionEdited(QTreeWidgetItem* node);
    void updateButtons();

    QTreeWidget* RzTreeView1 = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QPushButton* m_buttons[5] = {};
    QLineEdit* RzEdit1 = nullptr;       // the search box: present, hidden, without behaviour
    bool m_loading = false;
};
