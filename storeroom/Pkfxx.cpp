/*
 * Edits one warehouse in a two-box dialog. In add mode the code box is enabled and prefilled with
 * Warehouses::nextCode; in rename mode it holds the fixed code and the name box is filled from the
 * database. Saving hands the code, name, mode and last proposed code to Warehouses::save, whose
 * result may carry a new proposal, a field to correct, or a failure that got past the field
 * checks. Each attempt that gets past the field checks records its code and emits Saved.
 */
#include "storeroom/Pkfxx.h"

#include "core/Pdm.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "core/StoreLook.h"
#include "platform/ui/FormParts.h"
#include "storeroom/Warehouses.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFkfxx::TFkfxx(QWidget* parent, const QString& editCode) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFkfxx"));
    setWindowTitle(QStringLiteral("库房信息"));

    dwbh_ed = new QLineEdit(this);
    dwbh_ed->setObjectName(QStringLiteral("dwbh_ed"));
    // Caps the code at 20 characters and the name at 100.
    dwbh_ed->setMaxLength(20);
    storelook::noInputMethod(dwbh_ed);
    dwmc_ed = new QLineEdit(this);
    dwmc_ed->setObjectName(QStringLiteral("dwmc_ed"));
    dwmc_ed->setMaxLength(100);
    Rzbitbtn1 = formparts::button(this, QStringLiteral("Rzbitbtn1"), QStringLiteral("保存"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("关闭"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("编    号："), dwbh_ed);
    form->addRow(QStringLiteral("企业名称："), dwmc_ed);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Rzbitbtn1);
    buttons->addWidget(RzBitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(Rzbitbtn1, &QPushButton::clicked, this, &TFkfxx::Rzbitbtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // The mode is chosen from the trimmed editCode; IsAdding later reads it from whether the code
    // box is enabled, so disabling the box is what marks rename mode.
    if (editCode.trimmed().isEmpty()) {
        m_proposed = Warehouses::nextCode(*Fdm);
        dwbh_ed->setText(m_proposed);
    } else {
        dwbh_ed->setText(editCode.trimmed());
        dwmc_ed->setText(Warehouses::name(Fdm->ADOCon, editCode.trimmed()));
        dwbh_ed->setEnabled(false);
    }

    storelook::applyFontSetting(this);
    ui::installFormKeys(this);
    // Installed after the shared keys, so it sees Enter in the name box first.
    dwmc_ed->installEventFilter(this);
    (IsAdding() ? dwbh_ed : dwmc_ed)->setFocus();
}

bool TFkfxx::IsAdding() const { return dwbh_ed->isEnabled(); }

bool TFkfxx::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == dwmc_ed && ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(ev)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // click() runs the same slot as the button, and returning true keeps the shared form
            // keys from handling the same Enter.
            Rzbitbtn1->click();
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

void TFkfxx::Rzbitbtn1Click()
{
    const bool adding = IsAdding();
    const Warehouses::Result r =
        Warehouses::save(Fdm->ADOCon, Warehouse{dwbh_ed->text(), dwmc_ed->text()}, adding, m_proposed);
    // A new proposal replaces the code box even when this save fails, so the next attempt is made
    // with it.
    if (!r.proposal.isEmpty()) {
        m_proposed = r.proposal;
        dwbh_ed->setText(m_proposed);
    }
    // A field error shows its message and returns before Saved, leaving SavedCode as it was.
    if (!r.ok && r.field != Warehouses::Field::None) {
        ui::ShowInfo(r.message);
        (r.field == Warehouses::Field::Code ? dwbh_ed : dwmc_ed)->setFocus();
        return;
    }
    // Reached on success and on a failure not tied to a field; both report the trimmed code to the
    // list.
    m_savedCode = dwbh_ed->text().trimmed();
    emit Saved(m_savedCode);
    if (r.ok) {
        m_proposed.clear(); // drawn: saved again, the code is checked as typed
        return;             // saved: the window stays open
    }
    // On that failure, add mode is given a fresh code to try again, while rename mode closes the
    // dialog as accepted.
    ui::ShowInfo(r.message);
    if (adding) {
        m_proposed = Warehouses::nextCode(*Fdm);
        dwbh_ed->setText(m_proposed);
        dwbh_ed->setFocus();
    } else {
        accept();
    }
}
