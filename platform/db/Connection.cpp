#include "platform/db/Connection.h"
#include "platform/db/SoleWriter.h"

#include "platform/db/Dialect.h"
#include "platform/db/Failure.h"
#include "platform/db/Sql.h"
#include "platform/db/SqliteHandle.h"
#include "platform/files/OwnerOnly.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QUuid>

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>

namespace db {

namespace {

// The database file holds every client's data: readable by its owner only, like System.ini.
// Rights are only taken away, so a file an administrator made read-only stays so. SQLite gives
// the side files it makes the mode of the database file; side files left behind by a run on a
// read-only file get the database file's owner rights again, or every save would fail as
// read-only once the file is writable.
void keepOwnerOnly(const QString& file)
{
    files::keepOwnerOnly(file);
    const QFileDevice::Permissions owner =
        QFile::permissions(file) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QFileDevice::Permissions modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& side : {file + QStringLiteral("-wal"), file + QStringLiteral("-shm")})
        if (QFile::exists(side) && (QFile::permissions(side) & modeBits) != owner)
            QFile::setPermissions(side, owner);
}

// How an embedded connection waits for the write lock another program holds: a try every
// millisecond until kLockWaitMs have passed since the first refusal, then the statement fails as
// busy. SQLite's own busy timeout sleeps longer and longer between its tries (up to 100 ms); a
// desk waiting that way seldom finds the lock free while several others take turns on it, and
// failed as busy although the lock had been free many times within the wait.
thread_local std::chrono::steady_clock::time_point tLockWaitStart;

int waitForLock(void*, int refusals)
{
    const auto now = std::chrono::steady_clock::now();
    if (refusals == 0)
        tLockWaitStart = now;
    if (now - tLockWaitStart >= std::chrono::milliseconds(kLockWaitMs))
        return 0;
    sqlite3_sleep(1);
    return 1;
}

// The server connection never waits for ever. A row or table another desk holds is waited for
// kLockWaitMs, then the statement fails as busy (55P03) and the save rolls back whole. A desk
// that stops inside a transaction (a hung program, a sleeping PC) loses its session after
// kIdleInTransactionMs and its locks go with it; no save of this program idles that long
// between two statements. A desk whose network is gone is found by TCP keepalives on both
// ends within about half a minute. There is no statement timeout: long legitimate work
// (reports over every client, imports) must not be cut off, and a statement waiting on a lock
// already ends through the lock timeout.
// No parallel workers: the desks' statements are small, and starting workers cost each one
// more than it saved (the item search and the client list measured faster without).
// The search path is the program's schema alone (the server's catalog aside): the default
// would put a schema named like the login first, whoever made it.
// Everything is given at connection start-up, so it costs no round trip of its own.
QString serverOptions()
{
    return QStringLiteral("connect_timeout=5;keepalives=1;keepalives_idle=10;keepalives_interval=5;keepalives_count=3;"
                          "options='-c search_path=%3 -c lock_timeout=%1 -c idle_in_transaction_session_timeout=%2"
                          " -c tcp_keepalives_idle=10 -c tcp_keepalives_interval=5 -c tcp_keepalives_count=3"
                          " -c max_parallel_workers_per_gather=0'")
        .arg(kLockWaitMs)
        .arg(kIdleInTransactionMs)
        .arg(QLatin1String(kProgramSchema));
}

// The embedded database lives in the program's folder: a name that is a path (a separator in
// it, "." or "..") would open and take over a file somewhere else. Empty when the name is
// acceptable.
QString embeddedNameRefusal(const ConnParams& p)
{
    const QString name = p.database.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return QStringLiteral("数据库名称不能含有路径，本机数据库只能放在程序文件夹中：%1").arg(name);
    return QString();
}

// Why the embedded file cannot be written: the file itself, or the folder that must take its
// side files (the write-ahead log) although the file could be written.
QString readOnlyReason(const ConnParams& p)
{
    const QString file = p.embeddedFile();
    const QFileInfo fi(file);
    if (fi.isWritable() && !QFileInfo(fi.absolutePath()).isWritable())
        return QStringLiteral("数据库文件所在的文件夹是只读的，不能写入：%1").arg(fi.absolutePath());
    return QStringLiteral("数据库文件是只读的，不能写入：%1").arg(file);
}

} // namespace

QString ConnParams::host() const
{
    const QString s = server.trimmed();
    const int comma = s.indexOf(QLatin1Char(','));
    return comma < 0 ? s : s.left(comma).trimmed();
}

int ConnParams::port() const
{
    const QString s = server.trimmed();
    const int comma = s.indexOf(QLatin1Char(','));
    if (comma < 0)
        return 5432;
    bool ok = false;
    const int p = s.mid(comma + 1).trimmed().toInt(&ok);
    return ok ? p : 5432;
}

