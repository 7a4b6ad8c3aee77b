#pragma once
// "处方用法维护": adds usages to a folder of the usage tree, or changes one usage.
// A new usage leaves the window open with the name emptied for the next one.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFcfyfwh : public QDialog {
    Q_OBJECT
public:
    // parentFolderId: the folder preselected (the first one when it is not found);
    // usageId: empty for a new usage, else the usage to change.
    TFcfyfwh(QWidget* parent, const QString& parentFolderId = QString(), const QString& usageId = QString());

    QComboBox* RzComboBox1 = nullptr;   // 所属类别
    QLineEdit* RzEdit1 = nullptr;       // 用法名称
    QLineEdit* RzEdit2 = nullptr;       // 具体用法
    QLabel* smbm = nullptr;             // hidden: the usage's id; empty = new
    QPushButton* RzBitBtn1 = nullptr;   // 确认[F2]
    QPushButton* RzBitBtn2 = nullptr;   // 关闭
    QStringList UsageFolderIds;         // folder ids parallel to the items of RzComboBox1
    QString ParentFolderId;

    // "确认[F2]"; true when saved.
    bool Save();

signals:
    void saved();
};
