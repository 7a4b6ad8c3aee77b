/*
 * Backs up and restores the program's database on two engines. backupDatabase picks by dialect: an
 * embedded SQLite file is copied with VACUUM INTO, and a Postgres server is dumped with pg_dump.
 * On SQLite, a backup is read under an optional progress-handler deadline and copied page by page
 * into the target connection. On Postgres, a restore works on a side schema named
 * "quvela_restore_" plus 24 hex digits. The helpers create it, clear the live schema, move the
 * side schema's objects in, drop leftovers and continue the identity sequences. Their SET LOCAL
 * settings last only until the end of the current transaction, so they act inside the caller's
 * transaction.
 */
#include "platform/db/Backup.h"

#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/ServerTools.h"
#include "platform/db/SqliteHandle.h"
#include "platform/db/Sql.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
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
    // VACUUM INTO writes a new compacted copy and fails when the target file exists and is not
    // empty. Any DbError is reported on stderr and turned into false.
    try {
        Sql q(con, QStringLiteral("VACUUM INTO :file"));
        q.bind(QStringLiteral(":file"), QDir::toNativeSeparators(file)).exec();
        return true;
    } catch (const DbError& e) {
        std::fprintf(stderr, "Quvela: backup failed: %s\n", e.what());
        return false;
    }
}

// pg_dump in its custom format, without the rows of `derivedTables` in whichever schema.
bool backupArchive(const QSqlDatabase& con, const QString& file, const QStringList& derivedTables)
{
    // No pg_dump found (empty path) or a database name that fails isSafeIdentifier stops the
    // backup before anything runs.
    const QString program = serverTool(QStringLiteral("pg_dump"));
    const QString dbname = con.databaseName();
    if (program.isEmpty() || !isSafeIdentifier(dbname))
        return false;
    // The program's schema alone: another login's is neither read nor kept.
    QStringList args{QStringLiteral("-Fc"), QStringLiteral("-w"), QStringLiteral("--schema=") + QLatin1String(kProgramSchema),
                     QStringLiteral("-f"), file};
    // One unsafe table name abandons the whole backup. The name is lower-cased to match the folded
    // names the server stores.
    for (const QString& t : derivedTables) {
        if (!isSafeIdentifier(t))
            return false;
        args << QStringLiteral("--exclude-table-data=*.") + t.toLower();
    }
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
    // waitForFinished(-1) waits without a time limit.
    if (!p.waitForStarted() || !p.waitForFinished(-1))
        return false;
    // Success needs a normal exit, exit code 0 and a non-empty file.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && QFileInfo(file).size() > 0;
}

// The schemas a server restore builds in: its own name, never anything else's.
const QRegularExpression& sideSchemaName()
{
    // QUuid::Id128 gives 32 lowercase hex digits; beginSideSchema keeps the first 24, which is
    // exactly what this pattern accepts.
    static const QRegularExpression re(QStringLiteral("^quvela_restore_[0-9a-f]{24}$"));
    return re;
}

// Run before a side schema's name is spliced unquoted into SQL text; anything else throws.
void checkSideSchemaName(const QString& side)
{
    if (!sideSchemaName().match(side).hasMatch())
        throw DbError(QStringLiteral("not a restore's schema: %1").arg(side.left(80)), QSqlError(), false, false);
}

// SQLite's progress callback: returning 1 interrupts the running statement with SQLITE_INTERRUPT,
// which fileReadFailure reports as TimedOut.
int pastDeadline(void* deadline) { return static_cast<QDeadlineTimer*>(deadline)->hasExpired() ? 1 : 0; }

} // namespace

bool backupDatabase(const QSqlDatabase& con, const QString& file, const QStringList& derivedTables)
{
    return dialectFor(con).backupForm() == BackupForm::DumpArchive ? backupArchive(con, file, derivedTables)
                                                                    : backupFile(con, file);
}

// The connection is only registered and configured here; the caller opens it.
QSqlDatabase addEmbeddedConnection(const QString& name, const QString& file, bool readOnly)
{
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    c.setDatabaseName(file);
    if (readOnly)
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    return c;
}

// False when the connection gives no SQLite handle. The handler checks the timer every 1000
// virtual-machine steps, and a null deadline removes it. The timer must stay alive while the
// handler is installed.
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
    // Masking with 0xff reduces an extended result code to its primary SQLite code. Any code not
    // named below counts as Damaged.
    const int code = e.nativeErrorCode().toInt() & 0xff;
    if (code == SQLITE_INTERRUPT)
        return FileReadFailure::TimedOut;
    if (code == SQLITE_NOTADB)
        return FileReadFailure::NotADatabase;
    if (code == SQLITE_TOOBIG)
        return FileReadFailure::TooBig;
    return FileReadFailure::Damaged;
}

