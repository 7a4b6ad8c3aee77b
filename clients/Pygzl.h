#pragma once
// "员工资料设置": the tree of position levels beside the staff list, a search box, and the
// buttons that add and delete positions and add, change and delete staff members.

#include <QDialog>

class ListGridProxy;
class QLineEdit;
class QMenu;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

class TFygzl : public QDialog {
    Q_OBJECT
public:
    explicit TFygzl(QWidget* parent = nullptr);

    void FormShow();
    // The staff list for the search text (all staff when empty).
    void Search();
    // The staff list of the selected position (all staff for the root).
    void ShowPositionStaff();
    // After a staff save: all staff by creation time, the saved code current.
    void ReloadAll(const QString& currentCode = QString());

    void AddChildPosition();      // "增加职务"
    void AddSiblingPosition();    // "增加同级目录"
    void DeletePosition();        // "删除职务"
    void RenamePosition();        // "修改当前类别": starts editing the caption
    void AddStaff();              // "添加员工资料"
    void ChangeStaff();           // "修改员工资料"
    void RzBitBtn10Click();       // "删除员工资料"

    QTreeWidget* Tree() const { return RzTreeView1; }
    QTreeWidgetItem* Root() const { return m_root; }
    QSqlQueryModel* StaffModel() const { return m_staff; }
    QTableView* Grid() const { return DBGridEh1; }
    // The code of the grid's current staff member (the first row when none is current).
    QString CurrentStaffCode() const;

private:
    void LoadPositionTree(QTreeWidgetItem* node, const QString& code);
    QTreeWidgetItem* addPositionNode(QTreeWidgetItem* parent, const QString& code, const QString& name,
                                     const QString& sign, int depth);
    void addPosition(QTreeWidgetItem* parent, bool checkStaff);
    void captionEdited(QTreeWidgetItem* node);
    void updateMenu();
    void openEditor(const QString& code);
    void setGridTitles();

    QSqlQueryModel* m_staff = nullptr;
    ListGridProxy* m_proxy = nullptr;
    QTreeWidget* RzTreeView1 = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    QLineEdit* RzEdit1 = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    bool m_loading = false;
};
