// What a list column of each kind shows for the values either engine returns (numbers, decimal
// text, NULL).

#include "platform/ui/ListGrid.h"

#include <QTest>

// Table-driven test of ListColumn::display. display_data builds one row per case: a column, the
// raw value an engine returns, and the expected result. display formats the value and compares
// both the text and whether it is null, so a NULL value must stay null rather than become an empty
// string. Declaring ListColumn a metatype lets QTest carry it as a data column.
Q_DECLARE_METATYPE(ListColumn)

class TestListGrid : public QObject {
    Q_OBJECT
private slots:
    void display_data()
    {
        QTest::addColumn<ListColumn>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("shown");
        const ListColumn money{QStringLiteral("je"), QString(), ListColumn::Money};
        // The fourth field is the number of places a Quantity column rounds to. Trailing zeros are
        // then dropped unless the fifth field is set, as the price3 rows show.
        const ListColumn qty5{QStringLiteral("sl"), QString(), ListColumn::Quantity, 5};
        const ListColumn qty2{QStringLiteral("jf"), QString(), ListColumn::Quantity, 2};
        QTest::newRow("money from a number") << money << QVariant(12.5) << QVariant("12.50");
        QTest::newRow("money from decimal text") << money << QVariant("7") << QVariant("7.00");
        QTest::newRow("negative money") << money << QVariant(-0.1) << QVariant("-0.10");
        QTest::newRow("money NULL stays empty") << money << QVariant() << QVariant();
        QTest::newRow("quantity drops trailing zeros") << qty5 << QVariant("1.50000") << QVariant("1.5");
        QTest::newRow("whole quantity") << qty5 << QVariant(2.0) << QVariant("2");
        QTest::newRow("quantity rounded to its places") << qty5 << QVariant(0.1234567) << QVariant("0.12346");
        // In doubles 0.7 + 0.1 is just below 0.8; rounding to five places and dropping zeros must
        // hide that.
        QTest::newRow("binary noise of the embedded engine") << qty5 << QVariant(0.7 + 0.1) << QVariant("0.8");
        // -0.001 rounds to -0.00 at two places; the expected "0" shows the minus sign goes with
        // the zeros.
        QTest::newRow("negative zero") << qty2 << QVariant(-0.001) << QVariant("0");
        QTest::newRow("two places") << qty2 << QVariant(12.346) << QVariant("12.35");
        const ListColumn price3{QStringLiteral("jhj"), QString(), ListColumn::Quantity, 3, true};
        QTest::newRow("places kept") << price3 << QVariant(12.5) << QVariant("12.500");
        QTest::newRow("places kept, rounded") << price3 << QVariant("0.12345") << QVariant("0.123");
        // A column given only a name and title passes text through untouched, keeping "1.50" as
        // written.
        QTest::newRow("text stays as it is") << ListColumn{QStringLiteral("x"), QString()} << QVariant("1.50")
                                             << QVariant("1.50");
    }
    void display()
    {
        QFETCH(ListColumn, column);
        QFETCH(QVariant, value);
        QFETCH(QVariant, shown);
        QCOMPARE(column.display(value).toString(), shown.toString());
        QCOMPARE(column.display(value).isNull(), shown.isNull());
    }
};

QTEST_MAIN(TestListGrid)
#include "tst_listgrid.moc"
