/*
 * Builds the connection dialog and acts on its outcome. The operator edits the server, password
 * and port, and in the main program the database name too. Connecting checks the port and calls
 * the caller's connector. Only on success does it write the settings and accept. Any failure or
 * cancel goes through EndProgram, which by default ends this user's other processes of the same
 * program file through /proc and then exits this one at once. InstallConnectionDialog hooks the
 * dialog into TFdm's ConnectFailed, prefilled with the failed values and the reason.
 */
#include "system/PSqlServer.h"

#include "core/IniFile.h"
#include "core/Pdm.h"
#include "core/SettingsKeys.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QString kFailed = QStringLiteral("服务器连接出错，请重新启动软件重试！");

// This function-local static is shared by every dialog and by EndProgram, and stays empty until
// setProgramEnder fills it.
std::function<void()>& programEnder()
{
    static std::function<void()> ender;
    return ender;
}

// Upper case of the letters a to z only.
QString upperAZ(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

void addUnique(QComboBox* box, const QString& text)
{
    // Blank texts and texts already listed are skipped, so prefilling "." adds nothing.
    if (!text.isEmpty() && box->findText(text, Qt::MatchExactly) < 0)
        box->addItem(text);
}

} // namespace

TFSqlServer::TFSqlServer(Variant variant, IniFile* settings, const QString& appDir, Connector connector,
                         QWidget* parent)
    : QDialog(parent), m_variant(variant), m_settings(settings), m_appDir(appDir), m_connector(std::move(connector))
{
    setObjectName(QStringLiteral("FSqlServer"));
    setWindowTitle(QStringLiteral("客户端数据库配置"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;

    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->setEditable(true);
    RzComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // "." is the database file in the program folder; other entries are servers used before.
    RzComboBox1->addItem(QStringLiteral("."));
    RzComboBox1->setItemData(0, QStringLiteral("本机"), Qt::ToolTipRole);
    RzComboBox1->setToolTip(QStringLiteral("“.”为本机数据库，其它为服务器地址（主机,端口）"));

    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setEchoMode(QLineEdit::Password);

    RzEdit2 = new QLineEdit(QStringLiteral("80"), this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));

    grid->addWidget(new QLabel(QStringLiteral("服务器名称 / IP："), this), 0, 0);
    grid->addWidget(RzComboBox1, 0, 1);
    int row = 1;
    // row tracks the next free grid row. With the database-name box, the password and port go on
    // rows 2 and 3; without it (Updater), on rows 1 and 2.
    if (m_variant == Variant::Main) {
        RzComboBox2 = new QComboBox(this);
        RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
        RzComboBox2->setEditable(true);
        RzComboBox2->setInsertPolicy(QComboBox::NoInsert);
        grid->addWidget(new QLabel(QStringLiteral("服务器数据库名称："), this), row, 0);
        grid->addWidget(RzComboBox2, row, 1);
        ++row;
    }
    grid->addWidget(new QLabel(QStringLiteral("服务器数据库密码："), this), row, 0);
    grid->addWidget(RzEdit1, row, 1);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("服务器数据库端口："), this), row, 0);
    grid->addWidget(RzEdit2, row, 1);
    root->addLayout(grid);

    labReason = new QLabel(this);
    labReason->setObjectName(QStringLiteral("labReason"));
    labReason->setWordWrap(true);
    labReason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labReason->setVisible(false);
    root->addWidget(labReason);

    auto* hint = new QLabel(QStringLiteral("提示[数据库密码一般为空，数据库端口一般80]"), this);
    hint->setStyleSheet(QStringLiteral("color: red;"));
    root->addWidget(hint);

    auto* buttons = new QHBoxLayout;
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("连接[F2]"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("放弃[Esc]"));
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2})
        buttons->addWidget(b);
    root->addLayout(buttons);

    setTabOrder(RzComboBox1, RzEdit1);
    setTabOrder(RzEdit1, RzEdit2);
    setTabOrder(RzEdit2, RzBitBtn1);
    setTabOrder(RzBitBtn1, RzBitBtn2);
    if (RzComboBox2)
        setTabOrder(RzBitBtn2, RzComboBox2);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFSqlServer::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFSqlServer::RzBitBtn2Click);

    ui::installFormKeys(this);
}

