#include "platform/db/SoleWriter.h"

#include "platform/db/Dialect.h"
#include "platform/db/SqliteHandle.h"
#include "platform/db/Sql.h"

#include <QByteArray>
#include <QDebug>
#include <QSqlError>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace db {

namespace {

// The advisory lock a server restore holds exclusively and every write takes shared.
constexpr qint64 kRestoreLockKey = 0x51765231;

// SQLite's code of a commit the commit hook turned into a rollback.
constexpr int kCommitHookRefused = SQLITE_CONSTRAINT_COMMITHOOK;

// The marker of a restore beside the embedded database file of `h`; empty for one in memory.
QByteArray markerPath(sqlite3* h)
{
    const char* file = h ? sqlite3_db_filename(h, "main") : nullptr;
    if (!file || !*file)
        return QByteArray();
    return QByteArray(file) + "-restore";
}

flock wholeFile(short type)
{
    flock l{};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    return l;
}

// Whether a restore holds the marker: its lock belongs to an open file description, so a
// restore in this same process is seen too.
bool markerHeld(const QByteArray& path)
{
    if (path.isEmpty())
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    flock l = wholeFile(F_RDLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

int refuseCommitWhileRestoring(void* handle)
{
    return markerHeld(markerPath(static_cast<sqlite3*>(handle))) ? 1 : 0;
}

DbError busy(const QSqlDatabase& con, const QString& what)
{
    const QString code = engineOf(con) == Engine::Postgres ? QStringLiteral("55P03") : QString::number(SQLITE_BUSY);
    return DbError(what, QSqlError(QString(), what, QSqlError::StatementError, code), false, false);
}

} // namespace

void guardWrites(const QSqlDatabase& con)
{
    if (sqlite3* h = sqliteHandle(con))
        sqlite3_commit_hook(h, refuseCommitWhileRestoring, h);
}

void installWriteGuards(const QSqlDatabase& con)
{
    if (engineOf(con) != Engine::Postgres)
        return;
    exec(con, QStringLiteral("CREATE OR REPLACE FUNCTION quvela_sole_writer() RETURNS trigger LANGUAGE plpgsql AS $$"
                             " BEGIN IF NOT pg_try_advisory_xact_lock_shared(%1) THEN"
                             "  RAISE EXCEPTION 'a restore is under way' USING ERRCODE = '%2';"
                             " END IF; RETURN NULL; END $$")
                  .arg(kRestoreLockKey)
                  .arg(QLatin1String(kRestoreSqlState)));
    exec(con, QStringLiteral(
                  "DO $$ DECLARE r record; BEGIN"
                  " FOR r IN SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace"
                  "  WHERE n.nspname=current_schema() AND c.relkind IN ('r','p') AND NOT EXISTS"
                  "  (SELECT 1 FROM pg_trigger t WHERE t.tgrelid=c.oid AND t.tgname='quvela_sole_writer') LOOP"
                  "  EXECUTE format('CREATE TRIGGER quvela_sole_writer BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE"
                  "   ON %I FOR EACH STATEMENT EXECUTE FUNCTION quvela_sole_writer()', r.relname);"
                  " END LOOP; END $$"));
}

bool refusedByRestore(const QSqlDatabase& con, const QSqlError& e)
{
    if (engineOf(con) == Engine::Postgres)
        return e.nativeErrorCode() == QLatin1String(kRestoreSqlState);
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    if (!ok || (code != kCommitHookRefused && (code & 0xff) != SQLITE_BUSY && (code & 0xff) != SQLITE_LOCKED))
        return false;
    return markerHeld(markerPath(sqliteHandle(con)));
}

SoleWriter::SoleWriter(const QSqlDatabase& con, int waitMs) : m_con(con)
{
    if (engineOf(con) == Engine::Postgres) {
        exec(con, QStringLiteral("SET lock_timeout = %1").arg(waitMs));
        try {
            exec(con, QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kRestoreLockKey));
        } catch (const DbError&) {
            exec(con, QStringLiteral("RESET lock_timeout"));
            throw;
        }
        exec(con, QStringLiteral("RESET lock_timeout"));
        return;
    }
    m_path = markerPath(sqliteHandle(con));
    if (m_path.isEmpty())
        throw busy(con, QStringLiteral("no database file to hold"));
    m_marker = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_marker < 0)
        throw busy(con, QStringLiteral("cannot open %1").arg(QString::fromLocal8Bit(m_path)));
    flock l = wholeFile(F_WRLCK);
    if (::fcntl(m_marker, F_OFD_SETLK, &l) != 0) {
        ::close(m_marker);
        m_marker = -1;
        throw busy(con, QStringLiteral("another restore is under way"));
    }
    // Once the write lock has been had, every save that found no marker has committed; the
    // ones after it find it.
    try {
        exec(con, QStringLiteral("BEGIN IMMEDIATE"));
        exec(con, QStringLiteral("ROLLBACK"));
    } catch (const DbError& e) {
        // A save still writing will find the marker when it commits.
        qDebug() << "restore: a save still writes:" << e.message();
    }
}

SoleWriter::~SoleWriter()
{
    if (m_marker >= 0) {
        // Removed while still locked: a restore that opened it meanwhile finds it held and gives
        // up; one that comes later makes a new one, which every save then finds.
        ::unlink(m_path.constData());
        ::close(m_marker);   // its lock goes with it
        return;
    }
    if (!m_con.isOpen())
        return;
    try {
        exec(m_con, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kRestoreLockKey));
    } catch (const DbError& e) {
        // The session is gone, and its lock with it.
        qWarning() << "restore: the hold not released:" << e.message();
    }
}

} // namespace db