// *detail must point to a string; it is set on every failing path. The source connection gets a
// unique name and is scoped so its QSqlDatabase is gone before removeDatabase. Busy or locked
// targets give Busy; any other failure gives Failed.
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

// Postgres only. Each LOCK attempt waits at most tryMs, and the loop retries until waitMs has
// passed, then re-raises. For example, waitMs 30000 and tryMs 500 mean attempts of 500 ms for up
// to 30 s. An empty schema returns at once. Afterwards later lock waits in the transaction may
// last waitMs, and the idle timeout is switched off.
void lockAllTables(const QSqlDatabase& con, int waitMs, int tryMs)
{
    if (engineOf(con) != Engine::Postgres)
        return;
    exec(con, QStringLiteral("SET LOCAL lock_timeout = %1").arg(tryMs));
    exec(con, QStringLiteral(
                  "DO $$ DECLARE until timestamptz := clock_timestamp() + interval '%1 milliseconds'; tables text;"
                  " BEGIN SELECT string_agg(format('%I.%I', schemaname, tablename), ', ') INTO tables FROM pg_tables"
                  " WHERE schemaname='%2'; IF tables IS NULL THEN RETURN; END IF;"
                  " LOOP BEGIN EXECUTE 'LOCK TABLE ' || tables || ' IN ACCESS EXCLUSIVE MODE'; RETURN;"
                  " EXCEPTION WHEN lock_not_available OR deadlock_detected THEN"
                  " IF clock_timestamp() > until THEN RAISE; END IF; END; END LOOP; END $$")
                  .arg(waitMs)
                  .arg(QLatin1String(kProgramSchema)));
    exec(con, QStringLiteral("SET LOCAL lock_timeout = %1").arg(waitMs));
    exec(con, QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = 0"));
}

// Relations and routines are dropped by schema name, skipping those owned by an extension or by
// another object; CASCADE takes dependents along.
void clearSchema(const QSqlDatabase& con)
{
    if (engineOf(con) != Engine::Postgres)
        return;
    // The program's schema by name, whatever the connection's search path. Names quoted by the
    // server (%I): whatever a table is called, it goes. Objects that belong to an extension or to
    // a table (identity sequences) go with their owner or stay with it.
    exec(con, QStringLiteral(
                  "DO $$ DECLARE r record; live name := '%1'; BEGIN"
                  " FOR r IN SELECT c.relname, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace"
                  "  WHERE n.nspname=live AND c.relkind IN ('r','p','v','m','f','S')"
                  "  AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid='pg_class'::regclass"
                  "   AND d.objid=c.oid AND d.deptype IN ('e','i','a')) LOOP"
                  "  EXECUTE format('DROP %s IF EXISTS %I.%I CASCADE', CASE r.relkind WHEN 'v' THEN 'VIEW'"
                  "   WHEN 'm' THEN 'MATERIALIZED VIEW' WHEN 'f' THEN 'FOREIGN TABLE' WHEN 'S' THEN 'SEQUENCE'"
                  "   ELSE 'TABLE' END, live, r.relname);"
                  " END LOOP;"
                  " FOR r IN SELECT p.oid::regprocedure AS sig, p.prokind FROM pg_proc p"
                  "  JOIN pg_namespace n ON n.oid=p.pronamespace WHERE n.nspname=live"
                  "  AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid='pg_proc'::regclass"
                  "   AND d.objid=p.oid AND d.deptype='e') LOOP"
                  "  EXECUTE format('DROP %s IF EXISTS %s CASCADE', CASE r.prokind WHEN 'p' THEN 'PROCEDURE'"
                  "   WHEN 'a' THEN 'AGGREGATE' ELSE 'FUNCTION' END, r.sig);"
                  " END LOOP; END $$")
                  .arg(QLatin1String(kProgramSchema)));
}

// Returns empty when the engine is not Postgres or the login lacks CREATE on the database. The SET
// LOCAL search_path makes the rest of this transaction create unqualified objects in the side
// schema.
QString beginSideSchema(const QSqlDatabase& con)
{
    if (engineOf(con) != Engine::Postgres
        || !scalar(con, QStringLiteral("SELECT has_database_privilege(current_database(), 'CREATE')")).toBool())
        return QString();
    const QString side = QStringLiteral("quvela_restore_") + QUuid::createUuid().toString(QUuid::Id128).left(24);
    checkSideSchemaName(side);
    exec(con, QStringLiteral("CREATE SCHEMA ") + side);
    exec(con, QStringLiteral("SET LOCAL search_path = ") + side);
    return side;
}

// Relations, routines and extensions move to the live schema. The final DROP SCHEMA has no
// CASCADE, so anything left behind makes it throw instead of being lost.
void swapInSideSchema(const QSqlDatabase& con, const QString& side)
{
    checkSideSchemaName(side);
    // Objects that belong to an extension or to a table (indexes, identity sequences) move with
    // their owner.
    exec(con, QStringLiteral(
                  "DO $$ DECLARE r record; side name := '%1'; live name := '%2'; BEGIN"
                  " FOR r IN SELECT c.relname, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace"
                  "  WHERE n.nspname=side AND c.relkind IN ('r','p','v','m','f','S')"
                  "  AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid='pg_class'::regclass"
                  "   AND d.objid=c.oid AND d.deptype IN ('e','i','a')) LOOP"
                  "  EXECUTE format('ALTER %s %I.%I SET SCHEMA %I', CASE r.relkind WHEN 'v' THEN 'VIEW'"
                  "   WHEN 'm' THEN 'MATERIALIZED VIEW' WHEN 'f' THEN 'FOREIGN TABLE' WHEN 'S' THEN 'SEQUENCE'"
                  "   ELSE 'TABLE' END, side, r.relname, live);"
                  " END LOOP;"
                  " FOR r IN SELECT p.oid::regprocedure AS sig, p.prokind FROM pg_proc p"
                  "  JOIN pg_namespace n ON n.oid=p.pronamespace WHERE n.nspname=side"
                  "  AND NOT EXISTS (SELECT 1 FROM pg_depend d WHERE d.classid='pg_proc'::regclass"
                  "   AND d.objid=p.oid AND d.deptype='e') LOOP"
                  "  EXECUTE format('ALTER %s %s SET SCHEMA %I', CASE r.prokind WHEN 'p' THEN 'PROCEDURE'"
                  "   WHEN 'a' THEN 'AGGREGATE' ELSE 'FUNCTION' END, r.sig, live);"
                  " END LOOP;"
                  " FOR r IN SELECT e.extname FROM pg_extension e JOIN pg_namespace n ON n.oid=e.extnamespace"
                  "  WHERE n.nspname=side LOOP"
                  "  EXECUTE format('ALTER EXTENSION %I SET SCHEMA %I', r.extname, live);"
                  " END LOOP; END $$")
                  .arg(side, QLatin1String(kProgramSchema)));
    exec(con, QStringLiteral("DROP SCHEMA ") + side);
}

// With a name, only that schema is dropped, CASCADE. Without one, every schema matching the
// side-schema pattern is tried, and those refused for privilege or lock reasons are skipped.
void dropSideSchemas(const QSqlDatabase& con, const QString& side)
{
    if (engineOf(con) != Engine::Postgres)
        return;
    if (!side.isEmpty()) {
        checkSideSchemaName(side);
        exec(con, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(side));
        return;
    }
    // One that another login made, or that a restore is swapping in right now, stays.
    exec(con, QStringLiteral(
                  "DO $$ DECLARE r record; BEGIN"
                  " FOR r IN SELECT nspname FROM pg_namespace WHERE nspname ~ '%1' LOOP"
                  "  BEGIN EXECUTE format('DROP SCHEMA %I CASCADE', r.nspname);"
                  "  EXCEPTION WHEN insufficient_privilege OR lock_not_available THEN NULL; END;"
                  " END LOOP; END $$")
                  .arg(sideSchemaName().pattern()));
}

// Sets each identity column's sequence to the column's maximum so the next generated value follows
// the restored rows; empty tables (NULL max) are left alone. Tables are found in current_schema()
// and named unqualified, so both follow the search path.
void continueIdentities(const QSqlDatabase& con)
{
    if (engineOf(con) != Engine::Postgres)
        return;
    exec(con, QStringLiteral(
                  "DO $$ DECLARE r record; m bigint; BEGIN"
                  " FOR r IN SELECT c.relname, a.attname FROM pg_attribute a JOIN pg_class c ON c.oid=a.attrelid"
                  "  JOIN pg_namespace n ON n.oid=c.relnamespace WHERE n.nspname=current_schema()"
                  "  AND a.attidentity<>'' AND NOT a.attisdropped LOOP"
                  "  EXECUTE format('SELECT max(%I) FROM %I', r.attname, r.relname) INTO m;"
                  "  IF m IS NOT NULL THEN"
                  "   PERFORM setval(pg_get_serial_sequence(format('%I', r.relname), r.attname), m);"
                  "  END IF;"
                  " END LOOP; END $$"));
}

} // namespace db
