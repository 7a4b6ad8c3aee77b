/*
 * Tests the prescription records feature against a seeded test database: the pure formatting and
 * totalling helpers in records, RecordStore's new and existing saves, and the TFkhblzj window's
 * item grid, usage calling, history recall and void, charge hand-off and printing. Each test seeds
 * its own rows through the helpers in the anonymous namespace (client C1, products P1 to P4, four
 * kcmx batches). It then points the global Fdm and the session at them, drives the window or
 * store, and checks the tables directly through db::scalar and db::Sql. Dialog answers come from a
 * ui::ScopedAnswerer and print jobs from a print sink, and cleanup clears both global hooks after
 * every test.
 */
#include "clients/Pkhblzj.h"
#include "clients/Pkhjbxxgl.h"
#include "clients/Records.h"
#include "clients/UsagePanel.h"
#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "model/ChargeLine.h"
#include "frontdesk/Phjsf.h"
#include "platform/db/Sql.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using testdb::TestDatabase;

// Registers the record windows' openers. chargeHandOff calls it before checking
// HasOpener("TFkhblzj"), and the client-window test calls it so the client window can open the
// record window.
void RegisterOpeners_records();

namespace {

// Store code used both for the session and for every batch's CkNum, so the seeded kcmx rows are
// stock of the warehouse the saves draw from.
const QString kStore = QStringLiteral("000");
// Default product kind. addFixture inserts a ProdKind row with this kinid named '药品', which is the
// value the pending charge lines later show in lbmc.
const QString kKind = QStringLiteral("0001YPFL");

// Inserts a client whose card is "K" followed by the id, with Empje and Empjf both zero.
void addClient(const QSqlDatabase& con, const QString& id, const QString& name)
{
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empname,Empje,Empjf) VALUES(:id,:card,:name,0,0)")
        .bind(":id", id)
        .bind(":card", "K" + id)
        .bind(":name", name)
        .exec();
}

// Inserts a product whose brife is the lowercased code and whose Usesl starts at 0, so a test can
// read use counts straight from the table. stockKept goes to xmkc, and spec, unit and usage are
// fixed to match what line() builds.
void addProduct(const QSqlDatabase& con, const QString& code, const QString& name, bool stockKept,
                const QString& price, const QString& kind = kKind)
{
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,standard,degree,xsj,xmkc,Usesl,usage1)"
                 " VALUES(:p,:n,:b,:k,:s,:d,:x,:kc,0,:u)")
        .bind(":p", code)
        .bind(":n", name)
        .bind(":b", code.toLower())
        .bind(":k", kind)
        .bind(":s", QStringLiteral("10片"))
        .bind(":d", QStringLiteral("盒"))
        .bind(":x", price)
        .bind(":kc", stockKept)
        .bind(":u", QStringLiteral("口服"))
        .exec();
}

// Every batch gets lot 'L1' and an expiry at the start of the given day. The new kcid is read back
// as MAX(kcid), so batches must be added one at a time with growing ids for the returned value to
// name the row just inserted.
int addBatch(const QSqlDatabase& con, const QString& code, double kc, const QDate& expiry)
{
    db::Sql(con, "INSERT INTO kcmx(bh,ph,yxq,CkNum,kc) VALUES(:b,'L1',:y,:ck,:kc)")
        .bind(":b", code)
        .bind(":y", expiry.startOfDay())
        .bind(":ck", kStore)
        .bind(":kc", kc)
        .exec();
    return db::scalar(con, "SELECT MAX(kcid) FROM kcmx").toInt();
}

// Current quantity of one batch; tests compare it before and after saves to see what was taken.
double stock(const QSqlDatabase& con, int kcid)
{
    return db::scalar(con, "SELECT kc FROM kcmx WHERE kcid=:id", {{":id", kcid}}).toDouble();
}

