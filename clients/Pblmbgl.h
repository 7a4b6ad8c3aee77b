#pragma once
// "病历模板管理": the tree of record template categories and templates, the texts of the
// selected template, adding, changing and deleting categories and templates, and calling a
// template into the clinical record editor.
//
// Calling a template closes the window and hands its three texts back: the signal
// templateCalled for a caller that made the window itself, and LastCalled() for one that
// opened it by name (OpenWindow("TFblmbgl", ...)). Each new manager clears LastCalled().

#include "clients/Templates.h"

#include <QDialog>

class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFblmbgl : public QDialog {
    Q_OBJECT
public:
    explicit TFblmbgl(QWidget* parent = nullptr);

    // The texts of the template called last ("调用当前模版" or a double-click on the tree).
    struct CalledTemplate {
        bool called = false;   // false: the manager closed without a call
        QString complaint;     // for the complaint memo (主诉)
        QString examination;   // for the examination memo (临床检查及诊断)
        QString diagnosis;     // for the diagnosis edit (诊断)
    };
    static CalledTemplate LastCalled();
    static void ClearLastCalled();

    // Clears the tree, adds the root "病历模版目录" and everything under it, expands all.
    void LoadNoteTree();
    // Adds the rows under `code` below `node`, depth first.
    void LoadNoteChildren(QTreeWidgetItem* node, const QString& code);
    // The node of a code (the root for "000"); null when it is not in the tree.
    QTreeWidgetItem* NodeOf(const QString& code) const;
    QTreeWidgetItem* Root() const { return m_root; }

    void AddCategory();     // "增加模板分类"
    void EditCategory();    // "修改选择目录"
    void DeleteCategory();  // "删除选择目录"
    void AddTemplate();     // "新增病历模版"
    void EditTemplate();    // "修改当前模版"
    void DeleteTemplate();  // "删除当前模版"
    void CallTemplate();    // "调用当前模版"

    QTreeWidget* RzTreeView1 = nullptr;
    QPlainTextEdit* RzMemo1 = nullptr;   // 主诉
    QPlainTextEdit* RzMemo2 = nullptr;   // 临床检查及诊断
    QPlainTextEdit* RzMemo3 = nullptr;   // 诊断
    QPushButton* RzBitBtn1 = nullptr;    // 增加模板分类
    QPushButton* RzBitBtn2 = nullptr;    // 修改选择目录
    QPushButton* RzBitBtn3 = nullptr;    // 删除选择目录
    QPushButton* RzBitBtn4 = nullptr;    // 新增病历模版
    QPushButton* RzBitBtn5 = nullptr;    // 修改当前模版
    QPushButton* RzBitBtn6 = nullptr;    // 删除当前模版
    QPushButton* RzBitBtn7 = nullptr;    // 调用当前模版
    QMenu* PopupMenu1 = nullptr;

signals:
    void templateCalled(const QString& complaint, const QString& examination, const QString& diagnosis);

private:
    void nodeSelected(QTreeWidgetItem* node);
    void applyActions(QTreeWidgetItem* node);
    templates::TemplateNode nodeData(const QTreeWidgetItem* node) const;
    templates::TemplateNode parentData(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* addNode(QTreeWidgetItem* under, const templates::TemplateNode& n);

    QTreeWidgetItem* m_root = nullptr;
    QAction* N1 = nullptr;   // 增加模版分类
    QAction* N2 = nullptr;   // 修改模版分类
    QAction* N3 = nullptr;   // 删除模版分类
    QAction* N4 = nullptr;   // 增加病历模版
    QAction* N5 = nullptr;   // 修改当前模版
    QAction* N6 = nullptr;   // 删除当前模版
    QAction* N7 = nullptr;   // 增加同级目录 (no action)
    bool m_loading = false;
};
