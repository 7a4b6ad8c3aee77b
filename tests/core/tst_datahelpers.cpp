#include "common/TestDb.h"
#include "core/DeskContext.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "platform/db/Sql.h"

#include <QDate>
#include <QTest>

using testdb::TestDatabase;

namespace {

void insertBill(const QSqlDatabase& con, const QString& code)
{
    db::Sql(con, QStringLiteral("INSERT INTO Jzzd(Zdh) VALUES(:z)")).bind(":z", code).exec();
}

int count(const QSqlDatabase& con, const QString& sql)
{
    return db::scalar(con, sql).toInt();
}

} // namespace

class TestDataHelpers : public QObject {
    Q_OBJECT
private slots:
    void nextCode_data() { testdb::addEngineRows(); }
    void nextCode()
    {
        QUVELA_TEST_DB(t);
        TFdm& f = t->fdm();
        const QString p = QStringLiteral("261214");
        QCOMPARE(f.NextCode("Zdh", "Jzzd", p, "0000"), p + "0000");
        insertBill(t->con(), p + "0041");
        insertBill(t->con(), "2612139999");                      // another prefix does not count
        QCOMPARE(f.NextCode("Zdh", "Jzzd", p, "0000"), p + "0042");
        insertBill(t->con(), p + "9999");
        QCOMPARE(f.NextCode("Zdh", "Jzzd", p, "0000"), p + "10000"); // past the width, nothing cut
        insertBill(t->con(), p + "10000");
        QCOMPARE(f.NextCode("Zdh", "Jzzd", p, "0000"), p + "10001"); // the longer code sorts last
        QCOMPARE(f.NextCode("Zdh", "Jzzd", QString(), "0000"), p + "10001"); // empty prefix: every code
        // A pattern that is not zeros starts there and counts on.
        QCOMPARE(f.NextCode("Zdh", "Jzzd", "CZ", "100000"), QStringLiteral("CZ100000"));
        insertBill(t->con(), "CZ100000");
        QCOMPARE(f.NextCode("Zdh", "Jzzd", "CZ", "100000"), QStringLiteral("CZ100001"));
        // Prefix matching is exact: a lower-case prefix is another prefix.
        QCOMPARE(f.NextCode("Zdh", "Jzzd", "cz", "0000"), QStringLiteral("cz0000"));
        // A code with a letter after the prefix is no number and does not count; names are checked.
        insertBill(t->con(), "XYabcd");
        QCOMPARE(f.NextCode("Zdh", "Jzzd", "XY", "0000"), QStringLiteral("XY0000"));
        insertBill(t->con(), "XY0007");
        insertBill(t->con(), "XY0009b");
        QCOMPARE(f.NextCode("Zdh", "Jzzd", "XY", "0000"), QStringLiteral("XY0008"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, f.NextCode("Zdh", "Jzzd;drop table ver", "", "0000"));
    }

    // A code drawn in a save is never drawn again, even when its row is deleted; a code only
    // proposed outside a save draws nothing.
    void nextCodeSkipsDeletedCodes_data() { testdb::addEngineRows(); }
    void nextCodeSkipsDeletedCodes()
    {
        QUVELA_TEST_DB(t);
        TFdm& f = t->fdm();
        const QString p = QStringLiteral("261214");
        insertBill(t->con(), p + "0041");
        QCOMPARE(f.NextCode("Zdh", "Jzzd", p, "0000"), p + "0042");   // a proposal
        QCOMPARE(f.NextCode("Zdh", "Jzzd", p, "0000"), p + "0042");   // still the same one
        // Drawn and saved, then deleted: twice in a row, each draw goes on from the last.
        for (const auto& [want, then] : {std::pair{"0042", "0043"}, std::pair{"0043", "0044"}}) {
            QString drawn;
            f.Transact([&] {
                drawn = f.NextCode("Zdh", "Jzzd", p, "0000");
                insertBill(f.ADOCon, drawn);
            });
            QCOMPARE(drawn, p + want);
            db::Sql(t->con(), "DELETE FROM Jzzd WHERE Zdh=:z").bind(":z", drawn).exec();
            QCOMPARE(f.NextCode("Zdh", "Jzzd", p, "0000"), p + then);
        }
        // A save that fails remembers nothing: its number comes again.
        QVERIFY_THROWS_EXCEPTION(db::DbError, f.Transact([&] {
            insertBill(f.ADOCon, f.NextCode("Zdh", "Jzzd", p, "0000"));
            db::exec(f.ADOCon, "SELECT no_such_column FROM Jzzd");
        }));
        QCOMPARE(f.NextCode("Zdh", "Jzzd", p, "0000"), p + "0044");
        // Another prefix (the next day) starts from its own codes.
        QCOMPARE(f.NextCode("Zdh", "Jzzd", "261215", "0000"), QStringLiteral("2612150000"));
    }

    void nextLineId_data() { testdb::addEngineRows(); }
    void nextLineId()
    {
        QUVELA_TEST_DB(t);
        TFdm& a = t->fdm();
        QCOMPARE(a.NextLineId("261214", "ZJXF"), QStringLiteral("26121400000"));
        QCOMPARE(a.NextLineId("261214", "ZJXF"), QStringLiteral("26121400001"));
        // A second workstation continues the same counter.
        TFdm b(t->appDir());
        QVERIFY(b.DataModuleCreate());
        QCOMPARE(b.NextLineId("261214", "ZJXF"), QStringLiteral("26121400002"));
        QCOMPARE(a.NextLineId("261214", "ZJXF"), QStringLiteral("26121400003"));
        QCOMPARE(a.NextLineId("261215", "ZJXF"), QStringLiteral("26121500000")); // a new day starts again
        // Without its counter row the kind gets one, instead of repeating ids.
        db::exec(t->con(), "DELETE FROM LbOrder");
        QCOMPARE(a.NextLineId("261216", "ZJXF"), QStringLiteral("26121600000"));
        QCOMPARE(a.NextLineId("261216", "ZJXF"), QStringLiteral("26121600001"));
        QCOMPARE(count(t->con(), "SELECT COUNT(*) FROM LbOrder WHERE lb='ZJXF'"), 1);
    }

    // The line counter reads only its own row: client, record and bill codes drawn the same day
    // leave the day's first line at "00000", drawn alone and through the line add (the server's
    // routine on PostgreSQL).
    void firstLineOfDayAfterOtherCodes_data() { testdb::addEngineRows(); }
    void firstLineOfDayAfterOtherCodes()
    {
        QUVELA_TEST_DB(t);
        TFdm& f = t->fdm();
        const QString today = QDate::currentDate().toString("yyMMdd");
        f.Transact([&] {
            f.NextCode("Empid", "Emp_jbzl", today, "0000");
            f.NextCode("BL_id", "EMpBLJB", today, "0000");
            f.NextCode("Zdh", "Jzzd", today, "0000");
            f.NextCode("Zdh", "Jzzd", today, "0000");
        });
        QCOMPARE(db::scalar(t->con(), "SELECT code FROM LbOrder WHERE lb='jzzd'").toString().trimmed(), today + "0001");
        db::exec(t->con(), "INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,xmJC,Usesl) "
                           "VALUES('S1','挂号','','0000SFXM','次',10,FALSE,FALSE,0)");
        Session s;
        s.Rights.grantAll();
        s.OperatorCode = "001";
        NewChargeLine l;
        l.itemCode = "S1";
        l.kind = chargeline::kNormal;
        l.quantity = l.baseQuantity = l.unitRatio = "1";
        l.unitPrice = "10";
        l.batchId = "-1";
        l.clientId = chargeline::kWalkInId;
        l.operatorCode = "001";
        const ChargeLineResult r = ChargeLines(DeskContext(f, s)).addLine(l);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.pkid, today + "00000");
        QCOMPARE(f.NextLineId(today, "ZJXF"), today + "00001");
        QCOMPARE(ChargeLines(DeskContext(f, s)).addLine(l).pkid, today + "00002");
    }

