// How a save holds a client: a line added for the client keeps it from being deleted but lets
// another desk change its balance; a save that changes the client makes every other such save
// wait. A missing client is reported and nothing is held.
#include "common/TestDb.h"
#include "db/LockOrder.h"
#include "platform/db/Sql.h"

#include <QTest>

using testdb::TestDatabase;

namespace {

// Runs a statement on the other desk's connection; false when it fails (busy: the row is held).
bool otherDeskRuns(TestDatabase& t, const QString& sql)
{
    try {
        db::Transaction other(t.second());
        db::exec(t.second(), sql);
        other.rollback();
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

} // namespace

class TestLockOrder : public QObject {
    Q_OBJECT
private slots:
    void clientHolds_data() { testdb::addEngineRows(); }
    void clientHolds()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        db::exec(con, QStringLiteral("INSERT INTO Emp_jbzl(Empid, Empname, Empje) VALUES('K1', '甲', 0)"));
        {
            db::Transaction save(con);
            QVERIFY(!lockorder::lockClient(con, QStringLiteral("NOBODY"), lockorder::ClientHold::Changing));
            QVERIFY(lockorder::lockClient(con, QStringLiteral(" K1 "), lockorder::ClientHold::Existing));
        }
        // The embedded engine holds the whole file for the save instead (BEGIN IMMEDIATE).
        if (!t->isPostgres())
            return;
        const QString balance = QStringLiteral("UPDATE Emp_jbzl SET Empje=ROUND(Empje+1,2) WHERE Empid='K1'");
        const QString remove = QStringLiteral("DELETE FROM Emp_jbzl WHERE Empid='K1'");
        {
            db::Transaction save(con);
            QVERIFY(lockorder::lockClient(con, QStringLiteral("K1"), lockorder::ClientHold::Existing));
            QVERIFY(otherDeskRuns(*t, balance));
            QVERIFY(!otherDeskRuns(*t, remove));
        }
        {
            db::Transaction save(con);
            QVERIFY(lockorder::lockClient(con, QStringLiteral("K1"), lockorder::ClientHold::Changing));
            QVERIFY(!otherDeskRuns(*t, balance));
        }
        QVERIFY(otherDeskRuns(*t, remove));
    }
};

QTEST_GUILESS_MAIN(TestLockOrder)
#include "tst_lockorder.moc"
