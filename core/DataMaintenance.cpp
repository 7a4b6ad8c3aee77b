#include "core/DataMaintenance.h"

#include "core/DbFailure.h"
#include "core/Pdm.h"
#include "core/Services.h"
#include "platform/db/Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QVersionNumber>

#include <sqlite3.h>

#include <algorithm>

namespace maint {

const QList<InitGroup>& initGroups()
{
    static const QList<InitGroup> g{
        {QStringLiteral("站点信息"), {QStringLiteral("DELETE FROM Syd WHERE SYD_XTMR IS NULL OR SYD_XTMR<>:aa")}},
        {QStringLiteral("用户信息"),
         {QStringLiteral("DELETE FROM Users WHERE user_bh<>'Admin'"),
          QStringLiteral("DELETE FROM UserQx WHERE Usercode<>'Admin'")}},
        {QStringLiteral("付款方式"), {QStringLiteral("DELETE FROM Fkfs WHERE Status IS NULL OR Status<>:aa")}},
        {QStringLiteral("员工信息"), {QStringLiteral("DELETE FROM ygzl")}},
        {QStringLiteral("项目资料"), {QStringLiteral("DELETE FROM product"), QStringLiteral("DELETE FROM zkmx")}},
        {QStringLiteral("客户资料"), {QStringLiteral("DELETE FROM Emp_jbzl"), QStringLiteral("DELETE FROM Emp_Pet")}},
        {QStringLiteral("营业数据"),
         {QStringLiteral("DELETE FROM lbxf"), QStringLiteral("DELETE FROM Tlbxf"), QStringLiteral("DELETE FROM Fkmx"),
          QStringLiteral("DELETE FROM Jzzd")}},
        {QStringLiteral("充值历史"), {}},
        {QStringLiteral("积分明细"), {QStringLiteral("DELETE FROM jfmx")}},
        {QStringLiteral("库存清零"), {QStringLiteral("DELETE FROM kcmx")}},
        {QStringLiteral("进货单据"),
         {QStringLiteral("DELETE FROM Hd WHERE hdlx='JH'"), QStringLiteral("DELETE FROM Hdmx WHERE hdmxzl=1")}},
        {QStringLiteral("盘点单据"),
         {QStringLiteral("DELETE FROM Hd WHERE hdlx='PD'"), QStringLiteral("DELETE FROM Hdmx WHERE hdmxzl=4")}},
        {QStringLiteral("调拨单据"),
         {QStringLiteral("DELETE FROM Hd WHERE hdlx='DB'"), QStringLiteral("DELETE FROM Hdmx WHERE hdmxzl=2")}},
        {QStringLiteral("报损单据"),
         {QStringLiteral("DELETE FROM Hd WHERE hdlx='BS'"), QStringLiteral("DELETE FROM Hdmx WHERE hdmxzl=3")}},
        {QStringLiteral("客户病历及处方"),
         {QStringLiteral("DELETE FROM EMpBLJB"), QStringLiteral("DELETE FROM EMPCF_Book"),
          QStringLiteral("DELETE FROM EMPBLZS"), QStringLiteral("DELETE FROM Emp_CF_KC")}},
    };
    return g;
}

QString initLogText(const QString& operatorCode, const QDateTime& serverNow, const QString& stationCode)
{
    return operatorCode + QStringLiteral("于") + serverNow.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + QStringLiteral(";收银点") + stationCode + QStringLiteral("清理 ");
}

QString initialise(const QSqlDatabase& con, const QList<int>& ticked, const QString& logText)
{
    const QList<InitGroup>& groups = initGroups();
    QString log = logText;
    db::Transaction t(con);
    for (int i = 0; i < groups.size(); ++i) {
        if (!ticked.contains(i))
            continue;
        log += groups[i].Caption.trimmed();
        for (const QString& sql : groups[i].Statements) {
            db::Sql q(con, sql);
            if (sql.contains(QLatin1String(":aa")))
                q.bind(QStringLiteral(":aa"), true);
            q.exec();
        }
    }
    WriteLog(log, LogKind::Void);
    t.commit();
    return log;
}

// ===================================================================== restore

namespace {

// A tool of the database server's client programs: on the PATH, else the newest of Debian's
// versioned folders.
QString pgTool(const QString& name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    QList<QVersionNumber> versions;
    const QDir lib(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& v : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo(lib.filePath(v + QStringLiteral("/bin/") + name)).isExecutable())
            versions << QVersionNumber::fromString(v);
    if (versions.isEmpty())
        return QString();
    std::sort(versions.begin(), versions.end());
    return lib.filePath(versions.last().toString() + QStringLiteral("/bin/") + name);
}

// Opens a database file on its own connection and looks for the version row.
bool checkSystemDatabase(const QString& file)
{
    const QString name = QStringLiteral("restorecheck_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(file);
        if (c.open()) {
            try {
                ok = db::scalar(c, QStringLiteral("SELECT ver1 FROM ver")).isValid();
            } catch (const db::DbError& e) {
                dbfailure::log("not a backup", e);
                ok = false;  // not a database, or no table ver
            }
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Ends every statement of the program's connection: SQLite will not copy into a database
// while this connection still reads it.
void releaseStatements(TFdm& fdm)
{
    for (QSqlQueryModel* m : {fdm.ADOQcxfx, fdm.ADOQcxfx1, fdm.ADOQcxfx2, fdm.ADOQcxfx3, fdm.ADOQcxfx4, fdm.ADOQcpxm,
                              fdm.ADOQjldw, fdm.ADOQlbxf, fdm.ADOQ_YXQ_wake})
        if (m)
            m->clear();
    fdm.ADOQpub = QSqlQuery(fdm.ADOCon);
    db::forgetStatements(fdm.ADOCon);
}

sqlite3* sqliteHandle(const QSqlDatabase& con)
{
    const QVariant v = con.driver() ? con.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.data());
}

// The backup is copied page by page into the live file by SQLite's online backup, in one
// write transaction that holds the database's write lock from the first page to the last.
// Every connection, in this program and in the others on the file, reads the restored data
// from its next statement on; a transaction another program began before the restore cannot
// commit over it (SQLite refuses it as busy) instead of being written into a file that is gone.
RestoreResult restoreEmbedded(TFdm& fdm, const QString& backup, QString* detail)
{
    const QString live = QFileInfo(fdm.ADOCon.databaseName()).absoluteFilePath();
    const QFileInfo src(backup);
    if (!src.isFile()) {
        *detail = QStringLiteral("no such file");
        return RestoreResult::NotABackup;
    }
    if (src.canonicalFilePath() == QFileInfo(live).canonicalFilePath()) {
        *detail = QStringLiteral("the chosen file is the database in use");
        return RestoreResult::Failed;
    }
    // The backup is read from a private copy, so that neither the check nor the copy changes it.
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("restore.db"));
    if (!work.isValid() || !QFile::copy(backup, copy)
        || !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *detail = QStringLiteral("cannot copy the backup to a temporary folder");
        return RestoreResult::Failed;
    }
    if (!checkSystemDatabase(copy)) {
        *detail = QStringLiteral("not a database of this system");
        return RestoreResult::NotABackup;
    }
    sqlite3* target = sqliteHandle(fdm.ADOCon);
    if (!target) {
        *detail = QStringLiteral("the connection gives no SQLite handle");
        return RestoreResult::Failed;
    }
    releaseStatements(fdm);

    const QString name = QStringLiteral("restoresrc_") + QUuid::createUuid().toString(QUuid::Id128);
    RestoreResult result = RestoreResult::Failed;
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        source.setDatabaseName(copy);
        sqlite3* from = source.open() ? sqliteHandle(source) : nullptr;
        if (!from) {
            *detail = QStringLiteral("cannot open the backup");
        } else if (sqlite3_backup* b = sqlite3_backup_init(target, "main", from, "main")) {
            // All pages in one step: one transaction under the write lock; the connection's busy
            // timeout lets a save of another program finish first.
            const int rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE)
                result = RestoreResult::Restored;
            else if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                result = RestoreResult::Busy;
            if (rc != SQLITE_DONE)
                *detail = QString::fromUtf8(sqlite3_errstr(rc));
        } else {
            *detail = QString::fromUtf8(sqlite3_errmsg(target));
        }
        source.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

struct ToolRun {
    bool ok = false;
    QByteArray out;
    QString err;
};

ToolRun runTool(const QString& program, const QStringList& args, const QSqlDatabase& con)
{
    ToolRun r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), con.password());
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    // Another workstation in the middle of a save makes the restore give up rather than wait.
    env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c lock_timeout=30000"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted()) {
        r.err = p.errorString();
        return r;
    }
    p.waitForFinished(-1);
    r.out = p.readAllStandardOutput();
    r.err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

RestoreResult restoreServer(TFdm& fdm, const QString& backup, QString* detail)
{
    const QSqlDatabase& con = fdm.ADOCon;
    const QFileInfo src(backup);
    if (!src.isFile()) {
        *detail = QStringLiteral("no such file");
        return RestoreResult::NotABackup;
    }
    // An absolute path never reads as an option of the tool.
    const QString file = src.absoluteFilePath();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.read(5) != QByteArrayLiteral("PGDMP")) {
        *detail = QStringLiteral("not a pg_dump archive");
        return RestoreResult::NotABackup;
    }
    f.close();
    const QString program = pgTool(QStringLiteral("pg_restore"));
    if (program.isEmpty()) {
        *detail = QStringLiteral("pg_restore not found");
        return RestoreResult::Failed;
    }
    // The archive must hold this system's version table.
    const ToolRun list = runTool(program, {QStringLiteral("--list"), file}, con);
    static const QRegularExpression verTable(QStringLiteral("\\bTABLE\\s+\\S+\\s+ver\\b"));
    if (!list.ok || !verTable.match(QString::fromUtf8(list.out)).hasMatch()) {
        *detail = list.ok ? QStringLiteral("the archive holds no table ver") : list.err;
        return RestoreResult::NotABackup;
    }
    const QString dbname = con.databaseName();
    if (!db::isSafeIdentifier(dbname)) {
        *detail = QStringLiteral("database name not accepted");
        return RestoreResult::Failed;
    }
    QStringList args{QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
                     QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                     QStringLiteral("--no-password")};
    if (!con.hostName().isEmpty())
        args << QStringLiteral("--host=") + con.hostName();
    if (con.port() > 0)
        args << QStringLiteral("--port=") + QString::number(con.port());
    if (!con.userName().isEmpty())
        args << QStringLiteral("--username=") + con.userName();
    args << QStringLiteral("--dbname=") + dbname << file;
    const ToolRun run = runTool(program, args, con);
    if (!run.ok) {
        *detail = run.err;
        return RestoreResult::Failed;
    }
    return RestoreResult::Restored;
}

} // namespace

