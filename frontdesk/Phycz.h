#pragma once
// "预付款充值", the prepaid top-up: a client found by card number, the amount received and the
// amount credited to the stored-value balance (the difference is the bonus), the introducing
// staff member, and optionally the top-up slip. The rules live in topups::savePrepaid.

#include "frontdesk/CardTopUpWindow.h"

class TFhycz : public CardTopUpWindow {
    Q_OBJECT
public:
    explicit TFhycz(QWidget* parent = nullptr);

    // "确定". True when the top-up was saved.
    bool SavePrepaidTopUp();

    QLineEdit* edKyye = nullptr;       // "可用余额："
    QLineEdit* edZdbl = nullptr;       // "折对比例："
    QLineEdit* edCzjl = nullptr;       // "充值奖励："
    QLineEdit* edDqkz = nullptr;       // "当前卡种："

protected:
    void showClient(const topups::CardClient& client) override;

private:
    void updateBonus();
};
