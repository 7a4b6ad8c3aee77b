#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/excel/ExcelReader.h"
#include "platform/excel/ExcelWriter.h"
#include "platform/ui/Dialogs.h"
#include "storeroom/Pkfpd.h"
#include "storeroom/Stocktake.h"
#include "storeroom/StockFixtures.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>
#include <utility>

using testdb::TestDatabase;
using Line = Stocktake::Line;

using stockfixtures::fixture;

namespace {

const QDate kDay(2026, 12, 14);
const QDate kExpiry(2027, 6, 30);

void addItem(const QSqlDatabase& con, const QString& code, const QString& name)
{
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,kinid,standard,degree,xmkc) "
                 "VALUES(:id,:name,'','0000XHP','0000XHP','10ml','盒',TRUE)")
        .bind(":id", code)
        .bind(":name", name)
        .exec();
}

QString addBatch(const QSqlDatabase& con, const QString& code, const QString& batch, const QDate& expiry,
                 const QString& warehouse, double quantity)
{
    db::Sql(con, "INSERT INTO kcmx(bh,ph,yxq,dw,CkNum,kc,Kcbszt) VALUES(:bh,:ph,:yxq,'盒',:ck,:kc,FALSE)")
        .bind(":bh", code)
        .bind(":ph", batch)
        .bind(":yxq", expiry)
        .bind(":ck", warehouse)
        .bind(":kc", quantity)
        .exec();
    return db::scalar(con, "SELECT MAX(kcid) FROM kcmx").toString();
}

double stockOf(const QSqlDatabase& con, const QString& kcid)
{
    return db::scalar(con, "SELECT kc FROM kcmx WHERE kcid=:id", {{":id", kcid.toLongLong()}}).toDouble();
}
int count(const QSqlDatabase& con, const QString& sql) { return db::scalar(con, sql).toInt(); }

Line line(const QString& code, const QString& name, const QString& counted, const QString& system,
          const QString& batch, const QString& expiry = QString())
{
    Line l;
    l.code = code;
    l.name = name;
    l.counted = counted;
    l.system = system;
    l.unit = "盒";
    l.batch = batch;
    l.expiry = expiry;
    return l;
}

Stocktake::Count stocktake(const QList<Line>& lines)
{
    Stocktake::Count c;
    c.warehouseCode = "000";
    c.warehouseName = "默认库房";
    c.operatorCode = "0001";
    c.lines = lines;
    return c;
}

void seedItems(const QSqlDatabase& con)
{
    addItem(con, "001", "阿莫西林胶囊");
    addItem(con, "002", "医用纱布");
}

} // namespace

