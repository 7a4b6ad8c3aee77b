/*
 * Exercises the vaccination workflow against a test database: a store that writes a vaccination
 * row in YmZs, its pending charge line in Tlbxf and its reminder in EMP_Wake, and the screens that
 * drive that store. Each test builds a catalogue and clients with the helpers in the anonymous
 * namespace, saves drafts through vaccines::VaccinationStore or through the dialogs, then checks
 * the rows left behind. The global Fdm and the Sess() session are shared state: tests point Fdm at
 * their database before saving, and init() resets the session before each test. Modal dialogs are
 * answered by ui::ScopedAnswerer, whose onModal callback drives the windows the screens open.
 */
#include "clients/Pcwsfxz.h"
#include "clients/PetOwnerSearch.h"
#include "model/PetOwners.h"
#include "clients/Pjktjgl.h"
#include "clients/Pymzsgl.h"
#include "clients/Pymzsxx.h"
#include "clients/Vaccinations.h"
#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/WakeReminders.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableWidget>
#include <QTest>

using testdb::TestDatabase;

// Declared here rather than taken from a header; the desk test calls it before OpenWindow so that
// the pet picker can be opened by its class name.
void RegisterOpeners_vaccines();

namespace {

// Product code of the vaccine that addCatalogue inserts and every draft uses; stored item codes
// are compared against it.
const QString kVaccine = QStringLiteral("YM01");

// Inserts one owner row whose code, phone and address are derived from the id, so "K001" gives
// code "CK001", phone "tel-K001" and address "addr-K001". The desk test reads these back from the
// session. The two numeric balance columns start at zero.
void addClient(const QSqlDatabase& con, const QString& id, const QString& name, const QString& card)
{
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,EmpSex,Emptel,Empdz,Emppym,Empje,Empjf)"
                 " VALUES(:id,:card,:code,:name,'女',:tel,:dz,'',0,0)")
        .bind(":id", id)
        .bind(":card", card)
        .bind(":code", "C" + id)
        .bind(":name", name)
        .bind(":tel", "tel-" + id)
        .bind(":dz", "addr-" + id)
        .exec();
}

// Inserts a pet keyed by its owner's client id. Weight and blood type are fixed at '5kg' and 'A',
// and the desk test expects those values in the session after a pet is picked.
void addPet(const QSqlDatabase& con, const QString& owner, const QString& pet, const QString& sex,
            const QString& colour)
{
    db::Sql(con, "INSERT INTO Emp_Pet(Petkey,Petname,PetXB,PetMs,PetTz,PetXX,Petbz,PetGms)"
                 " VALUES(:k,:n,:xb,:ms,'5kg','A','',NULL)")
        .bind(":k", owner)
        .bind(":n", pet)
        .bind(":xb", sex)
        .bind(":ms", colour)
        .exec();
}

// A vaccine (in the vaccine branch), a doctor and a nurse.
void addCatalogue(const QSqlDatabase& con)
{
    // Price 80.5 drives every amount checked below, for example quantity 2 gives 161.00 and
    // quantity 3 gives 241.50. The second product has a different Skinid, and the desk test
    // expects the editor to list only YM01, so XM01 checks that filter.
    db::exec(con, "INSERT INTO product(Proid,name,brife,Skinid,standard,degree,xsj,xmkc,Usesl)"
                  " VALUES('YM01','狂犬疫苗','kqym','0000ZSYM','1ml','支',80.5,FALSE,0)");
    db::exec(con, "INSERT INTO product(Proid,name,brife,Skinid,standard,degree,xsj,xmkc,Usesl)"
                  " VALUES('XM01','洗澡','xz','0000XZMR','次','次',30,FALSE,0)");
    // D01 is the doctor whose name the editor's doctor box is expected to show, and N01 is the
    // nurse the drafts name.
    db::exec(con, "INSERT INTO ygzl(yggh,ygxm,ygzw) VALUES('D01','张医生','0001JSZWJB')");
    db::exec(con, "INSERT INTO ygzl(yggh,ygxm,ygzw) VALUES('N01','李护士','0002FWZWJB')");
}

