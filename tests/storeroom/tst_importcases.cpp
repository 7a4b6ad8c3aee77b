/*
 * Tests edge cases of the storeroom imports: the shared date-cell reader, reading and saving a
 * goods-receipt sheet, the opening-stock window, the item import's handling of bad prices and
 * blank rows, and a stocktake sheet longer than its grid. Each data-driven test runs once per
 * workbook format, builds a fresh test database with QUVELA_TEST_DB, points the global Fdm at it
 * and, where items are needed, seeds two of them first. initTestCase installs a file opener that
 * opens nothing and reports success, and sets the session's store code that every test here runs
 * under.
 */
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "storeroom/GoodsReceipt.h"
#include "storeroom/ImportFiles.h"
#include "storeroom/ItemImport.h"
#include "storeroom/Pkcpldr.h"
#include "storeroom/Pkfjh.h"
#include "storeroom/Pkfpd.h"
#include "storeroom/StockCommon.h"
#include "storeroom/StockFixtures.h"
#include "storeroom/Stocktake.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using stockfixtures::fixture;

namespace {

// Category code stored as both Skinid and kinid of the seeded items, and passed as the kind to
// ItemImport in itemSheet.
const QString kKind = QStringLiteral("0000XHP");

void addItem(const QSqlDatabase& con, const QString& code, const QString& name, const QString& unit)
{
    // Fixed prices jhj 1, cxj 1 and xsj 2 with xmkc TRUE; the category code is bound under two
    // placeholder names, one for each column.
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,kinid,degree,jhj,cxj,xsj,xmkc)"
                 " VALUES(:id,:name,'',:kind,:kind2,:unit,1,1,2,TRUE)")
        .bind(":id", code)
        .bind(":name", name)
        .bind(":kind", kKind)
        .bind(":kind2", kKind)
        .bind(":unit", unit)
        .exec();
}

// The two items the receipt, opening-stock and stocktake tests need in the database before they
// import.
void seed(const QSqlDatabase& con)
{
    addItem(con, "001", "阿莫西林胶囊", "盒");
    addItem(con, "002", "医用纱布", "卷");
}

// Reads the query's first column of its first row as an int, as used for the COUNT(*) checks.
int count(const QSqlDatabase& con, const QString& sql) { return db::scalar(con, sql).toInt(); }

QString dateOf(const QSqlDatabase& con, const QString& sql)
{
    const QDateTime d = db::dateTimeFrom(db::scalar(con, sql));
    // A NULL or unreadable date becomes "-", so a missing date can be compared as text (R4 below).
    return d.isValid() ? d.date().toString("yyyy-MM-dd") : QStringLiteral("-");
}

} // namespace

