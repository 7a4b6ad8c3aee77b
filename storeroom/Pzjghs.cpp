/*
 * Edits one supplier in a form of line boxes and a plain-text remark. In add mode the code box is
 * enabled and prefilled from Suppliers::nextCode. In change mode the record from Suppliers::load
 * fills every box, or only the code when no record is found, and the code box is disabled. The
 * dialog and each child widget are filtered so Ctrl+S and a plain Enter in the remark save, and a
 * plain Enter on the save button moves to the name. Saving hands the record, the mode and the last
 * proposal to Suppliers::save and handles its proposal, field error or failure.
 */
#include "storeroom/Pzjghs.h"

#include "core/Pdm.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "core/StoreLook.h"
#include "platform/ui/FormParts.h"
#include "storeroom/Suppliers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TFzjghs::TFzjghs(QWidget* parent, const QString& editCode) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFzjghs"));
    setWindowTitle(QStringLiteral("供货商信息"));
    resize(560, 560);

    auto* form = new QFormLayout;
    // Creates, names and caps each box and adds its row, so the rows appear in the order of these
    // calls.
    auto line = [&](QLineEdit*& box, const char* name, const QString& caption, int maxLength) {
        box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setMaxLength(maxLength);
        form->addRow(caption, box);
    };
    line(Ghscode_ed, "Ghscode_ed", QStringLiteral("编    号："), 20);
    line(ghsname_ed, "ghsname_ed", QStringLiteral("企业名称："), 200);
    line(Address_ed, "Address_ed", QStringLiteral("地    址："), 255);
    line(kind_ed, "kind_ed", QStringLiteral("法人代表："), 100);
    line(Telphone_ed, "Telphone_ed", QStringLiteral("联系电话："), 100);
    line(lxr_ed, "lxr_ed", QStringLiteral("联系人："), 100);
    line(tax_ed, "tax_ed", QStringLiteral("营业执照："), 100);
    line(account_ed, "account_ed", QStringLiteral("开户行及账号："), 255);
    line(jyfw_ed, "jyfw_ed", QStringLiteral("经营范围："), 255);
    line(status_ed, "status_ed", QStringLiteral("依法经营状况："), 255);
    line(zycp_ed, "zycp_ed", QStringLiteral("主要产品："), 255);
    line(xkzCode_ed, "xkzCode_ed", QStringLiteral("许可证编号："), 100);
    line(zlrz_ed, "zlrz_ed", QStringLiteral("质量认证："), 255);
    Remark_me = new QTextEdit(this);
    Remark_me->setObjectName(QStringLiteral("Remark_me"));
    // Pasted formatting is dropped, and Tab leaves the remark box instead of inserting a tab,
    // keeping the form's tab order.
    Remark_me->setAcceptRichText(false);
    Remark_me->setTabChangesFocus(true);
    form->addRow(QStringLiteral("备注信息："), Remark_me);
    // The code box takes codes typed directly, so its input method is turned off.
    storelook::noInputMethod(Ghscode_ed);

    bc_but = formparts::button(this, QStringLiteral("bc_but"), QStringLiteral("保存"));
    // The tooltip names the shortcut that eventFilter handles.
    bc_but->setToolTip(QStringLiteral("Ctrl+S"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("关闭[Esc]"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bc_but);
    buttons->addWidget(RzBitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(bc_but, &QPushButton::clicked, this, &TFzjghs::bc_butClick);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    const QString code = editCode.trimmed();
    if (code.isEmpty()) {
        m_proposed = Suppliers::nextCode(*Fdm);
        Ghscode_ed->setText(m_proposed);
    } else {
        // When no record is found for that code, only the code is shown, and the box is still
        // disabled so a later save is made in change mode.
        if (const auto s = Suppliers::load(Fdm->ADOCon, code)) {
            Ghscode_ed->setText(s->Ghscode);
            ghsname_ed->setText(s->ghsname);
            Address_ed->setText(s->Address);
            kind_ed->setText(s->kind);
            Telphone_ed->setText(s->Telphone);
            lxr_ed->setText(s->lxr);
            tax_ed->setText(s->tax);
            account_ed->setText(s->account);
            jyfw_ed->setText(s->jyfw);
            status_ed->setText(s->status);
            zycp_ed->setText(s->zycp);
            xkzCode_ed->setText(s->xkzCode);
            zlrz_ed->setText(s->zlrz);
            Remark_me->setPlainText(s->Remark);
        } else {
            Ghscode_ed->setText(code);
        }
        Ghscode_ed->setEnabled(false);
    }

    storelook::applyFontSetting(this);
    ui::installFormKeys(this);
    // Installed after the shared keys, so these see the keys first.
    installEventFilter(this);
    // Only children that exist at this point get the filter; the boxes and buttons are all created
    // above.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    (IsAdding() ? Ghscode_ed : ghsname_ed)->setFocus();
}

bool TFzjghs::IsAdding() const { return Ghscode_ed->isEnabled(); }

bool TFzjghs::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(ev);
        // The keypad flag is masked out, so Enter on the number pad counts as an Enter with no
        // modifier.
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
        const bool enter = (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
        // Ctrl+S saves from any widget of the dialog.
        if (ke->key() == Qt::Key_S && mods == Qt::ControlModifier) {
            bc_but->click();
            return true;
        }
        // Only an Enter with no modifier saves from the remark; with a modifier the key passes on
        // to the remark box.
        if (enter && obj == Remark_me) {
            bc_but->click();
            return true;
        }
        // Enter on the save button moves back to the name instead of saving.
        if (enter && obj == bc_but) {
            ghsname_ed->setFocus();
            return true;
        }
    }
    // Every other event continues to the dialog's default handling.
    return QDialog::eventFilter(obj, ev);
}

void TFzjghs::bc_butClick()
{
    const bool adding = IsAdding();
    Supplier s;
    s.Ghscode = Ghscode_ed->text();
    s.ghsname = ghsname_ed->text();
    s.Address = Address_ed->text();
    s.kind = kind_ed->text();
    s.Telphone = Telphone_ed->text();
    s.lxr = lxr_ed->text();
    s.tax = tax_ed->text();
    s.account = account_ed->text();
    s.jyfw = jyfw_ed->text();
    s.status = status_ed->text();
    s.zycp = zycp_ed->text();
    s.xkzCode = xkzCode_ed->text();
    s.zlrz = zlrz_ed->text();
    s.Remark = Remark_me->toPlainText();
    const Suppliers::Result r = Suppliers::save(Fdm->ADOCon, s, adding, m_proposed);
    // A new proposal replaces the code box even when this save fails, so the next attempt uses it.
    if (!r.proposal.isEmpty()) {
        m_proposed = r.proposal;
        Ghscode_ed->setText(m_proposed);
    }
    // A field error shows its message and returns before Saved, leaving SavedCode as it was.
    if (!r.ok && r.field != Suppliers::Field::None) {
        ui::ShowInfo(r.message);
        (r.field == Suppliers::Field::Code ? Ghscode_ed : ghsname_ed)->setFocus();
        return;
    }
    // Reached on success and on a failure not tied to a field; both report the trimmed code to the
    // list.
    m_savedCode = Ghscode_ed->text().trimmed();
    emit Saved(m_savedCode);
    // On success, change mode closes the dialog as accepted.
    if (r.ok) {
        m_proposed.clear(); // drawn: saved again, the code is checked as typed
        if (!adding)
            accept();
        return; // add mode stays open with the values just saved
    }
    // On a failure not tied to a field, add mode gets a fresh code to try, while change mode stays
    // open with the name focused.
    ui::ShowInfo(r.message);
    if (adding) {
        m_proposed = Suppliers::nextCode(*Fdm);
        Ghscode_ed->setText(m_proposed);
        Ghscode_ed->setFocus();
    } else {
        ghsname_ed->setFocus();
    }
}
