/*
 * Locks the program behind a modal window until the logged-in operator's password is accepted. The
 * constructor builds the title, two warning/information icons swapped by a 500 ms timer and the
 * password row. The unlock button and Enter both run RzBitBtn1Click, and only that method sets
 * m_unlocked. reject, done and closeEvent pass through to QDialog only once m_unlocked is set, so
 * Esc, the close box and any other call to done are ignored while the screen is locked.
 * changeEvent undoes any minimise.
 */
#include "system/Pxtsp.h"

#include "core/DbFailure.h"
#include "core/Operators.h"
#include "core/Pdm.h"
#include "core/Services.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"

#include <QCloseEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

TFxtsp::TFxtsp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFxtsp"));
    setWindowTitle(QStringLiteral("系统锁屏"));
    // Close box only: no minimise, no maximise, no help.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    RzLabel4 = new QLabel(QStringLiteral("口腔管理系统"), this);
    RzLabel4->setObjectName(QStringLiteral("RzLabel4"));
    QFont f = RzLabel4->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    RzLabel4->setFont(f);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(48, 48);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setFixedSize(48, 48);
    Image3->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    // Image3 starts hidden so that only one of the two icons shows; Timer1Timer keeps them
    // opposite from then on.
    Image3->setVisible(false);

    auto* inUse = new QLabel(QStringLiteral("本系统正在使用中，且已被锁屏"), this);
    auto* who = new QLabel(QStringLiteral("本系统只能有高级管理员或管理员解锁"), this);
    who->setStyleSheet(QStringLiteral("color: red;"));

    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setEchoMode(QLineEdit::Password);
    // Input methods are off for this box, so keystrokes go into the password directly instead of
    // through input-method composition.
    RzEdit1->setAttribute(Qt::WA_InputMethodEnabled, false);
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("解锁"));

    auto* head = new QHBoxLayout;
    head->addWidget(Image1);
    head->addWidget(Image3);
    head->addWidget(RzLabel4, 1);
    auto* entry = new QHBoxLayout;
    entry->addWidget(new QLabel(QStringLiteral("密码："), this));
    entry->addWidget(RzEdit1, 1);
    entry->addWidget(RzBitBtn1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(head);
    lay->addWidget(inUse);
    lay->addWidget(who);
    lay->addLayout(entry);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TFxtsp::Timer1Timer);
    Timer1->start();

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFxtsp::RzBitBtn1Click);
    // Enter in the password box unlocks as the button does.
    connect(RzEdit1, &QLineEdit::returnPressed, this, &TFxtsp::RzBitBtn1Click);
    RzEdit1->setFocus();
}

void TFxtsp::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // Minimised it would hide the whole program behind nothing: it comes straight back.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
            raise();
            activateWindow();
            RzEdit1->setFocus(Qt::ActiveWindowFocusReason);
        });
}

void TFxtsp::Timer1Timer()
{
    // isVisibleTo(this) reads the label's own visibility relative to the dialog, so the swap works
    // the same whether or not the dialog is on screen yet. Each tick shows whichever icon was
    // hidden, so one full cycle of both pictures takes one second.
    const bool first = Image1->isVisibleTo(this);
    Image1->setVisible(!first);
    Image3->setVisible(first);
}

// Shows why the unlock failed, then puts the cursor back in the password box with its text
// selected, so the next typing replaces the failed attempt.
void TFxtsp::refuse(const QString& text)
{
    ui::ShowInfo(text);
    RzEdit1->setFocus();
    RzEdit1->selectAll();
}

void TFxtsp::RzBitBtn1Click()
{
    // Once the screen is unlocked, a second click or Enter that arrives before the window has
    // closed does nothing.
    if (m_unlocked)
        return;
    const ui::WaitCursor wait;
    const QString code = Sess().OperatorCode;
    // This default keeps the screen locked unless checkUnlock reports Unlocked.
    operators::UnlockResult r = operators::UnlockResult::WrongPassword;
    QString failure;
    // The check and its log line run inside dbfailure::done. A false return means a database
    // failure: its message is left in failure, and r is never looked at.
    if (!dbfailure::done("lock screen", QStringLiteral("操作失败！"), Fdm->ADOCon, [&] {
            r = operators::checkUnlock(Fdm->ADOCon, code, RzEdit1->text());
            if (r == operators::UnlockResult::Unlocked)
                WriteLog(operators::unlockLogText(code), LogKind::Login);
        }, &failure)) {
        // The screen stays locked, and the operator is told why.
        refuse(failure);
        return;
    }
    if (r != operators::UnlockResult::Unlocked) {
        refuse(operators::unlockRefusalText(r));
        return;
    }
    // m_unlocked must be true before accept(), because accept goes through the overridden done,
    // which would otherwise swallow it. The password is cleared so it does not stay in the widget.
    RzEdit1->clear();
    m_unlocked = true;
    Timer1->stop();
    accept();
}

// Esc reaches this method; while the screen is locked the call is dropped.
void TFxtsp::reject()
{
    if (m_unlocked)
        QDialog::reject();
}

void TFxtsp::done(int r)
{
    // Every way out of the window other than the unlock is refused.
    if (m_unlocked)
        QDialog::done(r);
}

// The close box and the window system's close requests arrive here; ignoring the event keeps the
// window open while locked.
void TFxtsp::closeEvent(QCloseEvent* e)
{
    if (!m_unlocked) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}
