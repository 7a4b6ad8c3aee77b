#pragma once
// "VIP等级信息设置": the rules of one level against the item category tree (categories with
// their items), with the rule editor for an item or a whole category branch.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

class TFzkxxsz : public QDialog {
    Q_OBJECT
public:
    explicit TFzkxxsz(QWidget* parent = nullptr);

    // Adds the categories under parentCode below parentNode, each with its items first.
    void LoadKindTreeWithProducts(QTreeWidgetItem* parentNode, const QString& parentCode);
    void LoadKindProducts(QTreeWidgetItem* categoryNode, const QString& categoryCode);
    // The rule list of a level for a node (a category branch or an item; all when empty).
    void LoadLevelDiscounts(const QString& levelCode, const QString& nodeCode);

    void SetDiscount();       // "设置折扣"
    void RemoveRule();        // "移除右边"
    void RemoveNodeRules();   // "全部删除"

    QTreeWidget* Tree() const { return cptree; }
    QComboBox* LevelBox() const { return RzComboBox1; }
    QSqlQueryModel* RuleModel() const { return m_rules; }

private:
    void reload();
    QString levelCode() const;
    bool isItemNode(const QTreeWidgetItem* n) const;

    QSqlQueryModel* m_rules = nullptr;
    QStringList m_levelCodes;
    QTreeWidget* cptree = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    QLabel* labdj = nullptr;
    QComboBox* RzComboBox1 = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;
    QPushButton* RzBitBtn3 = nullptr;
    QPushButton* RzBitBtn4 = nullptr;
};
