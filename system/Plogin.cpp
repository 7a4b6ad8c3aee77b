#include "system/Plogin.h"

#include "core/DbFailure.h"
#include "core/OperatorInUse.h"
#include "core/Openers.h"
#include "system/PWxts.h"
#include "core/PasswordHash.h"
#include "core/Pdm.h"
#include "core/Services.h"
#include "core/Session.h"
#include "platform/db/Failure.h"
#include "platform/db/Sql.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <cstdio>

// ---------------------------------------------------------------------------------------------
// Rules

QList<QPair<QString, QString>> LoginRules::operators(const QSqlDatabase& con)
{
    QList<QPair<QString, QString>> out;
    db::Sql q(con, QStringLiteral("SELECT user_bh, user_mc FROM Users ORDER BY user_bh"));
    q.exec();
    while (q.next())
        out.append({q.trimmed(QStringLiteral("user_bh")), q.trimmed(QStringLiteral("user_mc"))});
    return out;
}

LoginRefusal LoginRules::check(const QSqlDatabase& con, const QString& code, const QString& password,
                               const InUseCheck& inUse)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return LoginRefusal::EmptyCode;
    if (inUse && inUse(c))
        return LoginRefusal::InUse;
    db::Sql q(con, QStringLiteral("SELECT user_bh, user_ztmc, user_pass FROM Users WHERE user_bh=:a1 LIMIT 1"));
    q.bind(QStringLiteral(":a1"), c).exec();
    if (!q.next())
        return LoginRefusal::NoSuchOperator;
    // The status is compared as stored: "可用" followed by a blank is not enabled.
    if (q.str(QStringLiteral("user_ztmc")) != QStringLiteral("可用"))
        return LoginRefusal::Disabled;
    const QString stored = q.str(QStringLiteral("user_pass"));
    q.query().finish();
    if (!VerifyPassword(password.trimmed(), stored))
        return LoginRefusal::WrongPassword;
    if (!stored.trimmed().isEmpty() && !IsPasswordHash(stored)) {
        // Kept as typed: from now on only its hash is kept. The row must still hold that text.
        const QString hash = HashPassword(password.trimmed());
        if (!hash.isEmpty()) {
            db::Sql up(con, QStringLiteral("UPDATE Users SET user_pass=:h WHERE user_bh=:a1 AND user_pass=:old"));
            up.bind(QStringLiteral(":h"), hash).bind(QStringLiteral(":a1"), c).bind(QStringLiteral(":old"), stored).exec();
        }
    }
    return LoginRefusal::None;
}

QString LoginRules::hintText(const QSqlDatabase& con)
{
    const QVariant admin = db::scalar(con, QStringLiteral("SELECT user_pass FROM Users WHERE user_bh='Admin'"));
    // Empty whether nothing is kept or the hash of the empty text.
    const bool adminWithoutPassword = admin.isValid() && VerifyPassword(QString(), admin.toString());
    return adminWithoutPassword ? QStringLiteral("超级用户Admin，默认密码为空") : QStringLiteral("忘记密码请与系统管理员联系");
}