// The table name is pasted into the SQL text with arg(), so only literal table names are passed
// here.
int count(const QSqlDatabase& con, const QString& table)
{
    return db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// Reads the counter row for lb 'ZJXF' and trims it so padding does not affect comparisons. Tests
// compare it before and after saves to see whether a line number was drawn.
QString lineCounter(const QSqlDatabase& con)
{
    return db::scalar(con, "SELECT code FROM LbOrder WHERE lb='ZJXF'").toString().trimmed();
}

// Builds the standard draft for client K001 and pet 旺财 with doctor D01, nurse N01 and a reminder
// text; only the quantity varies. The id is not set here, and tests set it to an earlier Outcome's
// id to change that vaccination instead of adding one.
vaccines::Draft draft(const QString& quantity = QStringLiteral("2"))
{
    vaccines::Draft d;
    d.itemCode = kVaccine;
    d.quantity = quantity;
    d.clientId = QStringLiteral("K001");
    d.ownerName = QStringLiteral("王五");
    d.petName = QStringLiteral("旺财");
    d.doctorCode = QStringLiteral("D01");
    d.nurseCode = QStringLiteral("N01");
    d.remark = QStringLiteral("首针");
    // The reminder check expects 09:30:15 back, so the 450 ms are expected to be dropped when the
    // reminder is stored.
    d.remindAt = QDateTime(QDate(2031, 5, 6), QTime(9, 30, 15, 450));
    d.reminderText = QStringLiteral("第二针");
    d.operatorCode = QStringLiteral("Admin");
    return d;
}

// The catalogue, client K001 and its first vaccination (the draft above), saved by `store`.
vaccines::Outcome firstVaccination(testdb::TestDatabase& t, vaccines::VaccinationStore& store)
{
    // Fdm is set before the catalogue is added and before saving, and it is left set on return.
    Fdm = &t.fdm();
    addCatalogue(t.con());
    addClient(t.con(), "K001", QStringLiteral("王五"), "C1");
    return store.save(draft());
}

void resetSession()
{
    // Clears the current patient and the pricing preset so that a client or pet chosen in one test
    // cannot carry into the next; the operator code is put back to Admin.
    Sess().CurrentPatient = CurrentPatientState{};
    Sess().OperatorCode = QStringLiteral("Admin");
    Sess().PricingClientPreset = false;
}

// Looks up a child widget by object name and stops the run with qFatal when no such child exists,
// so callers never receive null.
template <class T>
T* find(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

} // namespace

// Each test slot has a _data companion that fills rows through testdb::addEngineRows, and Qt Test
// runs the test body once per row.
class TestVaccines : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before every test function, including each data row.
    void init() { resetSession(); }

    // The reminder viewer's postpone and end keep the reminder on its vaccination: the editor
    // still shows the postponed reminder, and saving the vaccination again leaves one reminder.
    void viewerKeepsReminderOnItsVaccination_data() { testdb::addEngineRows(); }
    void viewerKeepsReminderOnItsVaccination()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        vaccines::VaccinationStore store(DeskContext(t->fdm(), Sess()));
        const vaccines::Outcome first = firstVaccination(*t, store);
        QVERIFY2(first.ok, qPrintable(first.message));
        // The first save leaves a single reminder, so this scalar reads that reminder's id.
        const int wakeId = db::scalar(con, "SELECT Wakeid FROM EMP_Wake").toInt();
        const auto active = [&] { return db::scalar(con, "SELECT COUNT(*) FROM EMP_Wake WHERE Wakezt=TRUE").toInt(); };

        const QDateTime later(QDate(2031, 6, 1), QTime(8, 0, 0));
        // The reminder is postponed to 2031-06-01 08:00 by operator OP9. The loaded vaccination is
        // expected to report that new time, not the draft's 2031-05-06 time.
        QVERIFY(wake::postpone(con, wakeId, later, "OP9"));
        vaccines::Vaccination v;
        QVERIFY(vaccines::loadVaccination(con, first.id, &v));
        QVERIFY(v.hasReminder);
        QCOMPARE(v.remindAt, later);
        // The vaccination is resaved with the same id after the postpone; the active count must
        // stay 1, so the save replaces the reminder rather than adding a second one.
        vaccines::Draft again = draft();
        again.id = first.id;
        QVERIFY(store.save(again).ok);
        QCOMPARE(active(), 1);

        // The active reminder's id is read again because the resave can leave a different row
        // active.
        const int renewed = db::scalar(con, "SELECT Wakeid FROM EMP_Wake WHERE Wakezt=TRUE").toInt();
        // end() returns how many reminders it closed, 1 here. The ended row must still carry the
        // vaccination id in wakezs.
        QCOMPARE(wake::end(con, {renewed}, QStringLiteral("已打"), "OP9", later), 1);
        QCOMPARE(db::scalar(con, "SELECT wakezs FROM EMP_Wake WHERE Wakeid=:id", {{":id", renewed}}).toString().trimmed(),
                 first.id);
        // After the end, a resave must leave exactly one active reminder and one row in total, so
        // the ended reminder is not kept beside a new one.
        QVERIFY(store.save(again).ok);
        QCOMPARE(active(), 1);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM EMP_Wake").toInt(), 1);
        // Who postponed and ended it is in the operation log.
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_Czy='OP9'").toInt(), 2);
    }

    void savedWithReminderAndLine_resaveReplaces_data() { testdb::addEngineRows(); }
    void savedWithReminderAndLine_resaveReplaces()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        vaccines::VaccinationStore store(DeskContext(t->fdm(), Sess()));
        const vaccines::Outcome first = firstVaccination(*t, store);
        QVERIFY2(first.ok, qPrintable(first.message));
        // The id is the current date as yyyyMMdd followed by a four-digit sequence, and on a fresh
        // database the day's first vaccination gets 0000.
        const QString today = QDate::currentDate().toString("yyyyMMdd");
        QCOMPARE(first.id, today + "0000");

        // The name and unit come from the product row, not from the draft. Zszt holds the status
        // text expected for a vaccination that has not been charged.
        db::Sql v(con, "SELECT * FROM YmZs WHERE Zsid=:id");
        v.bind(":id", first.id).exec();
        QVERIFY(v.next());
        QCOMPARE(v.trimmed("Zsbm"), kVaccine);
        QCOMPARE(v.trimmed("Zsmc"), QStringLiteral("狂犬疫苗"));
        QCOMPARE(v.toDouble("Zssl"), 2.0);
        QCOMPARE(v.trimmed("zsdw"), QStringLiteral("支"));
        QCOMPARE(v.trimmed("ZsZrid"), QStringLiteral("K001"));
        QCOMPARE(v.trimmed("zscw"), QStringLiteral("旺财"));
        QCOMPARE(v.trimmed("zsys"), QStringLiteral("D01"));
        QCOMPARE(v.trimmed("Zshs"), QStringLiteral("N01"));
        QCOMPARE(v.trimmed("Zszt"), QStringLiteral("待收"));
        QVERIFY(v.dateTime("zssj").isValid());

        // Exactly one pending line must exist for the vaccination. Its Pkid is yyMMdd plus five
        // more characters, 11 in all, and its amount is the quantity times 80.50, so "2" gives
        // 161.00.
        auto checkLine = [&](const QString& qty, const QString& amount) {
            QCOMPARE(count(con, "Tlbxf"), 1);
            db::Sql l(con, "SELECT * FROM Tlbxf WHERE ZSid=:id");
            l.bind(":id", first.id).exec();
            QVERIFY(l.next());
            QVERIFY(l.trimmed("Pkid").startsWith(QDate::currentDate().toString("yyMMdd")));
            QCOMPARE(l.trimmed("Pkid").size(), 11);
            QCOMPARE(l.trimmed("xfzs"), first.id);
            QCOMPARE(l.trimmed("fth"), QStringLiteral("*"));
            QCOMPARE(l.trimmed("jbbc"), QStringLiteral("*"));
            QCOMPARE(l.trimmed("lbmc"), QStringLiteral("注射疫苗"));
            QCOMPARE(l.money("xsdj").toString(), QStringLiteral("80.50"));
            QCOMPARE(l.money("dqdj").toString(), QStringLiteral("80.50"));
            QCOMPARE(l.toDouble("dzbl"), 1.0);
            QCOMPARE(l.toDouble("xssl"), qty.toDouble());
            QCOMPARE(l.money("xfje").toString(), amount);
            QCOMPARE(l.toInt("Kcid"), -1);
            QCOMPARE(l.trimmed("khbh"), QStringLiteral("K001"));
            QCOMPARE(l.trimmed("Cwmc"), QStringLiteral("旺财"));
            QCOMPARE(l.trimmed("ysgh"), QStringLiteral("D01"));
            QCOMPARE(l.trimmed("Hsgh"), QStringLiteral("N01"));
            QCOMPARE(l.trimmed("xfjc"), QStringLiteral("正常"));
        };
        checkLine("2", "161.00");

        // Exactly one reminder must exist, tied to the vaccination through both wakezs and Wakedh,
        // with Wakelb 0. Only its text varies between calls.
        auto checkReminder = [&](const QString& text) {
            QCOMPARE(count(con, "EMP_Wake"), 1);
            db::Sql w(con, "SELECT * FROM EMP_Wake");
            w.exec();
            QVERIFY(w.next());
            QCOMPARE(w.trimmed("wakezs"), first.id);
            QCOMPARE(w.trimmed("Wakedh"), first.id);
            QCOMPARE(w.trimmed("Wakekhid"), QStringLiteral("K001"));
            QCOMPARE(w.trimmed("Wakemc"), QStringLiteral("旺财"));
            QVERIFY(w.toBool("Wakezt"));
            QCOMPARE(w.toInt("Wakelb"), 0);
            QCOMPARE(w.trimmed("wakemr"), QStringLiteral("疫苗"));
            QCOMPARE(w.trimmed("WakeRemark"), text);
            // The draft's 450 ms are gone, so the stored time is compared to the whole second.
            QCOMPARE(w.dateTime("Wakesj"), QDateTime(QDate(2031, 5, 6), QTime(9, 30, 15)));
        };
        checkReminder(QStringLiteral("第二针"));
        // The counter is kept so the change below can be shown to draw a new line number.
        const QString counterAfterFirst = lineCounter(con);

        // A change replaces the line and the reminder instead of adding to them.
        vaccines::Draft change = draft("3");
        change.id = first.id;
        change.reminderText = QStringLiteral("第三针");
        // The second save uses the same id with quantity 3. The result keeps the id and a single
        // YmZs row, and the line amount becomes 3 × 80.50 = 241.50.
        const vaccines::Outcome second = store.save(change);
        QVERIFY2(second.ok, qPrintable(second.message));
        QCOMPARE(second.id, first.id);
        QCOMPARE(count(con, "YmZs"), 1);
        QCOMPARE(db::scalar(con, "SELECT Zssl FROM YmZs").toDouble(), 3.0);
        checkLine("3", "241.50");
        checkReminder(QStringLiteral("第三针"));
        // The replacement line draws a fresh number from the counter instead of reusing the old
        // Pkid.
        QVERIFY(lineCounter(con) != counterAfterFirst);

        // Without a reminder text the earlier reminder stays as it was.
        change.reminderText.clear();
        // The save still succeeds with an empty text, and both the line and the reminder are
        // checked unchanged.
        QVERIFY(store.save(change).ok);
        checkReminder(QStringLiteral("第三针"));
        checkLine("3", "241.50");

        // Once the line is settled the vaccination cannot be changed (it would be charged twice).
        db::exec(con, "INSERT INTO lbxf(Pkid,xmbm,xssl,xfje,ZSid,khbh) SELECT Pkid,xmbm,xssl,xfje,ZSid,khbh FROM Tlbxf");
        db::exec(con, "DELETE FROM Tlbxf");
        QVERIFY(vaccines::isCharged(con, first.id));
        change.quantity = "5";
        const vaccines::Outcome refused = store.save(change);
        QVERIFY(!refused.ok);
        QCOMPARE(refused.message, vaccines::msgCharged());
        // The refusal writes nothing: no new pending line appears, and the quantity stays 3
        // instead of 5.
        QCOMPARE(count(con, "Tlbxf"), 0);
        QCOMPARE(db::scalar(con, "SELECT Zssl FROM YmZs").toDouble(), 3.0);

        // Refusals before anything is written.
        struct Case {
            const char* item;
            const char* qty;
            QString message;
        };
        // An empty code gets the no-vaccine message; non-numeric, zero and negative quantities get
        // the bad-quantity message; and the unknown code GONE gets the general save-failed
        // message.
        const QList<Case> cases{{"", "1", vaccines::msgNoVaccine()},
                                {"YM01", "abc", vaccines::msgBadQuantity()},
                                {"YM01", "0", vaccines::msgBadQuantity()},
                                {"YM01", "-1", vaccines::msgBadQuantity()},
                                {"GONE", "1", vaccines::msgSaveFailed()}};
        for (const Case& c : cases) {
            // These drafts carry no id, so each would add a vaccination. The counts after the loop
            // show that none was written.
            vaccines::Draft d = draft(QString::fromLatin1(c.qty));
            d.itemCode = QString::fromLatin1(c.item);
            const vaccines::Outcome o = store.save(d);
            QVERIFY(!o.ok);
            QCOMPARE(o.message, c.message);
        }
        QCOMPARE(count(con, "YmZs"), 1);
        QCOMPARE(count(con, "EMP_Wake"), 1);
    }

    // The day's first vaccination and first grooming job draw the same number: each keeps,
    // shows and replaces only a reminder of its own kind.
    void reminderOfGroomingJobWithSameNumberUntouched_data() { testdb::addEngineRows(); }
    void reminderOfGroomingJobWithSameNumberUntouched()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        Fdm = &t->fdm();
        addCatalogue(con);
        addClient(con, "K001", QStringLiteral("王五"), "C1");
        // This is the id the first vaccination of the day will draw. A grooming reminder (Wakelb
        // 1, client K002) is stored under the same id in both Wakedh and wakezs.
        const QString id = QDate::currentDate().toString("yyyyMMdd") + "0000";
        db::Sql(con, "INSERT INTO EMP_Wake(Wakedh,Wakekhid,Wakemc,Wakezt,Wakesj,Wakeczy,WakeCjsj,WakeRemark,Wakelb,"
                     "wakezs,wakemr) VALUES(:id,'K002','咪咪',TRUE,:at,'Admin',:at,'剪毛',1,:id,'*')")
            .bind(":id", id)
            .bind(":at", QDateTime(QDate(2031, 1, 2), QTime(10, 0)))
            .exec();
        vaccines::VaccinationStore store(DeskContext(t->fdm(), Sess()));
        vaccines::Draft d = draft();
        // With no reminder text on the first save, the loaded vaccination must report no reminder,
        // even though a reminder with its id already exists.
        d.reminderText.clear();
        const vaccines::Outcome first = store.save(d);
        QVERIFY2(first.ok, qPrintable(first.message));
        QCOMPARE(first.id, id);
        vaccines::Vaccination v;
        QVERIFY(vaccines::loadVaccination(con, id, &v));
        QVERIFY(!v.hasReminder);

        d.id = id;
        d.reminderText = QStringLiteral("第二针");
        // Two resaves with different texts: the second replaces the first, so there are exactly
        // two rows, the vaccine reminder holding 第三针 and the untouched grooming reminder.
        QVERIFY(store.save(d).ok);
        d.reminderText = QStringLiteral("第三针");
        QVERIFY(store.save(d).ok);
        QVERIFY(vaccines::loadVaccination(con, id, &v));
        QCOMPARE(v.reminderText, QStringLiteral("第三针"));
        QCOMPARE(db::scalar(con, "SELECT WakeRemark FROM EMP_Wake WHERE Wakelb=1").toString(), QStringLiteral("剪毛"));
        QCOMPARE(count(con, "EMP_Wake"), 2);
        // Fdm is cleared so that later code does not use this test's database.
        Fdm = nullptr;
    }

    void injectedFailure_leavesNothing_data() { testdb::addEngineRows(); }
    void injectedFailure_leavesNothing()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addCatalogue(con);
        addClient(con, "K001", QStringLiteral("王五"), "C1");
        const QString counter = lineCounter(con);

        vaccines::VaccinationStore store(DeskContext(t->fdm(), Sess()));
        // The hook throws DbError at each named step in turn. Every case must leave all three
        // tables empty and the line counter unchanged, so nothing written before the failing step,
        // including the advanced counter, survives.
        for (const QString& at : {QStringLiteral("vaccination"), QStringLiteral("line"), QStringLiteral("reminder")}) {
            store.stepHook = [at](const QString& step) {
                if (step == at)
                    throw db::DbError("injected", QSqlError(), false, false);
            };
            const vaccines::Outcome o = store.save(draft());
            QVERIFY(!o.ok);
            QCOMPARE(o.message, QStringLiteral("保存失败！"));
            // A failed new save returns no id.
            QVERIFY(o.id.isEmpty());
            QCOMPARE(count(con, "YmZs"), 0);
            QCOMPARE(count(con, "Tlbxf"), 0);
            QCOMPARE(count(con, "EMP_Wake"), 0);
            QCOMPARE(lineCounter(con), counter);
        }

        // A failed change keeps the saved vaccination, its line and its reminder as they were.
        store.stepHook = nullptr;
        const vaccines::Outcome saved = store.save(draft());
        QVERIFY(saved.ok);
        const QString pkid = db::scalar(con, "SELECT Pkid FROM Tlbxf").toString();
        // A failure at the reminder step during a change must keep the old Pkid, the quantity 2
        // and the old reminder text.
        store.stepHook = [](const QString& step) {
            if (step == QLatin1String("reminder"))
                throw db::DbError("injected", QSqlError(), false, false);
        };
        vaccines::Draft change = draft("4");
        change.id = saved.id;
        change.reminderText = QStringLiteral("改");
        QVERIFY(!store.save(change).ok);
        QCOMPARE(db::scalar(con, "SELECT Pkid FROM Tlbxf").toString(), pkid);
        QCOMPARE(db::scalar(con, "SELECT Zssl FROM YmZs").toDouble(), 2.0);
        QCOMPARE(db::scalar(con, "SELECT WakeRemark FROM EMP_Wake").toString(), QStringLiteral("第二针"));
    }

    // The desk: owner search, the pet picker's choice, the editor and the hand-off to the pricing screen.
    void desk_petPickerChoice_andChargeHandOff_data() { testdb::addEngineRows(); }
    void desk_petPickerChoice_andChargeHandOff()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addCatalogue(con);
        addClient(con, "K001", QStringLiteral("王五"), "C1");
        addClient(con, "K002", QStringLiteral("赵六"), "C2");
        addPet(con, "K001", QStringLiteral("旺财"), QStringLiteral("公"), QStringLiteral("黄"));
        addPet(con, "K001", QStringLiteral("小白"), QStringLiteral("母"), QStringLiteral("白"));

        // The pricing screen as a stand-in: what it is handed when it opens.
        bool presetSeen = false;
        QString clientSeen;
        int pendingSeen = -1;
        // The opener registered for "TFhjsf" records what the session and the pending lines look
        // like at the moment it is opened; the checks after the editor run read these captures.
        RegisterOpener("TFhjsf", [&](QWidget*) {
            presetSeen = Sess().PricingClientPreset;
            clientSeen = Sess().CurrentPatient.ClientId;
            pendingSeen = count(con, "Tlbxf");
        });

        // The answerer collects shown messages, readable through last(), and answers confirmations
        // from confirmAnswers.
        ui::ScopedAnswerer ans;
        TFymzsgl desk;
        // Owner without a search yet, then an owner without pets: nothing to vaccinate.
        desk.RzBitBtn1Click();
        QCOMPARE(ans->last(), QStringLiteral("请检索要进行注射疫苗的对象！"));
        // "赵" matches only K002, so the list shows one row. Return picks it, hides the list and
        // clears the edit. K002 has no pets, so PetName stays empty and the next click gives the
        // same prompt.
        desk.Search->RzEdit1->setText(QStringLiteral("赵"));
        QVERIFY(desk.Search->OwnerListShown());
        QCOMPARE(desk.Search->OwnerModel()->rowCount(), 1);
        QTest::keyClick(desk.Search->RzEdit1, Qt::Key_Return);
        QCOMPARE(Sess().CurrentPatient.ClientId, QStringLiteral("K002"));
        QVERIFY(Sess().CurrentPatient.PetName.isEmpty());
        QVERIFY(!desk.Search->OwnerListShown());
        QVERIFY(desk.Search->RzEdit1->text().isEmpty());
        ans->messages.clear();
        desk.RzBitBtn1Click();
        QCOMPARE(ans->last(), QStringLiteral("请检索要进行注射疫苗的对象！"));

        // An earlier vaccination of the second pet shows once that pet is chosen.
        db::exec(con, "INSERT INTO YmZs(Zsid,Zsbm,Zsmc,Zssl,ZsZrid,zscw,Zszt) VALUES('X1','YM01','狂犬疫苗',1,'K001','小白','待收')");
        int pickerRows = -1;
        // Only the pet picker is driven here: it records the row count, K001's two pets, then
        // selects row 1 and confirms. Any other dialog gets 0.
        ans->onModal = [&](QDialog* d) -> int {
            auto* picker = qobject_cast<TFcwsfxz*>(d);
            if (!picker)
                return 0;
            pickerRows = picker->RzListView1->rowCount();
            picker->RzListView1->selectRow(1);
            picker->RzBitBtn1->click();
            return int(QDialog::Accepted);
        };
        desk.Search->RzEdit1->setText(QStringLiteral("王"));
        // "王" matches only K001, which has two pets, so confirming the owner brings up the picker.
        desk.Search->OwnerOk();
        QCOMPARE(pickerRows, 2);
        // This state is copied so it can be restored after the OpenWindow check below.
        const CurrentPatientState p = Sess().CurrentPatient;
        QCOMPARE(p.ClientId, QStringLiteral("K001"));
        QCOMPARE(p.PetName, QStringLiteral("小白"));
        QCOMPARE(p.PetSex, QStringLiteral("母"));
        QCOMPARE(p.PetColour, QStringLiteral("白"));
        QCOMPARE(p.PetWeight, QStringLiteral("5kg"));
        QCOMPARE(p.PetBloodType, QStringLiteral("A"));
        QCOMPARE(p.OwnerName, QStringLiteral("王五"));
        QCOMPARE(p.OwnerPhone, QStringLiteral("tel-K001"));
        QCOMPARE(p.OwnerAddress, QStringLiteral("addr-K001"));
        QCOMPARE(desk.Search->labcw->text(), QStringLiteral("小白"));
        QCOMPARE(desk.ListModel()->rowCount(), 1);

        // Opened by its class name over the caller's open pet query, the picker does the same.
        RegisterOpeners_vaccines();
        // The picker opened through OpenWindow reads the open ADOQpub query, ordered by Petname.
        // The session keeps only the client and phone, and the phone must survive the choice.
        Fdm->ADOQpub = QSqlQuery(con);
        QVERIFY(Fdm->ADOQpub.prepare("SELECT Petname,PetXB,PetMs,PetTz,PetXX,Petbz FROM Emp_Pet WHERE Petkey=:id"
                                     " ORDER BY Petname"));
        Fdm->ADOQpub.bindValue(":id", "K001");
        QVERIFY(Fdm->ADOQpub.exec());
        Sess().CurrentPatient = CurrentPatientState{};
        Sess().CurrentPatient.ClientId = "K001";
        Sess().CurrentPatient.OwnerPhone = "tel-K001";
        pickerRows = -1;
        QVERIFY(OpenWindow("TFcwsfxz", &desk));
        QCOMPARE(pickerRows, 2);
        QCOMPARE(Sess().CurrentPatient.PetName, QStringLiteral("旺财"));   // the second row in code-point order
        QCOMPARE(Sess().CurrentPatient.OwnerPhone, QStringLiteral("tel-K001"));
        Sess().CurrentPatient = p;

        // The editor: the vaccine from its list, saved, charged at once, then saved again.
        ans->confirmAnswers = {true};
        QString heldId, petShown, doctorShown, codeTaken;
        int vaccinesListed = -1;
        bool panelShown = false;
        // The editor flow: typing 狂犬 and pressing Return takes the vaccine code into labbm, and
        // the memo text becomes the reminder text. The first click saves and opens pricing. The
        // quantity is then set to 2 and a second click changes the same vaccination.
        ans->onModal = [&](QDialog* d) -> int {
            auto* e = qobject_cast<TFymzsxx*>(d);
            if (!e)
                return 0;
            petShown = e->labcw->text();
            doctorShown = e->RzComboBox1->currentText();
            e->RzEdit1->setText(QStringLiteral("狂犬"));
            panelShown = !e->xmpanel->isHidden();
            vaccinesListed = Fdm->ADOQcpxm->rowCount();
            QTest::keyClick(e->RzEdit1, Qt::Key_Return);
            codeTaken = e->labbm->text();
            e->RzMemo2->setPlainText(QStringLiteral("一年后加强"));
            e->RzBitBtn1->click();
            heldId = e->VaccinationId();
            // The editor stays open after the pricing screen; saving again changes that vaccination.
            e->RzEdit2->setText(QStringLiteral("2"));
            // Set before the second click so that the change is not handed to pricing again.
            ans->confirmAnswers = {false};
            e->RzBitBtn1->click();
            return int(QDialog::Accepted);
        };
        desk.RzBitBtn1Click();
        QCOMPARE(petShown, QStringLiteral("小白"));
        QCOMPARE(doctorShown, QStringLiteral("张医生"));
        QVERIFY(panelShown);
        QCOMPARE(vaccinesListed, 1);   // the grooming item is not a vaccine
        QCOMPARE(codeTaken, kVaccine);
        QVERIFY(presetSeen);
        QCOMPARE(clientSeen, QStringLiteral("K001"));
        // One pending line existed when pricing opened, so the save completed before the hand-off,
        // and the preset was cleared afterwards.
        QCOMPARE(pendingSeen, 1);
        QVERIFY(!Sess().PricingClientPreset);
        QVERIFY(!heldId.isEmpty());
        // The two YmZs rows are X1 and the new vaccination. The single pending line shows quantity
        // 2, so the second save replaced the first line.
        QCOMPARE(count(con, "YmZs"), 2);
        QCOMPARE(count(con, "Tlbxf"), 1);
        QCOMPARE(db::scalar(con, "SELECT xssl FROM Tlbxf").toDouble(), 2.0);
        // The reminder text comes from the editor's memo, looked up by the held vaccination id.
        QCOMPARE(db::scalar(con, "SELECT WakeRemark FROM EMP_Wake WHERE wakezs=:id", {{":id", heldId}}).toString(),
                 QStringLiteral("一年后加强"));
        QCOMPARE(desk.ListModel()->rowCount(), 2);
    }

    // The check-up screen: card look-up and a vaccination saved through its editor.
    void checkup_cardLookupAndSave_data() { testdb::addEngineRows(); }
    void checkup_cardLookupAndSave()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addCatalogue(con);
        addClient(con, "K001", QStringLiteral("王五"), "C1");
        addPet(con, "K001", QStringLiteral("旺财"), QStringLiteral("公"), QStringLiteral("黄"));

        ui::ScopedAnswerer ans;
        TFjktjgl screen;
        // The search works by card number for the rest of this test.
        screen.Search->RzComboBox1->setCurrentIndex(int(petowners::SearchMode::Card));
        struct Case {
            QString key;
            QString message;   // empty: found
        };
        // An empty key and the unknown card C9 each get their message. " C1 " is found despite the
        // spaces and shows no message. Every attempt clears the edit.
        const QList<Case> cases{{QString(), QStringLiteral("请填写关键字！")},
                                {QStringLiteral("C9"), QStringLiteral("该客户信息不存在！")},
                                {QStringLiteral(" C1 "), QString()}};
        for (const Case& c : cases) {
            ans->messages.clear();
            screen.Search->RzEdit1->setText(c.key);
            QVERIFY(!screen.Search->OwnerListShown());
            QTest::keyClick(screen.Search->RzEdit1, Qt::Key_Return);
            QCOMPARE(ans->last(), c.message);
            QVERIFY(screen.Search->RzEdit1->text().isEmpty());
        }
        // Card C1 belongs to K001, whose only pet is 旺财, and the session ends with that pet
        // chosen.
        QCOMPARE(Sess().CurrentPatient.PetName, QStringLiteral("旺财"));
        QCOMPARE(screen.Search->labzr->text(), QStringLiteral("王五"));

        // The charge question is answered no, yet one pending line is still expected below.
        ans->confirmAnswers = {false};
        bool editorShown = false;
        ans->onModal = [&](QDialog* d) -> int {
            auto* e = qobject_cast<TFymzsxx*>(d);
            if (!e)
                return 0;
            editorShown = true;
            // Typed over, the vaccine is no longer chosen.
            e->RzEdit1->setText(QStringLiteral("狂犬"));
            e->TakeVaccine();
            e->RzEdit1->setText(QStringLiteral("狂犬疫苗x"));
            e->RzBitBtn1->click();
            // Returning -1 leaves the editor unaccepted, and the row counts below would then fail.
            if (ans->last() != QStringLiteral("请填写疫苗名称！"))
                return -1;
            e->RzEdit1->setText(QStringLiteral("狂犬"));
            e->TakeVaccine();
            // With the vaccine chosen again, the quantity "x" gives the bad-quantity message
            // before anything is saved.
            e->RzEdit2->setText(QStringLiteral("x"));
            e->RzBitBtn1->click();
            if (ans->last() != QStringLiteral("数量不合法！"))
                return -1;
            e->RzEdit2->setText(QStringLiteral("1"));
            e->RzBitBtn1->click();
            return int(QDialog::Accepted);
        };
        screen.RzBitBtn1->click();
        QVERIFY(editorShown);
        // The last message is the charge question, which was answered no.
        QCOMPARE(ans->last(), QStringLiteral("是否对该疫苗进行收费？"));
        QCOMPARE(count(con, "YmZs"), 1);
        // The pending line is written by the save even though charging was declined.
        QCOMPARE(count(con, "Tlbxf"), 1);
        QCOMPARE(count(con, "EMP_Wake"), 0);   // no reminder text, no reminder
        QCOMPARE(db::scalar(con, "SELECT zscw FROM YmZs").toString().trimmed(), QStringLiteral("旺财"));
    }
};

// QTEST_MAIN builds the application object and runs every test slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestVaccines)
#include "tst_vaccines.moc"
