#pragma once
// Fresh databases for tests, on the embedded engine and on the PostgreSQL server named by
// QUVELA_TEST_PG ("host=127.0.0.1 port=55432 user=clinic password=clinic").

#include "core/Pdm.h"
#include "platform/db/Connection.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace testdb {

// Adds the data column "engine" with a row per engine.
void addEngineRows();
bool postgresAvailable();

// A program folder in a temporary directory with "System.ini" pointing at a new database
// created at the current schema version, and a TFdm connected to it.
class TestDatabase {
public:
    // Null when the engine is not available here (PostgreSQL without QUVELA_TEST_PG).
    // withSchema=false leaves the database empty (no tables).
    static std::unique_ptr<TestDatabase> make(const QString& engine, bool withSchema = true);
    ~TestDatabase();

    QString appDir() const { return m_dir.path() + QLatin1Char('/'); }
    const db::ConnParams& params() const { return m_params; }
    TFdm& fdm() { return *m_fdm; }
    QSqlDatabase con() const { return m_fdm->ADOCon; }
    // A second, independent connection to the same database (another workstation).
    QSqlDatabase second();
    bool isPostgres() const { return !m_params.isEmbedded(); }

    // Another workstation in the middle of a save: the second connection holds `table`
    // (PostgreSQL; with blockReading false plain reads go on, as they do on the embedded file)
    // or the write lock of the whole file (SQLite); the program's connection waits for it as
    // the program does (db::kLockWaitMs). releaseLock() ends that save.
    void holdLock(const QString& table, bool blockReading = true);
    void releaseLock();
    // The second connection in a transaction that the test holds open as long as it likes: on
    // PostgreSQL the server's idle-in-transaction limit, which the program sets on every
    // connection, is lifted for this transaction of the test's own connection alone, so a slow
    // machine cannot end the hold before the program's connection reaches it.
    QSqlDatabase holdingTransaction();
    // The program's connection can read but not write.
    void setReadOnly(bool on);

private:
    TestDatabase() = default;
    QTemporaryDir m_dir;
    db::ConnParams m_params;
    std::unique_ptr<TFdm> m_fdm;
    QString m_secondName;
};

} // namespace testdb

// In a data-driven test with the "engine" column: makes `var` or skips when the engine is absent.
#define QUVELA_TEST_DB(var)                                                                         \
    QFETCH(QString, engine);                                                                        \
    auto var = testdb::TestDatabase::make(engine);                                                  \
    if (!var)                                                                                       \
        QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