class TestStocktake : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("QUVELA_SOURCE_DIR"), "QUVELA_SOURCE_DIR names the source tree");
        Sess().OperatorCode = "0001";
        Sess().StoreCode = "000";
    }

    // Each batch (item, batch number, expiry, warehouse) moves by the count less the system
    // quantity; each line records the count and the system quantity; a batch not found is made
    // with the count.
    void countsReplaceQuantities_data() { testdb::addEngineRows(); }
    void countsReplaceQuantities()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seedItems(con);
        const QString a = addBatch(con, "001", "B1", kExpiry, "000", 30);
        const QString aElsewhere = addBatch(con, "001", "B1", kExpiry, "002", 30);
        const QString b = addBatch(con, "002", "0012", QDate(), "000", 7.5);

        const auto r = Stocktake::Save(t->fdm(),
                                       stocktake({line("001", "阿莫西林胶囊", "28", "30", "B1", "2027-06-30"),
                                                  line("002", "医用纱布", "3.5", "7.5", "0012"), Line(),
                                                  line("001", "阿莫西林胶囊", "0", "", "N1", "2028-12-31")}),
                                       kDay);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, QStringLiteral("保存成功！"));
        QCOMPARE(r.number, QStringLiteral("PD26121400000000"));

        QCOMPARE(stockOf(con, a), 28.0);
        QCOMPARE(stockOf(con, aElsewhere), 30.0);
        QCOMPARE(stockOf(con, b), 3.5);
        db::Sql made(con, "SELECT * FROM kcmx WHERE ph='N1'");
        made.exec();
        QVERIFY(made.next());
        QCOMPARE(made.toDouble("kc"), 0.0);
        QCOMPARE(made.trimmed("bh"), QStringLiteral("001"));
        QCOMPARE(made.trimmed("CkNum"), QStringLiteral("000"));
        QCOMPARE(made.dateTime("yxq").date(), QDate(2028, 12, 31));
        QCOMPARE(made.trimmed("dw"), QStringLiteral("盒"));
        QVERIFY(!made.toBool("Kcbszt"));
        QVERIFY(!made.next());

        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hd WHERE hdlx='PD' AND hdghsgm='000' AND hdghsmc='默认库房'"), 1);
        // Counted in hdmxsl, the system quantity beside it in hdmxdj.
        const struct {
            const char* batch;
            double counted, system;
        } lines[] = {{"B1", 28, 30}, {"0012", 3.5, 7.5}, {"N1", 0, 0}};
        db::Sql mx(con, "SELECT * FROM Hdmx WHERE Hdmxdh='PD26121400000000' ORDER BY hdmxsl DESC");
        mx.exec();
        QList<std::tuple<QString, double, double>> stored;
        while (mx.next()) {
            QCOMPARE(mx.toInt("hdmxzl"), 4);
            QCOMPARE(mx.trimmed("hdmxghbm"), QStringLiteral("000"));
            QCOMPARE(mx.trimmed("hdmxck"), QStringLiteral("默认库房"));
            QCOMPARE(mx.money("hdmxje").toString(), QStringLiteral("0.00"));
            stored << std::tuple{mx.trimmed("hdmxph"), mx.toDouble("hdmxsl"), mx.toDouble("hdmxdj")};
        }
        QCOMPARE(stored.size(), 3);
        for (const auto& l : lines)
            QVERIFY2(stored.contains(std::tuple{QString::fromLatin1(l.batch), l.counted, l.system}), l.batch);
    }

    // The checks name every failing line and write nothing; a failure inside the transaction
    // undoes every line before it.
    void refusesAndRollsBack_data() { testdb::addEngineRows(); }
    void refusesAndRollsBack()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seedItems(con);
        const QString a = addBatch(con, "001", "B1", kExpiry, "000", 30);
        const Line ok = line("001", "阿莫西林胶囊", "28", "30", "B1", "2027-06-30");
        const struct {
            const char* what;
            QList<Line> lines;
            const char* message;
        } cases[] = {
            {"codes", {ok, line("404", "", "1", "", "X"), ok, ok, line("405", "", "1", "", "X")}, "第2,5,行编码不存在！"},
            {"names", {line("001", "无此品", "1", "", "B1")}, "第1,行名称不存在！"},
            {"no count", {ok, line("001", "", "", "30", "B1")}, "第2,行实际数量不合法！"},
            {"count not a number", {line("001", "", "1.2.3", "", "B1")}, "第1,行实际数量不合法！"},
            {"negative count", {line("001", "", "-1", "", "B1")}, "第1,行实际数量不合法！"},
            {"system quantity", {line("001", "", "1", "三十", "B1")}, "第1,行软件数量不合法！"},
            {"expiry", {line("001", "", "1", "", "B1", "*")}, "第1,行有效期不合法！"},
        };
        for (const auto& c : cases) {
            const auto r = Stocktake::Save(t->fdm(), stocktake(c.lines), kDay);
            QVERIFY2(!r.ok, c.what);
            QCOMPARE(r.message, QString::fromUtf8(c.message));
            QCOMPARE(count(con, "SELECT COUNT(*) FROM Hd"), 0);
            QCOMPARE(count(con, "SELECT COUNT(*) FROM Hdmx"), 0);
            QCOMPARE(stockOf(con, a), 30.0);
        }

        // Batches of 1000 or more are refused by the table: the second line fails after the
        // first has set its batch and written its line.
        stockfixtures::refuseBatchesFrom1000(con);
        const QString fresh = addBatch(con, "001", "B1", kExpiry, "000", 30);
        const auto r = Stocktake::Save(t->fdm(), stocktake({ok, line("002", "", "5000", "", "G1")}), kDay);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("保存失败！"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hd"), 0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hdmx"), 0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx"), 1);
        QCOMPARE(stockOf(con, fresh), 30.0);
    }

    // Counts from "Sheet1" of a workbook: headers in any order, extra columns passed over, codes
    // and batch numbers kept as text, dates as yyyy-MM-dd; a missing header or a bad row gives its
    // message and no rows; the rows go into lines 1.. and later lines stay.
    void countsFromSheet_data()
    {
        stockfixtures::addEngineFileRows({"stocktake_counts.xls", "stocktake_counts.xlsx"});
    }
    void countsFromSheet()
    {
        QFETCH(QString, file);
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QString path = fixture(file);

        const struct {
            const char* sheet;
            const char* message;
        } refused[] = {
            // The grid's own title "有效期" is not the sheet's "有效期至".
            {"缺列", "Execl文件缺少表头 有效期至 ,请到Excel文件增加该表头！"},
            {"坏行", "Excel第3行的实际数量 abc 不合法！"},
            {"Sheet2", "Excel文件中没有名为 Sheet2 的工作表！"},
        };
        for (const auto& c : refused) {
            QList<Line> rows{line("x", "", "1", "", "")};
            const auto r = Stocktake::ReadSheet(path, &rows, QString::fromUtf8(c.sheet));
            QVERIFY(!r.ok);
            QCOMPARE(r.message, QString::fromUtf8(c.message));
            QVERIFY(rows.isEmpty());
        }

        QList<Line> rows;
        const auto read = Stocktake::ReadSheet(path, &rows);
        QVERIFY2(read.ok, qPrintable(read.message));
        const QList<QStringList> expected = {
            {"001", "阿莫西林胶囊", "0.25g*24", "28", "30", "盒", "B1", "2027-06-30", "2025-01-01", "", ""},
            {"002", "医用纱布", "", "3.5", "7.5", "卷", "0012", "", "", "", ""},
            {"001", "阿莫西林胶囊", "0.25g*24", "0", "", "盒", "N1", "2028-12-31", "", "", ""},
        };
        QCOMPARE(rows.size(), expected.size());
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(Stocktake::Cells(rows[i]), expected[i]);

        QList<Line> grid;
        for (int i = 0; i < 4; ++i)
            grid << line("009", "", "", "", QString::number(i));
        Stocktake::PlaceRows(&grid, rows);
        QCOMPARE(grid.size(), Stocktake::MaxLines);
        QCOMPARE(grid[2].batch, QStringLiteral("N1"));
        QCOMPARE(grid[3].batch, QStringLiteral("3"));

        // The counts save as read.
        seedItems(con);
        const QString a = addBatch(con, "001", "B1", kExpiry, "000", 30);
        const QString b = addBatch(con, "002", "0012", QDate(), "000", 7.5);
        const auto r = Stocktake::Save(t->fdm(), stocktake(rows), kDay);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(stockOf(con, a), 28.0);
        QCOMPARE(stockOf(con, b), 3.5);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx WHERE ph='N1' AND kc=0"), 1);
    }

    // The grid kept as a workbook: "Sheet1" with the import's headers, codes as text, and it
    // reads back line for line.
    void sheetWrittenReadsBack()
    {
        QTemporaryDir dir;
        QCOMPARE(Stocktake::SheetFileName(QDateTime(QDate(2026, 12, 14), QTime(9, 5))),
                 QStringLiteral("库房盘点表2612140905.xlsx"));
        const QString file = dir.filePath(Stocktake::SheetFileName());
        QList<Line> grid{line("001", "阿莫西林胶囊", "28", "30", "0012", "2027-06-30"),
                         line("002", "医用纱布", "", "7.5", "G1")};
        grid[0].produced = "2025-01-01";
        grid[0].standard = "0.25g*24";
        grid[0].readAt = "2026-12-14 09:05:07";
        grid << Line() << Line();
        const auto w = Stocktake::WriteSheet(file, grid);
        QVERIFY2(w.ok, qPrintable(w.message));

        excel::ExcelReader x;
        QVERIFY(x.open(file));
        QCOMPARE(x.sheetNames(), QStringList{"Sheet1"});
        excel::SheetTable t;
        QVERIFY(x.readSheet("Sheet1", &t));
        QCOMPARE(t.headers,
                 QStringList({"编码", "名称", "规格", "实际数量", "软件数量", "单位", "批号", "有效期至", "生产日期", "位置",
                              "读取时间"}));
        QCOMPARE(t.rowCount(), 2);

        QList<Line> back;
        const auto r = Stocktake::ReadSheet(file, &back);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(back.size(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(Stocktake::Cells(back[i]), Stocktake::Cells(grid[i]));
    }

    // The window: the list shows batches without stock too; "全部导出" fills lines 1.., "单个导出"
    // of a batch already there empties its count; the grid is kept as a workbook and imported;
    // the save sets the stock and clears the grid.
    void stocktakeWindow_data() { testdb::addEngineRows(); }
    void stocktakeWindow()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seedItems(con);
        const QString a = addBatch(con, "001", "B1", kExpiry, "000", 30);
        const QString empty = addBatch(con, "002", "G1", QDate(), "000", 0);
        QTemporaryDir dir;
        ui::ScopedAnswerer ans;
        TFkfpd w;
        w.show();
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_nr='打开库房盘点' AND xtrz_lb='DK'"), 1);
        QCOMPARE(w.DBGridEh7->model()->rowCount(), 2);

        w.RzBitBtn2->click();
        QCOMPARE(w.RowCells(0).mid(0, Stocktake::ColReadAt),
                 QStringList({"001", "阿莫西林胶囊", "10ml", "", "30", "盒", "B1", "2027-06-30", "", a}));
        QVERIFY(QDateTime::fromString(w.RowCells(0).value(Stocktake::ColReadAt), "yyyy-MM-dd HH:mm:ss").isValid());
        QVERIFY(w.AdvStringGrid1->isColumnHidden(Stocktake::ColBatchId));
        QVERIFY(w.AdvStringGrid1->isColumnHidden(Stocktake::ColReadAt));
        QCOMPARE(w.RowCells(1).value(Stocktake::ColSystem), QStringLiteral("0"));
        w.AdvStringGrid1->item(0, Stocktake::ColCounted)->setText("29");
        w.DBGridEh7->selectRow(0);
        w.RzBitBtn6->click();
        QVERIFY(w.RowCells(0).value(Stocktake::ColCounted).isEmpty());
        w.AdvStringGrid1->item(0, Stocktake::ColCounted)->setText("26");
        w.AdvStringGrid1->item(1, Stocktake::ColCounted)->setText("4");

        // Kept as a workbook, then the grid is emptied and the workbook imported again.
        ans->nextSaveFile = dir.filePath("counts");
        w.RzBitBtn5->click();
        QVERIFY(QFile::exists(dir.filePath("counts.xlsx")));
        QVERIFY2(QRegularExpression("^库房盘点表\\d{10}\\.xlsx$").match(ans->proposedSaveFile).hasMatch(),
                 qPrintable(ans->proposedSaveFile));
        w.ClearGrid();
        ans->nextOpenFile = dir.filePath("counts.xlsx");
        w.RzBitBtn4->click();
        QCOMPARE(ans->messages.last(), QStringLiteral("请确认数据所在的Excel的博名为Sheet1,如果不是请更改为Sheet1,是否继续？"));
        QCOMPARE(w.RowCells(0).value(Stocktake::ColCounted), QStringLiteral("26"));

        w.RzBitBtn3->click();
        QCOMPARE(ans->last(), QStringLiteral("保存成功！"));
        QCOMPARE(stockOf(con, a), 26.0);
        QCOMPARE(stockOf(con, empty), 4.0);
        QVERIFY(w.RowCells(0).value(0).isEmpty());

        // The same workbook imported and saved again, twice: the counts already stand, nothing moves.
        for (int round = 0; round < 2; ++round) {
            ans->nextOpenFile = dir.filePath("counts.xlsx");
            w.RzBitBtn4->click();
            w.RzBitBtn3->click();
            QCOMPARE(ans->last(), QStringLiteral("保存成功！"));
            QCOMPARE(stockOf(con, a), 26.0);
            QCOMPARE(stockOf(con, empty), 4.0);
        }
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hd WHERE hdlx='PD'"), 3);
    }

    // A sheet in the import's own layout (the nine headers, no batch id, no read time) gives
    // counts but not when its 软件数量 stood in the books: each line is read from the books at
    // import, and its count is set against that. A count moves a batch once: the same lines saved
    // again, or the sheet imported and saved again, leave the batch at the count; a corrected
    // count moves it by the correction; what the desk sold after the import stays sold.
    void sheetCountMovesBatchOnce_data() { testdb::addEngineRows(); }
    void sheetCountMovesBatchOnce()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seedItems(con);
        const QString a = addBatch(con, "001", "B1", kExpiry, "000", 10);
        const QString b = addBatch(con, "002", "G1", QDate(), "000", 10);
        QTemporaryDir dir;
        const QString file = dir.filePath("counts.xlsx");
        auto importSheet = [&](const char* countA, QList<Line>* rows) {
            QVERIFY(excel::writeXlsx(file, "Sheet1", Stocktake::SheetHeaders(),
                                     {{"001", "阿莫西林胶囊", "10ml", countA, 10, "盒", "B1", "", "2027-06-30"},
                                      {"002", "医用纱布", "10ml", 6, 10, "盒", "G1", "", ""}}));
            const auto r = Stocktake::ReadSheet(file, rows);
            QVERIFY2(r.ok, qPrintable(r.message));
            QVERIFY(rows->at(0).readAt.isEmpty());
            Stocktake::FillSystemQuantities(t->fdm(), "000", rows);
        };
        auto sell = [&](const QString& kcid, int n) {
            db::exec(con, QStringLiteral("UPDATE kcmx SET kc=kc-%1 WHERE kcid=%2").arg(n).arg(kcid));
        };
        auto save = [&](const QList<Line>& lines) {
            const auto r = Stocktake::Save(t->fdm(), stocktake(lines), kDay);
            QVERIFY2(r.ok, qPrintable(r.message));
        };
        auto stocks = [&] { return std::pair{stockOf(con, a), stockOf(con, b)}; };

        QList<Line> lines;
        importSheet("8", &lines);
        QCOMPARE(lines[1].system, QStringLiteral("10"));
        sell(b, 2);                                    // sold after the import, before the save
        save(lines);                                   // 001 10 -> 8; 002 10 counted 6, 2 sold -> 4
        QCOMPARE(stocks(), std::pair(8.0, 4.0));
        save(lines);                                   // the same lines again
        QCOMPARE(stocks(), std::pair(8.0, 4.0));
        // The same sheet imported again (a second on: times are kept to the second) reads the
        // books as they are now and states its counts again.
        const qint64 savedAt = t->fdm().ServerNow().toSecsSinceEpoch();
        QTRY_VERIFY_WITH_TIMEOUT(t->fdm().ServerNow().toSecsSinceEpoch() > savedAt, 60000);
        importSheet("8", &lines);
        QCOMPARE(lines[0].system, QStringLiteral("8"));
        QCOMPARE(lines[1].system, QStringLiteral("4"));
        save(lines);
        QCOMPARE(stocks(), std::pair(8.0, 6.0));
        importSheet("9", &lines);                      // the sheet corrected from 8 to 9
        save(lines);
        QCOMPARE(stocks(), std::pair(9.0, 6.0));
        sell(a, 1);                                    // 9 -> 8 at the desk
        lines[0].counted = "10";                       // the count corrected from 9 to 10 in the grid
        save(lines);
        QCOMPARE(stocks(), std::pair(9.0, 6.0));       // 8 + (10 - 9)
        // Each line keeps the books' figure it was read with, not the sheet's 软件数量.
        const struct {
            int system, lines;
        } kept[] = {{10, 2}, {4, 1}, {6, 2}};
        for (const auto& k : kept)
            QCOMPARE(count(con, QStringLiteral("SELECT COUNT(*) FROM Hdmx WHERE hdmxbm='002' AND hdmxsl=6 AND hdmxdj=%1")
                                    .arg(k.system)),
                     k.lines);
    }

    // The same through the window: a sheet in the import's layout imported and saved twice moves
    // the batch once, and the grid shows the books' figure beside the count.
    void windowImportsSheetOnce_data() { testdb::addEngineRows(); }
    void windowImportsSheetOnce()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seedItems(con);
        const QString a = addBatch(con, "001", "B1", kExpiry, "000", 3);
        QTemporaryDir dir;
        const QString file = dir.filePath("counts.xlsx");
        QVERIFY(excel::writeXlsx(file, "Sheet1", Stocktake::SheetHeaders(),
                                 {{"001", "阿莫西林胶囊", "10ml", 1.75, 3, "盒", "B1", "", "2027-06-30"}}));
        ui::ScopedAnswerer ans;
        TFkfpd w;
        w.show();
        for (const char* shown : {"3", "1.75"}) {
            ans->nextOpenFile = file;
            w.RzBitBtn4->click();
            QCOMPARE(w.RowCells(0).value(Stocktake::ColSystem), QString::fromLatin1(shown));
            w.RzBitBtn3->click();
            QCOMPARE(ans->last(), QStringLiteral("保存成功！"));
            QCOMPARE(stockOf(con, a), 1.75);
        }
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hd WHERE hdlx='PD'"), 2);
    }
};

QTEST_MAIN(TestStocktake)
#include "tst_stocktake.moc"