    // Codes without a prefix (warehouses, suppliers, staff): zero-padded to the pattern, the
    // number growing past it, codes with letters not counted.
    void nextCodeWithoutPrefix_data() { testdb::addEngineRows(); }
    void nextCodeWithoutPrefix()
    {
        QUVELA_TEST_DB(t);
        TFdm& f = t->fdm();
        db::exec(t->con(), "DELETE FROM base");
        QCOMPARE(f.NextCode("code", "base", QString(), "000"), QStringLiteral("000"));
        db::exec(t->con(), "INSERT INTO base(code) VALUES('007')");
        QCOMPARE(f.NextCode("code", "base", QString(), "000"), QStringLiteral("008"));
        db::exec(t->con(), "INSERT INTO base(code) VALUES('999')");
        QCOMPARE(f.NextCode("code", "base", QString(), "000"), QStringLiteral("1000"));
        db::exec(t->con(), "INSERT INTO base(code) VALUES('1000')");
        QCOMPARE(f.NextCode("code", "base", QString(), "000"), QStringLiteral("1001"));
        // A code with letters is no number and does not count.
        db::exec(t->con(), "INSERT INTO base(code) VALUES('ABCDE')");
        QCOMPARE(f.NextCode("code", "base", QString(), "000"), QStringLiteral("1001"));
    }

