/*
 * Checks how StockDocs saves stock-movement documents of the kinds Loss, Transfer and Requisition
 * on each engine row that testdb::addEngineRows adds. Each slot seeds product and kcmx rows by raw
 * SQL and builds Documents from the line and document helpers. It then calls StockDocs::Save with
 * kDay and compares the result's ok, message and number, the kc left in each batch, and the Hd and
 * Hdmx rows written. Refused and failing saves must leave Hd and Hdmx empty and every batch as it
 * was. The other slots drive batch search, line building and the four document windows through
 * their widgets, with ui::ScopedAnswerer taking the prompts.
 */
#include "common/GridColumns.h"
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "core/SettingsKeys.h"
#include "storeroom/PKFbs.h"
#include "storeroom/Pkfdb.h"
#include "storeroom/Pkfly.h"
#include "storeroom/Pkfpd.h"
#include "storeroom/StockDocs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using testdb::TestDatabase;
using Line = StockDocs::Line;
using Document = StockDocs::Document;

namespace {

// Every Save gets this day. The expected numbers hold its two-digit year, month and day after the
// two-letter kind, followed by an eight-digit counter that starts at 0.
const QDate kDay(2026, 12, 14);
// Twin batches and transfer targets share this expiry, so they match on batch number and expiry.
const QDate kExpiry(2027, 6, 30);

// Makes a stock-kept item (xmkc TRUE) with the same category in Skinid and kinid. Its standard
// '10ml' comes back as the third cell of StockDocs::Cells.
void addItem(const QSqlDatabase& con, const QString& code, const QString& name, const QString& kind = "0000XHP")
{
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,kinid,standard,degree,xmkc) "
                 "VALUES(:id,:name,'',:kind,:kind2,'10ml','盒',TRUE)")
        .bind(":id", code)
        .bind(":name", name)
        .bind(":kind", kind)
        .bind(":kind2", kind)
        .exec();
}

// A batch; its kcid.
QString addBatch(const QSqlDatabase& con, const QString& code, const QString& batch, const QDate& expiry,
                 const QString& warehouse, double quantity, const QString& maker = QString(),
                 const QString& unit = QStringLiteral("盒"))
{
    // Every batch gets the same production date and Kcbszt FALSE. The batch list and a batch made
    // by a transfer are checked against that date.
    db::Sql q(con, "INSERT INTO kcmx(bh,ph,yxq,scrq,dw,CkNum,kc,Kcbszt,sccj) "
                   "VALUES(:bh,:ph,:yxq,:scrq,:dw,:ck,:kc,FALSE,:sccj)");
    q.bind(":bh", code).bind(":yxq", expiry).bind(":scrq", QDate(2025, 1, 1)).bind(":ck", warehouse).bind(":kc", quantity);
    q.bind(":dw", unit);
    // A null QString binds SQL NULL and an empty one binds '' for ph. The transfer slot seeds one
    // of each to check that a batch without a number matches one without.
    if (batch.isNull())
        q.bindNull(":ph");
    else
        q.bind(":ph", batch);
    q.bind(":sccj", maker).exec();
    // The new batch's id is taken as the highest kcid and returned as text, the form Line.batchId
    // uses.
    return db::scalar(con, "SELECT MAX(kcid) FROM kcmx").toString();
}

double stockOf(const QSqlDatabase& con, const QString& kcid)
{
    // Line.batchId is text, so it is turned back into a number for the kcid bind.
    return db::scalar(con, "SELECT kc FROM kcmx WHERE kcid=:id", {{":id", kcid.toLongLong()}}).toDouble();
}
int count(const QSqlDatabase& con, const QString& sql) { return db::scalar(con, sql).toInt(); }

// Leaves the unit empty, and the saves in the other slots accept that. Only
// eachUnitKeepsItsOwnBatch sets a unit, to make the unit check fire.
Line line(const QString& code, const QString& kcid, const QString& qty)
{
    Line l;
    l.code = code;
    l.name = QStringLiteral("品名") + code;
    l.quantity = qty;
    l.batchId = kcid;
    return l;
}