QString LoginRules::refusalText(LoginRefusal refusal, const QString& code)
{
    switch (refusal) {
    case LoginRefusal::None:
        return QString();
    case LoginRefusal::EmptyCode:
        return QStringLiteral("用户名不能为空！");
    case LoginRefusal::InUse:
        return code.trimmed() + QStringLiteral("正在使用,请更换其它工号登录！");
    case LoginRefusal::NoSuchOperator:
        return QStringLiteral("当前用户不存在！");
    case LoginRefusal::Disabled:
        return QStringLiteral("当前用户已被停用！");
    case LoginRefusal::WrongPassword:
        return QStringLiteral("用户密码错误！");
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Window

namespace {

QString appDir()
{
    if (Fdm)
        return Fdm->AppDir;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

void showHint(QLabel* label)
{
    if (!Fdm || !Fdm->ADOCon.isOpen())
        return;
    dbfailure::done("login hint", [&] { label->setText(LoginRules::hintText(Fdm->ADOCon)); });
}


} // namespace

TFlogin::TFlogin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Flogin"));
    setWindowTitle(QStringLiteral("用户登陆"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    auto* root = new QVBoxLayout(this);

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image2"));
    const QPixmap picture(appDir() + QStringLiteral("image/login.jpg"));
    if (!picture.isNull())
        image->setPixmap(picture);
    else
        image->hide();
    root->addWidget(image);

    auto* title = new QLabel(QStringLiteral("宠物医院管理系统"), this);
    title->setObjectName(QStringLiteral("RzLabel4"));
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    root->addWidget(title);

    auto* grid = new QGridLayout;
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->setEditable(true);
    RzComboBox1->setInsertPolicy(QComboBox::NoInsert);
    RzComboBox1->setAttribute(Qt::WA_InputMethodEnabled, false);
    RzComboBox1->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzEdit2->setEnabled(false);
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(QStringLiteral("用户工号："), this), 0, 0);
    grid->addWidget(RzComboBox1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("用户姓名："), this), 1, 0);
    grid->addWidget(RzEdit2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("用户密码："), this), 2, 0);
    grid->addWidget(RzEdit1, 2, 1);
    root->addLayout(grid);

    // Set again from Admin's password once the operators are read (showHint).
    Label2 = new QLabel(QStringLiteral("忘记密码请与系统管理员联系"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    root->addWidget(Label2);

    labcjsj = new QLabel(this);
    labcjsj->setObjectName(QStringLiteral("labcjsj"));
    labcjsj->hide();
    root->addWidget(labcjsj);

    auto* buttons = new QHBoxLayout;
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("更改密码"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("登录"));
    RzBitBtn3 = formparts::button(this, QStringLiteral("RzBitBtn3"), QStringLiteral("取消"));
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2, RzBitBtn3})
        buttons->addWidget(b);
    root->addLayout(buttons);

    RzProgressStatus1 = new QProgressBar(this);
    RzProgressStatus1->setObjectName(QStringLiteral("RzProgressStatus1"));
    RzProgressStatus1->setRange(0, 100);
    RzProgressStatus1->setValue(0);
    RzProgressStatus1->setVisible(false);
    root->addWidget(RzProgressStatus1);

    setTabOrder(RzComboBox1, RzEdit1);
    setTabOrder(RzEdit1, RzBitBtn1);
    setTabOrder(RzBitBtn1, RzBitBtn2);
    setTabOrder(RzBitBtn2, RzBitBtn3);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFlogin::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFlogin::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFlogin::RzBitBtn3Click);
    connect(RzComboBox1, &QComboBox::currentTextChanged, this, &TFlogin::showNameFor);

    loadOperators();

    ui::installFormKeys(this);
    // Enter in the password box logs in (filters installed later run first).
    RzEdit1->installEventFilter(this);
    RzComboBox1->setFocus();
}

void TFlogin::loadOperators()
{
    m_codes.clear();
    m_names.clear();
    RzComboBox1->clear();
    if (!Fdm || !Fdm->ADOCon.isOpen())
        return;
    dbfailure::done("login operator list", [&] {
        for (const auto& op : LoginRules::operators(Fdm->ADOCon)) {
            m_codes << op.first;
            m_names << op.second;
        }
    });
    showHint(Label2);
    RzComboBox1->addItems(m_codes);
    if (!m_codes.isEmpty())
        RzComboBox1->setCurrentIndex(0);
    showNameFor(RzComboBox1->currentText());
}

void TFlogin::showNameFor(const QString& code)
{
    const int i = m_codes.indexOf(code.trimmed());
    RzEdit2->setText(i >= 0 ? m_names.at(i) : QString());
}

void TFlogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shown before the main window, Qt would centre it on the main window's geometry, which is
    // not on the screen yet: it opens on the middle of the screen instead.
    if (!event->spontaneous() && parentWidget() && !parentWidget()->window()->isVisible()) {
        const QRect area = ui::screenAreaFor(this);
        const QMargins edge = ui::frameOf(this);
        const QSize whole = size().grownBy(edge);
        // Placed by its client area: before the window manager has framed it, a move would put
        // the client area where the frame's corner was meant to be.
        if (!area.isEmpty())
            setGeometry(QRect(QPoint(area.x() + (area.width() - whole.width()) / 2 + edge.left(),
                                     area.y() + (area.height() - whole.height()) / 2 + edge.top()),
                              size()));
    }
    // The login holds the keyboard whenever it shows, though its parent (the main window) is
    // not shown yet: the window is asked for and a field has the focus.
    activateWindow();
    if (!focusWidget())
        RzComboBox1->setFocus(Qt::ActiveWindowFocusReason);
    const QFileInfo program(appDir() + QStringLiteral("Quvela"));
    if (program.exists()) {
        QDateTime made = program.birthTime();
        if (!made.isValid())
            made = program.lastModified();
        labcjsj->setText(QStringLiteral("版本号") + Sess().VersionText + QStringLiteral(" 创建时间")
                         + made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    } else {
        labcjsj->setText(QStringLiteral("文件名称被更改,未知创建时间"));
    }
}

