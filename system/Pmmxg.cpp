/*
 * Changes the session operator's password. The code box is filled from the session and disabled,
 * and the three password boxes are masked with input methods off. Confirming, by the button or by
 * Enter in the confirmation box, hands all four texts to operators::changePassword inside
 * dbfailure::done. A database failure comes back as text and is shown on its own; otherwise the
 * result picks the message and which boxes to clear and focus. Only a Changed result closes the
 * dialog as accepted, and every other outcome leaves it open for another try.
 */
#include "system/Pmmxg.h"

#include "core/DbFailure.h"
#include "core/Operators.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFmmxg::TFmmxg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFmmxg"));
    setWindowTitle(QStringLiteral("修改当前操作员登陆密码"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setEnabled(false);
    // Disabled, so the operator cannot change whose password this is: this text is the code that
    // changePassword receives.
    RzEdit1->setText(Sess().OperatorCode.trimmed());
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzEdit3 = new QLineEdit(this);
    RzEdit3->setObjectName(QStringLiteral("RzEdit3"));
    RzEdit4 = new QLineEdit(this);
    RzEdit4->setObjectName(QStringLiteral("RzEdit4"));
    for (QLineEdit* e : {RzEdit2, RzEdit3, RzEdit4}) {
        e->setEchoMode(QLineEdit::Password);
        // With the input method off, keys go straight into the masked boxes rather than through an
        // input method's composition.
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
    }

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("用户工号："), this), 0, 0);
    grid->addWidget(RzEdit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("旧 密 码："), this), 1, 0);
    grid->addWidget(RzEdit2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("新 密 码："), this), 2, 0);
    grid->addWidget(RzEdit3, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("确认密码："), this), 3, 0);
    grid->addWidget(RzEdit4, 3, 1);

    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确认"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("放弃"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2})
        buttons->addWidget(b);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(buttons);

    // The chain starts at the old password because the disabled code box takes no focus.
    setTabOrder(RzEdit2, RzEdit3);
    setTabOrder(RzEdit3, RzEdit4);
    setTabOrder(RzEdit4, RzBitBtn1);
    setTabOrder(RzBitBtn1, RzBitBtn2);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFmmxg::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    ui::installFormKeys(this);
    // Enter in the confirmation box saves (this filter runs before the shared one).
    RzEdit4->installEventFilter(this);
    RzEdit2->setFocus();
}

bool TFmmxg::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == RzEdit4 && ev->type() == QEvent::KeyPress) {
        const auto* ke = static_cast<QKeyEvent*>(ev);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
            && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            RzBitBtn1Click();
            // Consumed, so the shared form keys do not act on the same Enter as well.
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

void TFmmxg::RzBitBtn1Click()
{
    ui::WaitCursor wait;
    // Stays HashFailed if the call never assigns it, which shows the generic failure message.
    operators::PasswordChange r = operators::PasswordChange::HashFailed;
    QString failure;
    dbfailure::done("password change", QStringLiteral("操作失败！"), Fdm->ADOCon, [&] {
        r = operators::changePassword(Fdm->ADOCon, RzEdit1->text(), RzEdit2->text(), RzEdit3->text(),
                                      RzEdit4->text());
    }, &failure);
    // The normal cursor comes back before any message box appears.
    wait.restore();
    if (!failure.isEmpty()) {
        ui::ShowInfo(failure);
        return;
    }
    switch (r) {
    case operators::PasswordChange::Changed:
        RzEdit2->clear();
        RzEdit3->clear();
        RzEdit4->clear();
        ui::ShowInfo(QStringLiteral("密码修改成功，请牢记你的新密码！"));
        accept();
        return;
    case operators::PasswordChange::EmptyNew:
        ui::ShowInfo(QStringLiteral("为了安全,密码不能为空！"));
        RzEdit3->clear();
        RzEdit4->clear();
        return;
    case operators::PasswordChange::Mismatch:
        ui::ShowInfo(QStringLiteral("两次输入密码不一致，请重新输入！"));
        RzEdit3->clear();
        RzEdit4->clear();
        RzEdit3->setFocus();
        return;
    // A wrong old password clears all three boxes and sends focus back to the first of them.
    case operators::PasswordChange::WrongOld:
        ui::ShowInfo(QStringLiteral("你输入的旧密码不正确，请重新输入！"));
        RzEdit3->clear();
        RzEdit4->clear();
        RzEdit2->clear();
        RzEdit2->setFocus();
        return;
    case operators::PasswordChange::NoSuchOperator:
        ui::ShowInfo(QStringLiteral("当前用户不存在！"));
        return;
    case operators::PasswordChange::HashFailed:
        ui::ShowInfo(QStringLiteral("操作失败！"));
        return;
    }
}
