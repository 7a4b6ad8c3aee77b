#pragma once
// "住院标准设置": adds a stay fee standard or changes one (its name box disabled). Its twin
// "寄养收费标准设置" (TFjysfbz) keeps the boarding standards with their linked charge item.

#include "frontdesk/Stays.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFzybzxx : public QDialog {
    Q_OBJECT
public:
    // editName: the standard to change; empty for a new one.
    explicit TFzybzxx(QWidget* parent = nullptr, const QString& editName = QString(),
                      stays::Kind kind = stays::Kind::Stay);

    bool IsEdit() const { return !m_editName.isEmpty(); }

    QLineEdit* RzEdit1 = nullptr;        // 标准名称
    QComboBox* RzComboBox1 = nullptr;    // 计价单位
    QLineEdit* RzEdit2 = nullptr;        // 住院标准 / 寄养标准 (the price)
    QComboBox* RzComboBox2 = nullptr;    // 项目设置 / 关联项目
    QPlainTextEdit* RzMemo1 = nullptr;   // 寄养备注 (boarding only)
    QPushButton* RzBitBtn1 = nullptr;    // 保存
    QPushButton* RzBitBtn2 = nullptr;    // 关闭[Esc]

    // Item codes parallel to RzComboBox2.
    QStringList ItemCodes;

public slots:
    void RzBitBtn1Click();

private:
    stays::Kind m_kind;
    QString m_editName;
};
