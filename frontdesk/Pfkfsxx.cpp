/*
 * Builds the payment-method editor, fills it, keeps its type flags apart and saves through the
 * payments functions. A code that payments::find resolves fills every field, locks the code and
 * sets m_oldName, which makes IsChange() true; otherwise the code field is given
 * payments::nextCode. SavePaymentMethod gathers the widgets into a payments::Method, runs change
 * or add inside dbfailure::doneOrShown and turns each SaveResult into a tip and a focus. Every
 * save emits saved; a change then closes the dialog, while an add proposes the next code and
 * clears the name.
 */
#include "frontdesk/Pfkfsxx.h"

#include "core/Tip.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFfkfsxx::TFfkfsxx(QWidget* parent, const QString& code) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFfkfsxx"));
    setWindowTitle(QStringLiteral("付款方式信息"));
    RzEdit1 = new QLineEdit(this);
    // The platform input method is off for the code field, so its characters go in as keyed rather
    // than composed.
    RzEdit1->setAttribute(Qt::WA_InputMethodEnabled, false);
    RzEdit1->setMaxLength(20);
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setMaxLength(50);
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->addItems(payments::states());
    // A new method starts in the 启用 state; loading an existing method sets its own state
    // afterwards.
    RzComboBox1->setCurrentText(QStringLiteral("启用"));
    RzCheckBox1 = new QCheckBox(QStringLiteral("优惠方式"), this);
    RzCheckBox2 = new QCheckBox(QStringLiteral("是券"), this);
    RzCheckBox4 = new QCheckBox(QStringLiteral("是银行卡"), this);
    RzCheckBox3 = new QCheckBox(QStringLiteral("需要验证"), this);
    // Hidden, yet still loaded from an existing method and saved with it, so its stored value is
    // kept unless 优惠方式 is ticked, which clears it.
    RzCheckBox3->setVisible(false);
    RzBitBtn1 = new QPushButton(QStringLiteral("确认"), this);
    RzBitBtn3 = new QPushButton(QStringLiteral("退出"), this);
    // No button becomes the dialog's default, so Enter is left to the enter order set below
    // instead of pressing 确认 from any field.
    for (QPushButton* b : {RzBitBtn1, RzBitBtn3})
        b->setAutoDefault(false);
    // Object names equal to the member names, so the widgets can be looked up by those names.
    const struct { QWidget* w; const char* name; } names[] = {
        {RzEdit1, "RzEdit1"}, {RzEdit2, "RzEdit2"}, {RzComboBox1, "RzComboBox1"}, {RzCheckBox1, "RzCheckBox1"},
        {RzCheckBox2, "RzCheckBox2"}, {RzCheckBox4, "RzCheckBox4"}, {RzCheckBox3, "RzCheckBox3"},
        {RzBitBtn1, "RzBitBtn1"}, {RzBitBtn3, "RzBitBtn3"}};
    for (const auto& n : names)
        n.w->setObjectName(QString::fromLatin1(n.name));

    auto* grid = new QGridLayout;
    auto addHint = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setStyleSheet(QStringLiteral("color:#808080;"));
        return l;
    };
    grid->addWidget(new QLabel(QStringLiteral("编    码："), this), 0, 0);
    grid->addWidget(RzEdit1, 0, 1);
    grid->addWidget(addHint(QStringLiteral("(编号不能为空且不能重复)")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("付款方式："), this), 1, 0);
    grid->addWidget(RzEdit2, 1, 1);
    grid->addWidget(addHint(QStringLiteral("(付款方式不能为空且不能重复)")), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("当前状态："), this), 2, 0);
    grid->addWidget(RzComboBox1, 2, 1);
    auto* flags = new QHBoxLayout;
    flags->addWidget(RzCheckBox1);
    flags->addWidget(RzCheckBox2);
    flags->addWidget(RzCheckBox4);
    flags->addWidget(RzCheckBox3);
    flags->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn3);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(flags);
    lay->addLayout(buttons);

    // Enter walks code, name, state and "确认".
    ui::setEnterOrder({RzEdit1, RzEdit2, RzComboBox1, RzBitBtn1});

    connect(RzCheckBox1, &QCheckBox::clicked, this, &TFfkfsxx::RzCheckBox1Click);
    connect(RzCheckBox2, &QCheckBox::clicked, this, &TFfkfsxx::RzCheckBox2Click);
    connect(RzCheckBox4, &QCheckBox::clicked, this, &TFfkfsxx::RzCheckBox4Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFfkfsxx::RzBitBtn1Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    // Change mode needs a non-empty code that payments::find resolves; an empty code skips the
    // lookup, and an unknown code falls through to add mode with a proposed code, the same as an
    // empty one.
    if (const std::optional<payments::Method> m = code.isEmpty() ? std::nullopt : payments::find(Fdm->ADOCon, code)) {
        m_oldName = m->Name;
        RzEdit1->setText(m->Code);
        // The code is the key the change is made under, so it cannot be edited.
        RzEdit1->setEnabled(false);
        RzEdit2->setText(m->Name);
        RzComboBox1->setCurrentText(m->State);
        RzCheckBox1->setChecked(m->Discount);
        RzCheckBox2->setChecked(m->Voucher);
        RzCheckBox4->setChecked(m->BankCard);
        RzCheckBox3->setChecked(m->Verify);
    } else {
        // Add mode: the proposed code can still be overwritten before saving.
        RzEdit1->setText(payments::nextCode(Fdm->ADOCon));
    }
    ui::installFormKeys(this);
}

