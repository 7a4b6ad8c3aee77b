/*
 * Tests that stock quantities stay exact to five decimal places on every path that changes a
 * batch's stock, using a seeded test database. The anonymous-namespace helpers seed one product, a
 * second warehouse and a client. They then build and save goods receipts, outgoing stock
 * documents, stocktake counts and desk charge lines for that one item, all dated kDay. For each
 * row added by testdb::addEngineRows, a test opens a fresh database, points the global Fdm at it
 * and seeds it before any helper runs; initTestCase sets up the session once. Checks read kcmx,
 * Hd, Hdmx, kcbs and xtrz directly instead of going through the code under test.
 */
#include "common/ShownLines.h"
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "storeroom/GoodsReceipt.h"
#include "storeroom/Pdqkc.h"
#include "storeroom/StockAlerts.h"
#include "storeroom/StockDocs.h"
#include "model/StockQuantity.h"
#include "storeroom/Stocktake.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using testdb::TestDatabase;

namespace {

// Every document these helpers and the write-off calls save is dated with this one day.
const QDate kDay(2026, 12, 14);
// Formatted as yyyy-MM-dd on both receipt and stocktake lines, so a counted line carries the same
// expiry as the batch it was received into.
const QDate kExpiry(2027, 6, 30);
// The only product code in every test; batchIn filters on it.
const QString kItem = QStringLiteral("001");
const QString kName = QStringLiteral("阿莫西林胶囊");

// Must run before any helper saves. It adds the product row for kItem, warehouse "002" as the
// target of outgoing documents, and the employee row that priced() names as client.
void seed(const QSqlDatabase& con)
{
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,kinid,standard,degree,xmkc,xsj,cxj,Usesl) "
                 "VALUES(:id,:name,'amxl','0000XHP','0000XHP','10ml','盒',TRUE,2,1,0)")
        .bind(":id", kItem)
        .bind(":name", kName)
        .exec();
    db::exec(con, "INSERT INTO Base(code,mc) VALUES('002','二号库房')");
    db::exec(con, "INSERT INTO Emp_jbzl(Empid,Empname,Empdj) VALUES('0000000101','张三','0001')");
}

// The batch's stock exactly as stored: the figure a clinic reads off the table.
double stored(const QSqlDatabase& con, qlonglong kcid)
{
    // A missing row gives an invalid QVariant, which reads as 0.
    return db::scalar(con, "SELECT kc FROM kcmx WHERE kcid=:id", {{":id", kcid}}).toDouble();
}

// MIN picks the lowest batch id when the item has several batches in the warehouse. With none, MIN
// is NULL and toLongLong gives 0.
qlonglong batchIn(const QSqlDatabase& con, const QString& warehouse)
{
    return db::scalar(con, "SELECT MIN(kcid) FROM kcmx WHERE bh=:bh AND CkNum=:ck",
                      {{":bh", kItem}, {":ck", warehouse}})
        .toLongLong();
}

int count(const QSqlDatabase& con, const QString& sql) { return db::scalar(con, sql).toInt(); }

// Quantity goes in as text, so the save parses exactly what a user would type. Batch B1 and
// kExpiry are fixed, and unit defaults to the box. A receipt in another unit becomes a separate
// batch, as stocktakeMatchesBatchById relies on.
GoodsReceipt::Result receive(TFdm& dm, const QString& quantity, const QString& unit = QStringLiteral("盒"))
{
    GoodsReceipt::Receipt r;
    r.supplierCode = "G01";
    r.supplierName = "北禾制药";
    r.operatorCode = "0001";
    GoodsReceipt::Line l;
    l.code = kItem;
    l.name = kName;
    l.unit = unit;
    l.quantity = quantity;
    l.price = "1";
    l.batch = "B1";
    l.expiry = kExpiry.toString("yyyy-MM-dd");
    r.lines << l;
    return GoodsReceipt::Save(dm, r, kDay);
}

// Moves the quantity out of batch kcid in "000", with "002" as target. The batch is named by its
// kcid as text, and kind selects loss, transfer or requisition.
StockDocs::Result moveOut(TFdm& dm, MovementKind kind, qlonglong kcid, const QString& quantity)
{
    StockDocs::Document d;
    d.kind = kind;
    d.warehouseCode = "000";
    d.warehouseName = "默认库房";
    d.targetCode = "002";
    d.targetName = "二号库房";
    d.staffCode = "Y01";
    d.operatorCode = "0001";
    StockDocs::Line l;
    l.code = kItem;
    l.name = kName;
    l.quantity = quantity;
    l.batchId = QString::number(kcid);
    d.lines << l;
    return StockDocs::Save(dm, d, kDay);
}

