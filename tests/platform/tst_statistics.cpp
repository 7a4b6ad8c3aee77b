// After a bulk save the server's statistics of the tables it wrote are brought up to date (and,
// outside a transaction, its visibility map, so that index-only reads stop visiting the table);
// the embedded engine keeps no statistics and is left as it is.
#include "common/TestDb.h"
#include "platform/db/Sql.h"
#include "platform/db/Statistics.h"

#include <QTest>

using testdb::TestDatabase;

class TestStatistics : public QObject {
    Q_OBJECT
private slots:
    void refreshedAfterABulkSave_data() { testdb::addEngineRows(); }
    void refreshedAfterABulkSave()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        {
            db::Transaction tr(con);
            db::exec(con, "INSERT INTO zkfs(zkfsbm,zkfsmc) VALUES('L1','一'),('L2','二'),('L3','三')");
            // Inside a transaction: the statistics alone, the save goes on.
            db::refreshStatistics(con, {"zkfs"});
            db::exec(con, "INSERT INTO zkfs(zkfsbm,zkfsmc) VALUES('L4','四')");
            tr.commit();
        }
        // A name that is not a table's is skipped, the others still refreshed.
        db::refreshStatistics(con, {"zkfs; DROP TABLE ver", "zkfs"});
        QVERIFY(db::scalar(con, "SELECT ver1 FROM ver").isValid());
        if (t->isPostgres()) {
            const QVariant analyzed = db::scalar(con, "SELECT last_analyze FROM pg_stat_user_tables WHERE relname='zkfs'");
            const QVariant vacuumed = db::scalar(con, "SELECT last_vacuum FROM pg_stat_user_tables WHERE relname='zkfs'");
            QVERIFY(!analyzed.isNull());
            QVERIFY(!vacuumed.isNull());
            QCOMPARE(db::scalar(con, "SELECT reltuples FROM pg_class WHERE relname='zkfs'").toInt(),
                     db::scalar(con, "SELECT COUNT(*) FROM zkfs").toInt());
        } else {
            QVERIFY(!db::tableExists(con, "sqlite_stat1"));
        }
    }
};

QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
