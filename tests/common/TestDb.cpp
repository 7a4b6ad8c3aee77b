/*
 * Builds a throwaway database for one test on SQLite or PostgreSQL, points a System.ini in the
 * test's app directory at it, and connects TFdm through that file. A lazily opened second
 * connection holds transactions and locks that block the main one. The destructor closes the
 * connections and drops a PostgreSQL database.
 */
#include "common/TestDb.h"

#include "core/SettingsKeys.h"
#include "db/Versions.h"
#include "platform/db/Schema.h"
#include "platform/db/Sql.h"

#include <QHash>
#include <QUuid>

namespace testdb {

namespace {

// Parses QUVELA_TEST_PG as space-separated key=value pairs. For example, "host=db port=5433" gives
// host→db and port→5433. Parts without '=' or starting with it are skipped, and a later duplicate
// key wins.
QHash<QString, QString> pgSettings()
{
    QHash<QString, QString> out;
    const QString env = qEnvironmentVariable("QUVELA_TEST_PG");
    for (const QString& part : env.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq > 0)
            out.insert(part.left(eq), part.mid(eq + 1));
    }
    return out;
}

} // namespace

bool postgresAvailable() { return !qEnvironmentVariable("QUVELA_TEST_PG").isEmpty(); }

// Data rows for a data-driven test: the one column "engine" with a row for each engine.
void addEngineRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

std::unique_ptr<TestDatabase> TestDatabase::make(const QString& engine, bool withSchema)
{
    std::unique_ptr<TestDatabase> t(new TestDatabase);
    db::ConnParams& p = t->m_params;
    p.appDir = t->appDir();
    if (engine == QLatin1String("postgres")) {
        // A null result means no PostgreSQL is configured, so callers must check it.
        if (!postgresAvailable())
            return nullptr;
        const auto s = pgSettings();
        p.server = s.value(QStringLiteral("host"), QStringLiteral("127.0.0.1")) + QLatin1Char(',')
            + s.value(QStringLiteral("port"), QStringLiteral("5432"));
        p.user = s.value(QStringLiteral("user"), QStringLiteral("clinic"));
        p.password = s.value(QStringLiteral("password"));
        // A fresh name per test, "qt_" plus 16 hex digits of a new UUID, so runs never share a
        // database and the name needs no quoting.
        p.database = QStringLiteral("qt_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    } else {
        p.server = QStringLiteral(".");
        p.database = QStringLiteral("Quvela");
    }
    QString error;
    if (withSchema) {
        if (!schema::createDatabase(p, &error))
            qFatal("cannot create test database: %s", qPrintable(error));
    } else if (p.isEmbedded()) {
        // An SQLite database without tables (a 0-byte file is refused as a missing database).
        {
            // The braces let this handle die before removeDatabase.
            QSqlDatabase e = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("testempty"));
            e.setDatabaseName(p.embeddedFile());
            if (!e.open())
                qFatal("cannot create an empty database file");
            // Switching to WAL writes the database header, so the file is no longer empty.
            db::exec(e, QStringLiteral("PRAGMA journal_mode=WAL"));
            e.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("testempty"));
    } else {
        db::ConnParams admin = p;
        // The target database does not exist yet, so the admin connection goes to "postgres".
        admin.database = QStringLiteral("postgres");
        {
            QSqlDatabase adm = db::openDatabase(admin, QStringLiteral("testadmin"), &error);
            if (!adm.isOpen())
                qFatal("cannot reach PostgreSQL: %s", qPrintable(error));
            db::exec(adm, QStringLiteral("CREATE DATABASE %1").arg(p.database));
        }
        db::closeDatabase(QStringLiteral("testadmin"));
    }
    // The ini is written before TFdm is made, since TFdm is given only the app directory.
    IniFile ini(t->appDir() + QStringLiteral("System.ini"));
    ini.writeString(cfg::ServerIP, p.server);
    ini.writeString(cfg::ServerUser, p.user);
    ini.writeString(cfg::ServerPass, p.password);
    ini.writeString(cfg::Dbname, p.database);
    t->m_fdm = std::make_unique<TFdm>(t->appDir());
    if (!t->m_fdm->DataModuleCreate())
        qFatal("cannot connect to the test database");
    return t;
}

QSqlDatabase TestDatabase::second()
{
    if (m_secondName.isEmpty()) {
        m_secondName = QStringLiteral("second_") + QUuid::createUuid().toString(QUuid::Id128);
        // The connection is opened on the first call only and reused after that.
        db::openDatabase(m_params, m_secondName);
    }
    return QSqlDatabase::database(m_secondName, false);
}

QSqlDatabase TestDatabase::holdingTransaction()
{
    QSqlDatabase other = second();
    if (!other.transaction())
        throw db::DbError(QStringLiteral("second connection: no transaction"), other.lastError(), false, false);
    if (isPostgres())
        db::exec(other, QStringLiteral("SET LOCAL idle_in_transaction_session_timeout = 0"));
    return other;
}

void TestDatabase::holdLock(const QString& table, bool blockReading)
{
    QSqlDatabase other = holdingTransaction();
    if (isPostgres())
        db::exec(other, QStringLiteral("LOCK TABLE %1 IN %2 MODE")
                            .arg(table, blockReading ? QStringLiteral("ACCESS EXCLUSIVE") : QStringLiteral("EXCLUSIVE")));
    else
        db::exec(other, QStringLiteral("INSERT INTO ygzl(yggh) VALUES('LOCK')"));
}

// The rollback ends the held transaction, which releases the lock and discards the SQLite insert.
void TestDatabase::releaseLock() { second().rollback(); }

void TestDatabase::setReadOnly(bool on)
{
    if (isPostgres())
        db::exec(con(), on ? QStringLiteral("SET default_transaction_read_only = on")
                           : QStringLiteral("SET default_transaction_read_only = off"));
    else
        db::exec(con(), on ? QStringLiteral("PRAGMA query_only = ON") : QStringLiteral("PRAGMA query_only = OFF"));
}

TestDatabase::~TestDatabase()
{
    // TFdm goes first so that its connections close before the database is dropped.
    m_fdm.reset();
    if (!m_secondName.isEmpty())
        db::closeDatabase(m_secondName);
    if (!m_params.isEmbedded()) {
        db::ConnParams admin = m_params;
        admin.database = QStringLiteral("postgres");
        {
            QSqlDatabase adm = db::openDatabase(admin, QStringLiteral("testadmin"));
            if (adm.isOpen()) {
                try {
                    // FORCE ends any other sessions, and a failure is swallowed so that the
                    // destructor never throws.
                    db::exec(adm, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_params.database));
                } catch (const db::DbError&) {
                }
            }
        }
        db::closeDatabase(QStringLiteral("testadmin"));
    }
}

} // namespace testdb
