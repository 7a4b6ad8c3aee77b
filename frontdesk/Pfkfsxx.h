#pragma once
// "付款方式信息": adds payment methods one after another, or changes one (never its code).

#include "frontdesk/PfkfsMethods.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TFfkfsxx : public QDialog {
    Q_OBJECT
public:
    // An empty code: a new method; otherwise that method is changed.
    explicit TFfkfsxx(QWidget* parent = nullptr, const QString& code = QString());

    bool IsChange() const { return !m_oldName.isNull(); }
    QString OldName() const { return m_oldName; }
    // The code of the last method saved here (empty when none was).
    QString SavedCode;

    QLineEdit* RzEdit1 = nullptr;       // 编码
    QLineEdit* RzEdit2 = nullptr;       // 付款方式
    QComboBox* RzComboBox1 = nullptr;   // 当前状态
    QCheckBox* RzCheckBox1 = nullptr;   // 优惠方式
    QCheckBox* RzCheckBox2 = nullptr;   // 是券
    QCheckBox* RzCheckBox4 = nullptr;   // 是银行卡
    QCheckBox* RzCheckBox3 = nullptr;   // 需要验证 (not shown)
    QPushButton* RzBitBtn1 = nullptr;   // 确认
    QPushButton* RzBitBtn3 = nullptr;   // 退出

    // The editor's "确认": checks and saves; true when the method was saved.
    bool SavePaymentMethod();

public slots:
    void RzCheckBox1Click();
    void RzCheckBox2Click();
    void RzCheckBox4Click();
    void RzBitBtn1Click() { SavePaymentMethod(); }

signals:
    // After each save, while the window may stay open for the next method: the list behind
    // reopens at once.
    void saved(const QString& code);

private:
    QString m_oldName;  // null for a new method
};