// Discount excludes every other type: ticking it clears voucher, bank card and the hidden verify
// flag. Unticking it changes nothing.
void TFfkfsxx::RzCheckBox1Click()
{
    if (RzCheckBox1->isChecked()) {
        RzCheckBox2->setChecked(false);
        RzCheckBox3->setChecked(false);
        RzCheckBox4->setChecked(false);
    }
}

// Voucher and bank card exclude each other and discount, but leave the verify flag as it is.
void TFfkfsxx::RzCheckBox2Click()
{
    if (RzCheckBox2->isChecked()) {
        RzCheckBox1->setChecked(false);
        RzCheckBox4->setChecked(false);
    }
}

void TFfkfsxx::RzCheckBox4Click()
{
    if (RzCheckBox4->isChecked()) {
        RzCheckBox2->setChecked(false);
        RzCheckBox1->setChecked(false);
    }
}

bool TFfkfsxx::SavePaymentMethod()
{
    payments::Method m;
    // Code and name are trimmed here; the empty and duplicate checks are made by payments::add or
    // payments::change and come back as a SaveResult.
    m.Code = RzEdit1->text().trimmed();
    m.Name = RzEdit2->text().trimmed();
    m.State = RzComboBox1->currentText();
    m.Discount = RzCheckBox1->isChecked();
    m.Voucher = RzCheckBox2->isChecked();
    m.BankCard = RzCheckBox4->isChecked();
    m.Verify = RzCheckBox3->isChecked();
    // Starts as Saved and changes only inside the lambda; when doneOrShown reports a failure, r is
    // not looked at.
    payments::SaveResult r = payments::SaveResult::Saved;
    // A database failure is shown by doneOrShown with 操作失败！, and the save ends with the focus on
    // the name.
    if (!dbfailure::doneOrShown("payment method save", QStringLiteral("操作失败！"), Fdm->ADOCon, [&] {
        r = IsChange() ? payments::change(Fdm->ADOCon, m, Sess().OperatorCode)
                       : payments::add(Fdm->ADOCon, m, Sess().OperatorCode);
    })) {
        RzEdit2->setFocus();
        return false;
    }
    // Each refusal shows its reason and returns false, focusing the field to correct where there
    // is one; SystemDefault and NotFound leave the focus where it was.
    switch (r) {
    case payments::SaveResult::EmptyCode:
        ShowTip(QStringLiteral("编码不能为空！"), this);
        RzEdit1->setFocus();
        return false;
    case payments::SaveResult::EmptyName:
        ShowTip(QStringLiteral("付款方式不能为空！"), this);
        RzEdit2->setFocus();
        return false;
    case payments::SaveResult::CodeExists:
        ShowTip(QStringLiteral("该编码已经存在！"), this);
        RzEdit1->setFocus();
        return false;
    case payments::SaveResult::NameExists:
        ShowTip(QStringLiteral("该付款方式已经存在！"), this);
        RzEdit2->setFocus();
        return false;
    case payments::SaveResult::SystemDefault:
        ShowTip(QStringLiteral("系统默认不能被修改！"), this);
        return false;
    case payments::SaveResult::NotFound:
        ui::ShowInfo(QStringLiteral("操作失败！"));
        return false;
    case payments::SaveResult::Saved:
        break;
    }
    // SavedCode and saved() follow every successful save, so after several adds in one session the
    // caller holds the last code.
    SavedCode = m.Code;
    emit saved(m.Code);
    // A change ends the dialog through accept(); only the add path stays open.
    if (IsChange()) {
        accept();
        return true;
    }
    // Ready for the next method.
    RzEdit1->setText(payments::nextCode(Fdm->ADOCon));
    RzEdit2->clear();
    RzEdit2->setFocus();
    return true;
}