bool TFlogin::eventFilter(QObject* watched, QEvent* event)
{
    // The password box given the keyboard by the program or the window system (not by a click
    // into it) has its text selected: what is typed next replaces it, never adds to it.
    if (watched == RzEdit1 && event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
        RzEdit1->selectAll();
    if (watched == RzEdit1 && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
            && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            RzBitBtn2Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFlogin::refuse(const QString& text, QWidget* focus)
{
    ShowTip(text, this);
    focus->setFocus();
    if (focus == RzEdit1)
        RzEdit1->selectAll();
}

void TFlogin::RzBitBtn2Click()
{
    if (m_busy)
        return;
    m_busy = true;
    for (QWidget* w : {static_cast<QWidget*>(RzBitBtn1), static_cast<QWidget*>(RzBitBtn2),
                       static_cast<QWidget*>(RzBitBtn3)})
        w->setEnabled(false);
    ui::WaitCursor wait;
    const auto done = qScopeGuard([this] {
        for (QWidget* w : {static_cast<QWidget*>(RzBitBtn1), static_cast<QWidget*>(RzBitBtn2),
                           static_cast<QWidget*>(RzBitBtn3)})
            w->setEnabled(true);
        m_busy = false;
    });
    QString failure;
    if (!dbfailure::done("login", QStringLiteral("登录失败！"), Fdm->ADOCon, [this] { login(); }, &failure)) {
        // Not logged in: the operator is told why (a database that is busy, read-only or
        // unreadable named as such) and may try again.
        Sess().LoggedIn = false;
        Sess().Rights.clear();
        m_loggedIn = false;
        RzProgressStatus1->setVisible(false);
        refuse(failure, RzEdit1);
    }
}

void TFlogin::login()
{
    const QString code = RzComboBox1->currentText().trimmed();
    Sess().OperatorCode = code;

    LoginRules::InUseCheck inUse;
    if (OperatorInUse* net = OperatorInUse::current()) {
        const int wait = InUseWaitMs;
        inUse = [net, wait](const QString& c) { return net->isInUse(c, wait); };
    }
    if (!Fdm) {
        refuse(LoginRules::refusalText(LoginRefusal::NoSuchOperator, code), RzEdit1);
        return;
    }
    const LoginRefusal r = LoginRules::check(Fdm->ADOCon, code, RzEdit1->text(), inUse);
    switch (r) {
    case LoginRefusal::None:
        break;
    case LoginRefusal::EmptyCode:
    case LoginRefusal::InUse:
        refuse(LoginRules::refusalText(r, code), RzComboBox1);
        return;
    case LoginRefusal::NoSuchOperator:
    case LoginRefusal::Disabled:
    case LoginRefusal::WrongPassword:
        refuse(LoginRules::refusalText(r, code), RzEdit1);
        return;
    }

    RzProgressStatus1->setVisible(true);
    RzProgressStatus1->setValue(10);
    if (!LoadRights(code)) {
        // No rights row: the operator has been told; the program ends.
        Sess().LoggedIn = false;
        m_loggedIn = false;
        QDialog::done(QDialog::Rejected);
        return;
    }
    RzProgressStatus1->setValue(30);
    WriteLog(QStringLiteral("操作员") + code + QStringLiteral("登录系统"), LogKind::Login);
    if (!m_warning.isEmpty()) {
        WriteLog(m_warning, LogKind::Login);
        ShowTip(m_warning, this);
    }
    RzProgressStatus1->setValue(100);
    Sess().LoggedIn = true;
    m_loggedIn = true;
    QDialog::done(QDialog::Accepted);
}

void TFlogin::RzBitBtn3Click()
{
    m_loggedIn = false;
    reject();
}

void TFlogin::reject()
{
    // A login in progress (waiting for the other stations) finishes first.
    if (m_busy)
        return;
    QDialog::reject();
}

void TFlogin::RzBitBtn1Click()
{
    const QString code = RzComboBox1->currentText().trimmed();
    if (code.isEmpty()) {
        ShowTip(QStringLiteral("请输入用户工号！"), this);
        RzComboBox1->setFocus();
        return;
    }
    // The password change window takes its code from the session when it is made.
    Sess().OperatorCode = code;
    OpenWindow(QStringLiteral("TFmmxg"), this);
    // Admin's first password changes the hint; the new password is typed next, into an empty
    // box: what was typed before the change is no password any more.
    showHint(Label2);
    RzEdit1->clear();
    RzEdit1->setFocus(Qt::OtherFocusReason);
}
