/*
 * Settles the bill in hand through m_checkout, which reads it, validates the payments and writes
 * the settlement. The dialog shows the totals and lets the operator split the amount due between a
 * stored-value card, up to three named payment methods, and cash, with a tendered amount and the
 * change. Each edit to the card or a method box rebalances cash and tendered to what remains due,
 * and m_rebalancing keeps those writes from re-entering. SettleBill validates, may ask twice to
 * confirm an overdraft, settles, prints the chosen receipt, and resets the pricing screen to the
 * walk-in client.
 */
#include "frontdesk/Psfjz.h"

#include "model/PetOwners.h"
#include "core/Pdm.h"
#include "core/PdmRep.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "frontdesk/CheckoutReceipt.h"
#include "frontdesk/Phjsf.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An amount typed in a payment field; a text that is not a number counts 0.
Money amountOf(const QLineEdit* e)
{
    // For example, "12.5" gives 12.5, while "abc" or an empty box gives 0.
    bool ok = false;
    const Money m = Money::fromString(e->text(), &ok);
    return ok ? m : Money();
}

using ui::WaitCursor;

// Right-aligned boxes that show amounts and cannot be edited.
QLineEdit* readOnlyBox(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QLineEdit* amountBox(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight);
    return e;
}

} // namespace

// m_checkout works on the data module and the session from the moment the dialog is constructed.
TFsfjz::TFsfjz(QWidget* parent) : QDialog(parent), m_checkout(*Fdm, Sess())
{
    setObjectName(QStringLiteral("TFsfjz"));
    setWindowTitle(QStringLiteral("收费结账"));
    buildForm();

    // The three method slots: a slot that no method fills stays disabled and keeps its caption.
    const QStringList methods = m_checkout.methodNames();
    for (int i = 0; i < 3; ++i) {
        // QStringList::value gives an empty string past the end. So with two method names, slot 3
        // keeps the default caption and its box is disabled.
        const bool named = !methods.value(i).isEmpty();
        labFkfs[i]->setText(named ? methods.value(i) : checkout::kUnnamedSlot);
        // Slot 0 is the card, so method i lives in slot i + 1.
        slotEdit(i + 1)->setEnabled(named);
    }

    // Only the card and the three method boxes rebalance. Cash and tendered are written by the
    // rebalance, not watched by it.
    for (int i = 0; i < 4; ++i)
        connect(slotEdit(i), &QLineEdit::textChanged, this, [this, i] { RebalancePayments(i); });
    connect(RzEdit11, &QLineEdit::textChanged, this, &TFsfjz::RzEdit11Change);
    connect(RzCheckBox1, &QCheckBox::clicked, this, &TFsfjz::RzCheckBox1Click);
    connect(RzCheckBox2, &QCheckBox::clicked, this, &TFsfjz::RzCheckBox2Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { SettleBill(); });
    connect(RzBitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    ui::installFormKeys(this);
    // These boxes handle Enter through eventFilter.
    for (QLineEdit* e : {RzEdit6, RzEdit7, RzEdit8, RzEdit9, RzEdit10, RzEdit11})
        e->installEventFilter(this);

    // The bill in hand at the pricing screen.
    QString clientId = Sess().CurrentPatient.ClientId;
    // The parent may be the pricing screen, and its client id wins when it is not empty.
    auto* pricing = qobject_cast<TFhjsf*>(parent);
    if (pricing && !pricing->ClientId().isEmpty())
        clientId = pricing->ClientId();
    // The name comes from the pricing screen when there is one, from the walk-in constant for the
    // walk-in id, and otherwise from a client lookup.
    QString name;
    if (pricing)
        name = pricing->ClientName();
    else if (clientId == chargeline::kWalkInId)
        name = chargeline::kWalkInName;
    else
        pricing::findClient(Fdm->ADOCon, clientId, &name);
    labkhxm->setText(name);
    labys->setText(pricing ? pricing->DoctorName() : QString());
    // This runs after the labels are filled, because PrepareCheckout passes their text to
    // m_checkout.open.
    PrepareCheckout(clientId);
}

void TFsfjz::buildForm()
{
    labkhbh = new QLabel(this);
    labkhbh->setObjectName(QStringLiteral("labkhbh"));
    labkhbh->setVisible(false);
    labkhxm = new QLabel(this);
    labkhxm->setObjectName(QStringLiteral("labkhxm"));
    labys = new QLabel(this);
    labys->setObjectName(QStringLiteral("labys"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("客户："), this));
    top->addWidget(labkhxm);
    top->addSpacing(20);
    top->addWidget(new QLabel(QStringLiteral("医师："), this));
    top->addWidget(labys);
    top->addStretch();
    top->addWidget(labkhbh);

    edXfzj = readOnlyBox(this, QStringLiteral("edXfzj"));
    edYhzj = readOnlyBox(this, QStringLiteral("edYhzj"));
    edDqys = readOnlyBox(this, QStringLiteral("edDqys"));
    edMlje = readOnlyBox(this, QStringLiteral("edMlje"));
    edKhsk = readOnlyBox(this, QStringLiteral("edKhsk"));
    edYhfa = readOnlyBox(this, QStringLiteral("edYhfa"));
    edJcyh = readOnlyBox(this, QStringLiteral("edJcyh"));
    auto* amounts = new QGridLayout;
    int row = 0;
    // Each caption sits in column 0 beside its box, top to bottom in this order.
    for (const auto& [caption, box] : {std::pair{QStringLiteral("消费总计"), edXfzj},
                                       std::pair{QStringLiteral("优惠总计"), edYhzj},
                                       std::pair{QStringLiteral("当前应收"), edDqys},
                                       std::pair{QStringLiteral("抹零金额："), edMlje},
                                       std::pair{QStringLiteral("客户刷卡区"), edKhsk},
                                       std::pair{QStringLiteral("优惠方案"), edYhfa},
                                       std::pair{QStringLiteral("计次优惠"), edJcyh}}) {
        amounts->addWidget(new QLabel(caption, this), row, 0);
        amounts->addWidget(box, row, 1);
        ++row;
    }

    auto* payBox = new QGroupBox(QStringLiteral("付款区域"), this);
    RzEdit6 = amountBox(payBox, QStringLiteral("RzEdit6"));
    // Card and method boxes start at 0. Cash and tendered stay empty until PrepareCheckout fills
    // them.
    RzEdit6->setText(QStringLiteral("0"));
    RzEdit7 = amountBox(payBox, QStringLiteral("RzEdit7"));
    RzEdit8 = amountBox(payBox, QStringLiteral("RzEdit8"));
    RzEdit9 = amountBox(payBox, QStringLiteral("RzEdit9"));
    RzEdit10 = amountBox(payBox, QStringLiteral("RzEdit10"));
    RzEdit11 = amountBox(payBox, QStringLiteral("RzEdit11"));
    for (int i = 0; i < 3; ++i) {
        labFkfs[i] = new QLabel(checkout::kUnnamedSlot, payBox);
        labFkfs[i]->setObjectName(QStringLiteral("labFkfs%1").arg(i + 1));
        slotEdit(i + 1)->setText(QStringLiteral("0"));
    }
    labZl = new QLabel(QStringLiteral("0.00"), payBox);
    labZl->setObjectName(QStringLiteral("labZl"));
    auto* pay = new QGridLayout(payBox);
    pay->addWidget(new QLabel(QStringLiteral("储值卡付款"), payBox), 0, 0);
    pay->addWidget(RzEdit6, 0, 1);
    for (int i = 0; i < 3; ++i) {
        pay->addWidget(labFkfs[i], i + 1, 0);
        pay->addWidget(slotEdit(i + 1), i + 1, 1);
    }
    pay->addWidget(new QLabel(QStringLiteral("现金付款"), payBox), 4, 0);
    pay->addWidget(RzEdit10, 4, 1);
    pay->addWidget(new QLabel(QStringLiteral("宾客支付"), payBox), 5, 0);
    pay->addWidget(RzEdit11, 5, 1);
    pay->addWidget(new QLabel(QStringLiteral("找零:"), payBox), 6, 0);
    pay->addWidget(labZl, 6, 1);

    RzCheckBox1 = new QCheckBox(QStringLiteral("打印收费明细"), this);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    RzCheckBox2 = new QCheckBox(QStringLiteral("打印分类单"), this);
    RzCheckBox2->setObjectName(QStringLiteral("RzCheckBox2"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("结账"));
    RzBitBtn3 = formparts::button(this, QStringLiteral("RzBitBtn3"), QStringLiteral("取消"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(RzCheckBox1);
    bottom->addWidget(RzCheckBox2);
    bottom->addStretch();
    bottom->addWidget(RzBitBtn3);
    bottom->addWidget(RzBitBtn2);

    auto* middle = new QHBoxLayout;
    middle->addLayout(amounts);
    middle->addWidget(payBox);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(middle);
    outer->addLayout(bottom);
}

// Slot 0 is the card and slots 1 to 3 are the methods. Any other number gives null, which is how
// RebalancePayments ignores it.
QLineEdit* TFsfjz::slotEdit(int slot) const
{
    switch (slot) {
    case 0: return RzEdit6;
    case 1: return RzEdit7;
    case 2: return RzEdit8;
    case 3: return RzEdit9;
    default: return nullptr;
    }
}

void TFsfjz::PrepareCheckout(const QString& clientId)
{
    // The hidden label keeps the client id.
    labkhbh->setText(clientId);
    QString error;
    // If the bill cannot be opened, the operator is told, 结账 is disabled, and the totals stay
    // empty.
    if (!m_checkout.open(clientId, labkhxm->text(), labys->text(), &error)) {
        ui::ShowInfo(error);
        RzBitBtn2->setEnabled(false);
        return;
    }
    const CheckoutTotals& t = m_checkout.totals();
    edXfzj->setText(t.total.toString());
    edYhzj->setText(t.discount.toString());
    edDqys->setText(t.dueText);
    edMlje->setText(t.rounding.toString());
    // The walk-in client has no card to pay with.
    RzEdit6->setEnabled(!m_checkout.isWalkIn());
    m_rebalancing = true;
    RzEdit10->setText(t.due.toString());
    m_rebalancing = false;
    // Setting tendered fires RzEdit11Change, which finds tendered equal to cash. For example, with
    // 120 due both boxes show 120 and the change is zero.
    RzEdit11->setText(t.due.toString());
    // Tendered is focused with its text selected, so typing the cash handed over replaces it.
    RzEdit11->setFocus();
    RzEdit11->selectAll();

    // Both checkboxes start from the settings file. If both are stored as true, printReceipt
    // prints nothing.
    RzCheckBox2->setChecked(Fdm->SettingsFile->readBool(cfg::Syfl, false));
    RzCheckBox1->setChecked(Fdm->SettingsFile->readBool(cfg::Symx, false));
}

void TFsfjz::RebalancePayments(int slot)
{
    // The setText calls below fire textChanged on the slot again, and this flag turns those calls
    // back.
    if (m_rebalancing)
        return;
    QLineEdit* e = slotEdit(slot);
    if (!e)
        return;
    m_rebalancing = true;
    // A slot without a payment method takes no amount.
    if (slot > 0 && labFkfs[slot - 1]->text() == checkout::kUnnamedSlot && !amountOf(e).isZero()) {
        e->setText(QStringLiteral("0.00"));
        m_rebalancing = false;
        ui::ShowInfo(Checkout::msgUnnamedMethod());
        return;
    }
    bool ok = false;
    // A non-numeric entry is reset to 0, and an empty one is left as it is, counting 0.
    if (!e->text().trimmed().isEmpty()) {
        Money::fromString(e->text(), &ok);
        if (!ok)
            e->setText(QStringLiteral("0"));
    }
    const Money due = m_checkout.totals().due;
    // Sums the card and the three method boxes, without cash.
    auto others = [this] { return amountOf(RzEdit6) + amountOf(RzEdit7) + amountOf(RzEdit8) + amountOf(RzEdit9); };
    Money o = others();
    // With 100 due, card 30 and method 1 typed as 50, o is 80, and cash and tendered become 20. If
    // method 1 is typed as 80 instead, o is 110, which is more than due. Method 1 goes back to 0,
    // and because due is above zero, cash and tendered are both set to 0.00.
    if (o > due) {
        // More than is due: this slot goes back to 0 and cash no longer covers anything.
        e->setText(QStringLiteral("0"));
        o = others();
        if (due > Money()) {
            RzEdit10->setText(QStringLiteral("0.00"));
            RzEdit11->setText(QStringLiteral("0.00"));
        } else {
            RzEdit10->setText((due - o).toString());
            RzEdit11->setText((due - o).toString());
        }
    } else {
        RzEdit10->setText((due - o).toString());
        RzEdit11->setText((due - o).toString());
    }
    // Tendered has just been set equal to cash, so the change shown is zero.
    labZl->setText(QStringLiteral("0.00"));
    e->setCursorPosition(int(e->text().size()));
    m_rebalancing = false;
}

void TFsfjz::RzEdit11Change()
{
    const QString t = RzEdit11->text().trimmed();
    if (!t.isEmpty()) {
        bool ok = false;
        Money::fromString(t, &ok);
        // A non-numeric tendered becomes 0.00 with the text selected. That setText re-enters this
        // slot once with valid text.
        if (!ok) {
            RzEdit11->setText(QStringLiteral("0.00"));
            RzEdit11->selectAll();
        }
    }
    // The change is tendered minus cash. For example, 100 tendered against 85.5 cash gives 14.5,
    // and the result is negative when too little was handed over.
    labZl->setText((amountOf(RzEdit11) - amountOf(RzEdit10)).toString());
}

void TFsfjz::RzCheckBox1Click()
{
    // The two receipt kinds exclude each other: checking one unchecks the other, and both stored
    // settings are rewritten.
    if (RzCheckBox1->isChecked() && RzCheckBox2->isChecked()) {
        RzCheckBox2->setChecked(false);
        Fdm->SettingsFile->writeBool(cfg::Syfl, false);
    }
    Fdm->SettingsFile->writeBool(cfg::Symx, RzCheckBox1->isChecked());
}

void TFsfjz::RzCheckBox2Click()
{
    if (RzCheckBox2->isChecked() && RzCheckBox1->isChecked()) {
        RzCheckBox1->setChecked(false);
        Fdm->SettingsFile->writeBool(cfg::Symx, false);
    }
    Fdm->SettingsFile->writeBool(cfg::Syfl, RzCheckBox2->isChecked());
}

CheckoutPayments TFsfjz::readPayments() const
{
    CheckoutPayments p;
    // A disabled card box, as for the walk-in client, counts 0 whatever text it holds.
    p.card = RzEdit6->isEnabled() ? amountOf(RzEdit6) : Money();
    for (int i = 0; i < 3; ++i)
        p.methods[i] = amountOf(slotEdit(i + 1));
    p.cash = amountOf(RzEdit10);
    p.tendered = amountOf(RzEdit11);
    return p;
}

void TFsfjz::focusField(Checkout::Field field)
{
    QLineEdit* e = nullptr;
    switch (field) {
    case Checkout::Field::Card: e = RzEdit6; break;
    case Checkout::Field::Method1: e = RzEdit7; break;
    case Checkout::Field::Method2: e = RzEdit8; break;
    case Checkout::Field::Method3: e = RzEdit9; break;
    case Checkout::Field::Cash: e = RzEdit10; break;
    case Checkout::Field::Tendered: e = RzEdit11; break;
    case Checkout::Field::None: break;
    }
    // A disabled field is never focused, so a rejected card amount for the walk-in client leaves
    // focus where it was.
    if (e && e->isEnabled()) {
        e->setFocus();
        e->selectAll();
    }
}

bool TFsfjz::SettleBill()
{
    // The wait cursor covers validation, the confirmations and the settlement.
    WaitCursor wait;
    const CheckoutPayments p = readPayments();
    // The payments are validated before anything is written.
    Checkout::Outcome v = m_checkout.validate(p);
    bool confirmed = false;
    if (v.status == Checkout::Outcome::Refused || v.status == Checkout::Outcome::Failed) {
        ui::ShowInfo(v.message);
        focusField(v.field);
        return false;
    }
    // An overdraft needs the operator's yes. A no leaves the bill open with the card box focused.
    if (v.status == Checkout::Outcome::NeedsOverdraftConfirm) {
        if (!ui::Confirm(v.message)) {
            focusField(Checkout::Field::Card);
            return false;
        }
        confirmed = true;
    }

    // Disabled while settling so a second 结账 cannot start. Each failure path below enables it
    // again.
    RzBitBtn2->setEnabled(false);
    Checkout::Outcome done = m_checkout.settle(p, confirmed);
    // The balance fell meanwhile: the question again, with the balance as it is now.
    if (done.status == Checkout::Outcome::NeedsOverdraftConfirm) {
        if (!ui::Confirm(done.message)) {
            RzBitBtn2->setEnabled(true);
            focusField(Checkout::Field::Card);
            return false;
        }
        // The second settle carries the confirmation.
        done = m_checkout.settle(p, true);
    }
    if (!done.ok()) {
        ui::ShowInfo(done.message);
        RzBitBtn2->setEnabled(true);
        focusField(done.field);
        return false;
    }
    // The settled bill number is kept before printing and closing.
    m_lastBill = done.billNo;
    // The receipt prints only after a successful settle, then the pricing screen is reset and the
    // dialog accepted.
    printReceipt(done);
    resetPricingScreen();
    accept();
    return true;
}

void TFsfjz::printReceipt(const Checkout::Outcome& done)
{
    // A receipt prints only when exactly one box is checked, and both checked prints nothing.
    const bool detail = RzCheckBox1->isChecked() && !RzCheckBox2->isChecked();
    const bool category = RzCheckBox2->isChecked() && !RzCheckBox1->isChecked();
    if ((!detail && !category) || !FDMRep)
        return;
    // The receipt reads the lines from the scratch table and opens the drawer by the station's rules.
    FDMRep->PrintReceipt(detail ? TFDMRep::ReceiptKind::Detail : TFDMRep::ReceiptKind::Category,
                         receipts::ofCheckout(done));
}

void TFsfjz::resetPricingScreen()
{
    // Under the pricing screen, that screen is switched to the walk-in client and reloads its
    // pending lines. Otherwise only the session's client becomes the walk-in.
    if (auto* pricing = qobject_cast<TFhjsf*>(parentWidget())) {
        pricing->ResetToWalkIn();
        pricing->LoadPendingLines(chargeline::kWalkInId, QString(), chargeline::kWalkInName);
    } else {
        petowners::chooseClient(Sess().CurrentPatient, chargeline::kWalkInId, chargeline::kWalkInName);
    }
}

bool TFsfjz::eventFilter(QObject* obj, QEvent* ev)
{
    // Only Return and Enter key presses are handled here, and everything else takes the usual
    // path.
    if (ev->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, ev);
    const int key = static_cast<QKeyEvent*>(ev)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(obj, ev);
    // Enter in tendered settles the bill.
    if (obj == RzEdit11) {
        SettleBill();
        return true;
    }
    // Enter moves on: card, method 1, 2, 3, cash, tendered (enabled fields only).
    const QList<QLineEdit*> order{RzEdit6, RzEdit7, RzEdit8, RzEdit9, RzEdit10, RzEdit11};
    // Boxes outside the list give -1 and are passed on.
    const int at = int(order.indexOf(static_cast<QLineEdit*>(obj)));
    if (at < 0)
        return QDialog::eventFilter(obj, ev);
    // Focus goes to the next enabled box. For example, with only method 1 named, Enter in method 1
    // skips the two disabled method boxes and lands on cash.
    for (int i = at + 1; i < order.size(); ++i)
        if (order[i]->isEnabled()) {
            order[i]->setFocus();
            order[i]->selectAll();
            break;
        }
    // Enter is consumed even when no enabled box follows.
    return true;
}