void TFSqlServer::Prefill(const QString& server, const QString& password, const QString& port, const QString& catalog)
{
    // The list gets the trimmed text while the edit field shows it as passed. RzBitBtn1Click trims
    // it for the connection but saves it untrimmed.
    addUnique(RzComboBox1, server.trimmed());
    RzComboBox1->setEditText(server);
    RzEdit1->setText(password);
    RzEdit2->setText(port);
    if (RzComboBox2) {
        addUnique(RzComboBox2, catalog.trimmed());
        RzComboBox2->setEditText(catalog);
    }
}

void TFSqlServer::ShowReason(const QString& text)
{
    labReason->setText(text);
    labReason->setVisible(!text.isEmpty());
}

QString TFSqlServer::FailureText(const db::ConnParams& p, const QString& error)
{
    // Example: with database " pets ", host db1 and port 5432, the target is "pets（db1:5432）".
    const QString target = p.isEmbedded()
        ? p.embeddedFile()
        : QStringLiteral("%1（%2:%3）").arg(p.database.trimmed(), p.host()).arg(p.port());
    const QString reason = error.trimmed().isEmpty() ? QStringLiteral("原因不明") : error.trimmed();
    // A message that already names the target is shown as it is. Otherwise the target and reason
    // go on two labelled lines, and a blank error reads 原因不明.
    return reason.contains(target) ? reason : QStringLiteral("数据库：%1\n原因：%2").arg(target, reason);
}

void TFSqlServer::RzBitBtn1Click()
{
    const QString serverText = RzComboBox1->currentText();
    const QString catalogText = RzComboBox2 ? RzComboBox2->currentText() : QString();

    db::ConnParams p;
    p.server = serverText.trimmed();
    p.password = RzEdit1->text().trimmed();
    // The user name is never asked for here; it always comes from the settings, falling back to
    // cfg::kDefaultUser.
    p.user = m_settings->readString(cfg::ServerUser, cfg::kDefaultUser);
    // The Updater has no database-name box, so it uses the name stored in the settings.
    p.database = m_variant == Variant::Main ? catalogText.trimmed()
                                            : m_settings->readString(cfg::Dbname, cfg::kDefaultDbname).trimmed();
    p.appDir = m_appDir;

    // Everything is checked before anything is written: a bad port leaves the settings as they were.
    bool portOk = false;
    // Trimming lets " 5432 " pass, while "54a" or an empty box fails.
    const int port = RzEdit2->text().trimmed().toInt(&portOk);
    QString error;
    ui::WaitCursor wait;
    // Short-circuit: with a bad port or no connector, m_connector is never called and the attempt
    // counts as failed.
    const bool ok = portOk && m_connector && m_connector(p, &error);
    wait.restore();

    if (!ok) {
        m_connected = false;
        const QString why = portOk ? FailureText(p, error)
                                   : QStringLiteral("服务器数据库端口不是整数：") + RzEdit2->text().trimmed();
        std::fprintf(stderr, "database connection failed: %s\n", qPrintable(why));
        ui::ShowInfo(kFailed + QLatin1Char('\n') + why);
        // With the default ender the process ends here and the reject below never runs. It is
        // reached only when a replaced ender returns.
        EndProgram();
        QDialog::reject();
        return;
    }

    // Using &= still attempts every write after one fails. The settings are touched only once a
    // connection has opened.
    bool written = true;
    if (m_variant == Variant::Main)
        written &= m_settings->writeString(cfg::Dbname, catalogText);
    written &= m_settings->writeString(cfg::ServerIP, serverText);
    written &= m_settings->writeString(cfg::ServerPass, p.password);
    written &= m_settings->writeInteger(cfg::ServerPort, port);
    // A failed write is only logged; the connection is already open, so the dialog still accepts.
    if (!written)
        std::fprintf(stderr, "cannot write the connection settings to %s\n", qPrintable(m_settings->path()));
    m_connected = true;
    accept();
}

