// The opening-stock import of one sheet: a row of quantity 0 is taken, figures with more places
// than their columns (a formula such as =10/3) are rounded to those places alike on both
// engines, and a long sheet of one item is imported in time.

#include "common/TestDb.h"
#include "core/Pdm.h"
#include "platform/db/Sql.h"
#include "platform/excel/ExcelReader.h"
#include "platform/excel/ExcelWriter.h"
#include "storeroom/GoodsReceipt.h"
#include "storeroom/ItemImport.h"
#include "storeroom/StockImport.h"
#include "model/StockQuantity.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kKind = QStringLiteral("0000XHP");

void addItem(const QSqlDatabase& con, const QString& code, const QString& name)
{
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,kinid,degree,jhj,cxj,xsj,xmkc)"
                 " VALUES(:id,:name,'',:kind,:kind2,'盒',1,1,2,TRUE)")
        .bind(":id", code)
        .bind(":name", name)
        .bind(":kind", kKind)
        .bind(":kind2", kKind)
        .exec();
}

// A sheet of opening stock: code, quantity, price and batch number per row.
QString writeStockSheet(const QTemporaryDir& dir, const QList<QVariantList>& rows)
{
    const QString file = dir.filePath(QStringLiteral("stock.xlsx"));
    QList<QVariantList> full;
    for (const QVariantList& r : rows)
        full << QVariantList{r.value(0), QStringLiteral("品名"), r.value(1), r.value(2), QString(), r.value(3), QString()};
    if (!excel::writeXlsx(file, QStringLiteral("Sheet1"), StockImport::Headers(), full))
        qFatal("cannot write %s", qPrintable(file));
    return file;
}

StockImport::Result importStock(TFdm& dm, const QString& file)
{
    StockImport::Options o;
    o.fileName = file;
    o.sheet = QStringLiteral("Sheet1");
    o.operatorCode = QStringLiteral("0001");
    return StockImport::Run(dm, o);
}

} // namespace

class TestOpeningStock : public QObject {
    Q_OBJECT
private slots:
    // Quantity 0 is a row like any other; =10/3 is 3.33333 boxes at 0.33, stored the same on
    // both engines; a negative quantity still fails the sheet and names its row.
    void zeroAndFormulaFigures_data() { testdb::addEngineRows(); }
    void zeroAndFormulaFigures()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addItem(con, "001", "阿莫西林胶囊");
        QTemporaryDir dir;
        const QString bad = writeStockSheet(dir, {{"001", -1, 1, "N1"}});
        StockImport::Result r = importStock(t->fdm(), bad);
        QCOMPARE(r.outcome, StockImport::Outcome::Failed);
        QCOMPARE(r.errorLines, QStringList{QStringLiteral("Excel第2行 编号--001：数量 -1 必须是不小于0的数字")});

        const QString file = writeStockSheet(dir, {{"001", 0, 2.5, "Z0"}, {"001", 10.0 / 3, 1.0 / 3, "F3"}});
        r = importStock(t->fdm(), file);
        QCOMPARE(r.outcome, StockImport::Outcome::Imported);
        QCOMPARE(r.good, 2);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM kcmx WHERE ph='Z0' AND kc=0").toInt(), 1);
        QCOMPARE(stock::quantityText(stock::quantityOf(db::scalar(con, "SELECT kc FROM kcmx WHERE ph='F3'"))),
                 QStringLiteral("3.33333"));
        QCOMPARE(stock::quantityText(stock::quantityOf(db::scalar(con, "SELECT sl FROM hdmx WHERE ph='F3'"))),
                 QStringLiteral("3.33333"));
        QCOMPARE(Money::fromVariant(db::scalar(con, "SELECT jhj FROM hdmx WHERE ph='F3'")).toString(),
                 QStringLiteral("0.33"));
        QCOMPARE(Money::fromVariant(db::scalar(con, "SELECT je FROM hdmx WHERE ph='F3'")).toString(),
                 QStringLiteral("1.10"));   // 3.33333 x 0.33

