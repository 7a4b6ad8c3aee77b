#pragma once
// "客户类别及折扣设置": the client levels as a tree, the rules of the chosen level, adding,
// renaming and deleting levels, deleting rules, and the export of the rule list.

#include <QDialog>

class QLineEdit;
class QMenu;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

class TFkhlbsz : public QDialog {
    Q_OBJECT
public:
    explicit TFkhlbsz(QWidget* parent = nullptr);

    // Reads the levels again into the tree.
    void LoadLevelTree();
    // The rule list for the selected level and the search text.
    void LoadRules();

    void AddLevel();        // "增加客户等级"
    void DeleteLevel();     // "删除客户等级"
    void RenameLevel();     // "修改客户等级": starts editing the caption
    void OpenRuleSettings();// "折扣信息设置"
    void DeleteRule();      // "单个删除信息"
    void ClearRules();      // "批量清除信息"
    void Export();          // "导出"

    QTreeWidget* Tree() const { return RzTreeView1; }
    QTreeWidgetItem* Root() const { return m_root; }
    QSqlQueryModel* RuleModel() const { return m_rules; }

private:
    void captionEdited(QTreeWidgetItem* node);
    bool isLevel(const QTreeWidgetItem* n) const { return n && n != m_root; }

    QSqlQueryModel* m_rules = nullptr;
    QTreeWidget* RzTreeView1 = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    QLineEdit* RzEdit1 = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    bool m_loading = false;
};