bool isEmbeddedBackup(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return false;
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("check.db"));
    return dir.isValid() && QFile::copy(file, copy)
        && QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner) && checkSystemDatabase(copy);
}

RestoreResult restore(TFdm& fdm, const QString& backupFile, QString* detail)
{
    QString ignored;
    QString& d = detail ? *detail : ignored;
    if (backupFile.trimmed().isEmpty()) {
        d = QStringLiteral("no file");
        return RestoreResult::NotABackup;
    }
    if (!fdm.ADOCon.isOpen()) {
        d = QStringLiteral("no connection");
        return RestoreResult::Failed;
    }
    return db::engineOf(fdm.ADOCon) == db::Engine::Postgres ? restoreServer(fdm, backupFile, &d)
                                                             : restoreEmbedded(fdm, backupFile, &d);
}

QString updaterPath(const QString& appDir)
{
    return QDir(appDir).filePath(QStringLiteral("update"));
}

UpdaterStart startUpdater(const QString& appDir)
{
    const QString program = updaterPath(appDir);
    const QFileInfo fi(program);
    if (!fi.isFile() || !fi.isExecutable())
        return UpdaterStart::Missing;
    return QProcess::startDetached(program, {}, QDir(appDir).absolutePath()) ? UpdaterStart::Started
                                                                             : UpdaterStart::Failed;
}

} // namespace maint
