/*
 * Builds the dialog for one cash-book entry, an income or an expense as chosen at construction,
 * and fills its item list from the matching dictionary kind and its handler list from the operator
 * codes. 确定 gathers the four fields and today's date into a cashbook::EntryInput and leaves
 * checking and writing to cashbook::save. A refusal shows its message and moves focus to the field
 * the result names; a success keeps the entry number and closes the dialog. 更多 opens the
 * dictionary window and then reloads the item list, and an event filter turns Enter into a step to
 * the next field.
 */
#include "frontdesk/CashEntryForm.h"

#include "core/InputMethod.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/CashBook.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

CashEntryForm::CashEntryForm(bool expense, QWidget* parent) : QDialog(parent), m_expense(expense)
{
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->setEditable(false);
    RzBitBtn3 = formparts::button(this, QStringLiteral("RzBitBtn3"), QStringLiteral("更多"));
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    // Digits and "." only.
    RzEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), RzEdit1));
    RzComboBox2 = new QComboBox(this);
    RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
    // The handler of an expense may be anyone, typed in; an income's is an operator.
    RzComboBox2->setEditable(expense);
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确定"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("取消"));

    SetChineseInput(RzComboBox1);
    SetCodeInput(RzEdit1);
    SetCodeInput(RzComboBox2);
    SetChineseInput(RzEdit2);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("项目名称"), this), 0, 0);
    auto* itemRow = new QHBoxLayout;
    itemRow->addWidget(RzComboBox1, 1);
    itemRow->addWidget(RzBitBtn3);
    grid->addLayout(itemRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("项目金额"), this), 1, 0);
    grid->addWidget(RzEdit1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("经 手 人"), this), 2, 0);
    grid->addWidget(RzComboBox2, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("备注信息"), this), 3, 0);
    grid->addWidget(RzEdit2, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);
    setTabOrder(RzComboBox1, RzEdit1);
    setTabOrder(RzEdit1, RzComboBox2);
    setTabOrder(RzComboBox2, RzEdit2);
    setTabOrder(RzEdit2, RzBitBtn1);
    setTabOrder(RzBitBtn1, RzBitBtn2);
    setTabOrder(RzBitBtn2, RzBitBtn3);

    // On this first load the current text is empty, so the first item is chosen, or none when the
    // kind has no items.
    LoadItems();
    RzComboBox2->addItems(cashbook::handlerCodes(Fdm->ADOCon));
    // On an empty list, index -1 leaves the handler blank, and for an income it cannot be typed
    // in.
    RzComboBox2->setCurrentIndex(RzComboBox2->count() > 0 ? 0 : -1);

    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn3, &QPushButton::clicked, this, &CashEntryForm::RzBitBtn3Click);

    ui::installFormKeys(this);
    // Enter: item -> amount -> handler -> remark -> 确定.
    for (QWidget* w : {static_cast<QWidget*>(RzComboBox1), static_cast<QWidget*>(RzEdit1),
                       static_cast<QWidget*>(RzComboBox2), static_cast<QWidget*>(RzEdit2)})
        w->installEventFilter(this);
    // An editable combo box sends its key presses to its line edit, so the filter must sit there
    // as well; for an income the box has no line edit and this is skipped.
    if (RzComboBox2->lineEdit())
        RzComboBox2->lineEdit()->installEventFilter(this);
    RzComboBox1->setFocus();
}

QString CashEntryForm::dictionaryKind() const
{
    return m_expense ? cashbook::kExpenseKind : cashbook::kIncomeKind;
}

void CashEntryForm::LoadItems()
{
    const QString keep = RzComboBox1->currentText();
    RzComboBox1->clear();
    RzComboBox1->addItems(cashbook::itemNames(Fdm->ADOCon, dictionaryKind()));
    // Example: if the chosen item was removed in the dictionary, findText gives -1 and the first
    // remaining item is chosen instead.
    const int i = RzComboBox1->findText(keep);
    RzComboBox1->setCurrentIndex(i >= 0 ? i : (RzComboBox1->count() > 0 ? 0 : -1));
}

void CashEntryForm::RzBitBtn3Click()
{
    Sess().KindCode = dictionaryKind();
    OpenWindow(QStringLiteral("TFJkzdxx"), this);
    // The list is reloaded after OpenWindow returns, so names added or removed there show up at
    // once.
    LoadItems();
}

bool CashEntryForm::RzBitBtn1Click()
{
    cashbook::EntryInput in;
    in.expense = m_expense;
    in.item = RzComboBox1->currentText();
    in.amountText = RzEdit1->text();
    in.handler = RzComboBox2->currentText();
    in.remark = RzEdit2->text();
    // The date comes from the workstation's clock, not the server's.
    in.date = QDate::currentDate();
    const cashbook::SaveResult r = cashbook::save(*Fdm, in);
    if (!r.ok) {
        ui::ShowInfo(r.message);
        // Field::None, as with "操作失败！", leaves the focus where it is.
        QWidget* focus = r.field == cashbook::Field::Item     ? static_cast<QWidget*>(RzComboBox1)
                       : r.field == cashbook::Field::Amount  ? static_cast<QWidget*>(RzEdit1)
                       : r.field == cashbook::Field::Handler ? static_cast<QWidget*>(RzComboBox2)
                                                             : nullptr;
        if (focus)
            focus->setFocus();
        return false;
    }
    // The number is kept only on success, so savedCode() stays empty after a refused or failed
    // attempt.
    m_savedCode = r.code;
    accept();
    return true;
}

bool CashEntryForm::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(ev)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true consumes the Enter key, so the dialog cannot treat it as a press of a
            // default button.
            if (obj == RzComboBox1) {
                RzEdit1->setFocus();
                return true;
            }
            if (obj == RzEdit1) {
                RzComboBox2->setFocus();
                return true;
            }
            if (obj == RzComboBox2 || (RzComboBox2->lineEdit() && obj == RzComboBox2->lineEdit())) {
                RzEdit2->setFocus();
                return true;
            }
            if (obj == RzEdit2) {
                // The result is ignored here: on a refusal RzBitBtn1Click has already shown the
                // message and moved the focus.
                RzBitBtn1Click();
                return true;
            }
        }
    }
    // Other keys, and Enter on any other widget, go on to the dialog's normal handling.
    return QDialog::eventFilter(obj, ev);
}