// The table name is pasted into the SQL text, so only the fixed table names used in this file are
// passed here.
int count(const QSqlDatabase& con, const QString& table)
{
    return db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// Deletes before inserting so a parameter always has one row. printPrescription changes CF_PRINT
// twice within one test and relies on this.
void setParam(const QSqlDatabase& con, const QString& code, bool bit, int int1)
{
    db::Sql(con, "DELETE FROM xtcs WHERE code=:c").bind(":c", code).exec();
    db::Sql(con, "INSERT INTO xtcs(code,Bitvalue,Intvalue1) VALUES(:c,:b,:i)")
        .bind(":c", code)
        .bind(":b", bit)
        .bind(":i", int1)
        .exec();
}

// Builds a prescription line with fixed spec, unit, usage, doctor D1 and clerk Admin. Quantity and
// price stay strings because the code under test parses them and must cope with text such as "x"
// or "bad". clinical is empty by default, so the quantity plus unit is what gets shown.
records::PrescriptionLine line(int order, const QString& code, const QString& name, const QString& qty,
                               const QString& price, const QString& clinical = QString())
{
    records::PrescriptionLine l;
    l.order = order;
    l.code = code;
    l.name = name;
    l.spec = QStringLiteral("10片");
    l.quantity = qty;
    l.clinical = clinical;
    l.unit = QStringLiteral("盒");
    l.price = price;
    l.usage = QStringLiteral("口服");
    l.doctor = "D1";
    l.clerk = "Admin";
    return l;
}

// Fixed draft for client C1. prescribedAt carries 450 ms, which saveWritesEverythingInOne expects
// to be gone from CF_sj (10:20:30). onsetDate comes back as BL_date.
records::RecordDraft baseDraft()
{
    records::RecordDraft d;
    d.clientId = "C1";
    d.clientName = QStringLiteral("张三");
    d.petName = QStringLiteral("豆豆");
    d.petAge = "3";
    d.petSex = QStringLiteral("公");
    d.operatorCode = "Admin";
    d.storeCode = kStore;
    d.onsetDate = QDate(2025, 5, 17);
    d.firstVisit = true;
    d.diagnosis = QStringLiteral("牙结石");
    d.complaint = QStringLiteral("牙龈出血");
    d.examination = QStringLiteral("牙龈红肿");
    d.temperature = "39";
    d.heartRate = "100";
    d.respiration = "20";
    d.bloodPressure = "175";
    d.doses = "1";
    d.prescribedAt = QDateTime(QDate(2025, 5, 18), QTime(10, 20, 30, 450));
    d.advice = QStringLiteral("一周后复诊");
    return d;
}

// Items P1 (stock-kept, batches of 3 (earlier) and 5), P2 (a service), P3 (stock-kept, batches
// of 3 (earlier) and 2), P4 (stock-kept, no batch here).
struct Fixture {
    // kcids of the four batches; a is the earlier expiry and b the later one. Totals are 8 for P1
    // and 5 for P3.
    int p1a, p1b, p3a, p3b;
};

Fixture addFixture(const QSqlDatabase& con)
{
    addClient(con, "C1", QStringLiteral("张三"));
    db::exec(con, "INSERT INTO ProdKind(kinid,kindname,Parent,sign,leve) VALUES('0001YPFL','药品','YPFL','0',1)");
    addProduct(con, "P1", QStringLiteral("阿莫西林"), true, "3.50");
    addProduct(con, "P2", QStringLiteral("洁牙"), false, "120");
    addProduct(con, "P3", QStringLiteral("甲硝唑"), true, "2");
    addProduct(con, "P4", QStringLiteral("洗必泰"), true, "24");
    Fixture f;
    f.p1a = addBatch(con, "P1", 3, QDate(2026, 1, 1));
    f.p1b = addBatch(con, "P1", 5, QDate(2027, 1, 1));
    f.p3a = addBatch(con, "P3", 3, QDate(2026, 1, 1));
    f.p3b = addBatch(con, "P3", 2, QDate(2027, 1, 1));
    return f;
}

// Every table a save may write. refusalsLeaveNothing checks that each is empty after a refused or
// failed save.
const QStringList kWrittenTables{"EMpBLJB", "EMPBLZS", "EMPCF_Book", "Emp_CF_KC", "Tlbxf", "EMPBLJC", "EMPBLXG",
                                 "EMPBLZD", "EMPBLZLJH", "EMPBLZL"};

// Resets CurrentPatient to a default state before filling it, so nothing from an earlier test
// stays in the process-wide session. Doctor D9 is what recalled rows show in the doctor column.
// PricingClientPreset starts false so chargeHandOff can see the hand-off set it.
void setSession(const QString& clientId, const QString& owner)
{
    Session& s = Sess();
    s.OperatorCode = "Admin";
    s.StoreCode = kStore;
    s.CurrentPatient = CurrentPatientState();
    s.CurrentPatient.ClientId = clientId;
    s.CurrentPatient.OwnerName = owner;
    s.CurrentPatient.PetName = QStringLiteral("豆豆");
    s.CurrentPatient.DoctorCode = "D9";
    s.PricingClientPreset = false;
}

// Writes the prescription template under the app directory's Report folder, under the file name
// the print code loads, creating the folder first.
void writeTemplate(TestDatabase& t, const QByteArray& body)
{
    QDir().mkpath(t.appDir() + "Report");
    QFile f(t.appDir() + QStringLiteral("Report/口腔处方.html"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(body);
}

} // namespace

// Test class run by QTEST_MAIN. Every private slot is a test, and a slot ending in _data feeds the
// rows of the test of the same name.
class TestRecords : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test. The print sink and Fdm are globals, and the next test builds a new
    // database, so neither may point into the one just torn down.
    void cleanup()
    {
        report::Report::setPrintSink(nullptr);
        Fdm = nullptr;
    }

    // Widths in GBK bytes, never cut; the clinical quantity replaces quantity + unit; a row that
    // is not a number adds nothing to the total, and the rows around it still count.
    void prescriptionTextAndTotal()
    {
        // Trace of the widths: "阿莫西林" is 8 GBK bytes padded to 30 (8+22), "10片" is 4 bytes padded
        // to 20 (4+16), "2盒" is 3 bytes padded to 20 (3+17), and "口服" is 4 bytes padded to 40
        // (4+36). The line then ends in CRLF.
        records::PrescriptionLine l = line(1, "P1", QStringLiteral("阿莫西林"), "2", "3.50");
        const QString text = records::contentLine(l);
        QCOMPARE(text, QStringLiteral("阿莫西林") + QString(22, ' ') + QStringLiteral("10片") + QString(16, ' ')
                           + QStringLiteral("2盒") + QString(17, ' ') + QStringLiteral("口服") + QString(36, ' ')
                           + "\r\n");
        l.clinical = QStringLiteral("每次半片");
        // With the name at 32 bytes, over its width of 30, no padding follows it, so the spec
        // starts right after the name. The clinical text "每次半片" is 8 bytes plus 12 spaces, filling
        // the 20-byte quantity column.
        l.name = QString(16, QChar(0x836F));   // 32 bytes: longer than its width, kept whole
        QVERIFY(records::contentLine(l).startsWith(l.name + QStringLiteral("10片")));
        QVERIFY(records::contentLine(l).contains(QStringLiteral("每次半片") + QString(12, ' ')));
        // An empty prescription renders as "无", the same content saveWritesEverythingInOne later
        // reads back for an empty draft.
        QCOMPARE(records::renderContent({}), QStringLiteral("无"));

        // Row 2's quantity "x" is not a number. Rows 1 and 3 give 2 × 3.50 + 1 × 10 = 17, and the
        // second argument multiplies the sum, so 17 × 2 = 34.00.
        QList<records::PrescriptionLine> rows{line(1, "P1", "a", "2", "3.50"), line(2, "P2", "b", "x", "1"),
                                              line(3, "P3", "c", "1", "10")};
        QCOMPARE(records::recalcTotal(rows, 2), QStringLiteral("34.00"));
        rows[1].price = "bad";
        rows[0].quantity = "20";
        rows[0].price = "1";
        rows[2].quantity = "5";
        rows[2].price = "1";
        // 20 × 1 from row 1, nothing from row 2 because its price is "bad", and 5 × 1 from row 3:
        // 25.00 with a factor of 1.
        QCOMPARE(records::recalcTotal(rows, 1), QStringLiteral("25.00"));
        rows = {line(1, "P1", "a", "2", "3.50"), line(2, "P2", "b", "3", "1"), line(3, "P3", "c", "1", "10")};
        // All three rows count: 7 + 3 + 10 = 20.00.
        QCOMPARE(records::recalcTotal(rows, 1), QStringLiteral("20.00"));
        rows[1].clerk.clear();   // a row without a clerk does not count
        // Row 2 now has no clerk, so 7 + 10 = 17.00.
        QCOMPARE(records::recalcTotal(rows, 1), QStringLiteral("17.00"));
    }

    // "添加" fills the selected row only while it has no item: after a quantity edit in row 1
    // the next item goes to the first free row, never over row 1. The on-screen total skips a
    // row that is not a number and counts the others.
    void addNeverOverwritesAFilledRow_data() { testdb::addEngineRows(); }
    void addNeverOverwritesAFilledRow()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        addFixture(t->con());
        setSession("C1", QStringLiteral("张三"));
        // The window takes its client from the session set just above.
        TFkhblzj w;
        // Each add first requires the search to match exactly one item, so the item that gets
        // added is known.
        auto add = [&](const QString& search) {
            w.RzEdit1->setText(search);
            QCOMPARE(w.ItemCount(), 1);
            w.AddCurrentItem();
        };
        add(QStringLiteral("阿莫"));
        // The operator edits row 1's quantity: row 1 is selected.
        w.AdvStringGrid1->setCurrentCell(0, 4);
        w.AdvStringGrid1->item(0, 4)->setText("20");
        // Cell and InsertRow count rows from 1 while the QTableWidget counts from 0. Selecting
        // table row 0 makes row 1 the insert row.
        QCOMPARE(w.InsertRow, 1);
        // Row 1 already holds P1, so the service goes to row 2, the first free row, and row 1
        // keeps its quantity of 20.
        add(QStringLiteral("洁牙"));
        QCOMPARE(w.Cell(1, 12), QStringLiteral("P1"));
        QCOMPARE(w.Cell(1, 4), QStringLiteral("20"));
        QCOMPARE(w.Cell(2, 12), QStringLiteral("P2"));
        // An empty row that is selected takes the next item.
        w.AdvStringGrid1->setCurrentCell(4, 2);
        add(QStringLiteral("甲硝"));
        QCOMPARE(w.Cell(5, 12), QStringLiteral("P3"));
        // Row 3 stays empty because the selected row 5 took P3.
        QCOMPARE(w.Cell(3, 12), QString());
        // 20 x 3.50 + 120 + 2: a bad quantity in row 2 drops only that row.
        QCOMPARE(w.RzEdit9->text(), QStringLiteral("192.00"));
        w.AdvStringGrid1->item(1, 4)->setText("x");
        // Row 2's quantity is now "x", so its 120 is dropped: 70 + 2 = 72.00.
        QCOMPARE(w.RzEdit9->text(), QStringLiteral("72.00"));
        // The save's refusal names the row.
        ui::ScopedAnswerer ans;
        w.RzBitBtn1Click();
        // The save refuses because of row 2's quantity and names that row in its message.
        QCOMPARE(ans->last(), QStringLiteral("第2行：项目数量有误！"));
    }

    // The client window's record opener sets the client without a pet: a pet left in the session
    // by the pricing screen ("无") never reaches the record or its pending charge lines.
    void recordFromClientWindowCarriesNoStalePet_data() { testdb::addEngineRows(); }
    void recordFromClientWindowCarriesNoStalePet()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addFixture(con);
        // With CF_HJSF set the save ends on "保存成功！" with no charge question, so the modal handler
        // below needs no confirm answers.
        setParam(con, "CF_HJSF", true, 0);
        setParam(con, "CF_PRINT", false, 0);
        // Starts from the walk-in id with no owner, which is the state the pricing screen is
        // opened in.
        setSession(chargeline::kWalkInId, QString());
        Sess().Rights.grantAll();
        ui::ScopedAnswerer ans;
        {
            // Building the pricing window in its own scope leaves "无" as the session's pet name
            // after it is destroyed. That is the stale value the rest of the test expects not to
            // reach the record.
            TFhjsf pricing;
            QCOMPARE(Sess().CurrentPatient.PetName, QStringLiteral("无"));
        }
        // Registered only after the pricing window so the client window's button can open the
        // record window through the openers.
        RegisterOpeners_records();
        QString petShown = QStringLiteral("?");
        // Runs for each modal dialog. For the record window it notes the pet label, adds the
        // service, saves and returns the dialog's result; any other dialog gets 0.
        ans->onModal = [&](QDialog* d) {
            auto* e = qobject_cast<TFkhblzj*>(d);
            if (!e)
                return 0;
            petShown = e->labmc->text();
            e->RzEdit1->setText(QStringLiteral("洁牙"));
            e->AddCurrentItem();
            e->RzBitBtn1Click();
            return e->result();
        };
        TFkhjbxxgl clients;
        QVERIFY(clients.selectClient("C1"));
        clients.RzBitBtn7Click();
        QCOMPARE(ans->last(), QStringLiteral("保存成功！"));
        // The label stayed empty: the record window got the client but no pet.
        QCOMPARE(petShown, QString());
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM EMpBLJB").toInt(), 1);
        // The one record header and its pending charge line for C1 carry no "无" as pet name.
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM EMpBLJB WHERE BL_mc='无'").toInt(), 0);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Tlbxf WHERE khbh='C1'").toInt(), 1);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Tlbxf WHERE Cwmc='无'").toInt(), 0);
    }

    // A record with a prescription: header, body, tooth rows, lines, stock by batch with a note
    // per batch, one pending charge line per line, use counts; the next record of the day follows.
    void saveWritesEverythingInOne_data() { testdb::addEngineRows(); }
    void saveWritesEverythingInOne()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const Fixture f = addFixture(con);

        records::RecordDraft d = baseDraft();
        // Of the three tooth entries, the one whose only text is " " with no positions is expected
        // to write nothing. The counts below expect one row in EMPBLJC, one in EMPBLZL and none in
        // the other three tooth tables.
        d.tooth[0] << records::ToothEntry{2, QStringLiteral("牙龈红肿"), "4 5", "", "6", "6 7"}
                   << records::ToothEntry{4, " ", "", "", "", ""};
        d.tooth[4] << records::ToothEntry{0, "", "8", "", "", ""};
        // Orders 1, 2 and 4 are stored as given, not renumbered, as the CF_Order check below
        // shows.
        d.lines << line(1, "P1", QStringLiteral("阿莫西林"), "4", "3.50")
                << line(2, "P2", QStringLiteral("洁牙"), "1", "120", QStringLiteral("全口"))
                << line(4, "P3", QStringLiteral("甲硝唑"), "4", "2");
        records::RecordStore store(t->fdm());
        const records::SaveOutcome out = store.saveNew(d);
        QVERIFY2(out.ok, qPrintable(out.message));
        const QString prefix = QDate::currentDate().toString("yyMMdd");
        // The first record of the day is the yyMMdd date followed by "0000".
        QCOMPARE(out.recordId, prefix + "0000");

        db::Sql h(con, "SELECT * FROM EMpBLJB WHERE BL_id=:id");
        h.bind(":id", out.recordId).exec();
        QVERIFY(h.next());
        QCOMPARE(h.trimmed("BL_Empid"), QStringLiteral("C1"));
        QCOMPARE(h.trimmed("BL_CZ"), QStringLiteral("是"));
        QCOMPARE(h.trimmed("BL_CR"), QStringLiteral("否"));
        QCOMPARE(h.trimmed("BL_Lx"), QStringLiteral("有效"));
        QCOMPARE(h.trimmed("BL_mc"), QStringLiteral("豆豆"));
        QCOMPARE(h.dateTime("BL_date").date(), QDate(2025, 5, 17));

        db::Sql b(con, "SELECT * FROM EMPBLZS WHERE ZS_blid=:id");
        b.bind(":id", out.recordId).exec();
        QVERIFY(b.next());
        QCOMPARE(b.money("Cf_je").toString(), QStringLiteral("142.00"));   // 14 + 120 + 8
        QCOMPARE(b.toInt("Zs_Undo"), 1);
        QCOMPARE(b.trimmed("Zs_Rz"), QStringLiteral("Admin录入病历"));
        // Milliseconds are dropped from the prescription time.
        QCOMPARE(b.dateTime("CF_sj"), QDateTime(QDate(2025, 5, 18), QTime(10, 20, 30)));
        const QString content = b.str("Zs_Content");
        // Three prescription lines, each ending in CRLF.
        QCOMPARE(content.count("\r\n"), 3);
        // P2's clinical text "全口" stands in its content line in place of "1盒".
        QVERIFY(content.contains(QStringLiteral("全口")));
        QVERIFY(content.contains(QStringLiteral("4盒")));

        QCOMPARE(count(con, "EMPBLJC"), 1);
        QCOMPARE(count(con, "EMPBLZL"), 1);
        QCOMPARE(count(con, "EMPBLXG") + count(con, "EMPBLZD") + count(con, "EMPBLZLJH"), 0);
        db::Sql jc(con, "SELECT * FROM EMPBLJC");
        jc.exec();
        QVERIFY(jc.next());
        QCOMPARE(jc.toInt("JC_Row"), 2);
        QCOMPARE(jc.trimmed("JC_LT"), QStringLiteral("4 5"));
        QCOMPARE(jc.trimmed("JC_RB"), QStringLiteral("6 7"));

        db::Sql book(con, "SELECT CF_xmbm,CF_Order,CF_xmsl,CF_xmdj FROM EMPCF_Book WHERE CF_Blid=:id ORDER BY CF_id");
        book.bind(":id", out.recordId).exec();
        QStringList orders;
        while (book.next())
            orders << book.trimmed("CF_xmbm") + ":" + QString::number(book.toInt("CF_Order"));
        QCOMPARE(orders, (QStringList{"P1:1", "P2:2", "P3:4"}));

        // P1: the later batch of 5 holds all 4; P3: 3 from the earlier batch, 1 from the later one.
        QCOMPARE(stock(con, f.p1a), 3.0);
        QCOMPARE(stock(con, f.p1b), 1.0);
        QCOMPARE(stock(con, f.p3a), 0.0);
        QCOMPARE(stock(con, f.p3b), 1.0);
        // Stock notes are sorted by item and then batch. For P3, which no single batch can cover,
        // the earlier-expiring batch is drained first and the later one supplies the rest.
        db::Sql kc(con, "SELECT CFKCid,CFsl,Cfxmbm,CFzdh,Cfkhid FROM Emp_CF_KC WHERE CFDh=:id ORDER BY Cfxmbm, CFKCid");
        kc.bind(":id", out.recordId).exec();
        QStringList takes;
        while (kc.next()) {
            // Every stock note carries "*" and the record's client.
            QCOMPARE(kc.trimmed("CFzdh"), QStringLiteral("*"));
            QCOMPARE(kc.trimmed("Cfkhid"), QStringLiteral("C1"));
            takes << QStringLiteral("%1@%2=%3").arg(kc.trimmed("Cfxmbm")).arg(kc.toInt("CFKCid")).arg(kc.toDouble("CFsl"));
        }
        QCOMPARE(takes, (QStringList{QStringLiteral("P1@%1=4").arg(f.p1b), QStringLiteral("P3@%1=3").arg(f.p3a),
                                     QStringLiteral("P3@%1=1").arg(f.p3b)}));

        db::Sql tl(con, "SELECT * FROM Tlbxf WHERE Cfid=:id ORDER BY Pkid");
        tl.bind(":id", out.recordId).exec();
        QStringList pending;
        while (tl.next()) {
            QCOMPARE(tl.trimmed("khbh"), QStringLiteral("C1"));
            QCOMPARE(tl.trimmed("khxm"), QStringLiteral("张三"));
            QCOMPARE(tl.trimmed("sjdh"), out.recordId);
            // Pending charge lines carry -1 as their batch id, whatever batches the stock came
            // from.
            QCOMPARE(tl.toInt("Kcid"), -1);
            QCOMPARE(tl.trimmed("xfjc"), QStringLiteral("正常"));
            QCOMPARE(tl.trimmed("lbmc"), QStringLiteral("药品"));
            QVERIFY(tl.trimmed("Pkid").startsWith(prefix));
            pending << tl.trimmed("xmbm") + "=" + tl.money("xfje").toString() + "/" + tl.trimmed("Hsdw");
        }
        // xfje is quantity times price: 4 × 3.50 = 14.00, 1 × 120 = 120.00 and 4 × 2 = 8.00. Hsdw
        // holds the clinical text, empty for P1 and P3.
        QCOMPARE(pending, (QStringList{"P1=14.00/", QStringLiteral("P2=120.00/全口"), "P3=8.00/"}));
        // One prescription line for P2 raises its use count from 0 to 1.
        QCOMPARE(db::scalar(con, "SELECT Usesl FROM product WHERE Proid='P2'").toInt(), 1);

        // An empty prescription still writes header and body; the next id of the day follows.
        records::RecordDraft empty = baseDraft();
        const records::SaveOutcome second = store.saveNew(empty);
        QVERIFY(second.ok);
        // The second save of the same day takes the next sequence number.
        QCOMPARE(second.recordId, prefix + "0001");
        QCOMPARE(db::scalar(con, "SELECT Zs_Content FROM EMPBLZS WHERE ZS_blid=:id", {{":id", second.recordId}})
                     .toString(),
                 QStringLiteral("无"));
        // The empty prescription adds no pending charge lines, so the count stays at the three
        // from the first save.
        QCOMPARE(count(con, "Tlbxf"), 3);
    }

    // Every refusal and failure leaves no row and every batch as it was.
    void refusalsLeaveNothing_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("failAt");   // a step that throws, "drop" (a real failing statement), or
                                               // "gone" (the client deleted meanwhile; "gone, no lines": with no line)
        QTest::addColumn<QString>("message");
        // Each case sets the second line's code, quantity and price, the failure mode and the
        // message expected. The shortfall case asks for 9 of P1 against 3 + 5 = 8 in stock. "1e3"
        // is refused as a quantity even though it reads as a number in exponent form.
        const QList<std::tuple<const char*, QString, QString, QString, QString, QString>> cases{
            {"shortfall", "P1", "9", "1", "", QStringLiteral("编码P1的库存不足！")},
            {"amount beyond range", "P2", "1000000000000", "10.01", "", QStringLiteral("第2行：非法的金额！")},
            {"quantity beyond range", "P2", "100000000000000000000", "0", "", QStringLiteral("第2行：项目数量有误！")},
            {"zero quantity", "P1", "0", "1", "", QStringLiteral("第2行：项目数量有误！")},
            {"negative quantity", "P2", "-1", "1", "", QStringLiteral("第2行：项目数量有误！")},
            {"text quantity", "P2", "1e3", "1", "", QStringLiteral("第2行：项目数量有误！")},
            {"negative price", "P2", "1", "-5", "", QStringLiteral("第2行：项目单价有误！")},
            {"failure after stock", "P1", "7", "1", "line", QStringLiteral("保存失败！")},
            {"failing statement", "P1", "7", "1", "drop", QStringLiteral("保存失败！")},
            {"client deleted meanwhile", "P1", "7", "1", "gone", records::RecordStore::msgClientGone()},
            {"client deleted meanwhile, no prescription", "P1", "7", "1", "gone, no lines",
             records::RecordStore::msgClientGone()},
        };
        // Every case runs once per engine; the engine column is read by QUVELA_TEST_DB.
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
            for (const auto& [name, code, qty, price, failAt, message] : cases)
                QTest::newRow(qPrintable(engine + ": " + name)) << engine << code << qty << price << failAt << message;
    }
    void refusalsLeaveNothing()
    {
        QUVELA_TEST_DB(t);
        QFETCH(QString, code);
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QString, failAt);
        QFETCH(QString, message);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const Fixture f = addFixture(con);
        // With EMPBLZS gone, the body insert is a real statement that fails inside the save.
        if (failAt == "drop")
            db::exec(con, "DROP TABLE EMPBLZS");
        // Removing C1 before the save makes the save meet a client that no longer exists, with or
        // without prescription lines.
        if (failAt.startsWith("gone"))
            db::exec(con, "DELETE FROM Emp_jbzl WHERE Empid='C1'");

        records::RecordDraft d = baseDraft();
        // A tooth entry makes sure a tooth table would have been written had the save got that
        // far.
        d.tooth[0] << records::ToothEntry{0, "x", "1", "", "", ""};
        // A valid line first, so that a later refusal has something to undo.
        d.lines << line(1, "P3", QStringLiteral("甲硝唑"), "2", "2") << line(2, code, "item", qty, price);
        if (failAt == "gone, no lines")
            d.lines.clear();
        records::RecordStore store(t->fdm());
        int lines = 0;   // outlives the hook, which runs inside saveNew
        // The hook is installed only for named step cases such as "line". "drop" and "gone" fail
        // on their own.
        if (!failAt.isEmpty() && failAt != "drop" && !failAt.startsWith("gone")) {
            store.stepHook = [&](const QString& step) {
                // Throws the second time the step runs, so for "line" the first line (2 of P3) has
                // already taken stock that the rollback must restore.
                if (step == failAt && ++lines == 2)
                    throw db::DbError("injected", QSqlError(), false, false);
            };
        }
        const records::SaveOutcome out = store.saveNew(d);
        QVERIFY(!out.ok);
        QCOMPARE(out.message, message);
        QVERIFY(out.recordId.isEmpty());
        for (const QString& table : kWrittenTables) {
            // EMPBLZS no longer exists in the "drop" case, so counting it would fail the query
            // rather than test the rollback.
            if (failAt == "drop" && table == "EMPBLZS")
                continue;
            QVERIFY2(count(con, table) == 0, qPrintable(table));
        }
        // All seeded stock is back at its starting level, including p3a which the first line drew
        // from.
        QCOMPARE(stock(con, f.p1a), 3.0);
        QCOMPARE(stock(con, f.p1b), 5.0);
        QCOMPARE(stock(con, f.p3a), 3.0);
        // No use count was kept from the rolled-back lines.
        QCOMPARE(db::scalar(con, "SELECT SUM(Usesl) FROM product").toInt(), 0);
    }

    // Inside the save the batches give what they hold in expiry order and the last one the rest,
    // going below zero (here one was emptied after the check); an item with no batch in this
    // warehouse is written and charged without taking stock.
    void batchMayGoBelowZeroInsideTheSave_data() { testdb::addEngineRows(); }
    void batchMayGoBelowZeroInsideTheSave()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const Fixture f = addFixture(con);
        records::RecordDraft d = baseDraft();
        // P3 asks for 4 against 3 + 2 = 5, so the stock check passes. P4 is stock-kept but has no
        // batch in this warehouse.
        d.lines << line(1, "P3", QStringLiteral("甲硝唑"), "4", "2") << line(2, "P4", QStringLiteral("洗必泰"), "1", "24");
        records::RecordStore store(t->fdm());
        // Runs during the save, after the stock check, and empties the later P3 batch so the
        // batches now hold only 3.
        store.stepHook = [&](const QString& step) {
            if (step == "tooth")
                db::Sql(con, "UPDATE kcmx SET kc=0 WHERE kcid=:id").bind(":id", f.p3b).exec();
        };
        const records::SaveOutcome out = store.saveNew(d);
        QVERIFY2(out.ok, qPrintable(out.message));
        QCOMPARE(stock(con, f.p3a), 0.0);
        // p3a gives its 3 and the last batch takes the remaining 1, from 0 to -1.
        QCOMPARE(stock(con, f.p3b), -1.0);
        // Both notes are for P3; P4 gets a pending charge line but no stock note.
        QCOMPARE(count(con, "Emp_CF_KC"), 2);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Emp_CF_KC WHERE Cfxmbm='P4'").toInt(), 0);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Tlbxf WHERE xmbm='P4'").toInt(), 1);
    }

    // After the save: "CF_HJSF" set says "保存成功！" and closes; otherwise the charge question,
    // whose yes hands the client to the pricing screen.
    void chargeHandOff_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("noPrompt");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("lastMessage");
        for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
            // Prompt shown and answered yes: the charge question is the last message and the
            // pricing screen opens.
            QTest::newRow(qPrintable(engine + ": prompt, yes")) << engine << false << true << true
                                                                << QStringLiteral("是否对处方进行收费？");
            // Prompt answered no: same last message, no pricing screen.
            QTest::newRow(qPrintable(engine + ": prompt, no")) << engine << false << false << false
                                                               << QStringLiteral("是否对处方进行收费？");
            // CF_HJSF set: no question, "保存成功！" and no pricing screen, whatever answer is queued.
            QTest::newRow(qPrintable(engine + ": no prompt")) << engine << true << true << false
                                                              << QStringLiteral("保存成功！");
        }
    }
    void chargeHandOff()
    {
        QUVELA_TEST_DB(t);
        QFETCH(bool, noPrompt);
        QFETCH(bool, answer);
        QFETCH(bool, opened);
        QFETCH(QString, lastMessage);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addFixture(con);
        // The row's noPrompt goes into CF_HJSF's bit, which the window reads into NoChargePrompt.
        setParam(con, "CF_HJSF", noPrompt, 0);
        setParam(con, "CF_PRINT", false, 0);
        setSession("C1", QStringLiteral("张三"));
        RegisterOpeners_records();
        QVERIFY(HasOpener("TFkhblzj"));
        bool pricingOpened = false;
        bool preset = false;
        QString pricingClient;
        // Replaces the pricing opener with one that records what the session holds when it is
        // opened. It is reset to a no-op at the end because this lambda captures locals that do
        // not outlive the test.
        RegisterOpener("TFhjsf", [&](QWidget*) {
            pricingOpened = true;
            preset = Sess().PricingClientPreset;
            pricingClient = Sess().CurrentPatient.ClientId;
        });
        ui::ScopedAnswerer ans;
        // Queued answer for the charge question, used only by the rows that ask it.
        ans->confirmAnswers << answer;

        TFkhblzj w;
        QCOMPARE(w.labzr->text(), QStringLiteral("张三"));
        QCOMPARE(w.NoChargePrompt, noPrompt);
        w.RzEdit1->setText(QStringLiteral("阿莫"));
        QCOMPARE(w.ItemCount(), 1);
        w.AddCurrentItem();
        QCOMPARE(w.Cell(1, 12), QStringLiteral("P1"));
        // Adding into row 1 moves the insert row on to 2.
        QCOMPARE(w.InsertRow, 2);
        // One box of P1 at 3.50.
        QCOMPARE(w.RzEdit9->text(), QStringLiteral("3.50"));
        w.RzBitBtn1Click();
        QCOMPARE(ans->last(), lastMessage);
        // The save accepts the window in all three rows, whether or not the question was asked.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(pricingOpened, opened);
        if (opened) {
            QVERIFY(preset);
            QCOMPARE(pricingClient, QStringLiteral("C1"));
        }
        QCOMPARE(count(con, "Tlbxf"), 1);
        // RecordId holds the id of the single header the save wrote.
        QCOMPARE(w.RecordId, db::scalar(con, "SELECT BL_id FROM EMpBLJB").toString());

        // A shortfall says so and keeps the window open with its contents.
        TFkhblzj w2;
        w2.RzEdit1->setText(QStringLiteral("阿莫"));
        w2.AddCurrentItem();
        // 9 boxes against 8 in stock.
        w2.SetCell(1, 4, "9");
        w2.RzBitBtn1Click();
        QCOMPARE(ans->last(), QStringLiteral("编码P1的库存不足！"));
        QCOMPARE(w2.result(), int(QDialog::Rejected));
        // The window kept its row: 9 × 3.50 = 31.50.
        QCOMPARE(w2.Cell(1, 8), QStringLiteral("31.50"));
        // Still only the header from the first window's save.
        QCOMPARE(count(con, "EMpBLJB"), 1);

        // A called usage joins the usage cell of row InsertRow, which then moves on.
        db::exec(con, "INSERT INTO Emp_CFYf(CFYfmc,CFYfyf,CFYfparent,CFYfjp,CFYflb) VALUES('F','F','-1','F',0)");
        const QString folder = db::scalar(con, "SELECT MAX(CFYfid) FROM Emp_CFYf").toString();
        db::Sql(con, "INSERT INTO Emp_CFYf(CFYfmc,CFYfyf,CFYfparent,CFYfjp,CFYflb) VALUES('U',:yf,:p,'U',1)")
            .bind(":yf", QStringLiteral("每日两次"))
            .bind(":p", folder)
            .exec();
        // Reloads the tree so it shows the two rows just inserted.
        w2.UsageTab->LoadUsageTree();
        QTreeWidgetItem* usage = w2.UsageTab->UsageTree->topLevelItem(0)->child(0)->child(0);
        QVERIFY(usage);
        w2.UsageTab->UsageTree->setCurrentItem(usage);
        // Points the call at row 1, which already holds the usage "口服".
        w2.InsertRow = 1;
        w2.UsageTab->CallButton->click();
        // The called usage is appended after the existing one with ";", and the insert row moves
        // from 1 to 2.
        QCOMPARE(w2.Cell(1, 9), QStringLiteral("口服;每日两次"));
        QCOMPARE(w2.InsertRow, 2);
        RegisterOpener("TFhjsf", [](QWidget*) {});
    }

    // A saved record opened again shows its texts, tooth positions and lines; saving changes the
    // texts and tooth rows only, never the prescription, the stock or the charge lines.
    void editExistingRecord_data() { testdb::addEngineRows(); }
    void editExistingRecord()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const Fixture f = addFixture(con);
        setParam(con, "CF_HJSF", true, 0);
        setParam(con, "CF_PRINT", false, 0);
        setSession("C1", QStringLiteral("张三"));
        records::RecordDraft d = baseDraft();
        // Tooth group 2 with one entry at row 2, so the record starts with one EMPBLZD row.
        d.tooth[2] << records::ToothEntry{2, QStringLiteral("龋齿"), "5", "6", "", ""};
        // Line at order 3, so it is shown in row 3 when the record is opened.
        d.lines << line(3, "P1", QStringLiteral("阿莫西林"), "2", "3.50");
        records::RecordStore store(t->fdm());
        const records::SaveOutcome saved = store.saveNew(d);
        QVERIFY(saved.ok);
        ui::ScopedAnswerer ans;

        // Passing a record id opens that saved record for editing instead of a new one.
        TFkhblzj w(nullptr, saved.recordId);
        QVERIFY(w.EditMode());
        QCOMPARE(w.RzMemo1->toPlainText(), QStringLiteral("牙龈出血"));
        QCOMPARE(w.RzEdit7->text(), QStringLiteral("牙结石"));
        QCOMPARE(w.ToothCell(2, 2, 3), QStringLiteral("龋齿"));
        QCOMPARE(w.ToothCell(2, 3, 1), QStringLiteral("6"));
        QCOMPARE(w.Cell(3, 12), QStringLiteral("P1"));
        QCOMPARE(w.Cell(3, 4), QStringLiteral("2"));
        QCOMPARE(w.Cell(3, 7), QStringLiteral("3.50"));
        // 2 × 3.50 from the stored line.
        QCOMPARE(w.RzEdit9->text(), QStringLiteral("7.00"));

        w.RzMemo1->setPlainText(QStringLiteral("复诊：出血减轻"));
        w.RzEdit2->setText("38.5");
        // Clearing every cell of group 2's entry should leave EMPBLZD empty after the save.
        w.SetToothCell(2, 2, 3, QString());
        w.SetToothCell(2, 2, 1, QString());
        w.SetToothCell(2, 3, 1, QString());
        // A new entry in group 0 at row 10, read back below as an EMPBLJC row with JC_Row 10.
        w.SetToothCell(0, 10, 3, QStringLiteral("松动"));
        w.AddCurrentItem();   // the prescription of a saved record stays as it is
        QCOMPARE(w.Cell(1, 12), QString());
        // In edit mode the usage call button is disabled as well.
        QVERIFY(!w.UsageTab->CallButton->isEnabled());
        const int row = w.InsertRow;
        const QString usageBefore = w.Cell(row, 9);
        emit w.UsageTab->usageCalled(QStringLiteral("饭后")); // as a double-click on a usage does
        // The usage signal leaves both the insert row and its usage cell as they were.
        QCOMPARE(w.InsertRow, row);
        QCOMPARE(w.Cell(row, 9), usageBefore);
        w.RzBitBtn1Click();
        QCOMPARE(ans->last(), QStringLiteral("保存成功！"));

        QCOMPARE(count(con, "EMpBLJB"), 1);
        QCOMPARE(db::scalar(con, "SELECT Zs_ZS FROM EMPBLZS").toString(), QStringLiteral("复诊：出血减轻"));
        QCOMPARE(db::scalar(con, "SELECT Zs_tw FROM EMPBLZS").toString(), QStringLiteral("38.5"));
        QCOMPARE(count(con, "EMPBLZD"), 0);
        QCOMPARE(db::scalar(con, "SELECT JC_Row FROM EMPBLJC WHERE JC_NR=:n", {{":n", QStringLiteral("松动")}}).toInt(),
                 10);
        // Prescription, pending charge line and stock note are all as after the first save.
        QCOMPARE(count(con, "EMPCF_Book"), 1);
        QCOMPARE(count(con, "Tlbxf"), 1);
        QCOMPARE(count(con, "Emp_CF_KC"), 1);
        // The 2 boxes fitted in the earlier batch of 3 when the record was first saved, leaving 1;
        // editing took nothing more.
        QCOMPARE(stock(con, f.p1a), 1.0);

        // A record that is gone cannot be changed.
        records::RecordDraft gone = baseDraft();
        // An id with no record is refused with the general failure message.
        const records::SaveOutcome missing = store.saveExisting("NOPE", gone);
        QVERIFY(!missing.ok);
        QCOMPARE(missing.message, QStringLiteral("保存失败！"));
    }

    // Earlier prescriptions: recall into the same rows with the stored prices; the void of an
    // unpaid one keeps it (state 2) or removes its lines (state 0); stock stays taken.
    void historyRecallAndVoid_data() { testdb::addEngineRows(); }
    void historyRecallAndVoid()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const Fixture f = addFixture(con);
        setSession("C1", QStringLiteral("张三"));
        records::RecordStore store(t->fdm());
        records::RecordDraft d1 = baseDraft();
        // Orders 2 and 5 check that the recall puts lines back in the same rows, not packed from
        // row 1.
        d1.lines << line(2, "P1", QStringLiteral("阿莫西林"), "2", "3.50") << line(5, "P2", QStringLiteral("洁牙"), "1", "120");
        const QString r1 = store.saveNew(d1).recordId;
        records::RecordDraft d2 = baseDraft();
        // One day later, so r2 lists first as the newest.
        d2.prescribedAt = d2.prescribedAt.addDays(1);
        d2.lines << line(1, "P2", QStringLiteral("洁牙"), "1", "100");
        const QString r2 = store.saveNew(d2).recordId;
        QVERIFY(!r1.isEmpty() && !r2.isEmpty());
        // Every product's price becomes 999; a recall still showing 120.00 proves the stored price
        // is used.
        db::exec(con, "UPDATE product SET xsj=999");
        ui::ScopedAnswerer ans;

        TFkhblzj w;
        w.LoadHistoryPrescriptions();
        QCOMPARE(w.HistoryCount(), 2);
        QCOMPARE(w.CurrentHistoryId(), r2);   // newest first
        // Index 1 is the older prescription, r1.
        w.SelectHistory(1);
        w.RzBitBtn3Click();
        QCOMPARE(w.Cell(1, 12), QString());
        QCOMPARE(w.Cell(2, 12), QStringLiteral("P1"));
        QCOMPARE(w.Cell(5, 7), QStringLiteral("120.00"));
        // The recalled row shows the session's doctor D9, not the D1 stored with the line.
        QCOMPARE(w.Cell(2, 10), QStringLiteral("D9"));
        // The insert row moves to 6, one past the last recalled row (5).
        QCOMPARE(w.InsertRow, 6);
        // 2 × 3.50 + 120 = 127.00.
        QCOMPARE(w.RzEdit9->text(), QStringLiteral("127.00"));

        // Keep: pending lines go, the prescription stays listed with state 2.
        w.SelectHistory(1);
        // Yes keeps the prescription.
        ans->confirmAnswers << true;
        w.RzBitBtn4Click();
        QCOMPARE(ans->last(), QStringLiteral("撤销成功！"));
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Tlbxf WHERE Cfid=:r", {{":r", r1}}).toInt(), 0);
        QCOMPARE(db::scalar(con, "SELECT Zs_Undo FROM EMPBLZS WHERE ZS_blid=:r", {{":r", r1}}).toInt(), 2);
        QCOMPARE(db::scalar(con, "SELECT CF_Bz FROM EMPBLZS WHERE ZS_blid=:r", {{":r", r1}}).toString(),
                 QStringLiteral("Admin撤销收费"));
        QCOMPARE(w.HistoryCount(), 2);
        w.SelectHistory(1);
        QCOMPARE(w.CurrentHistoryId(), r1);
        // A second void of r1, now at state 2, is refused with the message shown.
        w.RzBitBtn4Click();
        QCOMPARE(ans->last(), QStringLiteral("该方已收费，不能被作废！"));

        // Delete: lines gone, amount 0, out of the list.
        w.SelectHistory(0);
        // No deletes the prescription instead of keeping it.
        ans->confirmAnswers << false;
        w.RzBitBtn4Click();
        QCOMPARE(ans->last(), QStringLiteral("撤销成功！"));
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM EMPCF_Book WHERE CF_Blid=:r", {{":r", r2}}).toInt(), 0);
        QCOMPARE(db::scalar(con, "SELECT Zs_Undo FROM EMPBLZS WHERE ZS_blid=:r", {{":r", r2}}).toInt(), 0);
        QCOMPARE(db::scalar(con, "SELECT Cf_je FROM EMPBLZS WHERE ZS_blid=:r", {{":r", r2}}).toDouble(), 0.0);
        QCOMPARE(w.HistoryCount(), 1);
        // Neither record has pending charge lines left.
        QCOMPARE(count(con, "Tlbxf"), 0);
        // The stock the save took stays taken, with its notes for a later void of the record.
        QCOMPARE(stock(con, f.p1a), 1.0);
        // The single stock note from r1's P1 line is still there.
        QCOMPARE(count(con, "Emp_CF_KC"), 1);
    }

    // The prescription print: before the save an empty number; after the save with "CF_PRINT" 2
    // at once with the record's number; with amounts hidden no total.
    void printPrescription_data() { testdb::addEngineRows(); }
    void printPrescription()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addFixture(con);
        // CF_PRINT's integer 2 becomes the window's PrintMode 2.
        setParam(con, "CF_PRINT", false, 2);
        setParam(con, "CF_HJSF", true, 0);
        setSession("C1", QStringLiteral("张三"));
        // The template uses plain placeholders plus a frxDBDtt1 section whose body is rendered
        // with the client's fields.
        writeTemplate(*t, "<html><body>CF=[{{CFNum}}] HJ=[{{hjje}}] BR=[{{BRMb}}] MC1=[{{mc1}}] LC1=[{{lc1}}]"
                          " SL1=[{{sl1}}] LB=[{{类别}}] {{#frxDBDtt1}}N=[{{empname}}]{{/frxDBDtt1}}</body></html>");
        QList<report::PrintJob> jobs;
        // Collects every job and reports success; cleanup removes the sink after the test.
        report::Report::setPrintSink([&](const report::PrintJob& j) {
            jobs << j;
            return true;
        });
        ui::ScopedAnswerer ans;

        TFkhblzj w;
        QCOMPARE(w.PrintMode, 2);
        w.RzEdit1->setText(QStringLiteral("阿莫"));
        w.AddCurrentItem();
        // 2 × 3.50 = 7.00 is both the total and the amount in words.
        w.SetCell(1, 4, "2");
        // Printed before any save, so CF is empty.
        w.RzBitBtn14Click();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs.at(0).kind, report::PrintJob::Print);
        QVERIFY(jobs.at(0).html.contains("CF=[]"));
        QVERIFY(jobs.at(0).html.contains("HJ=[7.00]"));
        QVERIFY(jobs.at(0).html.contains("BR=[" + TFdm::AmountInWords(7.0) + "]"));
        QVERIFY(jobs.at(0).html.contains(QStringLiteral("MC1=[阿莫西林] LC1=[2盒] SL1=[1] LB=[普通]")));
        QVERIFY(jobs.at(0).html.contains(QStringLiteral("N=[张三]")));

        // With PrintMode 2 the save prints at once, so the second job carries the new record's id.
        w.RzBitBtn1Click();
        QCOMPARE(jobs.size(), 2);
        QVERIFY(jobs.at(1).html.contains("CF=[" + w.RecordId + "]"));
        QCOMPARE(ans->last(), QStringLiteral("保存成功！"));

        // CF_SHOW_JE's bit sets HideAmounts, and CF_PRINT 1 turns the print button into a preview.
        setParam(con, "CF_SHOW_JE", true, 0);
        setParam(con, "CF_PRINT", false, 1);
        TFkhblzj hidden;
        QVERIFY(hidden.HideAmounts);
        hidden.RzBitBtn14Click();
        QCOMPARE(jobs.size(), 3);
        QCOMPARE(jobs.at(2).kind, report::PrintJob::Preview);
        // With amounts hidden both the total and its words are empty.
        QVERIFY(jobs.at(2).html.contains("HJ=[] BR=[]"));

        // A print setting the parameters window never writes reads as "ask", as that window
        // shows it: the print button previews instead of producing nothing.
        setParam(con, "CF_PRINT", false, 7);
        TFkhblzj odd;
        // An unknown CF_PRINT value of 7 is read as 1.
        QCOMPARE(odd.PrintMode, 1);
        odd.RzBitBtn14Click();
        QCOMPARE(jobs.size(), 4);
        QCOMPARE(jobs.at(3).kind, report::PrintJob::Preview);
    }
};

// QTEST_MAIN builds the main that runs every private slot of TestRecords. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRecords)
#include "tst_records.moc"