        // The receipt's sheet rounds the same way.
        const QString receipt = dir.filePath(QStringLiteral("receipt.xlsx"));
        QVERIFY(excel::writeXlsx(receipt, QStringLiteral("Sheet1"), GoodsReceipt::SheetHeaders(),
                                 {{"001", "阿莫西林胶囊", 10.0 / 3, "盒", QString(), 1.0 / 3, "F3", QString()}}));
        QList<GoodsReceipt::Line> lines;
        const GoodsReceipt::Result read = GoodsReceipt::ReadSheet(receipt, &lines);
        QVERIFY2(read.ok, qPrintable(read.message));
        QCOMPARE(lines.value(0).quantity, QStringLiteral("3.33333"));
        QCOMPARE(lines.value(0).price, QStringLiteral("0.33"));
    }

    // Item prices keep the four places of their columns on both engines.
    void itemPricesRoundToTheirColumn_data() { testdb::addEngineRows(); }
    void itemPricesRoundToTheirColumn()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("items.xlsx"));
        QStringList headers = ItemImport::Headers();
        QVariantList row;
        for (const QString& h : headers) {
            if (h == QStringLiteral("编号"))
                row << QStringLiteral("P1");
            else if (h == QStringLiteral("名称"))
                row << QStringLiteral("三分之一");
            else if (h == QStringLiteral("进货价"))
                row << 1.0 / 3;
            else if (h == QStringLiteral("销售价"))
                row << 2.0 / 3;
            else
                row << QString();
        }
        QVERIFY(excel::writeXlsx(file, QStringLiteral("Sheet1"), headers, {row}));
        const auto r = ItemImport::Run(t->fdm(), {file, QStringLiteral("Sheet1"), QString(), kKind});
        QCOMPARE(r.outcome, ItemImport::Outcome::Imported);
        for (const auto& [column, expected] : {std::pair{"jhj", "0.3333"}, std::pair{"cxj", "0.3333"},
                                               std::pair{"xsj", "0.6667"}}) {
            const QVariant v = db::scalar(con, QStringLiteral("SELECT %1 FROM product WHERE Proid='P1'").arg(column));
            // Eight places show what is stored beyond the column's four.
            QCOMPARE(QString::number(v.toDouble(), 'f', 8), QString::fromLatin1(expected) + QStringLiteral("0000"));
        }
    }

    // A long sheet of one item, each row its own batch: every row lands, and the time is
    // reported. QUVELA_IMPORT_ROWS sets the size for a measuring run (20000 as a clinic's sheet).
    void longSheetOfOneItem_data() { testdb::addEngineRows(); }
    void longSheetOfOneItem()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addItem(con, "001", "阿莫西林胶囊");
        const int n = qEnvironmentVariableIsSet("QUVELA_IMPORT_ROWS") ? qEnvironmentVariableIntValue("QUVELA_IMPORT_ROWS")
                                                                      : 1000;
        QTemporaryDir dir;
        QList<QVariantList> rows;
        for (int i = 0; i < n; ++i)
            rows << QVariantList{"001", 2, 1.5, QStringLiteral("L%1").arg(i, 5, 10, QLatin1Char('0'))};
        const QString file = writeStockSheet(dir, rows);
        QElapsedTimer timer;
        timer.start();
        {
            excel::ExcelReader x;
            excel::SheetTable sheet;
            QVERIFY(x.open(file) && x.readSheet(QStringLiteral("Sheet1"), &sheet, StockImport::Headers()));
        }
        const qint64 reading = timer.restart();
        const StockImport::Result r = importStock(t->fdm(), file);
        qInfo("%d opening-stock rows: %lld ms (reading the sheet alone: %lld ms)", n, timer.elapsed(), reading);
        QCOMPARE(r.outcome, StockImport::Outcome::Imported);
        QCOMPARE(r.good, n);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM kcmx WHERE bh='001'").toInt(), n);
        QCOMPARE(stock::quantityOf(db::scalar(con, "SELECT SUM(kc) FROM kcmx WHERE bh='001'")),
                 qint64(2) * n * stock::kQuantityScale);
        QCOMPARE(db::scalar(con, "SELECT COUNT(DISTINCT pkcode) FROM kcmx").toInt(), n);
    }
};

QTEST_MAIN(TestOpeningStock)
#include "tst_openingstock.moc"
