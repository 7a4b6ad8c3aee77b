#include "core/DataMaintenance.h"

#include "core/Pdm.h"
#include "core/Services.h"
#include "platform/db/Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlQueryModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QVersionNumber>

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
            } catch (const db::DbError&) {
                ok = false;  // not a database, or no table ver
            }
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The files SQLite keeps beside a database in WAL mode.
const QStringList kSideFiles{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

void removeWithSideFiles(const QString& file)
{
    QFile::remove(file);
    for (const QString& s : kSideFiles)
        QFile::remove(file + s);
}

// Renames a database file together with its side files; false when the main file would not move.
bool moveWithSideFiles(const QString& from, const QString& to)
{
    removeWithSideFiles(to);
    if (!QFile::rename(from, to))
        return false;
    for (const QString& s : kSideFiles)
        if (QFile::exists(from + s))
            QFile::rename(from + s, to + s);
    return true;
}

void releaseConnection(TFdm& fdm)
{
    for (QSqlQueryModel* m : {fdm.ADOQcxfx, fdm.ADOQcxfx1, fdm.ADOQcxfx2, fdm.ADOQcxfx3, fdm.ADOQcxfx4, fdm.ADOQcpxm,
                              fdm.ADOQjldw, fdm.ADOQlbxf, fdm.ADOQ_YXQ_wake})
        if (m)
            m->clear();
    fdm.ADOQpub = QSqlQuery();
    db::forgetStatements(fdm.ADOCon);
    fdm.ADOCon.close();
}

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
    // The embedded file is opened as <folder>/<name>.db.
    const QFileInfo liveInfo(live);
    if (liveInfo.suffix() != QLatin1String("db")) {
        *detail = QStringLiteral("the database in use is not an embedded file of this program");
        return RestoreResult::Failed;
    }
    db::ConnParams p;
    p.server = QStringLiteral(".");
    p.appDir = liveInfo.absolutePath() + QLatin1Char('/');
    p.database = liveInfo.completeBaseName();

    // A copy beside the database: checked there, then moved into place.
    const QString staging = live + QStringLiteral(".restore");
    removeWithSideFiles(staging);
    if (!QFile::copy(backup, staging)) {
        *detail = QStringLiteral("cannot copy the backup beside the database");
        return RestoreResult::Failed;
    }
    QFile::setPermissions(staging, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!checkSystemDatabase(staging)) {
        removeWithSideFiles(staging);
        *detail = QStringLiteral("not a database of this system");
        return RestoreResult::NotABackup;
    }

    const QString previous = live + QStringLiteral(".old");
    releaseConnection(fdm);
    if (!moveWithSideFiles(live, previous)) {
        removeWithSideFiles(staging);
        fdm.Connect(p);
        *detail = QStringLiteral("cannot move the database file");
        return RestoreResult::Failed;
    }
    QString error;
    if (moveWithSideFiles(staging, live) && fdm.Connect(p, &error)) {
        removeWithSideFiles(previous);
        return RestoreResult::Restored;
    }
    // Back to the database as it was.
    releaseConnection(fdm);
    removeWithSideFiles(live);
    removeWithSideFiles(staging);
    moveWithSideFiles(previous, live);
    fdm.Connect(p);
    *detail = error.isEmpty() ? QStringLiteral("cannot put the restored file in place") : error;
    return RestoreResult::Failed;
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
