#pragma once
// "预付款充值", the prepaid top-up: a client found by card number, the amount received and the
// amount credited to the stored-value balance (the difference is the bonus), the introducing
// staff member, and optionally the top-up slip. The rules live in topups::savePrepaid.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TFhycz : public QDialog {
    Q_OBJECT
public:
    explicit TFhycz(QWidget* parent = nullptr);

    // Enter in the card field: finds the client by card number.
    bool LookUpCardClient();
    // "确定". True when the top-up was saved.
    bool SavePrepaidTopUp();
    // The client the next "确定" tops up; empty after a save.
    QString ClientId() const { return m_clientId; }

    QLineEdit* hybh_ed = nullptr;      // "客户卡号："
    QLineEdit* edKhxm = nullptr;       // "客户姓名："
    QLineEdit* edKhxb = nullptr;       // "客户性别："
    QLineEdit* edKhdj = nullptr;       // "客户等级："
    QLineEdit* edKyye = nullptr;       // "可用余额："
    QLineEdit* edZdbl = nullptr;       // "折对比例："
    QLineEdit* RzEdit1 = nullptr;      // "实收现金："
    QLineEdit* RzEdit2 = nullptr;      // "卡内充值："
    QLineEdit* edCzjl = nullptr;       // "充值奖励："
    QLineEdit* edDqkz = nullptr;       // "当前卡种："
    QComboBox* RzComboBox1 = nullptr;  // "介绍员工："
    QCheckBox* RzCheckBox1 = nullptr;  // "打印储值小票"
    QCheckBox* RzCheckBox2 = nullptr;  // "充值成功后关闭该窗口"
    QPushButton* RzBitBtn1 = nullptr;  // "确定"
    QPushButton* RzBitBtn2 = nullptr;  // "关闭"

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void updateBonus();

    QString m_clientId;
    QString m_clientName;
};
