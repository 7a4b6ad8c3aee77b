// Statements are prepared once per connection and left to the next statement of the same text:
// the server keeps one prepared statement per text, two statements of one text open at once do
// not share one statement, a statement left on a row holds no read snapshot, and values bound by an
// earlier use do not carry over; the server connection plans without parallel workers; a
// case-insensitive LIKE in the form chosen for its value finds what the general form finds.
#include "common/TestDb.h"
#include "platform/db/Sql.h"

#include <QTest>

using testdb::TestDatabase;

class TestStatements : public QObject {
    Q_OBJECT
private slots:
    void preparedOncePerText_data() { testdb::addEngineRows(); }
    void preparedOncePerText()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        const QString text = "SELECT zkfsbm FROM zkfs WHERE zkfsbm>=:a ORDER BY zkfsbm";
        db::exec(con, "INSERT INTO zkfs(zkfsbm,zkfsmc) VALUES('L1','一'),('L2','二'),('L3','三')");
        for (int i = 0; i < 3; ++i) {
            db::Sql q(con, text);
            q.bind(":a", "L2").exec();
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QString("L2"));
        }
        if (t->isPostgres())
            QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM pg_prepared_statements WHERE statement LIKE :t",
                                {{":t", "%zkfsbm>=$1%"}})
                         .toInt(),
                     1);

        // Two of one text at once: each its own statement.
        db::Sql outer(con, text);
        outer.bind(":a", "L1").exec();
        db::Sql inner(con, text);
        QVERIFY(inner.query().result() != outer.query().result());
        inner.bind(":a", "L3").exec();
        QVERIFY(inner.next());
        QCOMPARE(inner.value(0).toString(), QString("L3"));
    }

    void leftStatementHoldsNoSnapshot_data() { testdb::addEngineRows(); }
    void leftStatementHoldsNoSnapshot()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        db::exec(con, "INSERT INTO zkfs(zkfsbm,zkfsmc) VALUES('L1','一'),('L2','二')");
        const QString text = "SELECT zkfsmc FROM zkfs ORDER BY zkfsbm";
        {
            db::Sql q(con, text);
            q.exec();
            QVERIFY(q.next());   // left on its first row
        }
        const QSqlDatabase other = t->second();
        db::exec(other, "UPDATE zkfs SET zkfsmc='新' WHERE zkfsbm='L1'");
        db::Sql q(con, text);
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("新"));
        // And the connection can still write.
        db::exec(con, "UPDATE zkfs SET zkfsmc='旧' WHERE zkfsbm='L2'");
    }

    // The program's server connection plans without parallel workers.
    void serverConnectionPlansAlone_data() { testdb::addEngineRows(); }
    void serverConnectionPlansAlone()
    {
        QUVELA_TEST_DB(t);
        if (!t->isPostgres())
            return;
        QCOMPARE(db::scalar(t->second(), "SELECT current_setting('max_parallel_workers_per_gather')").toString(),
                 QStringLiteral("0"));
    }

    void unboundValueIsNullAgain_data() { testdb::addEngineRows(); }
    void unboundValueIsNullAgain()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        const QString text = "INSERT INTO zkfs(zkfsbm,zkfsmc) VALUES(:a,:b)";
        db::Sql(con, text).bind(":a", "L1").bind(":b", "一").exec();
        db::Sql(con, text).bind(":a", "L2").exec();
        QVERIFY(db::scalar(con, "SELECT zkfsmc FROM zkfs WHERE zkfsbm='L2'").isNull());
    }

    // The schema updater run on another machine while the program is open: a "SELECT *" sees a
    // column added meanwhile, and a kept statement reading a widened column runs again, alone
    // and inside a transaction.
    void statementsOutliveSchemaChanges_data() { testdb::addEngineRows(); }
    void statementsOutliveSchemaChanges()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        db::exec(con, "INSERT INTO zkfs(zkfsbm,zkfsmc) VALUES('L1','一')");
        const auto readRow = [&](const QString& text, const QString& column) {
            db::Sql q(con, text);
            q.bind(":a", "L1").exec();
            QVERIFY(q.next());
            QCOMPARE(q.value("zkfsmc").toString(), QStringLiteral("一"));
            if (!column.isEmpty())
                QVERIFY(q.value(column).isNull());
        };
        const QString star = "SELECT * FROM zkfs WHERE zkfsbm=:a";
        readRow(star, QString());
        db::exec(t->second(), "ALTER TABLE zkfs ADD COLUMN extra1 VARCHAR(10)");
        readRow(star, "extra1");
        db::transact(con, [&] { readRow(star, "extra1"); });
        if (!t->isPostgres())
            return;   // the embedded engine has no column types to change

        const QString named = "SELECT zkfsmc FROM zkfs WHERE zkfsbm=:a";
        readRow(named, QString());
        db::exec(t->second(), "ALTER TABLE zkfs ALTER COLUMN zkfsmc TYPE VARCHAR(200)");
        readRow(named, QString());
        readRow(named, QString());
        db::exec(t->second(), "ALTER TABLE zkfs ALTER COLUMN zkfsmc TYPE VARCHAR(300)");
        int attempts = 0;
        db::transact(con, [&] {
            ++attempts;
            readRow(named, QString());
            db::exec(con, "UPDATE zkfs SET extra1='x' WHERE zkfsbm='L1'");
        });
        QCOMPARE(attempts, 2);
        QCOMPARE(db::scalar(con, "SELECT extra1 FROM zkfs WHERE zkfsbm='L1'").toString(), QStringLiteral("x"));
    }

    // A save that is one statement (a call of a server routine) is a transaction by itself: with
    // none open it is sent alone, without BEGIN and COMMIT, and runs again when another desk
    // took the same code first; inside an open transaction it is part of it.
    void oneStatementSave_data() { testdb::addEngineRows(); }
    void oneStatementSave()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        auto insert = [](const QSqlDatabase& c, const QString& code) {
            db::Sql(c, "INSERT INTO zkfs(zkfsbm,zkfsmc) VALUES(:c,'级')").bind(":c", code).exec();
        };
        insert(con, "L0");
        const qint64 before = db::roundTrips(con);
        db::transactStatement(con, [&] { insert(con, "L1"); });
        QCOMPARE(db::roundTrips(con) - before, 1);
        int attempts = 0;
        db::transactStatement(con, [&] {
            ++attempts;
            const QString code = QStringLiteral("L%1").arg(attempts + 1);
            if (attempts == 1)
                insert(t->second(), code);   // another desk saves the same code first
            insert(con, code);
        });
        QCOMPARE(attempts, 2);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM zkfs").toInt(), 4);

        db::Transaction outer(con);
        db::transactStatement(con, [&] { insert(con, "L9"); });
        outer.rollback();
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM zkfs WHERE zkfsbm='L9'").toInt(), 0);
    }

    // The case-insensitive LIKE in the form chosen for the value finds what the general form
    // finds: values without letters of two cases, ASCII letters, and other letters.
    void likeForTheValueFindsTheSameRows_data() { testdb::addEngineRows(); }
    void likeForTheValueFindsTheSameRows()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        const QStringList names{QStringLiteral("AMX 阿莫西林"), QStringLiteral("amx-250"), QStringLiteral("ÉLAN élan"),
                                QStringLiteral("Ｚｈａｎｇ"), QStringLiteral("138 0000"), QStringLiteral("50% off_x"), QString()};
        for (int i = 0; i < names.size(); ++i) {
            db::Sql q(con, "INSERT INTO zkfs(zkfsbm,zkfsmc) VALUES(:c,:n)");
            q.bind(":c", QStringLiteral("N%1").arg(i));
            if (names.at(i).isNull())
                q.bindNull(":n");
            else
                q.bind(":n", names.at(i));
            q.exec();
        }
        auto found = [&con](const QString& like, const QString& value) {
            db::Sql q(con, "SELECT zkfsbm FROM zkfs WHERE " + like + " ORDER BY zkfsbm");
            q.bind(":p", db::containsPattern(value)).exec();
            QStringList codes;
            while (q.next())
                codes << q.trimmed("zkfsbm");
            return codes;
        };
        for (const QString& value : {QStringLiteral("阿莫"), QStringLiteral("amx"), QStringLiteral("AMX"),
                                     QStringLiteral("élan"), QStringLiteral("ÉLAN"), QStringLiteral("ｚｈ"),
                                     QStringLiteral("ＺＨ"), QStringLiteral("138"), QStringLiteral("%"),
                                     QStringLiteral("_x"), QStringLiteral("0 0")}) {
            const QStringList general = found(db::likeCi(con, "zkfsmc", ":p"), value);
            QCOMPARE(found(db::likeCi(con, "zkfsmc", ":p", value), value), general);
        }
        // What the forms are for: any case of an ASCII keyword, and of others on the server.
        QCOMPARE(found(db::likeCi(con, "zkfsmc", ":p", "AMX"), "AMX"), QStringList({"N0", "N1"}));
        if (t->isPostgres())
            QCOMPARE(found(db::likeCi(con, "zkfsmc", ":p", QStringLiteral("élan")), QStringLiteral("élan")),
                     QStringList({"N2"}));
    }
};

QTEST_MAIN(TestStatements)
#include "tst_statements.moc"
