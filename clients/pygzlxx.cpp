/*
 * Drives the staff form. The constructor builds and wires the fields. FormShow fills the position
 * and education boxes, then either loads an existing member (code box disabled) or proposes a new
 * code (code box enabled). The save button gathers every field into a staff::StaffMember for
 * staff::saveStaff. IsAdding reads the mode back from whether the code box is enabled, so no
 * separate flag is kept. m_positionCodes runs parallel to the position box's items and turns a
 * chosen row into its code. After a save in add mode the form resets for the next member; in
 * change mode it closes.
 */
#include "clients/pygzlxx.h"

#include "clients/Pdzlbxz.h"
#include "model/Staff.h"
#include "core/Openers.h"
#include "core/Tip.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/ui/ComboFill.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The date edit's minimum, which it shows as blank text. birth() and setBirth map it to and from
// an invalid QDate, so an unknown birth date reaches the save as an invalid date, not as this one.
const QDate kNoDate(1900, 1, 1);
// The dictionary kind of the education entries: it selects the rows FillEducation loads and tells
// the window MoreEducation opens which kind to edit.
const QString kEducationKind = QStringLiteral("YGZLXL");

using ui::WaitCursor;

} // namespace

TFygzlxx::TFygzlxx(QWidget* parent, const QString& code) : QDialog(parent), m_code(code.trimmed())
{
    setObjectName(QStringLiteral("TFygzlxx"));
    setWindowTitle(QStringLiteral("员工资料信息"));

    auto edit = [this](const char* name) { return formparts::named<QLineEdit>(this, QLatin1String(name)); };
    auto combo = [this](const char* name) { return formparts::named<QComboBox>(this, QLatin1String(name)); };
    RzEdit1 = edit("RzEdit1");
    RzEdit2 = edit("RzEdit2");
    RzComboBox1 = combo("RzComboBox1");
    RzDateTimeEdit1 = new QDateEdit(this);
    RzDateTimeEdit1->setObjectName(QStringLiteral("RzDateTimeEdit1"));
    RzDateTimeEdit1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    RzDateTimeEdit1->setCalendarPopup(true);
    RzDateTimeEdit1->setMinimumDate(kNoDate);
    // The special value text shows only while the date equals the minimum; a single space keeps
    // the box looking empty instead of showing 1900-01-01.
    RzDateTimeEdit1->setSpecialValueText(QStringLiteral(" "));
    RzDateTimeEdit1->setDate(kNoDate);
    RzDateTimeEdit1->setToolTip(QStringLiteral("Delete 清空"));
    RzComboBox2 = combo("RzComboBox2");
    RzComboBox2->addItems({QStringLiteral("男"), QStringLiteral("女")});
    RzEdit3 = edit("RzEdit3");
    auto* pick = formparts::button(this, QStringLiteral("RzBitBtn3"), QStringLiteral("选择"));
    RzEdit4 = edit("RzEdit4");
    RzEdit5 = edit("RzEdit5");
    RzComboBox3 = combo("RzComboBox3");
    RzComboBox3->setEditable(true);
    auto* more = formparts::button(this, QStringLiteral("RzBitBtn4"), QStringLiteral("更多"));
    RzEdit6 = edit("RzEdit6");
    RzComboBox4 = combo("RzComboBox4");
    RzComboBox4->addItems({QStringLiteral("正常"), QStringLiteral("离职")});
    RzMemo1 = formparts::named<QPlainTextEdit>(this, QStringLiteral("RzMemo1"));
    RzMemo1->setMaximumHeight(70);
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("保存"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("关闭"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("工    号："), RzEdit1);
    form->addRow(QStringLiteral("姓    名："), RzEdit2);
    form->addRow(QStringLiteral("职务级别："), RzComboBox1);
    form->addRow(QStringLiteral("出生日期："), RzDateTimeEdit1);
    form->addRow(QStringLiteral("性    别："), RzComboBox2);
    auto* addr = new QHBoxLayout;
    addr->addWidget(RzEdit3, 1);
    addr->addWidget(pick);
    form->addRow(QStringLiteral("联系地址："), addr);
    form->addRow(QStringLiteral("手    机："), RzEdit4);
    form->addRow(QStringLiteral("固定电话："), RzEdit5);
    auto* edu = new QHBoxLayout;
    edu->addWidget(RzComboBox3, 1);
    edu->addWidget(more);
    form->addRow(QStringLiteral("学    历："), edu);
    form->addRow(QStringLiteral("拼 音 码："), RzEdit6);
    form->addRow(QStringLiteral("当前状态："), RzComboBox4);
    form->addRow(QStringLiteral("备    注："), RzMemo1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(buttons);

    // Enter moves through the fields in this order.
    QWidget* order[] = {RzEdit1,  RzEdit2, RzComboBox1, RzDateTimeEdit1, RzComboBox2, RzEdit3,
                        RzEdit4,  RzEdit5, RzComboBox3, RzEdit6,         RzComboBox4, RzMemo1};
    // Links each field to the next, so Tab and the form keys move from the code box through to the
    // notes and then to the save button; the pick and more buttons take no focus and are skipped.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    setTabOrder(RzMemo1, RzBitBtn1);
    for (QPushButton* b : {pick, more})
        b->setFocusPolicy(Qt::NoFocus);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFygzlxx::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::close);
    connect(pick, &QPushButton::clicked, this, &TFygzlxx::ChooseAddress);
    connect(more, &QPushButton::clicked, this, &TFygzlxx::MoreEducation);
    // Every change of the name rewrites the pinyin box. FormShow sets the stored pinyin after the
    // name, so a loaded member keeps its own pinyin.
    connect(RzEdit2, &QLineEdit::textChanged, this, [this](const QString& name) { RzEdit6->setText(staff::namePinyin(name)); });

    FormShow();
    ui::installFormKeys(this);
    RzMemo1->installEventFilter(this);
    RzDateTimeEdit1->installEventFilter(this);
}

// Add mode is exactly the state in which FormShow left the code box enabled.
bool TFygzlxx::IsAdding() const { return RzEdit1->isEnabled(); }

QDate TFygzlxx::birth() const
{
    const QDate d = RzDateTimeEdit1->date();
    return d == kNoDate ? QDate() : d;
}

void TFygzlxx::setBirth(const QDate& d) { RzDateTimeEdit1->setDate(d.isValid() ? d : kNoDate); }

void TFygzlxx::FillEducation()
{
    // Refilling the combo would drop the typed text, so it is kept, the list reloaded, no item
    // selected, and the text put back. A typed value that is not in the list survives the refresh.
    const QString keep = RzComboBox3->currentText();
    ui::FillCombo(RzComboBox3, Fdm->ADOCon,
                  QStringLiteral("SELECT ZD_Code, ZD_name FROM Info_ZD WHERE ZD_Kind=:k ORDER BY ZD_Code"), QString(),
                  QStringLiteral("ZD_name"), {{QStringLiteral(":k"), kEducationKind}});
    RzComboBox3->setCurrentIndex(-1);
    RzComboBox3->setEditText(keep);
}

void TFygzlxx::FormShow()
{
    FillEducation();
    RzComboBox1->clear();
    m_positionCodes.clear();
    // Each name added here gets its code at the same index in m_positionCodes; the save and the
    // load both depend on that pairing.
    for (const staff::Position& p : staff::leafPositions(Fdm->ADOCon)) {
        RzComboBox1->addItem(p.name);
        m_positionCodes << p.code;
    }
    RzComboBox1->setCurrentIndex(-1);

    staff::StaffMember m;
    // An empty code, or one that does not load, falls back to add mode with a freshly proposed
    // code.
    if (m_code.isEmpty() || !staff::loadStaff(Fdm->ADOCon, m_code, &m)) {
        RzEdit1->setEnabled(true);
        m_proposed = staff::proposeStaffCode(*Fdm);
        RzEdit1->setText(m_proposed);
        return;
    }
    RzEdit1->setEnabled(false);
    RzEdit1->setText(m.code);
    RzEdit2->setText(m.name);
    RzEdit6->setText(m.pinyin);   // after the name: the stored pinyin stands
    setBirth(m.birth);
    // findText gives -1 for a sex not in the list, which leaves the box with no selection.
    RzComboBox2->setCurrentIndex(RzComboBox2->findText(m.sex));
    RzEdit3->setText(m.address);
    RzEdit4->setText(m.mobile);
    RzEdit5->setText(m.phone);
    RzComboBox3->setEditText(m.education);
    // A stored state that matches neither item keeps the box's current item.
    if (const int s = RzComboBox4->findText(m.state); s >= 0)
        RzComboBox4->setCurrentIndex(s);
    RzMemo1->setPlainText(m.note);
    // A stored position that is not among the leaf positions gives -1, which clears the box.
    RzComboBox1->setCurrentIndex(int(m_positionCodes.indexOf(m.position)));
}

void TFygzlxx::RzBitBtn1Click()
{
    WaitCursor wait;
    const bool adding = IsAdding();
    staff::StaffMember m;
    m.code = RzEdit1->text();
    m.name = RzEdit2->text();
    const int pos = RzComboBox1->currentIndex();
    // With no position chosen (index -1) the member's position is sent empty.
    m.position = pos >= 0 ? m_positionCodes.value(pos) : QString();
    m.sex = RzComboBox2->currentText();
    m.birth = birth();
    m.address = RzEdit3->text();
    m.mobile = RzEdit4->text();
    m.phone = RzEdit5->text();
    m.education = RzComboBox3->currentText();
    m.pinyin = RzEdit6->text();
    m.state = RzComboBox4->currentText();
    m.note = RzMemo1->toPlainText();

    // The last proposed code goes along with the save. A proposal returned by it replaces the code
    // box's text even when the save fails.
    const staff::Result r = staff::saveStaff(Fdm->ADOCon, m, adding, Sess().OperatorCode, m_proposed);
    if (!r.proposal.isEmpty()) {
        m_proposed = r.proposal;
        RzEdit1->setText(m_proposed);
    }
    if (!r.ok) {
        // Only a code, name or position failure moves the focus; any other failure just shows its
        // message.
        QWidget* focus = r.field == staff::Field::Code ? static_cast<QWidget*>(RzEdit1)
                         : r.field == staff::Field::Name ? static_cast<QWidget*>(RzEdit2)
                         : r.field == staff::Field::Position ? static_cast<QWidget*>(RzComboBox1)
                                                             : nullptr;
        ShowTip(r.message, this);
        if (focus)
            focus->setFocus();
        return;
    }
    emit saved(r.code);
    if (!adding) {
        accept();
        return;
    }
    // The next one: a new code; position, sex, birth date, education, pinyin and state stay.
    m_proposed = staff::proposeStaffCode(*Fdm);
    RzEdit1->setText(m_proposed);
    RzEdit1->selectAll();
    RzEdit1->setFocus();
    {
        // Clearing the name fires textChanged, which would overwrite the pinyin with the pinyin of
        // an empty name; saving and restoring it keeps the pinyin for the next entry.
        const QString pinyin = RzEdit6->text();
        RzEdit2->clear();
        RzEdit6->setText(pinyin);
    }
    RzEdit3->clear();
    RzEdit4->clear();
    RzEdit5->clear();
    RzMemo1->clear();
}

void TFygzlxx::ChooseAddress()
{
    // The chosen path comes back through the session, not through the picker.
    TFdzlbxz picker(this);
    // Only a choice fills the address: closing the picker without one changes nothing.
    if (ui::ShowModal(&picker) == QDialog::Accepted)
        RzEdit3->setText(Sess().PickedAddressPath);
}

void TFygzlxx::MoreEducation()
{
    // The kind is set in the session before the window opens; FillEducation then reloads the box
    // and keeps the typed text.
    Sess().KindCode = kEducationKind;
    OpenWindow(QStringLiteral("TFJkzdxx"), this);
    FillEducation();
}

bool TFygzlxx::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(ev);
        // Enter counts only without modifiers other than the keypad flag, so Shift+Enter or
        // Ctrl+Enter still reach the notes box.
        const bool enter = (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
                           && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (obj == RzMemo1 && enter) {
            RzBitBtn1Click();
            return true;
        }
        // Delete blanks the birth date by moving it back to the minimum.
        if (obj == RzDateTimeEdit1 && ke->key() == Qt::Key_Delete) {
            setBirth(QDate());
            return true;
        }
    }
    // Every other event goes through the base handling.
    return QDialog::eventFilter(obj, ev);
}