class TestImportCases : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fails the whole run early when the source tree is not named in the environment.
        QVERIFY2(!qEnvironmentVariableIsEmpty("QUVELA_SOURCE_DIR"), "QUVELA_SOURCE_DIR names the source tree");
        // A stub opener: whatever file an import asks to open is neither opened nor reported as a
        // failure.
        imports::setFileOpener([](const QString&) { return true; });
        Sess().StoreCode = "000";
    }

    // The one date reader: real date cells and the ways dates are typed; anything else is not a
    // date.
    void dateReader()
    {
        // Each case gives the text, the expected return and the expected date written back.
        const struct {
            const char* text;
            bool ok;
            QDate date;
        } cases[] = {
            {"", true, QDate()},
            {"2028-01-31", true, QDate(2028, 1, 31)},
            {"2028-01-31 10:30:00", true, QDate(2028, 1, 31)},
            {"2028/01/31", true, QDate(2028, 1, 31)},
            {"2027/1/5", true, QDate(2027, 1, 5)},
            {"2027-1-5", true, QDate(2027, 1, 5)},
            {"20270105", true, QDate(2027, 1, 5)},
            {"2027-13-01", false, QDate()},
            {"2027/02/30", false, QDate()},
            {"2027-1/5", false, QDate()},
            {"明年", false, QDate()},
            {"27-1-5", false, QDate()},
        };
        for (const auto& c : cases) {
            // Starts from a non-null sentinel so each case proves the reader overwrites it: with a
            // null date on failure and on empty text, which still counts as read.
            QDate d(2000, 1, 1);
            QCOMPARE(stockcommon::parseDateCell(QString::fromUtf8(c.text), &d), c.ok);
            QCOMPARE(d, c.date);
        }
    }

    // The receipt's sheet: text dates are read, a date it cannot read stays empty, and a line
    // of quantity 0 is taken into the list and passed over by the save.
    void receiptSheet_data() { stockfixtures::addEngineFileRows({"receipt_dates.xls", "receipt_dates.xlsx"}); }
    // Four sheet lines are read; dates come back as "yyyy-MM-dd" text, and the unreadable ones
    // stay empty strings.
    void receiptSheet()
    {
        QFETCH(QString, file);
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        Sess().OperatorCode = "0001";
        const QSqlDatabase con = t->con();
        seed(con);

        QList<GoodsReceipt::Line> lines;
        const auto read = GoodsReceipt::ReadSheet(fixture(file), &lines);
        QVERIFY2(read.ok, qPrintable(read.message));
        const QList<QStringList> expected = {
            {"R1", "10", "2028-01-31", "2025-01-05"},
            {"R2", "2", "2027-01-05", "2025-01-05"},
            {"R3", "0", "2027-06-30", ""},
            {"R4", "4", "", ""},
        };
        QCOMPARE(lines.size(), expected.size());
        // Each line is compared as batch, quantity, expiry and production date.
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(QStringList({lines[i].batch, lines[i].quantity, lines[i].expiry, lines[i].produced}), expected[i]);

        GoodsReceipt::Receipt r;
        r.supplierCode = "G01";
        r.operatorCode = "0001";
        r.lines = lines;
        const auto saved = GoodsReceipt::Save(t->fdm(), r);
        QVERIFY2(saved.ok, qPrintable(saved.message));
        // Four lines were given but three were written: the zero-quantity R3 line is skipped and
        // gets no stock row.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hdmx"), 3);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx WHERE ph='R3'"), 0);
        QCOMPARE(dateOf(con, "SELECT yxq FROM kcmx WHERE ph='R1'"), QStringLiteral("2028-01-31"));
        QCOMPARE(dateOf(con, "SELECT yxq FROM kcmx WHERE ph='R2'"), QStringLiteral("2027-01-05"));
        // R4's unread expiry is stored as NULL, which dateOf turns into "-".
        QCOMPARE(dateOf(con, "SELECT yxq FROM kcmx WHERE ph='R4'"), QStringLiteral("-"));

        // A receipt of zero lines only writes its header.
        GoodsReceipt::Receipt zero = r;
        // Only the quantity-0 line, so the header count rises from 1 to 2 while Hdmx stays at 3.
        zero.lines = {lines[2]};
        QVERIFY(GoodsReceipt::Save(t->fdm(), zero).ok);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hd"), 2);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hdmx"), 3);
    }

    // The opening stock through its window: text dates are read, the logged-in operator is
    // recorded; a date it cannot read fails the whole import.
    void openingStockSheet_data() { stockfixtures::addEngineFileRows({"import_dates.xls", "import_dates.xlsx"}); }
    void openingStockSheet()
    {
        QFETCH(QString, file);
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        Sess().OperatorCode = "0009";
        const QSqlDatabase con = t->con();
        seed(con);
        // Captures the messages the window shows; ans->last() returns the latest one.
        ui::ScopedAnswerer ans;

        TFkcpldr w;
        w.excel->setText(fixture(file));
        // The sheet with a bad date goes first; afterwards kcmx and hd are still empty, so a
        // failed import writes nothing.
        w.RzEdit2->setEditText(QStringLiteral("库存坏日期"));
        w.RzBitBtn1->click();
        QCOMPARE(ans->last(), QStringLiteral("导入失败，原因可能是信息有误，请检查日至文件！"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx"), 0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM hd"), 0);

        // The good sheet, through the same window and database.
        w.RzEdit2->setEditText(QStringLiteral("库存日期"));
        w.RzBitBtn1->click();
        QCOMPARE(ans->last(), QStringLiteral("批量导入成功！"));
        QCOMPARE(dateOf(con, "SELECT yxq FROM kcmx WHERE ph='D1'"), QStringLiteral("2027-12-31"));
        QCOMPARE(dateOf(con, "SELECT scrq FROM kcmx WHERE ph='D1'"), QStringLiteral("2025-01-05"));
        QCOMPARE(dateOf(con, "SELECT yxq FROM kcmx WHERE ph='D2'"), QStringLiteral("2027-01-05"));
        QCOMPARE(dateOf(con, "SELECT scrq FROM kcmx WHERE ph='D2'"), QStringLiteral("2025-01-05"));
        QCOMPARE(dateOf(con, "SELECT yxq FROM kcmx WHERE ph='D3'"), QStringLiteral("2027-06-30"));
        // The handler recorded is the session operator set above, not a value from the sheet.
        QCOMPARE(db::scalar(con, "SELECT jsr FROM hd").toString().trimmed(), QStringLiteral("0009"));
    }

    // Item import: a price that is not a number stores 0, and wholly blank rows within the
    // sheet count as empty records.
    void itemSheet_data() { stockfixtures::addEngineFileRows({"import_dates.xls", "import_dates.xlsx"}); }
    void itemSheet()
    {
        QFETCH(QString, file);
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // Arguments in order: file, sheet, code prefix (none), category.
        const auto r = ItemImport::Run(t->fdm(), {fixture(file), QStringLiteral("价格和空行"), QString(), kKind});
        QCOMPARE(r.outcome, ItemImport::Outcome::Imported);
        // 5 records = 3 imported + 0 errors + 2 blank rows.
        QCOMPARE(r.label, QStringLiteral("共5条,正确导入3条,错误0条,空纪录2条,点此查看错误的信息！"));
        // Item 101's three prices are not numbers in the sheet and each stores 0.00, while 102's
        // readable price keeps 1.50.
        QCOMPARE(Money::fromVariant(db::scalar(con, "SELECT jhj FROM product WHERE Proid='101'")).toString(),
                 QStringLiteral("0.00"));
        QCOMPARE(Money::fromVariant(db::scalar(con, "SELECT cxj FROM product WHERE Proid='101'")).toString(),
                 QStringLiteral("0.00"));
        QCOMPARE(Money::fromVariant(db::scalar(con, "SELECT xsj FROM product WHERE Proid='101'")).toString(),
                 QStringLiteral("0.00"));
        QCOMPARE(Money::fromVariant(db::scalar(con, "SELECT jhj FROM product WHERE Proid='102'")).toString(),
                 QStringLiteral("1.50"));
    }

    // A stocktake sheet longer than the grid: the first 999 rows are taken and the window says
    // how many were left out.
    void longStocktakeSheet_data() { stockfixtures::addEngineFileRows({"stocktake_long.xls", "stocktake_long.xlsx"}); }
    void longStocktakeSheet()
    {
        QFETCH(QString, file);
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        seed(t->con());
        ui::ScopedAnswerer ans;
        TFkfpd w;
        // Answers the open-file dialog that RzBitBtn4 brings up.
        ans->nextOpenFile = fixture(file);
        w.RzBitBtn4->click();
        // 3 rows left out means the fixture holds 1002 data rows.
        QCOMPARE(ans->last(), QStringLiteral("盘点单最多999行，Excel表格后面的3行没有导入！"));
        // Grid rows 0 and 998 are the first and last of the 999 taken, batches L0001 and L0999.
        QCOMPARE(w.RowCells(0).value(Stocktake::ColBatch), QStringLiteral("L0001"));
        QCOMPARE(w.RowCells(998).value(Stocktake::ColBatch), QStringLiteral("L0999"));
    }
};

QTEST_MAIN(TestImportCases)
#include "tst_importcases.moc"
