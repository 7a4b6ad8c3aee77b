/*
 * Tests schema creation and upgrades on each test engine. A new test database is already at 1.3,
 * with its seed rows and upgrade tables. A database built at 1.0 is upgraded by upgradeSchema
 * through every step, and a second run changes nothing while replacing an incompatible server
 * routine with the program's own form. A step that fails rolls back and leaves the stored version,
 * and an unrecognised version runs nothing. Checks that only apply to PostgreSQL are guarded by
 * isPostgres, and tests skip when no server is set up.
 */
#include "common/TestDb.h"
#include "platform/db/Connection.h"
#include "db/Versions.h"
#include "platform/db/Schema.h"
#include "platform/db/Sql.h"

#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using testdb::TestDatabase;

namespace {

QStringList columnsOf(const QSqlDatabase& con, const QString& table)
{
    // WHERE 1=0 returns no rows, but the record still carries every column name.
    db::Sql q(con, QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table));
    q.exec();
    QStringList out;
    const QSqlRecord r = q.query().record();
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i).toLower();
    return out;
}

// An empty database brought to version "1.0" only.
std::unique_ptr<TestDatabase> atVersion10(const QString& engine)
{
    auto t = TestDatabase::make(engine, false);
    // A null result means the engine is not available here, and callers skip the test.
    if (t)
        schema::createSchema(t->con());
    return t;
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void freshDatabaseHasSeedRows_data() { testdb::addEngineRows(); }
    void freshDatabaseHasSeedRows()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase c = t->con();
        QCOMPARE(schema::storedSchemaVersion(c), QStringLiteral("1.3"));
        // The ver table holds exactly one row.
        QCOMPARE(db::scalar(c, "SELECT COUNT(*) FROM ver").toInt(), 1);
        QCOMPARE(db::scalar(c, "SELECT COUNT(*) FROM LbOrder WHERE lb='ZJXF'").toInt(), 1);
        QCOMPARE(db::scalar(c, "SELECT user_ztmc FROM Users WHERE user_bh='Admin'").toString(), QStringLiteral("可用"));
        const QString pass = db::scalar(c, "SELECT user_pass FROM Users WHERE user_bh='Admin'").toString();
        QVERIFY(pass.startsWith("$argon2id$")); // never the password itself
        db::Sql rights(c, "SELECT * FROM UserQx WHERE Usercode='Admin'");
        rights.exec();
        QVERIFY(rights.next());
        const QSqlRecord r = rights.query().record();
        // Admin's rights row has 46 columns. The loop skips the first one and requires every other
        // column to read true.
        QCOMPARE(r.count(), 46);
        for (int i = 1; i < r.count(); ++i)
            QVERIFY2(rights.toBool(r.fieldName(i)), qPrintable(r.fieldName(i)));
        QCOMPARE(db::scalar(c, "SELECT COUNT(*) FROM ProdKind WHERE Parent='YPFL'").toInt(), 4);
        QVERIFY(db::scalar(c, "SELECT COUNT(*) FROM Syd").toInt() >= 1);
        QCOMPARE(db::scalar(c, "SELECT COUNT(*) FROM Fkfs WHERE Fkfsmc IN ('储值卡','现金')").toInt(), 2);
        // The upgrade's own tables and columns are there.
        for (const char* table : {"EMPBLJC", "EMPBLXG", "EMPBLZD", "EMPBLZL", "EMPBLZLJH"})
            QVERIFY2(db::tableExists(c, table), table);
        // The name is lower case because columnsOf lower-cases names.
        QVERIFY(columnsOf(c, "Emp_jbzl").contains("emp_birth"));
        // Pending and settled charge lines share one layout, column for column.
        const QStringList pending = columnsOf(c, "Tlbxf");
        QCOMPARE(pending.size(), 45);
        // QStringList comparison is ordered, so the columns must match in both name and position.
        QCOMPARE(columnsOf(c, "lbxf"), pending);
    }

    void upgradeRunsEveryStep_data() { testdb::addEngineRows(); }
    void upgradeRunsEveryStep()
    {
        QFETCH(QString, engine);
        auto t = atVersion10(engine);
        if (!t)
            QSKIP("PostgreSQL not configured");
        const QSqlDatabase c = t->con();
        QCOMPARE(schema::storedSchemaVersion(c), QStringLiteral("1.0"));
        QVERIFY(!db::tableExists(c, "EMPBLJC"));
        // The server's routines of the line add, the checkout's opening and its settlement come
        // with the update.
        const QString routines =
            "SELECT COUNT(*) FROM pg_proc WHERE proname IN ('chargeline_add','checkout_open','checkout_settle')";
        if (t->isPostgres())
            QCOMPARE(db::scalar(c, routines).toInt(), 0);
        db::exec(c, "INSERT INTO Emp_jbzl(Empid, Empname) VALUES('0000000001', '张三')");
        const db::UpgradeResult r = schema::upgradeSchema(c);
        QVERIFY2(r.ok, qPrintable(r.detail));
        QCOMPARE(schema::storedSchemaVersion(c), QStringLiteral("1.3"));
        if (t->isPostgres())
            QCOMPARE(db::scalar(c, routines).toInt(), 3);
        QCOMPARE(db::scalar(c, "SELECT Emp_Birth FROM Emp_jbzl").toString(), QStringLiteral("*"));
        // The stay fee standards gain their charge item beside the version steps.
        QCOMPARE(db::scalar(c, "SELECT COUNT(bzGlbm) + COUNT(bzGlmc) FROM Xt_zybz").toInt(), 0);
        // This statement succeeds only if the upgraded table has both columns.
        db::exec(c, "UPDATE Emp_jbzl SET EmpAsPl=TRUE, Empczsj='2026-12-14 10:00:00'");
        // A routine of an earlier program, its arguments and result of other types, is replaced
        // by the program's own, not kept beside it as a second form.
        if (t->isPostgres()) {
            // The routine is replaced with a form that takes an INTEGER argument and returns
            // INTEGER.
            db::exec(c, "DROP FUNCTION checkout_settle");
            db::exec(c, "CREATE FUNCTION checkout_settle(p_points INTEGER) RETURNS INTEGER LANGUAGE sql AS 'SELECT 1'");
        }
        // Run again: nothing changes.
        const db::UpgradeResult again = schema::upgradeSchema(c);
        QVERIFY2(again.ok, qPrintable(again.message + QLatin1Char(' ') + again.detail));
        if (t->isPostgres()) {
            QCOMPARE(db::scalar(c, routines).toInt(), 3);
            // Exactly one checkout_settle, taking a bigint p_points, remains alongside the other
            // two routines, so the INTEGER form was replaced rather than left as a second form.
            QCOMPARE(db::scalar(c, "SELECT COUNT(*) FROM pg_proc WHERE proname='checkout_settle'"
                                   " AND pg_get_function_arguments(oid) LIKE '%p_points bigint%'").toInt(), 1);
        }
        QCOMPARE(schema::storedSchemaVersion(c), QStringLiteral("1.3"));
        QCOMPARE(db::scalar(c, "SELECT Emp_Birth FROM Emp_jbzl").toString(), QStringLiteral("*"));
    }

    void failingStepRollsBack_data() { testdb::addEngineRows(); }
    void failingStepRollsBack()
    {
        QFETCH(QString, engine);
        auto t = atVersion10(engine);
        if (!t)
            QSKIP("PostgreSQL not configured");
        const QSqlDatabase c = t->con();
        // The first two steps are run by hand. Afterwards the stored version reads 1.2, which
        // shows that the steps record the version themselves.
        const QList<db::SchemaStep> steps = schema::schemaSteps(c);
        for (int i = 0; i < 2; ++i)
            for (const QString& s : steps[i].statements)
                db::exec(c, s);
        // The column is added ahead of time, so the third step fails partway through when it tries
        // to add it.
        db::exec(c, "ALTER TABLE Emp_jbzl ADD COLUMN Emp_Birth VARCHAR(20)");
        QCOMPARE(schema::storedSchemaVersion(c), QStringLiteral("1.2"));
        const db::UpgradeResult r = schema::upgradeSchema(c);
        QVERIFY(!r.ok);
        // Steps are counted from 1 here: the two steps already run were indexes 0 and 1.
        QCOMPARE(r.failedStep, 3);
        QCOMPARE(r.message, QStringLiteral("向v1.3升级时失败！"));
        QCOMPARE(schema::storedSchemaVersion(c), QStringLiteral("1.2"));
        QVERIFY(!columnsOf(c, "Emp_jbzl").contains("emp_sun")); // the step's first column went too
        // A version with a trailing blank matches no step: it is reported as unknown, nothing runs.
        db::exec(c, "UPDATE ver SET ver1='1.0 '");
        const db::UpgradeResult unknown = schema::upgradeSchema(c);
        QVERIFY(!unknown.ok && unknown.unknownVersion);
        QCOMPARE(unknown.message, QStringLiteral("数据库版本“1.0 ”无法识别,未做任何升级！"));
        // The stored version is left exactly as written, trailing blank included.
        QCOMPARE(schema::storedSchemaVersion(c), QStringLiteral("1.0 "));
        QVERIFY(!columnsOf(c, "Emp_jbzl").contains("emp_sun"));
    }

    void missingEmbeddedFileIsNotCreated()
    {
        QTemporaryDir dir;
        db::ConnParams p;
        // The trailing "/" matters because appDir is joined with file names.
        p.appDir = dir.path() + "/";
        QString error;
        // Opening must fail and report an error without creating the embedded file.
        const QSqlDatabase con = db::openDatabase(p, "missing", &error);
        QVERIFY(!con.isOpen());
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(p.embeddedFile()));
        QVERIFY(schema::createDatabase(p, &error));
        QVERIFY(!schema::createDatabase(p, &error)); // never over an existing database
        QVERIFY(db::openDatabase(p, "missing", &error).isOpen());
        // Closing removes the named connection "missing".
        db::closeDatabase("missing");
    }
};

// None of these tests needs a GUI application.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