// A kcid of 0 leaves batchId empty, so the line is a typed one that names no batch. Only code,
// batch number and expiry are left to find it by.
Stocktake::Line countLine(qlonglong kcid, const QString& counted, const QString& system)
{
    Stocktake::Line l;
    l.code = kItem;
    l.name = kName;
    l.counted = counted;
    l.system = system;
    l.unit = "盒";
    l.batch = "B1";
    l.expiry = kExpiry.toString("yyyy-MM-dd");
    l.batchId = kcid ? QString::number(kcid) : QString();
    return l;
}

Stocktake::Result countStock(TFdm& dm, const QList<Stocktake::Line>& lines)
{
    Stocktake::Count c;
    c.warehouseCode = "000";
    c.warehouseName = "默认库房";
    c.operatorCode = "0001";
    c.lines = lines;
    return Stocktake::Save(dm, c, kDay);
}

// Unit ratio 1 makes baseQuantity equal to quantity. batchId ties the desk line to the batch it
// draws stock from.
NewChargeLine priced(qlonglong kcid, const QString& quantity)
{
    NewChargeLine l;
    l.itemCode = kItem;
    l.quantity = quantity;
    l.kind = chargeline::kNormal;
    l.unitRatio = "1";
    l.baseQuantity = quantity;
    l.baseUnit = "盒";
    l.saleUnit = "盒";
    l.batchId = QString::number(kcid);
    l.unitPrice = "2";
    l.clientId = "0000000101";
    l.clientName = "张三";
    l.doctorCode = "Y01";
    l.operatorCode = "0001";
    return l;
}

} // namespace

class TestStockQuantities : public QObject {
    Q_OBJECT
private slots:
    // Operator "0001" and store "000" match what the helpers write. All rights are granted, so
    // permission checks pass except where writeOffIsLossReport sets KF_BS itself.
    void initTestCase()
    {
        Sess().OperatorCode = "0001";
        Sess().StoreCode = "000";
        Sess().Rights.grantAll();
    }

    // The rule itself: typed quantities are exact to five places, stored doubles are read as the
    // figure they stand for, and the desk's doubles round the same way.
    void quantityRule()
    {
        // Units are the quantity times 100000: "0.7" gives 70000 and "0.00001" gives 1. A sixth
        // decimal, an exponent, empty text and non-digits are all refused.
        const struct {
            const char* text;
            bool ok;
            qint64 units;
        } typed[] = {{"0.7", true, 70000}, {"12", true, 1200000}, {"-2.5", true, -250000}, {"0.00001", true, 1},
                     {"0.000001", false, 0}, {"1e3", false, 0}, {"", false, 0}, {"一", false, 0}};
        for (const auto& t : typed) {
            qint64 u = 0;
            QCOMPARE(stock::parseQuantity(QString::fromUtf8(t.text), &u), t.ok);
            if (t.ok)
                QCOMPARE(u, t.units);
        }
        // Ten additions of 0.1 give a double just off 1.0, yet quantityOf still reads it as
        // 100000.
        double tenth = 0;
        for (int i = 0; i < 10; ++i)
            tenth += 0.1;
        QVERIFY(tenth != 1.0);   // the drift the rule is there for
        QCOMPARE(stock::quantityOf(QVariant(tenth)), qint64(100000));
        QCOMPARE(stock::quantityOf(QVariant(0.7 + 0.1)), qint64(80000));
        // Stored text with trailing zeros reads the same as the double 0.8, and a NULL value reads
        // as 0.
        QCOMPARE(stock::quantityOf(QVariant(QStringLiteral("0.80000"))), qint64(80000));
        QCOMPARE(stock::quantityOf(QVariant()), qint64(0));
        QCOMPARE(stock::roundQuantity(0.7 + 0.1), 0.8);
        // quantityText drops trailing zeros, so 80000 prints as "0.8", not "0.80000".
        QCOMPARE(stock::quantityText(80000), QStringLiteral("0.8"));
        QCOMPARE(stock::quantityText(-250000), QStringLiteral("-2.5"));
    }

    // One batch through every kind of move, with fractions that do not add up in binary; after
    // each move the stored stock is the figure a clinic works out by hand.
    void everyMoveKeepsExactStock_data() { testdb::addEngineRows(); }
    void everyMoveKeepsExactStock()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        TFdm& dm = t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        ChargeLines desk(DeskContext(dm, Sess()));
        QString pricedLine;
        QList<Stocktake::Line> sheet;   // a stocktake sheet made at one point, saved later

