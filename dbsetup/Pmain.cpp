/*
 * Builds and drives the set-up wizard window: a stack of seven pages where page 1 picks the kind
 * of database, then each kind has a check page, an options page and a result page. The button
 * slots read the boxes, hand them to Setup (CheckEnvironment, Defaults, Install, StartUpdater) and
 * move on with showPage, which also places the keyboard. m_serverFilled and m_fileFilled let the
 * defaults fill the option boxes only on the first visit, so going back and forward keeps what was
 * typed. Both result pages finish through FinishClick, which starts the updater and closes the
 * window.
 */
#include "dbsetup/Pmain.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"

#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace kelvary {

namespace {

// Shown above the log on both check pages, the server one and the embedded file one.
const QString kWelcome = QStringLiteral("欢迎使用服务器数据库配置工具,以下显示配置过程及服务提示.");

using formparts::button;

// A named line edit; readOnly is true only for the boxes the wizard fills itself (folder, "本机",
// file path).
QLineEdit* edit(QWidget* parent, const QString& name, bool readOnly)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

// A page: its content on top, its buttons in a row at the bottom right.
QWidget* page(QStackedWidget* stack, const QString& name, QVBoxLayout** content, QHBoxLayout** buttons)
{
    auto* w = new QWidget(stack);
    w->setObjectName(name);
    auto* v = new QVBoxLayout(w);
    *content = new QVBoxLayout;
    // Stretch 1 gives the content all spare height, which keeps the button row at the bottom of
    // the page.
    v->addLayout(*content, 1);
    *buttons = new QHBoxLayout;
    (*buttons)->addStretch(1);
    v->addLayout(*buttons);
    // Pages get stack indexes in the order they are made, 0 to 6; the toPage numbers given to
    // priorButton rely on this order.
    stack->addWidget(w);
    return w;
}

// Read-only; filled line by line from the environment check's log.
QPlainTextEdit* logBox(QWidget* parent, const QString& name)
{
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

} // namespace

// m_setup is built from appDir before the body runs, so AppDir() is ready for the picture path and
// EmbeddedFile() for the name hook.
TFmain::TFmain(const QString& appDir, QWidget* parent) : QWidget(parent), m_setup(appDir)
{
    setObjectName(QStringLiteral("Fmain"));
    setWindowTitle(QStringLiteral("服务器数据库配置工具"));
    // No border icons: the buttons of the pages close the wizard.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(530, 370);

    auto* root = new QVBoxLayout(this);
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    root->addWidget(PageControl1);

    // page() repoints these at the newest page's layouts, and the lambdas capture them by
    // reference, so exitButton and priorButton must be called before the next page() call or they
    // land on the wrong page.
    QVBoxLayout* content = nullptr;
    QHBoxLayout* buttons = nullptr;
    auto exitButton = [&](QWidget* p) {
        QPushButton* b = button(p, QString(), QStringLiteral("退出"));
        connect(b, &QPushButton::clicked, this, &QWidget::close);
        buttons->addWidget(b);
    };
    // toPage is a stack index, copied into the slot so it lives past the constructor; showPage is
    // used so the keyboard moves too.
    auto priorButton = [&](QWidget* p, int toPage) {
        QPushButton* b = button(p, QStringLiteral("prior"), QStringLiteral("上一步"));
        connect(b, &QPushButton::clicked, this, [this, toPage] { showPage(PageControl1->widget(toPage)); });
        buttons->addWidget(b);
    };

    // Page 1: the kind of database.
    TabSheet1 = page(PageControl1, QStringLiteral("TabSheet1"), &content, &buttons);
    {
        auto* picture = new QLabel(TabSheet1);
        picture->setObjectName(QStringLiteral("Image1"));
        picture->setAlignment(Qt::AlignCenter);
        // Without image/login.jpg the label shows the title text instead; the picture is scaled
        // into 480x180 keeping its aspect ratio.
        const QString file = m_setup.AppDir() + QStringLiteral("image/login.jpg");
        if (QFile::exists(file))
            picture->setPixmap(QPixmap(file).scaled(480, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else
            picture->setText(QStringLiteral("服务器数据库配置工具"));
        content->addWidget(picture, 1);
        auto* group = new QGroupBox(QStringLiteral("数据库版本系统"), TabSheet1);
        auto* g = new QVBoxLayout(group);
        RadioFile = new QRadioButton(QStringLiteral("本机数据库文件"), group);
        RadioFile->setObjectName(QStringLiteral("RadioFile"));
        // The embedded file is the default choice; RzBitBtn2Click looks only at RadioServer.
        RadioFile->setChecked(true);
        RadioServer = new QRadioButton(QStringLiteral("PostgreSQL 数据库服务器"), group);
        RadioServer->setObjectName(QStringLiteral("RadioServer"));
        g->addWidget(RadioFile);
        g->addWidget(RadioServer);
        content->addWidget(group);
        // Page 1 is the first page, so it gets no way back, only 下一步 and 退出.
        RzBitBtn2 = button(TabSheet1, QStringLiteral("RzBitBtn2"), QStringLiteral("下一步"));
        buttons->addWidget(RzBitBtn2);
        exitButton(TabSheet1);
    }

    // Page 2: server check.
    TabSheet2 = page(PageControl1, QStringLiteral("TabSheet2"), &content, &buttons);
    content->addWidget(new QLabel(kWelcome, TabSheet2));
    RzRichEdit1 = logBox(TabSheet2, QStringLiteral("RzRichEdit1"));
    content->addWidget(RzRichEdit1);
    priorButton(TabSheet2, 0);
    RzBitBtn5 = button(TabSheet2, QStringLiteral("RzBitBtn5"), QStringLiteral("下一步"));
    buttons->addWidget(RzBitBtn5);
    exitButton(TabSheet2);

    // Page 3: server options.
    TabSheet3 = page(PageControl1, QStringLiteral("TabSheet3"), &content, &buttons);
    {
        auto* group = new QGroupBox(QStringLiteral("安装选项"), TabSheet3);
        auto* f = new QFormLayout(group);
        RzEdit2 = edit(group, QStringLiteral("RzEdit2"), false);
        // The host box's tooltip joins the host hint with the same port hint that labPortHint
        // shows below it.
        RzEdit2->setToolTip(QStringLiteral("主机名或地址；") + kPortHint);
        labPortHint = new QLabel(kPortHint, group);
        labPortHint->setObjectName(QStringLiteral("labPortHint"));
        RzEditUser = edit(group, QStringLiteral("RzEditUser"), false);
        RzEditUser->setToolTip(QStringLiteral("可以创建数据库和登录名的管理员,只在配置时使用,不写入配置文件"));
        RzEdit3 = edit(group, QStringLiteral("RzEdit3"), false);
        RzEdit3->setEchoMode(QLineEdit::Password);
        RzEditLogin = edit(group, QStringLiteral("RzEditLogin"), false);
        RzEditLogin->setToolTip(QStringLiteral("各工作站连接数据库所用的登录名,没有时创建"));
        RzEditLoginPass = edit(group, QStringLiteral("RzEditLoginPass"), false);
        RzEditLoginPass->setEchoMode(QLineEdit::Password);
        RzEditLoginPass2 = edit(group, QStringLiteral("RzEditLoginPass2"), false);
        RzEditLoginPass2->setEchoMode(QLineEdit::Password);
        RzEditDbname = edit(group, QStringLiteral("RzEditDbname"), false);
        f->addRow(QStringLiteral("服务器机器"), RzEdit2);
        f->addRow(QString(), labPortHint);
        f->addRow(QStringLiteral("管理员登录名"), RzEditUser);
        f->addRow(QStringLiteral("管理员口令"), RzEdit3);
        f->addRow(QStringLiteral("程序登录名"), RzEditLogin);
        f->addRow(QStringLiteral("程序登录口令"), RzEditLoginPass);
        f->addRow(QStringLiteral("确认程序登录口令"), RzEditLoginPass2);
        f->addRow(QStringLiteral("数据库名称"), RzEditDbname);
        content->addWidget(group);
        content->addStretch(1);
    }
    priorButton(TabSheet3, 1);
    RzBitBtn7 = button(TabSheet3, QStringLiteral("RzBitBtn7"), QStringLiteral("下一步"));
    buttons->addWidget(RzBitBtn7);
    exitButton(TabSheet3);

    // Page 4: server result.
    TabSheet4 = page(PageControl1, QStringLiteral("TabSheet4"), &content, &buttons);
    labCJ = new QLabel(TabSheet4);
    labCJ->setObjectName(QStringLiteral("labCJ"));
    lablj = new QLabel(TabSheet4);
    lablj->setObjectName(QStringLiteral("lablj"));
    content->addStretch(1);
    content->addWidget(labCJ);
    content->addWidget(lablj);
    content->addStretch(1);
    // The result page has no 退出: leaving goes through 完成, which starts the updater.
    priorButton(TabSheet4, 2);
    RzBitBtn10 = button(TabSheet4, QStringLiteral("RzBitBtn10"), QStringLiteral("完成"));
    buttons->addWidget(RzBitBtn10);

    // Page 5: embedded file check.
    TabSheet5 = page(PageControl1, QStringLiteral("TabSheet5"), &content, &buttons);
    content->addWidget(new QLabel(kWelcome, TabSheet5));
    RzRichEdit2 = logBox(TabSheet5, QStringLiteral("RzRichEdit2"));
    content->addWidget(RzRichEdit2);
    priorButton(TabSheet5, 0);
    RzBitBtn17 = button(TabSheet5, QStringLiteral("RzBitBtn17"), QStringLiteral("下一步"));
    buttons->addWidget(RzBitBtn17);
    exitButton(TabSheet5);

    // Page 6: embedded file options.
    TabSheet6 = page(PageControl1, QStringLiteral("TabSheet6"), &content, &buttons);
    {
        auto* group = new QGroupBox(QStringLiteral("安装选项"), TabSheet6);
        auto* f = new QFormLayout(group);
        RzEdit7 = edit(group, QStringLiteral("RzEdit7"), true);
        RzEdit8 = edit(group, QStringLiteral("RzEdit8"), true);
        RzEditDbname2 = edit(group, QStringLiteral("RzEditDbname2"), false);
        RzEdit12 = edit(group, QStringLiteral("RzEdit12"), true);
        f->addRow(QStringLiteral("安装数据文件"), RzEdit7);
        f->addRow(QStringLiteral("服务器机器"), RzEdit8);
        f->addRow(QStringLiteral("数据库名称"), RzEditDbname2);
        f->addRow(QStringLiteral("数据库文件"), RzEdit12);
        content->addWidget(group);
        content->addStretch(1);
        // Every edit of the name recomputes the file path shown in the read-only RzEdit12.
        connect(RzEditDbname2, &QLineEdit::textChanged, this,
                [this](const QString& name) { RzEdit12->setText(m_setup.EmbeddedFile(name)); });
    }
    priorButton(TabSheet6, 4);
    RzBitBtn12 = button(TabSheet6, QStringLiteral("RzBitBtn12"), QStringLiteral("下一步"));
    buttons->addWidget(RzBitBtn12);
    exitButton(TabSheet6);

    // Page 7: embedded file result.
    TabSheet7 = page(PageControl1, QStringLiteral("TabSheet7"), &content, &buttons);
    RzLabel15 = new QLabel(TabSheet7);
    RzLabel15->setObjectName(QStringLiteral("RzLabel15"));
    RzLabel16 = new QLabel(TabSheet7);
    RzLabel16->setObjectName(QStringLiteral("RzLabel16"));
    content->addStretch(1);
    content->addWidget(RzLabel15);
    content->addWidget(RzLabel16);
    content->addStretch(1);
    priorButton(TabSheet7, 5);
    RzBitBtn21 = button(TabSheet7, QStringLiteral("RzBitBtn21"), QStringLiteral("完成"));
    buttons->addWidget(RzBitBtn21);

    // On every page the way on comes right after the last box, before the way back: Enter in
    // the last option goes on to "下一步", never back a page.
    for (QPushButton* on : {RzBitBtn5, RzBitBtn7, RzBitBtn17, RzBitBtn12, RzBitBtn10, RzBitBtn21})
        if (auto* back = on->parentWidget()->findChild<QPushButton*>(QStringLiteral("prior")))
            QWidget::setTabOrder(on, back);

    connect(RzBitBtn2, &QPushButton::clicked, this, &TFmain::RzBitBtn2Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFmain::RzBitBtn5Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, &TFmain::RzBitBtn7Click);
    connect(RzBitBtn17, &QPushButton::clicked, this, &TFmain::RzBitBtn17Click);
    connect(RzBitBtn12, &QPushButton::clicked, this, &TFmain::RzBitBtn12Click);
    // Both result pages' 完成 buttons share FinishClick.
    connect(RzBitBtn10, &QPushButton::clicked, this, &TFmain::FinishClick);
    connect(RzBitBtn21, &QPushButton::clicked, this, &TFmain::FinishClick);

    PageControl1->setCurrentIndex(0);
    ui::installFormKeys(this);
}

// Environment check, then the check page of the chosen kind.
void TFmain::RzBitBtn2Click()
{
    // The kind is read once here and decides which log, button and page are used below.
    const bool server = RadioServer->isChecked();
    const DbKind kind = server ? DbKind::Server : DbKind::Embedded;
    // The wait cursor lasts until the slot returns.
    const ui::WaitCursor wait;
    // Both logs are cleared, so after going back only the newest check shows, and no old log of
    // the other kind remains.
    RzRichEdit1->clear();
    RzRichEdit2->clear();
    // Once the options page has been filled, the typed name is checked, otherwise the default;
    // e.g. a name typed on page 6, then two steps back and 下一步, is checked as typed.
    const QString name = server ? (m_serverFilled ? RzEditDbname->text() : m_setup.Defaults(kind).database)
                                : (m_fileFilled ? RzEditDbname2->text() : m_setup.Defaults(kind).database);
    const EnvironmentCheck c = m_setup.CheckEnvironment(kind, name);
    QPlainTextEdit* log = server ? RzRichEdit1 : RzRichEdit2;
    for (const QString& line : c.log)
        log->appendPlainText(line);
    (server ? RzBitBtn5 : RzBitBtn17)->setEnabled(c.canContinue);
    // The check page is shown even when the check fails; 下一步 is only disabled, and showPage then
    // puts the keyboard on 上一步.
    showPage(server ? TabSheet2 : TabSheet5);
}

// Server options, from the settings the first time; what was typed stays when coming back.
void TFmain::RzBitBtn5Click()
{
    // Defaults fill the boxes only on the first visit; the admin password and both login passwords
    // are never filled from them.
    if (!m_serverFilled) {
        const InstallOptions o = m_setup.Defaults(DbKind::Server);
        RzEdit2->setText(o.server);
        RzEditUser->setText(o.user);
        RzEditLogin->setText(o.login);
        RzEditDbname->setText(o.database);
        m_serverFilled = true;
    }
    showPage(TabSheet3);
}

void TFmain::RzBitBtn7Click() { install(DbKind::Server); }

// Embedded file options.
void TFmain::RzBitBtn17Click()
{
    // Folder and machine are set on every visit; only the name keeps what was typed.
    RzEdit7->setText(m_setup.AppDir());
    RzEdit8->setText(QStringLiteral("本机"));
    if (!m_fileFilled) {
        RzEditDbname2->setText(m_setup.Defaults(DbKind::Embedded).database);
        m_fileFilled = true;
    }
    // Set here as well, so the path matches the name on every visit and not only after an edit.
    RzEdit12->setText(m_setup.EmbeddedFile(RzEditDbname2->text()));
    showPage(TabSheet6);
}

void TFmain::RzBitBtn12Click() { install(DbKind::Embedded); }

// Collects InstallOptions from the boxes of the chosen kind only (the embedded file needs just its
// name), runs Install and shows the outcome.
void TFmain::install(DbKind kind)
{
    InstallOptions o;
    o.kind = kind;
    if (kind == DbKind::Server) {
        o.server = RzEdit2->text();
        o.user = RzEditUser->text();
        o.password = RzEdit3->text();
        o.login = RzEditLogin->text();
        o.loginPassword = RzEditLoginPass->text();
        o.loginPasswordAgain = RzEditLoginPass2->text();
        o.database = RzEditDbname->text();
    } else {
        o.database = RzEditDbname2->text();
    }
    ui::WaitCursor wait;
    const InstallResult r = m_setup.Install(o);
    // The normal cursor comes back before any message box, so the dialog is not shown under the
    // wait cursor.
    wait.restore();
    // The detail also goes to stderr, besides any dialog below.
    if (!r.detail.isEmpty())
        std::fprintf(stderr, "Kelvary: %s\n", qPrintable(r.detail));

    // The result labels are filled before any of the checks below, on the result page of this
    // kind.
    QLabel* creation = kind == DbKind::Server ? labCJ : RzLabel15;
    QLabel* connection = kind == DbKind::Server ? lablj : RzLabel16;
    creation->setText(r.creationText);
    connection->setText(r.connectionText);
    // A non-empty message is a refusal: the options page stays and the message, with the detail if
    // any, is shown.
    if (!r.message.isEmpty()) {
        // Nothing in place, or the settings could not be written: the page stays, with the
        // keyboard on the option to correct.
        ui::ShowInfo(r.detail.isEmpty() ? r.message : r.message + QLatin1Char('\n') + r.detail);
        // boxOf gives null for InstallField::None, and then the focus is left where it is.
        if (QLineEdit* box = boxOf(kind, r.field)) {
            box->setFocus(Qt::OtherFocusReason);
            box->selectAll();
        }
        return;
    }
    // Created but the connection test failed: the options page stays, with the reason shown.
    if (!r.connected) {
        // The settings were left as they were; the operator sees why the test failed.
        ui::ShowInfo(r.detail.isEmpty() ? r.connectionText : r.connectionText + QLatin1Char('\n') + r.detail);
        return;
    }
    // Only a result with no message and a working connection reaches the result page.
    showPage(kind == DbKind::Server ? TabSheet4 : TabSheet7);
}

// Switches the stack, then picks the control to focus per page; a page not listed gets no focus
// change.
void TFmain::showPage(QWidget* page)
{
    PageControl1->setCurrentWidget(page);
    QWidget* focus = nullptr;
    if (page == TabSheet1)
        focus = RadioServer->isChecked() ? RadioServer : RadioFile;
    else if (page == TabSheet2 || page == TabSheet5) {
        QPushButton* next = page == TabSheet2 ? RzBitBtn5 : RzBitBtn17;
        // Nothing to go on with: the keyboard waits on the way back.
        focus = next->isEnabled() ? static_cast<QWidget*>(next) : page->findChild<QPushButton*>(QStringLiteral("prior"));
    } else if (page == TabSheet3)
        focus = RzEdit2;
    else if (page == TabSheet6)
        focus = RzEditDbname2;
    else if (page == TabSheet4)
        focus = RzBitBtn10;   // Enter finishes; it never goes back
    else if (page == TabSheet7)
        focus = RzBitBtn21;
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

// Maps the field named in a refusal to its box; every field but Database is a server-page box, and
// Database depends on the kind because each kind has its own name box.
QLineEdit* TFmain::boxOf(DbKind kind, InstallField field) const
{
    switch (field) {
    case InstallField::Server: return RzEdit2;
    case InstallField::User: return RzEditUser;
    case InstallField::Password: return RzEdit3;
    case InstallField::Login: return RzEditLogin;
    case InstallField::LoginPassword: return RzEditLoginPass;
    case InstallField::Database: return kind == DbKind::Server ? RzEditDbname : RzEditDbname2;
    case InstallField::None: break;
    }
    return nullptr;
}

// Starts the updater beside the wizard and ends the wizard.
void TFmain::FinishClick()
{
    // A failure to start the updater is shown, but the wizard closes either way.
    if (!m_setup.StartUpdater())
        ui::ShowInfo(kUpdaterNotStarted);
    close();
}

} // namespace kelvary
