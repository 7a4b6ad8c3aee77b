#pragma once
// "系统数据维护": the backup folder, a backup on demand, the restore from a backup (which ends
// the program and starts the schema updater) and the emptying of chosen groups of tables.

#include "system/Psydsz.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TFxtsjwh : public QDialog {
    Q_OBJECT
public:
    explicit TFxtsjwh(QWidget* parent = nullptr);

    QLineEdit* RzEdit1 = nullptr;        // 数据库备份路径设置为
    QPushButton* RzBitBtn1 = nullptr;    // 选择
    QPushButton* RzBitBtn2 = nullptr;    // 确认保存
    QPushButton* RzBitBtn3 = nullptr;    // 数据备份
    QPushButton* RzBitBtn4 = nullptr;    // 数据恢复
    QList<QCheckBox*> InitBoxes;         // RzCheckBox1..15 of "系统数据初始化", in the order of the groups
    QPushButton* RzBitBtn5 = nullptr;    // 全选
    QPushButton* RzBitBtn6 = nullptr;    // 全不选
    QPushButton* RzBitBtn7 = nullptr;    // 确认初始化

    void FormShow();

public slots:
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn3Click();
    void RzBitBtn4Click();
    void RzBitBtn7Click();

private:
    bool allowed();
};

// Asked before a restore replaces the whole database: the logged-in operator's own password,
// in the station designer's password window ("安全验证码"), checked as the lock screen checks it.
class TFhfyz : public TFxtyzm {
    Q_OBJECT
public:
    explicit TFhfyz(QWidget* parent = nullptr);

public slots:
    void checkPassword();
};
