#pragma once
// "模版病历分类设置": adds a category of the record template tree or changes the selected one
// (name, remark, parent). After a save the dialog stays open for the next entry.

#include "clients/Templates.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class TFnotekind : public QDialog {
    Q_OBJECT
public:
    // selected: the manager's selected node (the root when none); selectedParent: its parent.
    // change=false adds a category, change=true changes `selected`.
    TFnotekind(QWidget* parent, const templates::TemplateNode& selected,
               const templates::TemplateNode& selectedParent, bool change);

    QLineEdit* RzEdit1 = nullptr;       // 显示名称
    QTextEdit* RzRichEdit1 = nullptr;   // 备注信息
    QComboBox* RzComboBox1 = nullptr;   // 所在分类
    QLabel* labid = nullptr;            // hidden: empty = new, else the category's code
    QPushButton* RzBitBtn1 = nullptr;   // 确定
    QPushButton* RzBitBtn2 = nullptr;   // 关闭
    QStringList ParentCodes;            // codes parallel to the items of RzComboBox1

    // "确定"; true when saved.
    bool Save();

signals:
    // A category was saved: the manager rebuilds its tree.
    void saved();

private:
    void fillParents(const QString& keepCode);
};
