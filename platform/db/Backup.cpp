#include "platform/db/Backup.h"

#include "platform/db/Dialect.h"
#include "platform/db/ServerTools.h"
#include "platform/db/Sql.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>
#include <QUuid>

#include <sqlite3.h>

#include <cstdio>

namespace db {

namespace {

// A consistent copy of the embedded database file.
bool backupFile(const QSqlDatabase& con, const QString& file)
{
    try {
        Sql q(con, QStringLiteral("VACUUM INTO :file"));
        q.bind(QStringLiteral(":file"), QDir::toNativeSeparators(file)).exec();
        return true;
    } catch (const DbError& e) {
        std::fprintf(stderr, "Quvela: backup failed: %s\n", e.what());
        return false;
    }
}

// pg_dump in its custom format.
bool backupArchive(const QSqlDatabase& con, const QString& file)
{
    const QString program = serverTool(QStringLiteral("pg_dump"));
    const QString dbname = con.databaseName();
    if (program.isEmpty() || !isSafeIdentifier(dbname))
        return false;
    QStringList args{QStringLiteral("-Fc"), QStringLiteral("-w"), QStringLiteral("-f"), file};
    if (!con.hostName().isEmpty())
        args << QStringLiteral("-h") << con.hostName();
    if (con.port() > 0)
        args << QStringLiteral("-p") << QString::number(con.port());
    if (!con.userName().isEmpty())
        args << QStringLiteral("-U") << con.userName();
    args << QStringLiteral("-d") << dbname;
    QProcess p;
    p.setProcessEnvironment(serverToolEnvironment(con));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(-1))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && QFileInfo(file).size() > 0;
}

sqlite3* sqliteHandle(const QSqlDatabase& con)
{
    const QVariant v = con.driver() ? con.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.data());
}

int pastDeadline(void* deadline) { return static_cast<QDeadlineTimer*>(deadline)->hasExpired() ? 1 : 0; }

} // namespace

bool backupDatabase(const QSqlDatabase& con, const QString& file)
{
    return dialectFor(con).backupForm() == BackupForm::DumpArchive ? backupArchive(con, file) : backupFile(con, file);
}

QSqlDatabase addEmbeddedConnection(const QString& name, const QString& file, bool readOnly)
{
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    c.setDatabaseName(file);
    if (readOnly)
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    return c;
}

bool setReadDeadline(const QSqlDatabase& con, QDeadlineTimer* deadline)
{
    sqlite3* h = sqliteHandle(con);
    if (!h)
        return false;
    if (deadline)
        sqlite3_progress_handler(h, 1000, pastDeadline, deadline);
    else
        sqlite3_progress_handler(h, 0, nullptr, nullptr);
    return true;
}

FileReadFailure fileReadFailure(const QSqlError& e)
{
    const int code = e.nativeErrorCode().toInt() & 0xff;
    if (code == SQLITE_INTERRUPT)
        return FileReadFailure::TimedOut;
    if (code == SQLITE_NOTADB)
        return FileReadFailure::NotADatabase;
    return FileReadFailure::Damaged;
}

FileCopy copyDatabaseFile(const QSqlDatabase& target, const QString& file, QString* detail)
{
    sqlite3* to = sqliteHandle(target);
    if (!to) {
        *detail = QStringLiteral("the connection gives no SQLite handle");
        return FileCopy::Failed;
    }
    const QString name = QStringLiteral("restoresrc_") + QUuid::createUuid().toString(QUuid::Id128);
    FileCopy result = FileCopy::Failed;
    {
        QSqlDatabase source = addEmbeddedConnection(name, file);
        sqlite3* from = source.open() ? sqliteHandle(source) : nullptr;
        if (!from) {
            *detail = QStringLiteral("cannot open the backup");
        } else if (sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main")) {
            // All pages in one step: one transaction under the write lock.
            const int rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE)
                result = FileCopy::Done;
            else if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                result = FileCopy::Busy;
            if (rc != SQLITE_DONE)
                *detail = QString::fromUtf8(sqlite3_errstr(rc));
        } else {
            *detail = QString::fromUtf8(sqlite3_errmsg(to));
        }
        source.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace db
