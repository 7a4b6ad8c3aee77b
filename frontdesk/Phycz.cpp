/*
 * Builds the prepaid top-up form on the shared card top-up window. As either amount is typed, the
 * bonus box is kept equal to the credited amount minus the received amount. The check, the
 * confirmation text, the save and the optional slip print are all handed to the base class's
 * confirmAndSave.
 */
#include "frontdesk/Phycz.h"

#include "core/Pdm.h"
#include "core/PdmRep.h"
#include "core/Session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFhycz::TFhycz(QWidget* parent) : CardTopUpWindow(parent, QStringLiteral("TFhycz"), QStringLiteral("预付款充值"))
{
    edKyye = box(QStringLiteral("edKyye"), true);
    edZdbl = box(QStringLiteral("edZdbl"), true);
    // The amount boxes accept only minus signs, digits and decimal points, so signed decimal
    // amounts can be typed.
    makeAmountBoxes(QStringLiteral("[-0-9.]*"));
    edCzjl = box(QStringLiteral("edCzjl"), true);
    edDqkz = box(QStringLiteral("edDqkz"), true);
    makeTail();

    // Starting values are a bonus of 0.00, a balance of 0.00 and a ratio of 1 until a client is
    // shown.
    edCzjl->setText(QStringLiteral("0.00"));
    edKyye->setText(QStringLiteral("0.00"));
    edZdbl->setText(QStringLiteral("1"));

    auto* grid = fieldGrid({{QStringLiteral("当前卡种："), edDqkz},
                            {QStringLiteral("可用余额："), edKyye},
                            {QStringLiteral("折对比例："), edZdbl},
                            {QStringLiteral("实收现金："), RzEdit1},
                            {QStringLiteral("卡内充值："), RzEdit2},
                            {QStringLiteral("充值奖励："), edCzjl},
                            {QStringLiteral("介绍员工："), RzComboBox1}});
    auto* hints = new QVBoxLayout;
    hints->addWidget(new QLabel(QStringLiteral("提示：卡内充值 = 实收金额 * 折对比例"), this));
    hints->addWidget(new QLabel(QStringLiteral("提示：充值奖励 = 卡内充值 - 实收金额"), this));
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(hints);
    outer->addLayout(optionsRow());

    // A change of the amount received is copied into the amount credited.
    connect(RzEdit1, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Setting the credited box also fires that box's own textChanged, so updateBonus runs
        // there and again here. For example, typing 100 as received gives credited 100 and bonus
        // 0.00, and raising credited to 120 afterwards gives bonus 20.
        RzEdit2->setText(t);
        updateBonus();
    });
    connect(RzEdit2, &QLineEdit::textChanged, this, &TFhycz::updateBonus);
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { SavePrepaidTopUp(); });
    finish({RzEdit1, RzEdit2, RzComboBox1, RzBitBtn1});
}

void TFhycz::updateBonus()
{
    // Bonus is credited minus received, so a credited amount below the received amount shows a
    // negative bonus.
    edCzjl->setText((topups::amountOrZero(RzEdit2->text()) - topups::amountOrZero(RzEdit1->text())).toString());
}

void TFhycz::showClient(const topups::CardClient& client)
{
    // Showing a client puts the ratio back to 1 along with that client's balance.
    edKyye->setText(client.balance.toString());
    edZdbl->setText(QStringLiteral("1"));
}

bool TFhycz::SavePrepaidTopUp()
{
    // The input takes the boxes' raw text, and the save lambda captures it by value, so the save
    // uses the values read at this moment.
    topups::PrepaidInput in;
    in.clientId = m_clientId;
    in.receivedText = RzEdit1->text();
    in.creditedText = RzEdit2->text();
    in.staff = RzComboBox1->currentText();
    return confirmAndSave(
        topups::checkPrepaid(Fdm->ADOCon, in),
        QStringLiteral("将会向会员") + m_clientName + QStringLiteral("的卡内充值") + RzEdit2->text().trimmed()
            + QStringLiteral("元,是否继续？"),
        [in] { return topups::savePrepaid(*Fdm, Sess(), in); },
        [this](const topups::Result& r, const QString& clientId) {
            // After a save, the slip prints only when the print option is ticked and FDMRep is
            // set. It carries the result's number, its time as yyyy-MM-dd HH:mm:ss, the three
            // amounts and the client id.
            if (RzCheckBox1->isChecked() && FDMRep)
                FDMRep->PrintTopUpSlip(r.number, r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                       r.received.toString(), r.credited.toString(), r.bonus.toString(), clientId);
        },
        {edKyye, edDqkz});
}