    // Two workstations draw the same bill number; the one that saves second retries with the next.
    void collidingCodeRetries_data() { testdb::addEngineRows(); }
    void collidingCodeRetries()
    {
        QUVELA_TEST_DB(t);
        if (!t->isPostgres())
            QSKIP("the embedded engine takes the write lock when a save begins, so two saves cannot interleave");
        TFdm& mine = t->fdm();
        QSqlDatabase other = t->second();
        int attempts = 0;
        QString saved;
        mine.Transact([&] {
            ++attempts;
            const QString code = mine.NextCode("Zdh", "Jzzd", "261214", "0000");
            if (attempts == 1)
                insertBill(other, code); // the other station commits the same number first
            insertBill(mine.ADOCon, code);
            saved = code;
        });
        QCOMPARE(attempts, 2);
        QCOMPARE(saved, QStringLiteral("2612140001"));
        QCOMPARE(count(t->con(), "SELECT COUNT(*) FROM Jzzd"), 2);
    }

    void failedSaveLeavesNothing_data() { testdb::addEngineRows(); }
    void failedSaveLeavesNothing()
    {
        QUVELA_TEST_DB(t);
        TFdm& f = t->fdm();
        QVERIFY_THROWS_EXCEPTION(db::DbError, f.Transact([&] {
            insertBill(f.ADOCon, "A0001");
            f.NextLineId("261214", "ZJXF");
            insertBill(f.ADOCon, "A0001"); // duplicate key half-way
        }));
        QCOMPARE(count(t->con(), "SELECT COUNT(*) FROM Jzzd"), 0);
        QCOMPARE(db::scalar(t->con(), "SELECT code FROM LbOrder WHERE lb='ZJXF'").toString(), QString());
        // A savepoint inside a save undoes only its own part.
        f.Transact([&] {
            insertBill(f.ADOCon, "B0001");
            try {
                db::Transaction inner(f.ADOCon);
                insertBill(f.ADOCon, "B0002");
                db::exec(f.ADOCon, "SELECT no_such_column FROM Jzzd");
                inner.commit();
            } catch (const db::DbError&) {
            }
        });
        QCOMPARE(count(t->con(), "SELECT COUNT(*) FROM Jzzd"), 1);
        QCOMPARE(db::transactionDepth(t->con()), 0);
    }

    void serverNow_data() { testdb::addEngineRows(); }
    void serverNow()
    {
        QUVELA_TEST_DB(t);
        const QDateTime now = t->fdm().ServerNow("yyyy-MM-dd HH:mm:ss");
        QVERIFY(now.isValid());
        QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) < 120);
        const QDateTime day = t->fdm().ServerNow("yyyy-MM-dd");
        QCOMPARE(day.time(), QTime(0, 0));
        QCOMPARE(day.date(), now.date());
    }

    void amountInWords_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("words");
        QTest::newRow("zero") << 0.0 << "零元整";
        QTest::newRow("thousand") << 1000.0 << "壹仟元整";
        QTest::newRow("hundred thousand") << 100000.0 << "壹拾万元整";
        QTest::newRow("cents") << 123.45 << "壹佰贰拾叁元肆角伍分";
        QTest::newRow("half") << 10.5 << "壹拾元伍角整";
        QTest::newRow("negative") << -2.0 << "负贰元整";
        QTest::newRow("jiao only") << 0.5 << "伍角整";
        QTest::newRow("zero inside") << 100.01 << "壹佰元零壹分";
        QTest::newRow("fen only") << 0.05 << "伍分";
        QTest::newRow("wan gap") << 10001.0 << "壹万零壹元整";
        QTest::newRow("largest") << 9999999999999.99 << "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
        QTest::newRow("too large") << 10000000000000.0 << "";
    }
    void amountInWords()
    {
        QFETCH(double, value);
        QFETCH(QString, words);
        QCOMPARE(TFdm::AmountInWords(value), words);
    }
};

QTEST_MAIN(TestDataHelpers)
#include "tst_datahelpers.moc"
