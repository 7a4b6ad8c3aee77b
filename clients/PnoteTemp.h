#pragma once
// "模版病历内容设置": adds a record template or changes the selected one: its folder, its
// name and its complaint, examination and diagnosis texts.

#include "clients/Templates.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFnoteTemp : public QDialog {
    Q_OBJECT
public:
    // selected: the manager's selected node (the root when none); selectedParent: its parent.
    // change=false adds a template, change=true changes `selected`.
    TFnoteTemp(QWidget* parent, const templates::TemplateNode& selected,
               const templates::TemplateNode& selectedParent, bool change);

    QComboBox* RzComboBox1 = nullptr;   // 所在目录
    QLineEdit* RzEdit1 = nullptr;       // 显示名称
    QPlainTextEdit* RzMemo1 = nullptr;  // 主  诉
    QPlainTextEdit* RzMemo2 = nullptr;  // 临床检查及诊断
    QLineEdit* RzEdit2 = nullptr;       // 诊  断
    QLabel* labid = nullptr;            // hidden: empty = new, else the template's code
    QPushButton* RzBitBtn1 = nullptr;   // 确定
    QPushButton* RzBitBtn2 = nullptr;   // 取消
    QStringList FolderCodes;            // codes parallel to the items of RzComboBox1

    // "确定"; true when saved (the dialog then closes).
    bool Save();

signals:
    void saved();
};
