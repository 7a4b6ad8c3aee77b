#pragma once
// "添加折扣权限": ticks the discount plans one operator may grant; saving replaces the
// operator's plans with the ticked ones.

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTreeWidget;

class TFtjzkqx : public QDialog {
    Q_OBJECT
public:
    TFtjzkqx(QWidget* parent, const QString& operatorCode, const QString& operatorName);

    QLabel* RzLabel1 = nullptr;       // heading
    QLabel* labgh = nullptr;          // the operator's code (hidden)
    QTreeWidget* ListView1 = nullptr; // 选择 / 方案编码 / 方案名称, one check box per plan
    QPushButton* RzBitBtn1 = nullptr; // 确认
    QPushButton* RzBitBtn2 = nullptr; // 退出

public slots:
    // Lists the plans that can be granted today, none ticked.
    void FormShow();
    void RzBitBtn1Click();
};
