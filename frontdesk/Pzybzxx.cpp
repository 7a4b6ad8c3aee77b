/*
 * One dialog edits two kinds of fee standard, a hospital stay or a boarding stay, chosen by kind.
 * The kind sets the object name, the title, several labels, the remark box and the price
 * validator. The item combo is filled together with ItemCodes, so a combo index picks an item
 * code. In edit mode the name field is locked and the stored standard is loaded. On save, the
 * fields are gathered into a FeeStandard and passed to stays::saveStandard, with !IsEdit() telling
 * it whether this is a new standard.
 */
#include "frontdesk/Pzybzxx.h"

#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/ServiceKeys.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TFzybzxx::TFzybzxx(QWidget* parent, const QString& editName, stays::Kind kind)
    : QDialog(parent), m_kind(kind), m_editName(editName.trimmed())
{
    const bool stay = kind == stays::Kind::Stay;
    setObjectName(stay ? QStringLiteral("TFzybzxx") : QStringLiteral("TFjysfbz"));
    setWindowTitle(stay ? QStringLiteral("住院标准设置") : QStringLiteral("寄养收费标准设置"));

    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    // The unit combo offers only the day unit. setCurrentText on a non-editable combo only selects
    // an existing item, so any other stored unit leaves the day unit selected.
    RzComboBox1->addItem(stays::kDayUnit);
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzEdit2->setAttribute(Qt::WA_InputMethodEnabled, false);
    RzComboBox2 = new QComboBox(this);
    RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
    RzMemo1 = new QPlainTextEdit(this);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    RzMemo1->setMaximumHeight(70);
    RzMemo1->setVisible(!stay);
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("保存"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("关闭[Esc]"));
    // A boarding price accepts any run of digits and dots, including an empty one; a stay price
    // has no validator.
    if (!stay)
        RzEdit2->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), RzEdit2));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("标准名称"), this), 0, 0);
    grid->addWidget(RzEdit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("计价单位"), this), 1, 0);
    grid->addWidget(RzComboBox1, 1, 1);
    grid->addWidget(new QLabel(stay ? QStringLiteral("住院标准") : QStringLiteral("寄养标准"), this), 2, 0);
    grid->addWidget(RzEdit2, 2, 1);
    if (!stay)
        grid->addWidget(new QLabel(QStringLiteral("元/天"), this), 2, 2);
    grid->addWidget(new QLabel(stay ? QStringLiteral("项目设置") : QStringLiteral("关联项目"), this), 3, 0);
    grid->addWidget(RzComboBox2, 3, 1);
    if (!stay) {
        grid->addWidget(new QLabel(QStringLiteral("寄养备注"), this), 4, 0);
        grid->addWidget(RzMemo1, 4, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(buttons);
    setTabOrder(RzEdit1, RzComboBox1);
    setTabOrder(RzComboBox1, RzEdit2);
    setTabOrder(RzEdit2, RzComboBox2);
    // The tab order ends on the boarding remark, or on 保存 for a stay, where the remark box is
    // hidden.
    setTabOrder(RzComboBox2, stay ? static_cast<QWidget*>(RzBitBtn1) : RzMemo1);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFzybzxx::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // The items: charge items for a stay standard, items not kept in stock for a boarding one.
    QList<stays::Item> items;
    // If the read fails, items stays empty, so the combo and ItemCodes are both empty and the save
    // sends no item code.
    dbfailure::done("standard items", [&] {
        items = stay ? stays::chargeItems(Fdm->ADOCon) : stays::unstockedItems(Fdm->ADOCon);
    });
    for (const stays::Item& i : items) {
        RzComboBox2->addItem(i.name);
        ItemCodes << i.code;
    }
    if (RzComboBox2->count() > 0)
        RzComboBox2->setCurrentIndex(0);

    if (IsEdit()) {
        RzEdit1->setEnabled(false);
        stays::FeeStandard s;
        if (stays::loadStandard(Fdm->ADOCon, kind, m_editName, &s)) {
            RzEdit1->setText(s.name);
            if (!s.unit.isEmpty())
                RzComboBox1->setCurrentText(s.unit);
            RzEdit2->setText(s.price);
            if (!stay)
                RzMemo1->setPlainText(s.remark);
            // A stored item code that is no longer in the list gives -1, and the first item stays
            // selected.
            const int at = ItemCodes.indexOf(s.itemCode);
            if (at >= 0)
                RzComboBox2->setCurrentIndex(at);
        } else {
            // When the standard cannot be loaded, only the trimmed name is shown and the other
            // fields keep their defaults.
            RzEdit1->setText(m_editName);
        }
    }
    ui::installFormKeys(this);
    // Only a plain Enter in the boarding remark saves the form; Enter with any modifier returns
    // false and goes to the editor.
    if (!stay)
        servicekeys::onKey(RzMemo1, [this](QKeyEvent* e) {
            if (!servicekeys::isEnter(e) || e->modifiers() != Qt::NoModifier)
                return false;
            RzBitBtn1->click();
            return true;
        });
}

// The remark is sent only for boarding. The item is sent only when the combo index has a matching
// code. On failure, focus goes to the unit combo for a unit error and to the name field otherwise;
// on success the dialog is accepted.
void TFzybzxx::RzBitBtn1Click()
{
    stays::FeeStandard s;
    s.name = RzEdit1->text();
    s.unit = RzComboBox1->currentText();
    s.price = RzEdit2->text();
    if (m_kind == stays::Kind::Boarding)
        s.remark = RzMemo1->toPlainText();
    const int at = RzComboBox2->currentIndex();
    if (at >= 0 && at < ItemCodes.size()) {
        s.itemCode = ItemCodes.at(at);
        s.itemName = RzComboBox2->currentText();
    }
    const stays::StandardResult r = stays::saveStandard(*Fdm, m_kind, s, !IsEdit(), Sess().OperatorCode);
    if (!r.ok) {
        ui::ShowInfo(r.message);
        if (r.field == stays::StandardField::Unit)
            RzComboBox1->setFocus();
        else
            RzEdit1->setFocus();
        return;
    }
    accept();
}