        // MakeSheet only reads the batch into sheet. SaveSheet saves that sheet later, after other
        // moves have changed the stock.
        enum class Move { Receive, Loss, Transfer, Requisition, Price, Unprice, WriteOff, MakeSheet, SaveSheet };
        struct Step {
            const char* what;
            Move move;
            const char* quantity;
            double here, there;   // stock in "000" and in "002" afterwards
        };
        // Each here/there pair is the hand-worked stock. Receiving 0.7 then 0.1 and losing 0.8
        // must leave exactly 0, not a binary remainder.
        QList<Step> steps = {
            {"receive 0.7", Move::Receive, "0.7", 0.7, 0},
            {"receive 0.1", Move::Receive, "0.1", 0.8, 0},
            {"loss of all 0.8", Move::Loss, "0.8", 0, 0},
        };
        // Ten receipts of 0.1 starting from 0 must pass through each tenth and end at exactly 1.0.
        static const double tenths[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
        for (double v : tenths)
            steps << Step{"receive 0.1 (of ten)", Move::Receive, "0.1", v, 0};
        // Worked through: 1.0 minus a 0.3 transfer is 0.7 here and 0.3 there. A 0.6 requisition
        // leaves 0.1 and adds nothing to "002". Pricing 0.1 leaves 0, deleting that line gives it
        // back, and writing it off leaves 0. The sheet reads 0, and 0.7 arrives afterwards.
        // Counting 0.3 against the sheet's 0 then adds the 0.3 difference, giving 1.0 rather than
        // 0.3.
        steps << Step{"transfer 0.3", Move::Transfer, "0.3", 0.7, 0.3}
              << Step{"requisition 0.6", Move::Requisition, "0.6", 0.1, 0.3}
              << Step{"priced at the desk 0.1", Move::Price, "0.1", 0, 0.3}
              << Step{"desk line deleted", Move::Unprice, "0.1", 0.1, 0.3}
              << Step{"written off 0.1", Move::WriteOff, "0.1", 0, 0.3}
              << Step{"stocktake sheet made at 0", Move::MakeSheet, "", 0, 0.3}
              << Step{"receive 0.7 after the sheet", Move::Receive, "0.7", 0.7, 0.3}
              << Step{"counted 0.3 of the 0 on the sheet", Move::SaveSheet, "0.3", 1.0, 0.3};

        for (const Step& s : steps) {
            const QString q = QString::fromLatin1(s.quantity);
            // Re-read before each step; the count check below shows it stays the same batch row
            // throughout.
            const qlonglong here = batchIn(con, "000");
            QString failure;
            switch (s.move) {
            case Move::Receive: {
                const auto r = receive(dm, q);
                failure = r.ok ? QString() : r.message;
                break;
            }
            case Move::Loss:
            case Move::Transfer:
            case Move::Requisition: {
                // Only the document kind differs between these three steps; the batch, warehouse
                // and target are the same.
                const MovementKind kind = s.move == Move::Loss       ? MovementKind::Loss
                    : s.move == Move::Transfer                      ? MovementKind::Transfer
                                                                    : MovementKind::Requisition;
                const auto r = moveOut(dm, kind, here, q);
                failure = r.ok ? QString() : r.message;
                break;
            }
            case Move::Price: {
                // The new line's id is kept so the Unprice step can find that same line again.
                const auto r = desk.addLine(priced(here, q));
                pricedLine = r.pkid;
                failure = r.ok ? QString() : r.message;
                break;
            }
            case Move::Unprice: {
                ShownLine shown;
                // Looks up the displayed line by client id and the kept line id; deleteLine takes
                // the displayed form.
                testlines::shown(desk, QStringLiteral("0000000101"), pricedLine, &shown);
                const auto r = desk.deleteLine(shown);
                failure = r.ok ? QString() : r.message;
                break;
            }
            case Move::WriteOff: {
                const auto r = StockAlerts::WriteOffBatch(dm, here, q, "0001", kDay);
                // WriteOffBatch returns an outcome instead of a message; Message turns any outcome
                // other than Done into text.
                failure = r == StockAlerts::WriteOff::Done ? QString() : StockAlerts::Message(r);
                break;
            }
            case Move::MakeSheet:
                // The system figure is the stored kc passed through quantityOf and quantityText,
                // so an empty batch shows as "0". Counted stays empty until SaveSheet.
                sheet = {countLine(here, QString(), stock::quantityText(stock::quantityOf(
                                                        db::scalar(con, "SELECT kc FROM kcmx WHERE kcid=:id",
                                                                   {{":id", here}}))))};
                // Records when the sheet was read. The receipt that follows then shows the save
                // applies the difference from the read figure instead of overwriting later stock.
                sheet[0].readAt = dm.ServerNow().toString("yyyy-MM-dd HH:mm:ss");
                break;
            case Move::SaveSheet: {
                sheet[0].counted = q;
                const auto r = countStock(dm, sheet);
                failure = r.ok ? QString() : r.message;
                break;
            }
            }
            // The step name is prefixed so a failing step can be told apart from the others.
            QVERIFY2(failure.isEmpty(), qPrintable(QString::fromUtf8(s.what) + ": " + failure));
            // Exactly one batch row stays in "000": no move splits the batch, and none recreates
            // it, even at zero stock.
            QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx WHERE CkNum='000'"), 1);
            // Exact == instead of a fuzzy compare. On failure the stored value prints with 17
            // significant digits so any drift shows.
            QVERIFY2(stored(con, batchIn(con, "000")) == s.here,
                     qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(s.what)).arg(stored(con, batchIn(con, "000")), 0, 'g', 17)));
            // Skipped while the expected figure is 0, since "002" has no batch until the transfer.
            if (s.there != 0)
                QCOMPARE(stored(con, batchIn(con, "002")), s.there);
        }
        // One more than the batch holds is refused, and says what the batch holds.
        const auto over = moveOut(dm, MovementKind::Loss, batchIn(con, "000"), "1.00001");
        // 1.00001 is one smallest unit over the 1 held. The move is refused and the stock is left
        // at 1.
        QVERIFY(!over.ok);
        QCOMPARE(over.message, QStringLiteral("第1行 001 批号B1 的库存只有 1，不能出库 1.00001！"));
        QCOMPARE(stored(con, batchIn(con, "000")), 1.0);
    }

    // Two batches of one item with the same batch number and expiry (received in two units):
    // each counted line moves its own batch, and two lines for one batch are refused.
    void stocktakeMatchesBatchById_data() { testdb::addEngineRows(); }
    void stocktakeMatchesBatchById()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        TFdm& dm = t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // Same batch number and expiry but different units give two kcid rows, told apart only by
        // dw.
        QVERIFY(receive(dm, "50", "盒").ok);
        QVERIFY(receive(dm, "6", "支").ok);
        const qlonglong boxes = db::scalar(con, "SELECT kcid FROM kcmx WHERE dw='盒'").toLongLong();
        const qlonglong vials = db::scalar(con, "SELECT kcid FROM kcmx WHERE dw='支'").toLongLong();
        QVERIFY(boxes != vials);

        // Cases run in order against the same database. The first two are refused and leave 50 and
        // 6; the third saves 40 and 60.
        const struct {
            const char* what;
            QList<Stocktake::Line> lines;
            const char* message;   // empty: saved
            double boxes, vials;
        } cases[] = {
            {"two lines for one batch", {countLine(boxes, "40", "50"), countLine(boxes, "45", "50")},
             "第1行和第2行是同一批次 001，不能重复盘点！", 50, 6},
            {"a typed line naming two batches", {countLine(0, "40", "50")},
             "第1行 001 批号B1 有多个批次，请从批次列表导出后再盘点！", 50, 6},
            {"each line its own batch", {countLine(boxes, "40", "50"), countLine(vials, "60", "6")}, "", 40, 60},
        };
        for (const auto& c : cases) {
            const auto r = countStock(dm, c.lines);
            // An empty expected message means the save must succeed.
            QCOMPARE(r.ok, *c.message == 0);
            if (!r.ok)
                QCOMPARE(r.message, QString::fromUtf8(c.message));
            QCOMPARE(stored(con, boxes), c.boxes);
            QCOMPARE(stored(con, vials), c.vials);
        }
        // Only the third case leaves a PD header; refused saves write none.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hd WHERE hdlx='PD'"), 1);
        // Ordered by quantity, so the box line (40) comes before the vial line (60). The box
        // line's hdmxdj is checked as 50, the system figure on its count line.
        db::Sql mx(con, "SELECT hdmxlsh, hdmxsl, hdmxdj FROM Hdmx WHERE hdmxzl=4 ORDER BY hdmxsl");
        mx.exec();
        QVERIFY(mx.next());
        QCOMPARE(mx.trimmed("hdmxlsh"), QString::number(boxes));
        QCOMPARE(mx.toDouble("hdmxsl"), 40.0);
        QCOMPARE(mx.toDouble("hdmxdj"), 50.0);
        QVERIFY(mx.next());
        QCOMPARE(mx.trimmed("hdmxlsh"), QString::number(vials));
        QCOMPARE(mx.toDouble("hdmxsl"), 60.0);
    }

    // The write-off of part of one batch is a loss report ("BS") of one line naming the batch,
    // with its kcbs row and log row, in one transaction; the current-stock window allows it only
    // to an operator with the loss right.
    void writeOffIsLossReport_data() { testdb::addEngineRows(); }
    void writeOffIsLossReport()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        TFdm& dm = t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // 2.5 is received so that writing off 0.7 leaves 1.8, a fraction inexact in binary.
        QVERIFY(receive(dm, "2.5").ok);
        const qlonglong kcid = batchIn(con, "000");

        // Answers modal dialogs: the quantity input dialog gets 0.7 and is accepted, and any other
        // modal is rejected. ans->last() holds the last message shown.
        ui::ScopedAnswerer ans;
        ans->onModal = [](QDialog* d) {
            if (auto* input = qobject_cast<TFbsslInput*>(d)) {
                input->Edit->setText("0.7");
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
        // First without the loss right, then with it. The denied pass must leave 2.5; the allowed
        // pass leaves 2.5 − 0.7 = 1.8.
        for (const bool right : {false, true}) {
            Sess().Rights.set("KF_BS", right);
            TFdqkc w;
            // The click fills DBGridEh3 with the one batch; double-clicking its row starts the
            // write-off through the input dialog.
            w.RzBitBtn3->click();
            QCOMPARE(w.DBGridEh3->model()->rowCount(), 1);
            w.DBGridEh3->selectRow(0);
            emit w.DBGridEh3->doubleClicked(w.DBGridEh3->currentIndex());
            QCOMPARE(ans->last(), right ? QStringLiteral("操作成功！") : QStringLiteral("你没有此项操作的权限！"));
            QCOMPARE(stored(con, kcid), right ? 1.8 : 2.5);
        }

        // Exactly one BS header must exist, from the allowed pass only.
        db::Sql hd(con, "SELECT hddjh, hdghsgm, hdghsmc, hdczy FROM Hd WHERE hdlx='BS'");
        hd.exec();
        QVERIFY(hd.next());
        const QString number = hd.trimmed("hddjh");
        QVERIFY(number.startsWith("BS"));
        QCOMPARE(hd.trimmed("hdghsgm"), QStringLiteral("000"));
        QCOMPARE(hd.trimmed("hdghsmc"), QStringLiteral("默认库房"));
        QCOMPARE(hd.trimmed("hdczy"), QStringLiteral("0001"));
        QVERIFY(!hd.next());
        // Its single line names the batch by kcid in hdmxlsh, with batch number B1 and the loss
        // kind.
        db::Sql mx(con, "SELECT hdmxlsh, hdmxbm, hdmxsl, hdmxph, hdmxzl FROM Hdmx WHERE Hdmxdh=:n");
        mx.bind(":n", number).exec();
        QVERIFY(mx.next());
        QCOMPARE(mx.trimmed("hdmxlsh"), QString::number(kcid));
        QCOMPARE(mx.trimmed("hdmxbm"), kItem);
        QCOMPARE(mx.toDouble("hdmxsl"), 0.7);
        QCOMPARE(mx.trimmed("hdmxph"), QStringLiteral("B1"));
        QCOMPARE(mx.toInt("hdmxzl"), int(MovementKind::Loss));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM kcbs WHERE Kcbs_sl=0.7"), 1);
        // The log row is matched by the document number inside its content.
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_lb='BS' AND xtrz_nr LIKE :n",
                            {{":n", "%" + number + "%"}})
                     .toInt(),
                 1);

        // More than the batch holds: nothing of it remains.
        QCOMPARE(StockAlerts::WriteOffBatch(dm, kcid, "1.80001", "0001", kDay), StockAlerts::WriteOff::OverStock);
        // One unit over the 1.8 left gives OverStock, and 0 gives BadQuantity. Neither adds a
        // header or kcbs row, and the stock stays 1.8.
        QCOMPARE(StockAlerts::WriteOffBatch(dm, kcid, "0", "0001", kDay), StockAlerts::WriteOff::BadQuantity);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hd WHERE hdlx='BS'"), 1);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM kcbs"), 1);
        QCOMPARE(stored(con, kcid), 1.8);
    }
};

// Runs every private slot of TestStockQuantities, including each _data row.
QTEST_MAIN(TestStockQuantities)
#include "tst_stockquantities.moc"
