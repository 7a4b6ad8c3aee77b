#pragma once
// "收费结账", the checkout: the pending lines of the pricing screen's client priced by the
// client's level, the amount due rounded, up to five payments, the bill settled in one
// transaction, the chosen receipt printed and the pricing screen set back to the walk-in
// client. The rules live in Checkout; this window reads its fields and shows the outcome.
//
// Opened by the pricing screen (as its parent) with OpenWindow("TFsfjz", this); the client is
// the pricing screen's (or Sess().CurrentPatient.ClientId without one).

#include "frontdesk/Checkout.h"

#include <QDialog>
#include <QString>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFsfjz : public QDialog {
    Q_OBJECT
public:
    explicit TFsfjz(QWidget* parent = nullptr);

    // Copies, prices and totals the client's lines and fills the amounts; runs on creation.
    void PrepareCheckout(const QString& clientId);
    // The change rule of the card slot (0) and the three method slots (1..3).
    void RebalancePayments(int slot);
    // "结账" and Enter in "宾客支付". True when the bill was written.
    bool SettleBill();

    // The bill written by the last SettleBill, empty when none.
    QString LastBillNo() const { return m_lastBill; }

    // Fields, by their names in the system.
    QLabel* labkhbh = nullptr;        // client id (hidden)
    QLabel* labkhxm = nullptr;        // client name
    QLabel* labys = nullptr;          // doctor
    QLineEdit* edXfzj = nullptr;      // "消费总计"
    QLineEdit* edYhzj = nullptr;      // "优惠总计"
    QLineEdit* edDqys = nullptr;      // "当前应收"
    QLineEdit* edMlje = nullptr;      // "抹零金额："
    QLineEdit* edKhsk = nullptr;      // "客户刷卡区" (never filled)
    QLineEdit* edYhfa = nullptr;      // "优惠方案" (never filled)
    QLineEdit* edJcyh = nullptr;      // "计次优惠" (never filled)
    QLineEdit* RzEdit6 = nullptr;     // "储值卡付款"
    QLineEdit* RzEdit7 = nullptr;     // method 1
    QLineEdit* RzEdit8 = nullptr;     // method 2
    QLineEdit* RzEdit9 = nullptr;     // method 3
    QLineEdit* RzEdit10 = nullptr;    // "现金付款"
    QLineEdit* RzEdit11 = nullptr;    // "宾客支付"
    std::array<QLabel*, 3> labFkfs{}; // captions of the three method slots
    QLabel* labZl = nullptr;          // "找零:" amount
    QCheckBox* RzCheckBox1 = nullptr; // "打印收费明细"
    QCheckBox* RzCheckBox2 = nullptr; // "打印分类单"
    QPushButton* RzBitBtn2 = nullptr; // "结账"
    QPushButton* RzBitBtn3 = nullptr; // "取消"

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void buildForm();
    void RzEdit11Change();
    void RzCheckBox1Click();
    void RzCheckBox2Click();
    void focusField(Checkout::Field field);
    QLineEdit* slotEdit(int slot) const;
    CheckoutPayments readPayments() const;
    void printReceipt(const Checkout::Outcome& done);
    void resetPricingScreen();

    Checkout m_checkout;
    QString m_lastBill;
    bool m_rebalancing = false;
};