void TFSqlServer::RzBitBtn2Click()
{
    m_connected = false;
    EndProgram();
    QDialog::reject();
}

void TFSqlServer::setProgramEnder(std::function<void()> ender) { programEnder() = std::move(ender); }

// A replaced ender runs instead of the default and may return, which is why callers still reject
// and return afterwards.
void TFSqlServer::EndProgram()
{
    if (programEnder()) {
        programEnder()();
        return;
    }
    // Other copies are told to end first, and a match on this process exits inside that call.
    // _Exit skips atexit handlers and static destructors, hence the flush first.
    KillProcessByName(QCoreApplication::applicationFilePath());
    std::fflush(nullptr);
    std::_Exit(0);
}

bool TFSqlServer::KillProcessByName(const QString& name)
{
    // Upper-casing both sides makes a to z compare without case. An empty name matches nothing, so
    // the function returns false.
    const QString want = upperAZ(name);
    if (want.isEmpty())
        return false;
    const pid_t self = ::getpid();
    const uid_t me = ::getuid();
    bool result = false;
    bool selfMatches = false;
    // Each numeric directory under /proc is a running process, named by its id.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const long pid = entry.toLong(&isPid);
        if (!isPid || pid <= 1)
            continue;
        const QString dir = QStringLiteral("/proc/") + entry;
        struct stat st {};
        // The owner of /proc/<pid> is the process's user. Other users' processes and entries that
        // vanish mid-scan are skipped.
        if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || st.st_uid != me)
            continue;
        QString exe = QFile::symLinkTarget(dir + QStringLiteral("/exe"));
        if (exe.isEmpty())
            continue;
        // The kernel appends " (deleted)" once the program file is replaced or removed. chop(10)
        // drops exactly those ten characters, so such a process still matches.
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        // Either the file name or the whole path may match. "shop" matches /usr/bin/SHOP by its
        // name, while EndProgram's full path matches only as a whole path.
        const bool match = upperAZ(QFileInfo(exe).fileName()) == want || upperAZ(exe) == want;
        if (!match)
            continue;
        if (pid_t(pid) == self) {
            selfMatches = true;
            continue;
        }
        // result keeps only the outcome of the last signal sent, so a failure followed by a
        // success still returns true.
        result = ::kill(pid_t(pid), SIGTERM) == 0;
    }
    if (selfMatches) {
        // The calling program goes last, once the others have been told to end.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return result;
}

void InstallConnectionDialog(TFdm* fdm)
{
    // Every failed connect now asks the operator. The dialog then either connects through
    // f->Connect and saves the settings, or ends the program.
    fdm->ConnectFailed = [](TFdm* f, const db::ConnParams& p, const QString& error) {
        std::fprintf(stderr, "database connection failed: %s\n", qPrintable(error));
        // The operator types here: an arrow, not the hourglass the caller shows meanwhile.
        const ui::WaitCursor arrow(Qt::ArrowCursor);
        TFSqlServer dlg(TFSqlServer::Variant::Main, f->SettingsFile.get(), f->AppDir,
                        [f](const db::ConnParams& cp, QString* e) { return f->Connect(cp, e); });
        // The port comes from the settings file rather than from p, with cfg::kDefaultPort when
        // none is stored.
        dlg.Prefill(p.server, p.password,
                    QString::number(f->SettingsFile->readInteger(cfg::ServerPort, cfg::kDefaultPort)), p.database);
        dlg.ShowReason(TFSqlServer::FailureText(p, error));
        ui::ShowModal(&dlg);
    };
}
