#pragma once
// The usage tree of the clinical record editor's sub-tab "用法": folders and usages under the
// root "处方用法汇总", with buttons "修改用法", "增加分类", "增加用法", "删除", "调用" and the
// tree's menu. Folders are added here and named in place; usages through "处方用法维护".
//
// Calling a usage ("调用" or a double-click on a usage) emits usageCalled with its text; the
// editor puts it into the usage column of row InsertRow with usages::appendUsage and moves
// InsertRow on.

#include <QWidget>

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class UsagePanel : public QWidget {
    Q_OBJECT
public:
    explicit UsagePanel(QWidget* parent = nullptr);

    // Clears the tree, adds the root and every folder with its usages, expands all.
    void LoadUsageTree();
    // Replaces the usages under a folder node.
    void AddUsageChildren(QTreeWidgetItem* node, const QString& folderId);
    // The node of an id (the root for "-1"); null when it is not in the tree.
    QTreeWidgetItem* NodeOf(const QString& id) const;
    QTreeWidgetItem* Root() const { return m_root; }
    static bool IsUsage(const QTreeWidgetItem* node);

    void AddFolder();      // "增加分类" / "添加用法目录"
    void RenameCurrent();  // menu "修改当前目录": edit the name in place
    void AddUsage();       // "增加用法" / "添加用法"
    void EditUsage();      // "修改用法"
    void DeleteNode();     // "删除" / "删除当前目录", "删除用法"
    void CallUsage();      // "调用" / double-click

    QTreeWidget* UsageTree = nullptr;
    QPushButton* EditUsageButton = nullptr;    // 修改用法
    QPushButton* AddFolderButton = nullptr;    // 增加分类
    QPushButton* AddUsageButton = nullptr;     // 增加用法
    QPushButton* DeleteButton = nullptr;       // 删除
    QPushButton* CallButton = nullptr;         // 调用
    QMenu* UsageMenu = nullptr;

signals:
    void usageCalled(const QString& usage);

private:
    QTreeWidgetItem* addNode(QTreeWidgetItem* under, const QStringList& data, int image);
    void nameEdited(QTreeWidgetItem* node);
    bool onlyRoot() const;
    // Rebuilds the tree and selects the node of `id` again when it is still there.
    void reloadKeeping(const QString& id);
    // The folder a new usage goes to: the selected folder, the selected usage's folder, or "-1".
    QString folderOf(QTreeWidgetItem* node) const;

    QTreeWidgetItem* m_root = nullptr;
    bool m_loading = false;
};
