// Exact decimals (stock quantities, prices to four places, money) keep every digit through a
// NUMERIC column on both engines: bound in the engine's exact form, read back rounded to their places.
#include "common/TestDb.h"
#include "platform/db/Decimal.h"
#include "platform/db/Money.h"
#include "platform/db/Sql.h"

#include <QTest>

using testdb::TestDatabase;

class TestDecimals : public QObject {
    Q_OBJECT
private slots:
    void textAndParsing()
    {
        QCOMPARE(db::decimalText(80000, 5), QStringLiteral("0.80000"));
        QCOMPARE(db::decimalText(-250000, 5), QStringLiteral("-2.50000"));
        QCOMPARE(db::decimalText(123456, 4), QStringLiteral("12.3456"));
        QCOMPARE(db::decimalText(7, 0), QStringLiteral("7"));
        qint64 u = 0;
        QVERIFY(db::decimalFrom(QVariant(0.7 + 0.1), 5, &u));
        QCOMPARE(u, 80000);
        QVERIFY(db::decimalFrom(QVariant(QStringLiteral("1.234565")), 5, &u));
        QCOMPARE(u, 123457);
        QVERIFY(db::decimalFrom(QVariant(), 5, &u));
        QCOMPARE(u, 0);
        QVERIFY(!db::decimalFrom(QVariant(QStringLiteral("1,5")), 5, &u));
    }

    // Every figure parsed has the limit of the largest amount (Money::kMaxCents): up to it, at any
    // number of places, it is taken; past it, or rounded up past it, refused.
    void parsingStopsAtTheLargestAmount()
    {
        const struct {
            const char* text;
            int places;
            bool round;
            qint64 units;  // -1: refused
        } cases[] = {
            {"9999999999999.99", 2, false, Money::kMaxCents},
            {"-9999999999999.99", 2, false, -Money::kMaxCents},
            {"9500000000000", 2, false, 950000000000000},
            {"10000000000000", 2, false, -1},
            {"10000000000000.00", 2, false, -1},
            {"9999999999999.99999", 5, false, 999999999999999999},
            {"9999999999999.999995", 5, true, -1},
            {"99999999999999999999", 5, true, -1},
        };
        for (const auto& c : cases) {
            qint64 units = -1;
            const bool ok = db::parseDecimal(QString::fromLatin1(c.text), c.places, &units, c.round);
            QCOMPARE(ok, c.units != -1);
            if (ok)
                QCOMPARE(units, c.units);
        }
    }

    void roundTripThroughColumn_data() { testdb::addEngineRows(); }
    void roundTripThroughColumn()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        db::exec(con, QStringLiteral("CREATE TABLE dec_probe(id INTEGER, q NUMERIC(18,5), p NUMERIC(18,4), m NUMERIC(18,2))"));
        struct Case {
            qint64 q, p;
            qint64 cents;
            bool serverOnly;  // more digits than a double holds: exact on the server alone
        };
        const Case cases[] = {
            {80000, 123456, 1999, false},
            {-250000, -1, -1, false},
            {9999999999999, 99999999999, 99999999999, false},
            {123456789012312345, 12345678901231234, 999999999999999, true},
        };
        int id = 0;
        for (const Case& c : cases) {
            if (c.serverOnly && !t->isPostgres())
                continue;
            db::Sql ins(con, QStringLiteral("INSERT INTO dec_probe(id, q, p, m) VALUES(:id, :q, :p, :m)"));
            db::bindDecimal(con, ins, QStringLiteral(":q"), c.q, 5);
            db::bindDecimal(con, ins, QStringLiteral(":p"), c.p, 4);
            ins.bind(QStringLiteral(":m"), Money::fromCents(c.cents));
            ins.bind(QStringLiteral(":id"), ++id).exec();
            // Read as text where a double would lose the digits the column keeps.
            const QString cols = c.serverOnly ? QStringLiteral("CAST(q AS VARCHAR(40)), CAST(p AS VARCHAR(40)), m")
                                              : QStringLiteral("q, p, m");
            db::Sql back(con, QStringLiteral("SELECT %1 FROM dec_probe WHERE id=:id").arg(cols));
            back.bind(QStringLiteral(":id"), id).exec();
            QVERIFY(back.next());
            qint64 q = 0, p = 0;
            QVERIFY(db::decimalFrom(back.value(0), 5, &q));
            QVERIFY(db::decimalFrom(back.value(1), 4, &p));
            QCOMPARE(q, c.q);
            QCOMPARE(p, c.p);
            QCOMPARE(back.money(QStringLiteral("m")).cents(), c.cents);
        }
        // A relative change rounded in the statement stays exact on both engines.
        db::exec(con, QStringLiteral("INSERT INTO dec_probe(id, q) VALUES(100, 0.7)"));
        db::Sql add(con, QStringLiteral("UPDATE dec_probe SET q=ROUND(q+:d,5) WHERE id=100"));
        db::bindDecimal(con, add, QStringLiteral(":d"), 10000, 5);
        add.exec();
        db::Sql same(con, QStringLiteral("SELECT COUNT(*) FROM dec_probe WHERE id=100 AND ROUND(q,5)=:v"));
        db::bindDecimal(con, same, QStringLiteral(":v"), 80000, 5);
        same.exec();
        QVERIFY(same.next());
        QCOMPARE(same.value(0).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDecimals)
#include "tst_decimals.moc"