// The source warehouse is always 000. A Transfer gets target 001 and a Requisition gets staff Y01.
// Slots that expect a refusal override targetCode or staffCode afterwards.
Document document(MovementKind kind, const QList<Line>& lines)
{
    Document d;
    d.kind = kind;
    d.warehouseCode = "000";
    d.warehouseName = "默认库房";
    d.operatorCode = "0001";
    if (kind == MovementKind::Transfer) {
        d.targetCode = "001";
        d.targetName = "二号库";
    }
    if (kind == MovementKind::Requisition)
        d.staffCode = "Y01";
    d.lines = lines;
    return d;
}

// After a refused or failed save, neither the document header table nor its line table may hold a
// row.
void verifyNothingSaved(const QSqlDatabase& con)
{
    QCOMPARE(count(con, "SELECT COUNT(*) FROM Hd"), 0);
    QCOMPARE(count(con, "SELECT COUNT(*) FROM Hdmx"), 0);
}

} // namespace

// Each slot opens its own database through QUVELA_TEST_DB and points the global Fdm at it before
// using anything that reads Fdm.
class TestStockDocs : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all slots. Operator 0001 is what Hd.hdczy is expected to hold, and store
    // 000 is the source warehouse of every seeded batch and every document.
    void initTestCase()
    {
        Sess().OperatorCode = "0001";
        Sess().StoreCode = "000";
    }

    // Loss and requisition take the quantity from exactly the batch the line names (a twin batch
    // with the same batch number and expiry, and the same batch in another warehouse, keep theirs)
    // and record the document with the party columns of their kind.
    void takesFromTheNamedBatch_data() { testdb::addEngineRows(); }
    void takesFromTheNamedBatch()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addItem(con, "001", "阿莫西林胶囊");
        // first and twin differ only in kcid, and elsewhere differs in warehouse. Only twin, the
        // batch the line names, may lose stock.
        const QString first = addBatch(con, "001", "B1", kExpiry, "000", 30);
        const QString twin = addBatch(con, "001", "B1", kExpiry, "000", 30);
        const QString elsewhere = addBatch(con, "001", "B1", kExpiry, "002", 30);

        // The cases run in order on the same database, so stock accumulates: 30 - 2.5 = 27.5, then
        // 27.5 - 0.5 = 27, then 27 - 27 = 0. Numbering is counted per kind, so the requisition
        // starts again at 0.
        const struct {
            MovementKind kind;
            const char* qty;
            const char* number;
            // For a Loss the party is the source warehouse's name. For a Requisition it is the
            // staff code.
            const char* party;       // Hd.hdghsmc and Hdmx.hdmxck
            double left;
        } cases[] = {
            {MovementKind::Loss, "2.5", "BS26121400000000", "默认库房", 27.5},
            {MovementKind::Loss, "0.5", "BS26121400000001", "默认库房", 27},
            {MovementKind::Requisition, "27", "LY26121400000000", "Y01", 0}, // the whole rest
        };
        for (const auto& c : cases) {
            // The blank Line() in front is skipped: Hdmx gets exactly one row, checked below.
            Document d = document(c.kind, {Line(), line("001", twin, c.qty)});
            // The header stores the remark trimmed (hdbz reads 破损), while the line's hdmxbz keeps
            // the spaces.
            d.remark = " 破损 ";
            const auto r = StockDocs::Save(t->fdm(), d, kDay);
            QVERIFY2(r.ok, qPrintable(r.message));
            QCOMPARE(r.message, QStringLiteral("保存成功！"));
            QCOMPARE(r.number, QString::fromLatin1(c.number));
            QCOMPARE(stockOf(con, twin), c.left);
            QCOMPARE(stockOf(con, first), 30.0);
            QCOMPARE(stockOf(con, elsewhere), 30.0);

            db::Sql hd(con, "SELECT * FROM Hd WHERE hddjh=:n");
            hd.bind(":n", r.number).exec();
            QVERIFY(hd.next());
            QCOMPARE(hd.trimmed("hdlx"), stock::documentKind(c.kind));
            QCOMPARE(hd.trimmed("hdghsgm"), QStringLiteral("000"));
            QCOMPARE(hd.trimmed("hdghsmc"), QString::fromUtf8(c.party));
            // The lines carry no price, so the document amount stays 0.00.
            QCOMPARE(hd.money("hdys").toString(), QStringLiteral("0.00"));
            QCOMPARE(hd.str("hdbz"), QStringLiteral("破损"));
            QCOMPARE(hd.trimmed("hdczy"), QStringLiteral("0001"));

            db::Sql mx(con, "SELECT * FROM Hdmx WHERE Hdmxdh=:n");
            mx.bind(":n", r.number).exec();
            QVERIFY(mx.next());
            // hdmxlsh records the kcid of the batch that was taken from, which tells the twins
            // apart.
            QCOMPARE(mx.trimmed("hdmxlsh"), twin);
            QCOMPARE(mx.trimmed("hdmxbm"), QStringLiteral("001"));
            QCOMPARE(mx.toDouble("hdmxsl"), QString::fromLatin1(c.qty).toDouble());
            // hdmxzl stores the MovementKind's integer value. The transfer slot checks that value
            // as 2.
            QCOMPARE(mx.toInt("hdmxzl"), int(c.kind));
            QCOMPARE(mx.trimmed("hdmxghbm"), QStringLiteral("000"));
            QCOMPARE(mx.trimmed("hdmxck"), QString::fromUtf8(c.party));
            QCOMPARE(mx.trimmed("hdmxph"), QStringLiteral("B1"));
            QCOMPARE(mx.dateTime("hdmxyxq").date(), kExpiry);
            QCOMPARE(mx.str("hdmxbz"), QStringLiteral(" 破损 "));
            QVERIFY(!mx.next());
        }
    }

    // A transfer adds to the receiving warehouse's batch of the same item, batch number and
    // expiry (a batch without number or expiry matches one without), and otherwise makes a batch
    // there that carries the source batch's particulars.
    void transferMovesIntoMatchingOrNewBatch_data() { testdb::addEngineRows(); }
    void transferMovesIntoMatchingOrNewBatch()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        db::exec(con, "INSERT INTO base(code,mc) VALUES('001','二号库')");
        addItem(con, "001", "阿莫西林胶囊");
        addItem(con, "002", "医用纱布");
        addItem(con, "003", "一次性针筒");
        const QString s1 = addBatch(con, "001", "B1", kExpiry, "000", 30);
        // s2 has an empty batch number and no expiry. It matches d2, whose batch number is NULL:
        // d2 goes from 2 to 2 + 4 = 6 and s2 from 10 to 6.
        const QString s2 = addBatch(con, "002", "", QDate(), "000", 10);
        // s3 has a maker and no match in 001. A new batch is made there, and its particulars are
        // compared with s3's below.
        const QString s3 = addBatch(con, "003", "X9", QDate(2027, 1, 1), "000", 8, "东禾制药");
        // d1 matches s1 on item, number and expiry and goes from 5 to 15. otherExpiry shares the
        // number but not the expiry, so it stays at 1.
        const QString d1 = addBatch(con, "001", "B1", kExpiry, "001", 5);
        const QString otherExpiry = addBatch(con, "001", "B1", QDate(2028, 1, 1), "001", 1);
        const QString d2 = addBatch(con, "002", QString(), QDate(), "001", 2);

        const auto r = StockDocs::Save(t->fdm(),
                                       document(MovementKind::Transfer, {line("001", s1, "10"), line("002", s2, "4"),
                                                                         line("003", s3, "8")}),
                                       kDay);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.number, QStringLiteral("DB26121400000000"));
        QCOMPARE(stockOf(con, s1), 20.0);
        QCOMPARE(stockOf(con, s2), 6.0);
        // Taking the whole 8 leaves the source batch row at 0 rather than removing it.
        QCOMPARE(stockOf(con, s3), 0.0);
        QCOMPARE(stockOf(con, d1), 15.0);
        QCOMPARE(stockOf(con, otherExpiry), 1.0);
        QCOMPARE(stockOf(con, d2), 6.0);

        QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx WHERE bh='003' AND CkNum='001'"), 1);
        db::Sql made(con, "SELECT * FROM kcmx WHERE bh='003' AND CkNum='001'");
        made.exec();
        QVERIFY(made.next());
        QCOMPARE(made.toDouble("kc"), 8.0);
        QCOMPARE(made.trimmed("ph"), QStringLiteral("X9"));
        QCOMPARE(made.dateTime("yxq").date(), QDate(2027, 1, 1));
        QCOMPARE(made.dateTime("scrq").date(), QDate(2025, 1, 1));
        QCOMPARE(made.trimmed("dw"), QStringLiteral("盒"));
        QCOMPARE(made.trimmed("sccj"), QStringLiteral("东禾制药"));
        QVERIFY(!made.toBool("Kcbszt"));
        QVERIFY(made.dateTime("created").isValid());

        // A transfer header keeps the source code in hdghsgm and the target warehouse's code, not
        // its name, in hdghsmc.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hd WHERE hdlx='DB' AND hdghsgm='000' AND hdghsmc='001'"), 1);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hdmx WHERE hdmxzl=2 AND hdmxghbm='000' AND hdmxck='001'"), 3);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hdmx WHERE hdmxbm='002' AND hdmxyxq IS NULL"), 1);
    }

    // One batch number kept in two units: 5 盒 and 6 支 transferred go each into the receiving
    // warehouse's batch of their own unit (the 盒 batch there holds 2 + 5, a new 支 batch 6),
    // never 11 in the 盒 batch; the batch list gives each line its batch's unit, and a line
    // whose unit is not its batch's is refused for every kind.
    void eachUnitKeepsItsOwnBatch_data() { testdb::addEngineRows(); }
    void eachUnitKeepsItsOwnBatch()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        db::exec(con, "INSERT INTO base(code,mc) VALUES('001','二号库')");
        addItem(con, "001", "阿莫西林胶囊");
        // boxes and sticks share item, batch number, expiry and warehouse and differ only in dw.
        // there is the 盒 batch in the receiving warehouse, holding 2.
        const QString boxes = addBatch(con, "001", "B1", kExpiry, "000", 5);
        const QString sticks = addBatch(con, "001", "B1", kExpiry, "000", 6, QString(), "支");
        const QString there = addBatch(con, "001", "B1", kExpiry, "001", 2);

        QSqlQueryModel model;
        StockDocs::BatchFilter f;
        f.warehouse = "000";
        // Each row found is added with AddBatchLine, so grid gets the batch's unit and its whole
        // stock, padded with blank lines after the filled ones.
        StockDocs::SearchBatches(t->fdm(), &model, f);
        QList<Line> grid;
        for (int row = 0; row < model.rowCount(); ++row)
            StockDocs::AddBatchLine(&grid, StockDocs::BatchAt(&model, row));
        QMap<QString, QString> unitOf;
        for (const Line& l : grid)
            unitOf[l.batchId] = l.unit;
        QCOMPARE(unitOf.value(boxes), QStringLiteral("盒"));
        QCOMPARE(unitOf.value(sticks), QStringLiteral("支"));
        // Each window's batch list shows the unit its lines take: the batch's, not the item's.
        {
            ui::ScopedAnswerer ans;
            TFKFbs loss;
            TFkfdb transfer;
            TFkfly requisition;
            TFkfpd stocktake;
            // Every window's batch grid must show stock followed by the batch's own unit. The
            // answerer lives only inside this block.
            for (StockDocForm* w : std::initializer_list<StockDocForm*>{&loss, &transfer, &requisition, &stocktake}) {
                w->show();
                const int unit = testgrid::shownColumn(w->DBGridEh7, QStringLiteral("单位"));
                const int held = testgrid::shownColumn(w->DBGridEh7, QStringLiteral("库存"));
                QStringList shown;
                for (int r = 0; r < w->DBGridEh7->model()->rowCount(); ++r)
                    shown << w->DBGridEh7->model()->index(r, held).data().toString() + w->DBGridEh7->model()->index(r, unit).data().toString();
                QCOMPARE(shown, QStringList({"5盒", "6支"}));
            }
        }

        // A 盒 line on the 支 batch is refused before anything is written, for all three kinds, with
        // the row, the item and both units in the message.
        for (MovementKind kind : {MovementKind::Loss, MovementKind::Transfer, MovementKind::Requisition}) {
            Line wrong = line("001", sticks, "1");
            wrong.unit = "盒";
            const auto r = StockDocs::Save(t->fdm(), document(kind, {wrong}), kDay);
            QCOMPARE(r.message, QStringLiteral("第1行 001 的单位盒与批次的单位支不符！"));
            verifyNothingSaved(con);
        }

        // mid(0, 2) keeps the two filled lines and drops the blank padding. The 5 盒 goes into
        // there (2 + 5 = 7), and the 6 支 makes a second batch in 001.
        const auto r = StockDocs::Save(t->fdm(), document(MovementKind::Transfer, grid.mid(0, 2)), kDay);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(stockOf(con, boxes), 0.0);
        QCOMPARE(stockOf(con, sticks), 0.0);
        QCOMPARE(stockOf(con, there), 7.0);
        QCOMPARE(db::scalar(con, "SELECT kc FROM kcmx WHERE CkNum='001' AND dw='支'").toDouble(), 6.0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx WHERE CkNum='001'"), 2);
    }

    // Refused documents leave nothing behind; a line over its batch's stock is found inside the
    // transaction, after earlier lines had already taken theirs.
    void refusesAndLeavesNothing_data() { testdb::addEngineRows(); }
    void refusesAndLeavesNothing()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        db::exec(con, "INSERT INTO base(code,mc) VALUES('001','二号库')");
        addItem(con, "001", "阿莫西林胶囊");
        // b has 5 in 000. other has 50 in 001, outside the document's warehouse, so naming it
        // counts as an unknown batch.
        const QString b = addBatch(con, "001", "B1", kExpiry, "000", 5);
        const QString other = addBatch(con, "001", "B2", kExpiry, "001", 50);

        Document sameWarehouse = document(MovementKind::Transfer, {line("001", b, "1")});
        sameWarehouse.targetCode = "000";
        Document noPerson = document(MovementKind::Requisition, {line("001", b, "1")});
        noPerson.staffCode.clear();
        const struct {
            const char* what;
            Document doc;
            const char* message;
        } cases[] = {
            {"below zero", document(MovementKind::Loss, {line("001", b, "3"), line("001", b, "2.00001")}),
             "第2行 001 批号B1 的库存只有 2，不能出库 2.00001！"},
            {"transfer below zero", document(MovementKind::Transfer, {line("001", b, "6")}),
             "第1行 001 批号B1 的库存只有 5，不能出库 6！"},
            {"zero", document(MovementKind::Loss, {line("001", b, "0")}), "第1行 001 的数量必须是大于0的数字！"},
            {"negative", document(MovementKind::Requisition, {line("001", b, "-1")}), "第1行 001 的数量必须是大于0的数字！"},
            {"not a number", document(MovementKind::Loss, {line("001", b, "1,5")}), "第1行 001 的数量必须是大于0的数字！"},
            {"batch of another warehouse", document(MovementKind::Loss, {line("001", other, "1")}),
             "第1行 001 的批次不存在！"},
            {"unknown batch", document(MovementKind::Loss, {line("001", "99999", "1")}), "第1行 001 的批次不存在！"},
            {"same warehouse", sameWarehouse, "同仓库不能进行挑拨！"},
            {"no person", noPerson, "请选择领用人！"},
        };
        // Every refusal must leave no number, no document rows, both batches at their seeded stock
        // and still exactly two kcmx rows.
        for (const auto& c : cases) {
            const auto r = StockDocs::Save(t->fdm(), c.doc, kDay);
            QVERIFY2(!r.ok, c.what);
            QCOMPARE(r.message, QString::fromUtf8(c.message));
            QVERIFY(r.number.isEmpty());
            verifyNothingSaved(con);
            QCOMPARE(stockOf(con, b), 5.0);
            QCOMPARE(stockOf(con, other), 50.0);
            QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx"), 2);
        }
    }

    // A database failure on a later line undoes the header, the earlier lines, the source
    // decrease and the batch made in the receiving warehouse.
    void rollsBackOnFailure_data() { testdb::addEngineRows(); }
    void rollsBackOnFailure()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        db::exec(con, "INSERT INTO base(code,mc) VALUES('001','二号库')");
        addItem(con, "001", "阿莫西林胶囊");
        addItem(con, "002", "医用纱布");
        const QString a = addBatch(con, "001", "B1", kExpiry, "000", 100);
        const QString b = addBatch(con, "002", "B2", kExpiry, "000", 100);
        // Document lines of 50 or more are refused by the table.
        const db::Dialect& d = db::dialectFor(con);
        db::exec(con, "DROP TABLE Hdmx");
        // Hdmx is rebuilt with CHECK (hdmxsl < 50), and its date columns use the engine's own
        // date-time type. Line two (60) passes the stock check against 100 but its Hdmx insert
        // fails. By then line one has moved 10 and made a batch in 001.
        db::exec(con, QStringLiteral("CREATE TABLE Hdmx (Hdmxdh VARCHAR(20), hdmxlsh VARCHAR(50), hdmxbm VARCHAR(50),"
                                     " hdmxmc VARCHAR(200), hdmxjp VARCHAR(255), hdmxsl NUMERIC(18,5) CHECK (hdmxsl < 50),"
                                     " hdmxdj NUMERIC(18,4), hdmxje NUMERIC(18,2), hdmxghbm VARCHAR(50), hdmxbz VARCHAR(255),"
                                     " hdmxsj %1, hdmxczy VARCHAR(50), hdmxzl INTEGER, hdmxyxq %1, hdmxph VARCHAR(50),"
                                     " hdmxscrq %1, hdmxck VARCHAR(200))")
                              .arg(d.dateTimeType()));

        const auto r = StockDocs::Save(
            t->fdm(), document(MovementKind::Transfer, {line("001", a, "10"), line("002", b, "60")}), kDay);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("保存失败！"));
        verifyNothingSaved(con);
        QCOMPARE(stockOf(con, a), 100.0);
        QCOMPARE(stockOf(con, b), 100.0);
        // The batch made in the receiving warehouse is undone along with the rest.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx WHERE CkNum='001'"), 0);

        // The connection is usable again and the number was not used up.
        const auto ok = StockDocs::Save(t->fdm(), document(MovementKind::Transfer, {line("001", a, "10")}), kDay);
        QVERIFY2(ok.ok, qPrintable(ok.message));
        QCOMPARE(ok.number, QStringLiteral("DB26121400000000"));
    }

    // The batch list: this warehouse's batches with stock, by category branch, by text, and for
    // the loss report by expiry; a batch taken twice is one line with its whole stock.
    void batchListAndLines_data() { testdb::addEngineRows(); }
    void batchListAndLines()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addItem(con, "001", "阿莫西林胶囊", "0000XHP");
        addItem(con, "002", "医用纱布", "0000SFXM");
        // a is the only 000 batch with both stock and an expiry. B0 has no stock, G1 has no expiry
        // and belongs to category 0000SFXM, and G2 is in another warehouse.
        const QString a = addBatch(con, "001", "B1", QDate(2027, 1, 10), "000", 12.5);
        addBatch(con, "001", "B0", QDate(2027, 1, 1), "000", 0);       // no stock
        addBatch(con, "002", "G1", QDate(), "000", 3);                 // no expiry
        addBatch(con, "002", "G2", QDate(2026, 12, 1), "002", 3);      // another warehouse

        QSqlQueryModel model;
        const QDate today(2027, 1, 1);
        const struct {
            const char* what;
            const char* kind;
            const char* text;
            bool stockOnly;
            // -99999 leaves expiringWithinDays at the filter's default.
            int expiringWithin;      // -99999: no expiry filter
            int rows;
        } cases[] = {
            {"with stock", "YPFL", "", true, -99999, 2},
            {"all batches", "", "", false, -99999, 3},
            {"category branch", "0000SFXM", "", true, -99999, 1},
            {"text in the name", "YPFL", "阿莫", true, -99999, 1},
            {"initials typed with %", "YPFL", "%", true, -99999, 0},
            {"expiring within 9 days", "YPFL", "", true, 9, 1},    // 2027-01-10 is 9 days on
            {"expiring within 8 days", "YPFL", "", true, 8, 0},
        };
        for (const auto& c : cases) {
            StockDocs::BatchFilter f;
            f.warehouse = "000";
            f.kind = QString::fromUtf8(c.kind);
            f.text = QString::fromUtf8(c.text);
            f.withStockOnly = c.stockOnly;
            if (c.expiringWithin != -99999)
                f.expiringWithinDays = c.expiringWithin;
            f.today = today;
            StockDocs::SearchBatches(t->fdm(), &model, f);
            QVERIFY2(model.rowCount() == c.rows, c.what);
        }

        // With only the warehouse set, row 0 is read back as text: quantity 12.5 without trailing
        // zeros and dates as yyyy-MM-dd.
        StockDocs::BatchFilter f;
        f.warehouse = "000";
        StockDocs::SearchBatches(t->fdm(), &model, f);
        const StockDocs::Batch batch = StockDocs::BatchAt(&model, 0);
        QCOMPARE(batch.batchId, a);
        QCOMPARE(batch.quantity, QStringLiteral("12.5"));
        QCOMPARE(batch.expiry, QStringLiteral("2027-01-10"));
        QCOMPARE(batch.produced, QStringLiteral("2025-01-01"));
        QCOMPARE(batch.unit, QStringLiteral("盒"));

        QList<Line> grid;
        grid << line("009", "77", "1");
        // AddBatchLine returns the row it filled, here the one after the existing line, and pads
        // grid to MaxLines rows.
        QCOMPARE(StockDocs::AddBatchLine(&grid, batch), 1);
        grid[1].quantity = "2";
        // Adding the same batch again finds its row by batchId and puts the whole stock back,
        // overwriting the 2.
        QCOMPARE(StockDocs::AddBatchLine(&grid, batch), 1);   // again: the whole stock once more
        QCOMPARE(grid[1].quantity, QStringLiteral("12.5"));
        QCOMPARE(StockDocs::Cells(grid[1]),
                 QStringList({"001", "阿莫西林胶囊", "10ml", "B1", "2025-01-01", "12.5", "盒", "2027-01-10", a}));
        QCOMPARE(grid.size(), StockDocs::MaxLines);
    }

    // The transfer window: the receiving warehouse is preselected, the same warehouse is refused,
    // a batch is taken with Enter in the search box, and the save asks, stores and clears.
    void transferWindow_data() { testdb::addEngineRows(); }
    void transferWindow()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        db::exec(con, "INSERT INTO base(code,mc) VALUES('001','二号库')");
        addItem(con, "001", "阿莫西林胶囊");
        addItem(con, "002", "医用纱布");
        addBatch(con, "001", "B1", kExpiry, "000", 30);
        const QString gauze = addBatch(con, "002", "G1", kExpiry, "000", 7);
        ui::ScopedAnswerer ans;
        TFkfdb w;
        w.show();
        // Opening the window writes one xtrz log row of kind DK.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_nr='打开库存调拨' AND xtrz_lb='DK'"), 1);
        // The source is the session store and cannot be changed. The receiving combo starts on
        // 二号库, the base row for 001.
        QCOMPARE(w.RzComboBox2->currentText(), QStringLiteral("默认库房"));
        QVERIFY(!w.RzComboBox2->isEnabled());
        QCOMPARE(w.RzComboBox1->currentText(), QStringLiteral("二号库"));
        QCOMPARE(w.DBGridEh7->model()->rowCount(), 2);
        // Dates without their time, quantities without trailing zeros.
        const int made = testgrid::shownColumn(w.DBGridEh7, QStringLiteral("生产日期"));
        const int held = testgrid::shownColumn(w.DBGridEh7, QStringLiteral("库存"));
        QVERIFY(made >= 0 && held >= 0);
        QStringList shown;
        for (int r = 0; r < 2; ++r)
            shown << w.DBGridEh7->model()->index(r, made).data().toString()
                  << w.DBGridEh7->model()->index(r, held).data().toString();
        QCOMPARE(shown, QStringList({"2025-01-01", "30", "2025-01-01", "7"}));

        w.RzEdit4->setText(QStringLiteral("纱布"));
        // Enter in the search box puts the gauze batch into grid row 0 with its whole stock and
        // empties the box.
        QTest::keyClick(w.RzEdit4, Qt::Key_Return);
        QCOMPARE(w.RowCells(0).value(StockDocs::ColBatchId), gauze);
        QCOMPARE(w.RowCells(0).value(StockDocs::ColQuantity), QStringLiteral("7"));
        QVERIFY(w.RzEdit4->text().isEmpty());
        w.AdvStringGrid1->item(0, StockDocs::ColQuantity)->setText(QStringLiteral("3"));

        // Index 0 is the source warehouse itself, so the save is refused before any confirmation.
        w.RzComboBox1->setCurrentIndex(0);
        w.RzBitBtn3->click();
        QCOMPARE(ans->last(), QStringLiteral("同仓库不能进行挑拨！"));
        w.RzComboBox1->setCurrentIndex(1);
        // Declining the confirmation writes nothing.
        ans->confirmAnswers << false;
        w.RzBitBtn3->click();
        QCOMPARE(ans->last(), QStringLiteral("确认从默认库房调入到二号库 吗？"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hd"), 0);

        // The F5 key reaches the window only once it is active. Saving 3 of 7 leaves 4 and makes a
        // 001 batch holding 3, then clears the grid.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F5);
        QCOMPARE(ans->last(), QStringLiteral("保存成功！"));
        QCOMPARE(stockOf(con, gauze), 4.0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM kcmx WHERE CkNum='001' AND bh='002' AND kc=3"), 1);
        QVERIFY(w.RowCells(0).value(0).isEmpty());
    }

    // The loss report lists the batches expiring within the days of its spin box when "搜索" is
    // ticked and keeps a remark; the requisition offers the staff with [yggh] preselected.
    void lossAndRequisitionWindows_data() { testdb::addEngineRows(); }
    void lossAndRequisitionWindows()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addItem(con, "001", "阿莫西林胶囊");
        // Expiries are counted from the server's day: 5 days falls inside the 30-day window set
        // below, and 400 days does not.
        const QDate today = t->fdm().ServerNow().date();
        addBatch(con, "001", "B1", today.addDays(5), "000", 3);
        const QString later = addBatch(con, "001", "B2", today.addDays(400), "000", 4);
        db::exec(con, "INSERT INTO ygzl(yggh,ygxm,ygzw) VALUES('Y01','张三','JS'),('Y02','李四','FW')");
        t->fdm().SettingsFile->writeString(cfg::yggh, "Y02");
        ui::ScopedAnswerer ans;

        TFKFbs loss;
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_nr='打开库存报损' AND xtrz_lb='DK'"), 1);
        QCOMPARE(loss.DBGridEh7->model()->rowCount(), 2);
        loss.RzSpinEdit1->setValue(30);
        loss.RzCheckBox1->setChecked(true);
        // Ticking the box filters to batches expiring within the spin box's 30 days, and unticking
        // lists both again.
        QCOMPARE(loss.DBGridEh7->model()->rowCount(), 1);
        loss.RzCheckBox1->setChecked(false);
        loss.DBGridEh7->selectRow(1);
        // The selected row 1 is expected to be the later batch. The button adds it with its whole
        // stock 4.
        loss.RzBitBtn2->click();
        QCOMPARE(loss.RowCells(0).value(StockDocs::ColBatchId), later);
        QVERIFY(!loss.RzEdit3->isReadOnly());
        loss.RzEdit3->setText(QStringLiteral("过期"));
        loss.RzBitBtn3->click();
        // The second-to-last prompt is the confirmation and the last is the success message.
        QCOMPARE(ans->messages.value(ans->messages.size() - 2), QStringLiteral("确认要报损仓库默认库房的以上项目吗？"));
        QCOMPARE(ans->last(), QStringLiteral("保存成功！"));
        QCOMPARE(stockOf(con, later), 0.0);
        // Only batches with stock are listed, so the emptied one drops out after the save.
        QCOMPARE(loss.DBGridEh7->model()->rowCount(), 1); // the emptied batch is no longer listed
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Hd WHERE hdlx='BS' AND hdbz='过期'"), 1);

        TFkfly requisition;
        // Both ygzl staff are offered, and the one whose code is stored under cfg::yggh is
        // preselected. The remark box is read-only here, unlike in the loss window.
        QCOMPARE(requisition.RzComboBox1->count(), 2);
        QCOMPARE(requisition.RzComboBox1->currentText(), QStringLiteral("李四"));
        QVERIFY(requisition.RzEdit3->isReadOnly());
        QCOMPARE(requisition.CurrentDocument().staffCode, QStringLiteral("Y02"));
    }
};

// QTEST_MAIN builds the application object that the windows in these slots need.
QTEST_MAIN(TestStockDocs)
#include "tst_stockdocs.moc"