QSqlDatabase openDatabase(const ConnParams& p, const QString& name, QString* error)
{
    closeDatabase(name);
    QSqlDatabase db;
    if (p.isEmbedded()) {
        if (const QString refusal = embeddedNameRefusal(p); !refusal.isEmpty()) {
            if (error)
                *error = refusal;
            return QSqlDatabase();
        }
        const QString file = p.embeddedFile();
        // SQLite would take a missing or empty file for a new database and the program would
        // go on with no data: both are refused by name.
        const QFileInfo fi(file);
        if (!fi.exists()) {
            if (error)
                *error = QStringLiteral("数据库文件不存在：%1").arg(file);
            return QSqlDatabase();
        }
        if (fi.isFile() && fi.size() == 0) {
            if (error)
                *error = QStringLiteral("数据库文件是空的：%1").arg(file);
            return QSqlDatabase();
        }
        keepOwnerOnly(file);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kLockWaitMs));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(p.host());
        db.setPort(p.port());
        db.setDatabaseName(p.database.trimmed());
        db.setUserName(p.user);
        db.setPassword(p.password);
        db.setConnectOptions(serverOptions());
    }
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        db = QSqlDatabase();
        closeDatabase(name);
        return QSqlDatabase();
    }
    countOpened(db);
    try {
        if (p.isEmbedded()) {
            if (sqlite3* h = sqliteHandle(db))
                sqlite3_busy_handler(h, waitForLock, nullptr);
            guardWrites(db);
            exec(db, QStringLiteral("PRAGMA foreign_keys=ON"));
            // Several programs share the file through its write-ahead log. A file that cannot be
            // written cannot be put in that mode: said so by name rather than failing later.
            const QString mode = scalar(db, QStringLiteral("PRAGMA journal_mode=WAL")).toString();
            if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
                if (error)
                    *error = readOnlyReason(p);
                db.close();
                return QSqlDatabase();
            }
            // 64 MB of page cache (negative: KiB): a large clinic's lists stay in memory.
            exec(db, QStringLiteral("PRAGMA cache_size=-65536"));
            // The file is read through a memory map (up to SQLite's largest, just under 2 GiB):
            // a search reaches the pages of its candidates in the operating system's cache
            // directly, not by one read call and copy per page. The first search for a keyword
            // on a connection took two to three times as long as the same search again.
            exec(db, QStringLiteral("PRAGMA mmap_size=2147418112"));
        } else {
            exec(db, QStringLiteral("SET client_min_messages=warning"));
        }
    } catch (const DbError& e) {
        if (error) {
            *error = e.message();
            if (p.isEmbedded() && failureKind(db, e.sqlError()) == FailureKind::ReadOnly)
                *error = readOnlyReason(p);
        }
        db.close();
        return QSqlDatabase();
    }
    return db;
}

void closeDatabase(const QString& name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        forgetStatements(db);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

namespace {

// Whether `chosen` is (whatever the name or link) one of the paths that `paths` gives for an
// embedded database file this process has open.
bool anyOpenDatabase(const QString& chosen, const std::function<QStringList(const QString& file)>& paths)
{
    struct stat target;
    if (chosen.isEmpty() || ::stat(QFile::encodeName(chosen).constData(), &target) != 0)
        return false;
    for (const QString& name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase c = QSqlDatabase::database(name, false);
        if (!c.isOpen() || engineOf(c) != Engine::Sqlite)
            continue;
        const QString file = c.databaseName();
        if (file.isEmpty() || file.startsWith(QLatin1Char(':')))
            continue;   // in memory
        for (const QString& f : paths(file)) {
            struct stat st;
            if (::stat(QFile::encodeName(f).constData(), &st) == 0 && st.st_dev == target.st_dev
                && st.st_ino == target.st_ino)
                return true;
        }
    }
    return false;
}

} // namespace

bool isOpenDatabaseFile(const QString& path)
{
    return anyOpenDatabase(path, [](const QString& file) {
        return QStringList{file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm"),
                           file + QStringLiteral("-journal")};
    });
}

bool holdsOpenDatabase(const QString& folder)
{
    return anyOpenDatabase(folder, [](const QString& file) { return QStringList{QFileInfo(file).absolutePath()}; });
}

bool createDatabase(const ConnParams& p, const SchemaBuilder& build, QString* error)
{
    const QString conn = QStringLiteral("create_") + QUuid::createUuid().toString(QUuid::Id128);
    if (p.isEmbedded()) {
        if (const QString refusal = embeddedNameRefusal(p); !refusal.isEmpty()) {
            if (error)
                *error = refusal;
            return false;
        }
        const QString file = p.embeddedFile();
        if (QFile::exists(file)) {
            if (error)
                *error = QStringLiteral("数据库文件已经存在：%1").arg(file);
            return false;
        }
        {
            // Made owner-only before SQLite writes the first page into it.
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                if (error)
                    *error = f.errorString();
                return false;
            }
        }
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            db.setDatabaseName(file);
            if (!db.open()) {
                if (error)
                    *error = db.lastError().text();
            } else {
                ok = build(db, error);
                forgetStatements(db);
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(conn);
        if (!ok)
            QFile::remove(file);
        return ok;
    }

    const QString name = p.database.trimmed();
    if (!isSafeIdentifier(name)) {
        if (error)
            *error = QStringLiteral("数据库名称只能由字母、数字和下划线组成");
        return false;
    }
    ConnParams admin = p;
    admin.database = QStringLiteral("postgres");
    bool created = false;
    {
        QSqlDatabase adm = openDatabase(admin, conn, error);
        if (!adm.isOpen())
            return false;
        try {
            exec(adm, dialectFor(Engine::Postgres).createDatabaseSql(name));
            created = true;
        } catch (const DbError& e) {
            if (error)
                *error = e.message();
        }
    }
    closeDatabase(conn);
    if (!created)
        return false;
    bool ok = false;
    {
        QSqlDatabase db = openDatabase(p, conn, error);
        if (db.isOpen())
            ok = build(db, error);
    }
    closeDatabase(conn);
    return ok;
}

} // namespace db
