/*
 * Checks Money, an amount held as whole cents: parsing text, converting doubles and QVariants,
 * formatting with two decimals, scaling by a factor, and the limit kMaxCents, which the tests take
 * to be 9999999999999.99 in cents. A conversion that can fail reports through an optional bool
 * pointer and then yields zero cents, never a partial value.
 */
#include "platform/db/Money.h"

#include <QTest>

#include <limits>

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void parsesAndFormats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("plain") << "12.35" << true << "12.35";
        QTest::newRow("one decimal") << "10.5" << true << "10.50";
        QTest::newRow("no decimals") << " 7 " << true << "7.00";
        QTest::newRow("negative") << "-0.5" << true << "-0.50";
        // Text rounds half away from zero at the third decimal, so 1.005 becomes 101 cents and
        // 1.004 becomes 100.
        QTest::newRow("third decimal rounds up") << "1.005" << true << "1.01";
        QTest::newRow("third decimal rounds down") << "1.004" << true << "1.00";
        QTest::newRow("leading dot") << ".25" << true << "0.25";
        QTest::newRow("letters") << "12a" << false << "0.00";
        QTest::newRow("empty") << "" << false << "0.00";
        // Text after the number, such as a trailing SQL comment, makes the whole input invalid
        // rather than being ignored.
        QTest::newRow("sql comment") << "1--" << false << "0.00";
        // The largest accepted amount; the next row's 10000000000000 already fails.
        QTest::newRow("largest") << "9999999999999.99" << true << "9999999999999.99";
        QTest::newRow("beyond the largest") << "10000000000000" << false << "0.00";
        QTest::newRow("far beyond") << "-100000000000000000000" << false << "0.00";
    }
    void parsesAndFormats()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, formatted);
        // The flag starts as the opposite of the expected result, so the test fails if fromString
        // never writes it.
        bool good = !ok;
        const Money m = Money::fromString(text, &good);
        QCOMPARE(good, ok);
        QCOMPARE(m.toString(), formatted);
    }

    void doublesRoundAsWritten()
    {
        // fromDouble rounds as the literal is written. 1.005 is stored just below 1.005 yet gives
        // 101, 0.1 + 0.2 gives 30, and -2.675 rounds away from zero to -268.
        QCOMPARE(Money::fromDouble(1.005).cents(), 101);
        QCOMPARE(Money::fromDouble(0.1 + 0.2).cents(), 30);
        QCOMPARE(Money::fromDouble(-2.675).cents(), -268);
        QCOMPARE(Money::fromVariant(QVariant(QStringLiteral("3.10"))).cents(), 310);
        QCOMPARE(Money::fromVariant(QVariant()).cents(), 0);
    }

    // An amount no column can hold is no amount: never a silent zero.
    void doublesBeyondRangeAreFlagged()
    {
        // Each value lies past kMaxCents or is infinite; each must give zero cents and clear a
        // flag that was preset to true.
        for (double v : {1e20 * 10.01, 1e13, -1e13, std::numeric_limits<double>::infinity()}) {
            bool ok = true;
            QCOMPARE(Money::fromDouble(v, &ok).cents(), 0);
            QVERIFY(!ok);
        }
        bool ok = false;
        // Exactly the largest amount still converts, giving kMaxCents with the flag set.
        QCOMPARE(Money::fromDouble(9999999999999.99, &ok).cents(), Money::kMaxCents);
        QVERIFY(ok);
    }

    // A database value read back beyond the largest amount is flagged, whatever type the driver
    // hands over (whole numbers, doubles, decimal text); one in range reads as written.
    void readBackBeyondRangeIsFlagged_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("text past") << QVariant(QStringLiteral("70959259250625.63")) << false << qint64(0);
        QTest::newRow("double past") << QVariant(70959259250625.63) << false << qint64(0);
        QTest::newRow("longlong past") << QVariant(qlonglong(10'000'000'000'000)) << false << qint64(0);
        // 200e15 whole units times 100 cents lies beyond qint64, so this row fails unless range is
        // judged without that overflowing product.
        QTest::newRow("longlong overflowing cents") << QVariant(qlonglong(200'000'000'000'000'000)) << false << qint64(0);
        QTest::newRow("ulonglong past") << QVariant(qulonglong(18'000'000'000'000'000'000ULL)) << false << qint64(0);
        QTest::newRow("negative past") << QVariant(qlonglong(-10'000'000'000'000)) << false << qint64(0);
        // A comma as decimal separator is rejected.
        QTest::newRow("garbage") << QVariant(QStringLiteral("12,5")) << false << qint64(0);
        // A whole number is read as units: 9999999999999 becomes 999999999999900 cents, still in
        // range.
        QTest::newRow("largest whole") << QVariant(qlonglong(9'999'999'999'999)) << true << qint64(999'999'999'999'900);
        QTest::newRow("largest text") << QVariant(QStringLiteral("9999999999999.99")) << true << qint64(Money::kMaxCents);
        QTest::newRow("int") << QVariant(12) << true << qint64(1200);
        QTest::newRow("null") << QVariant() << true << qint64(0);
    }
    void readBackBeyondRangeIsFlagged()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, ok);
        QFETCH(qint64, cents);
        bool read = !ok;
        QCOMPARE(Money::fromVariant(value, &read).cents(), cents);
        QCOMPARE(read, ok);
    }

    void timesRoundsToCent()
    {
        QCOMPARE(Money::fromCents(333).times(3).cents(), 999);
        QCOMPARE(Money::fromCents(1000).times(0.85).cents(), 850);
        // 999 × 0.5 is 499.5 cents, which rounds away from zero to 500; the negative case mirrors
        // it to -500.
        QCOMPARE(Money::fromCents(999).times(0.5).cents(), 500); // 4.995 -> 5.00
        QCOMPARE(Money::fromCents(-999).times(0.5).cents(), -500);
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
