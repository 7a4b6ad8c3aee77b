#include "platform/db/Failure.h"

#include "platform/db/Dialect.h"
#include "platform/db/SoleWriter.h"
#include "platform/db/Sql.h"

#include <QSqlError>

namespace db {

namespace {

// SQLite result codes; the driver reports extended codes, whose low byte is the primary one.
FailureKind sqliteKind(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    if (!ok)
        return FailureKind::Other;
    switch (code & 0xff) {
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
        return FailureKind::Busy;
    case 8:  // SQLITE_READONLY
        return FailureKind::ReadOnly;
    case 13: // SQLITE_FULL
        return FailureKind::DiskFull;
    case 3:  // SQLITE_PERM
    case 10: // SQLITE_IOERR
    case 11: // SQLITE_CORRUPT
    case 14: // SQLITE_CANTOPEN
    case 26: // SQLITE_NOTADB
        return FailureKind::Unreadable;
    default:
        return FailureKind::Other;
    }
}

// PostgreSQL's SQLSTATE codes.
FailureKind postgresKind(const QSqlError& e)
{
    const QString s = e.nativeErrorCode();
    if (s == QLatin1String("55P03") || s == QLatin1String("40P01") || s == QLatin1String("57014"))
        return FailureKind::Busy;  // lock not available, deadlock, statement or lock timeout
    if (s == QLatin1String("25006") || s == QLatin1String("42501"))
        return FailureKind::ReadOnly;  // read-only transaction, no write permission
    if (s == QLatin1String("53100"))
        return FailureKind::DiskFull;
    if (s == QLatin1String("58030") || s == QLatin1String("XX001") || s == QLatin1String("XX002"))
        return FailureKind::Unreadable;  // I/O error, data or index corrupted
    return FailureKind::Other;
}

} // namespace

FailureKind failureKind(const QSqlDatabase& con, const QSqlError& e)
{
    if (refusedByRestore(con, e))
        return FailureKind::Restoring;
    return engineOf(con) == Engine::Postgres ? postgresKind(e) : sqliteKind(e);
}

QString failureReason(FailureKind kind)
{
    switch (kind) {
    case FailureKind::Busy:
        return QStringLiteral("数据库正忙：其他程序正在写入，请稍后再试。");
    case FailureKind::Restoring:
        return QStringLiteral("正在进行数据恢复，现在不能保存：请在数据恢复结束后再试。");
    case FailureKind::ReadOnly:
        return QStringLiteral("数据库是只读的，不能写入。");
    case FailureKind::DiskFull:
        return QStringLiteral("数据库所在的磁盘已满。");
    case FailureKind::Unreadable:
        return QStringLiteral("数据库不能读取或已损坏。");
    case FailureKind::Other:
        break;
    }
    return QString();
}

QString withReason(const QString& message, const QSqlDatabase& con, const DbError& e)
{
    const QString reason = failureReason(failureKind(con, e.sqlError()));
    return reason.isEmpty() ? message : message + QLatin1Char('\n') + reason;
}

} // namespace db
