/*
 * Tests fee standards, stays and boardings, their pending charge lines, discharge after checkout,
 * the list filters and the list, form and opener windows, all against a test database created for
 * each engine row. Each test seeds two clients, three pets and one boarding item through seed, and
 * points the global Fdm at the test's data module. It then calls the module's free functions and
 * checks both the returned result and the rows left in Xt_zybz, EMP_ZY, EMP_JY and Tlbxf. The
 * checkOut helper runs a real Checkout over a client's pending lines, so settlement and discharge
 * are tested together. The window tests answer modal dialogs and confirmations through
 * ui::ScopedAnswerer, and init resets the shared session before each slot.
 */
#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "model/ChargeLine.h"
#include "frontdesk/Checkout.h"
#include "frontdesk/Pcwjy.h"
#include "frontdesk/Pjysfbz.h"
#include "frontdesk/Pryxxdj.h"
#include "frontdesk/Pzybzxx.h"
#include "frontdesk/Pzygl.h"
#include "frontdesk/Stays.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace stays;

// Registers the module's windows under their class names; the openers test calls it before asking
// HasOpener for each name.
void RegisterOpeners_stays();

namespace {

// Client ids used as Emp_jbzl.Empid. The first client owns two pets, so one pet can be in a stay
// while the other is admitted or refused separately; the second client owns one pet.
const QString kAnna = QStringLiteral("0000000301");
const QString kBo = QStringLiteral("0000000302");

// Two clients with zero balance and points, pets keyed by owner id in Emp_Pet, and product JY01 in
// category 0000SFXM at price 55 with xmkc and xmJC both false, which the boarding standard links
// to.
void seed(const QSqlDatabase& con)
{
    // The phone 13900000301 and the initials AN are what listFilters matches with "0301" and "an".
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,EmpPhone,Emptel,Emppym,Empje,Empjf) "
                 "VALUES(:k,'K301','301','安娜','13900000301','','AN',0,0)")
        .bind(":k", kAnna).exec();
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,EmpPhone,Emptel,Emppym,Empje,Empjf) "
                 "VALUES(:k,'K302','302','博文','13900000302','','BW',0,0)")
        .bind(":k", kBo).exec();
    // Gives the first client two Emp_Pet rows and the second client one.
    for (const auto& [owner, pet] : {std::pair{kAnna, "小白"}, std::pair{kAnna, "大黄"}, std::pair{kBo, "咪咪"}})
        db::Sql(con, "INSERT INTO Emp_Pet(Petkey,Petname) VALUES(:k,:p)").bind(":k", owner).bind(":p", pet).exec();
    // The charge item that boarding is linked to.
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,xmJC,Usesl) "
                 "VALUES('JY01','寄养费','JYF','0000SFXM','天',55,:f,:f2,0)")
        .bind(":f", false).bind(":f2", false).exec();
}

// Reads the query's single scalar as an int, with optional bound parameters.
int count(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    return db::scalar(con, sql, p).toInt();
}
// Trims the scalar, so padded text columns compare equal to plain strings.
QString text(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    return db::scalar(con, sql, p).toString().trimmed();
}

// A non-empty item code also sets the item name to the one seeded for JY01, so a boarding standard
// built here links to that product. An empty code leaves both the code and the name empty. The
// unit is left empty, and the refusal cases set it themselves.
FeeStandard standard(const QString& name, const QString& price, const QString& item = QString())
{
    FeeStandard s;
    s.name = name;
    s.price = price;
    s.itemCode = item;
    s.itemName = item.isEmpty() ? QString() : QStringLiteral("寄养费");
    return s;
}

// The leave date is start plus days, so callers set the duration with days alone. The remark is
// padded with spaces, which lets loadStay's "观察" show that saving trims it.
StayInput stay(const QString& number, const QString& client, const QString& pet, const QDate& start, int days,
               const QString& standardName = QStringLiteral("普通住院"))
{
    StayInput in;
    in.number = number;
    in.clientId = client;
    in.pet = pet;
    in.standard = standardName;
    in.remark = QStringLiteral(" 观察 ");
    in.operatorCode = QStringLiteral("001");
    in.start = start;
    in.leave = start.addDays(days);
    in.days = days;
    return in;
}

// A checkout of everything the client has pending, paid in cash.
QString checkOut(TFdm& dm, const QString& client)
{
    // The checkout gets its own session with all rights, operator 001, station 000 and scratch
    // table LS001.
    Session s;
    s.Rights.grantAll();
    s.OperatorCode = QStringLiteral("001");
    s.StationCode = QStringLiteral("000");
    s.ScratchTable = QStringLiteral("LS001");
    Checkout co(dm, s);
    QString error;
    // A failed open is logged and yields an empty bill number; callers only test for emptiness.
    if (!co.open(client, QStringLiteral("客户"), QString(), &error)) {
        qWarning("open: %s", qPrintable(error));
        return QString();
    }
    // Pays exactly the amount due in cash, with tendered equal to due, so no change is owed.
    CheckoutPayments p;
    p.cash = co.totals().due;
    p.tendered = co.totals().due;
    const Checkout::Outcome o = co.settle(p, false);
    if (!o.ok())
        qWarning("settle: %s", qPrintable(o.message));
    return o.billNo;
}

} // namespace

// Each slot with a _data twin runs once per engine row added by testdb::addEngineRows.
class TestStays : public QObject {
    Q_OBJECT
private slots:
    // Runs before every slot: operator 001, all rights and an empty current patient, so no patient
    // state carries from one test into the next.
    void init()
    {
        Sess().OperatorCode = QStringLiteral("001");
        Sess().Rights.grantAll();
        Sess().CurrentPatient = CurrentPatientState();
    }

    // Numbering from "00", the refusals, a change that keeps the name, and the boarding
    // standard's linked item.
    void feeStandards_data() { testdb::addEngineRows(); }
    void feeStandards()
    {
        // Every test gets its database from QUVELA_TEST_DB and points the global Fdm at that
        // database's data module before doing anything else.
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // The name is saved trimmed, because later queries find it as '普通住院'. Numbers count per
        // kind from "00", so the second stay standard gets "01".
        StandardResult r = saveStandard(t->fdm(), Kind::Stay, standard(" 普通住院 ", "30"), true, "001");
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.number, QStringLiteral("00"));
        QCOMPARE(saveStandard(t->fdm(), Kind::Stay, standard("重症监护", "120.5"), true, "001").number,
                 QStringLiteral("01"));
        // The creating operator is stored in bzczy, and a creation time is set in bzcj.
        QCOMPARE(text(con, "SELECT bzczy FROM Xt_zybz WHERE bzmc='普通住院'"), QStringLiteral("001"));
        QVERIFY(!db::scalar(con, "SELECT bzcj FROM Xt_zybz WHERE bzmc='普通住院'").isNull());

        // Each refusal pairs its message with the field to focus. The cases are a blank name, an
        // existing name, a price that is letters, empty or negative, and an empty unit. The helper
        // leaves the unit empty, so the loop sets it from c.unit.
        const struct {
            const char *name, *price, *unit, *message;
            StandardField field;
        } refused[] = {
            {"  ", "30", "天", "标准名称不能为空！", StandardField::Name},
            {"普通住院", "30", "天", "标准名称已经存在！", StandardField::Name},
            {"新标准", "abc", "天", "住院标准有误，请填写有效的数字！", StandardField::Price},
            {"新标准", "", "天", "住院标准有误，请填写有效的数字！", StandardField::Price},
            {"新标准", "-5", "天", "住院标准有误，请填写有效的数字！", StandardField::Price},
            {"新标准", "30", "", "请选择项目！", StandardField::Unit},
        };
        for (const auto& c : refused) {
            FeeStandard s = standard(QString::fromUtf8(c.name), QString::fromUtf8(c.price));
            s.unit = QString::fromUtf8(c.unit);
            const StandardResult x = saveStandard(t->fdm(), Kind::Stay, s, true, "001");
            QVERIFY2(!x.ok && x.message == QString::fromUtf8(c.message), c.message);
            QCOMPARE(x.field, c.field);
        }
        // Still two rows: no refusal wrote anything.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Xt_zybz"), 2);

        // A change keeps the name and stamps who changed it.
        QVERIFY(saveStandard(t->fdm(), Kind::Stay, standard("普通住院", "35.5"), false, "002").ok);
        // With the new flag false, the row is found by name and updated; the price reads back with
        // two decimals, 35.50, and xgczy holds the changing operator 002.
        QCOMPARE(Money::fromVariant(db::scalar(con, "SELECT bzDj FROM Xt_zybz WHERE bzmc='普通住院'")).toString(),
                 QStringLiteral("35.50"));
        QCOMPARE(text(con, "SELECT xgczy FROM Xt_zybz WHERE bzmc='普通住院'"), QStringLiteral("002"));
        // An update whose name matches no row fails with the generic save message.
        QCOMPARE(saveStandard(t->fdm(), Kind::Stay, standard("不存在", "1"), false, "002").message,
                 QStringLiteral("保存失败！"));

        // Boarding numbers start again at "00" because each kind counts separately. loadStandard
        // returns the price with two decimals, the linked item's code and name, and the remark
        // trimmed.
        FeeStandard b = standard("小型犬", "40", "JY01");
        b.remark = QStringLiteral(" 含喂食 ");
        QVERIFY(saveStandard(t->fdm(), Kind::Boarding, b, true, "001").ok);
        FeeStandard loaded;
        QVERIFY(loadStandard(con, Kind::Boarding, "小型犬", &loaded));
        QCOMPARE(loaded.number, QStringLiteral("00"));
        QCOMPARE(loaded.price, QStringLiteral("40.00"));
        QCOMPARE(loaded.itemCode, QStringLiteral("JY01"));
        QCOMPARE(loaded.itemName, QStringLiteral("寄养费"));
        QCOMPARE(loaded.remark, QStringLiteral("含喂食"));
        // A duplicate name is refused within the boarding kind too.
        QCOMPARE(saveStandard(t->fdm(), Kind::Boarding, standard("小型犬", "1"), true, "001").message,
                 QStringLiteral("标准名称已经存在！"));
        // Only stay standards are listed, in this order, without the boarding one.
        QCOMPARE(standardNames(con, Kind::Stay), (QStringList{"普通住院", "重症监护"}));
        // One unstocked item: JY01, the only product seeded, has xmkc false.
        QCOMPARE(unstockedItems(con).size(), 1);
    }

    // The parameters window's list shows a kind's standards oldest first; a standard that a
    // stay names is kept, an unused one goes, and a second delete finds nothing.
    void feeStandardListAndDelete_data() { testdb::addEngineRows(); }
    void feeStandardListAndDelete()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        for (const char* name : {"普通住院", "重症监护"})
            QVERIFY(saveStandard(t->fdm(), Kind::Stay, standard(name, "30"), true, "001").ok);
        // Backdating the second standard's creation time makes it the oldest, so the list shows it
        // first even though it was saved second.
        db::Sql(con, "UPDATE Xt_zybz SET bzcj=:t WHERE bzmc='重症监护'").bind(":t", QDateTime(QDate(2020, 1, 1), QTime(8, 0))).exec();
        QVERIFY(saveStandard(t->fdm(), Kind::Boarding, standard("小型犬", "40", "JY01"), true, "001").ok);
        QStringList listed;
        // standardListQuery gives the SQL for one kind, so the boarding standard is absent from
        // the list.
        db::Sql q(con, standardListQuery(Kind::Stay));
        q.exec();
        while (q.next())
            listed << q.trimmed("bzmc");
        QCOMPARE(listed, (QStringList{"重症监护", "普通住院"}));
        // This stay names 普通住院, which puts that standard in use.
        QVERIFY(saveStay(t->fdm(), Kind::Stay, stay("ZY001", kAnna, "小白", QDate(2024, 5, 6), 3), true).ok);

        // The cases run in order and depend on each other. The in-use standard is kept, the padded
        // name is trimmed and deleted, the same name a second time is NotFound, and the unused
        // boarding standard is deleted.
        const struct {
            Kind kind;
            const char* name;
            FeeDelete outcome;
        } cases[] = {
            {Kind::Stay, "普通住院", FeeDelete::InUse},
            {Kind::Stay, " 重症监护 ", FeeDelete::Deleted},
            {Kind::Stay, "重症监护", FeeDelete::NotFound},
            {Kind::Boarding, "小型犬", FeeDelete::Deleted},
        };
        for (const auto& c : cases)
            QVERIFY2(deleteStandard(con, c.kind, QString::fromUtf8(c.name)) == c.outcome, c.name);
        QCOMPARE(standardNames(con, Kind::Stay), QStringList{"普通住院"});
        QVERIFY(standardNames(con, Kind::Boarding).isEmpty());
    }

    // A stay from admission to discharge: its pending line, the refusals, a change that replaces
    // the line, a real checkout, extra days charged after it, and the discharge.
    void stayAdmissionToDischarge_data() { testdb::addEngineRows(); }
    void stayAdmissionToDischarge()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        QVERIFY(saveStandard(t->fdm(), Kind::Stay, standard("普通住院", "30"), true, "001").ok);
        const QDate day(2024, 5, 6);

        // The padded number is stored trimmed as ZY001.
        const SaveResult r = saveStay(t->fdm(), Kind::Stay, stay(" ZY001 ", kAnna, "小白", day, 3), true);
        QVERIFY2(r.ok, qPrintable(r.message));
        StayRow row;
        QVERIFY(loadStay(con, Kind::Stay, r.id, &row));
        QCOMPARE(row.number, QStringLiteral("ZY001"));
        QCOMPARE(row.state, kInStay);
        QCOMPARE(row.start, day);
        QCOMPARE(row.leave, day.addDays(3));
        QCOMPARE(row.days, 3);
        QCOMPARE(row.remark, QStringLiteral("观察"));
        QCOMPARE(row.ownerName, QStringLiteral("安娜"));
        // Right after admission the stay's cyczy holds '*'.
        QCOMPARE(text(con, "SELECT cyczy FROM EMP_ZY WHERE ZYid=:i", {{":i", r.id}}), QStringLiteral("*"));
        // The pending line: 3 days at 30, carrying the stay's id; no item, so no stock.
        const QVariantMap line{{":i", QString::number(r.id)}};
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf WHERE ZYid=:i", line), 1);
        QCOMPARE(text(con, "SELECT Pkid FROM Tlbxf WHERE ZYid=:i", line), r.lineId);
        // The line holds 3 days at 30 with ratio 1, so 3 × 30 = 90. Kcid is -1 and xmbm is empty
        // because the stay standard links no item, and xmmc is the standard's name. The client's
        // id and name and the pet's name are copied onto the line.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf WHERE ZYid=:i AND xssl=3 AND xsdj=30 AND dqdj=30 AND dzbl=1"
                            " AND xfje=90 AND Kcid=-1 AND xmbm='' AND xmmc='普通住院' AND xsdw='天'"
                            " AND khbh='0000000301' AND khxm='安娜' AND Cwmc='小白' AND xfjc='正常' AND jbbc='*'",
                       line),
                 1);
        // An unsettled pending line keeps the stay from leaving.
        QVERIFY(!isSettled(con, Kind::Stay, r.id));
        QCOMPARE(discharge(con, Kind::Stay, r.id), Leave::NotSettled);

        // Refusals leave both tables as they were.
        const struct {
            // Each case holds an input, the message from the module's own helpers and the field to
            // focus. The cases are a blank number, an existing number, a pet already in a stay, a
            // blank or unknown standard, negative days and an empty client.
            StayInput in;
            QString message;
            Field field;
        } refused[] = {
            {stay(" ", kAnna, "大黄", day, 1), msgNumberEmpty(Kind::Stay), Field::Number},
            {stay("ZY001", kAnna, "大黄", day, 1), msgNumberExists(Kind::Stay), Field::Number},
            {stay("ZY002", kAnna, "小白", day, 1), msgAlreadyIn(Kind::Stay), Field::Owner},
            {stay("ZY002", kAnna, "大黄", day, 1, " "), msgNoStandard(Kind::Stay), Field::Standard},
            {stay("ZY002", kAnna, "大黄", day, 1, "不存在"), msgNoStandard(Kind::Stay), Field::Standard},
            {stay("ZY002", kAnna, "大黄", day, -1), msgBadDays(), Field::Dates},
            {stay("ZY002", "", "大黄", day, 1), QStringLiteral("该客户信息不存在！"), Field::Owner},
        };
        for (const auto& c : refused) {
            const SaveResult x = saveStay(t->fdm(), Kind::Stay, c.in, true);
            QVERIFY2(!x.ok && x.message == c.message, qPrintable(c.message));
            QCOMPARE(x.field, c.field);
        }
        // Neither table changed.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM EMP_ZY"), 1);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 1);

        // A change (found by its number) replaces the line; the duplicate checks do not apply.
        SaveResult e = saveStay(t->fdm(), Kind::Stay, stay("ZY001", kAnna, "小白", day, 5), false);
        // The update finds the stay by number ZY001 and keeps its id. Its line is replaced with 5
        // × 30 = 150, so there is still one line in all.
        QVERIFY2(e.ok, qPrintable(e.message));
        QCOMPARE(e.id, r.id);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf WHERE ZYid=:i AND xssl=5 AND xfje=150", line), 1);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 1);

        // The checkout settles the line; the stay may then leave.
        QVERIFY(!checkOut(t->fdm(), kAnna).isEmpty());
        // The checkout takes the settled line out of Tlbxf, and isSettled now holds.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 0);
        QVERIFY(isSettled(con, Kind::Stay, r.id));
        // Two more days after the bill: only those are charged.
        e = saveStay(t->fdm(), Kind::Stay, stay("ZY001", kAnna, "小白", day, 7), false);
        // The days go from 5 to 7 after a bill that covered 5. The new line charges only the 2
        // extra days, 2 × 30 = 60, and discharge is refused again until they are paid.
        QVERIFY(e.ok);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf WHERE ZYid=:i AND xssl=2 AND xfje=60", line), 1);
        QCOMPARE(discharge(con, Kind::Stay, r.id), Leave::NotSettled);
        QVERIFY(!checkOut(t->fdm(), kAnna).isEmpty());
        // After the second checkout, discharge sets the state to kLeft and stamps zyjssj. A repeat
        // discharge gives NotFound.
        QCOMPARE(discharge(con, Kind::Stay, r.id), Leave::Done);
        QVERIFY(loadStay(con, Kind::Stay, r.id, &row));
        QCOMPARE(row.state, kLeft);
        QVERIFY(!db::scalar(con, "SELECT zyjssj FROM EMP_ZY WHERE ZYid=:i", {{":i", r.id}}).isNull());
        QCOMPARE(discharge(con, Kind::Stay, r.id), Leave::NotFound);
        // Once left, the pet may come in again.
        QVERIFY(saveStay(t->fdm(), Kind::Stay, stay("ZY002", kAnna, "小白", day.addDays(10), 1), true).ok);
    }

    // A boarding: one day by default, the linked item on its line, "具结" after a change, which
    // then no longer blocks a new boarding; delete takes the pending line along.
    void boardingAdmissionAndDelete_data() { testdb::addEngineRows(); }
    void boardingAdmissionAndDelete()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        QVERIFY(saveStandard(t->fdm(), Kind::Boarding, standard("小型犬", "40", "JY01"), true, "001").ok);
        const QDate day(2024, 7, 1);
        StayInput in = stay("JY001", kBo, "咪咪", day, 1, "小型犬");
        // Clearing the leave date makes the boarding take start plus days for its leave date.
        in.leave = QDate();  // a boarding leaves boarding date + days
        const SaveResult r = saveStay(t->fdm(), Kind::Boarding, in, true);
        QVERIFY2(r.ok, qPrintable(r.message));
        StayRow row;
        QVERIFY(loadStay(con, Kind::Boarding, r.id, &row));
        QCOMPARE(row.state, kBoarding);
        QCOMPARE(row.leave, day.addDays(1));
        // A new boarding has '*' in lkczy.
        QCOMPARE(text(con, "SELECT lkczy FROM EMP_JY WHERE JYid=:i", {{":i", r.id}}), QStringLiteral("*"));
        const QVariantMap line{{":i", QString::number(r.id)}};
        // The line takes JY01's code, name and category from the standard, 1 day at 40. ZYid is
        // null because the line belongs to EMP_JY through JYid.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf WHERE JYid=:i AND xmbm='JY01' AND xmmc='寄养费'"
                            " AND lbbm='0000SFXM' AND xsdj=40 AND xssl=1 AND xfje=40 AND ZYid IS NULL",
                       line),
                 1);
        // The same pet under a new number is refused while it is boarding.
        in.number = QStringLiteral("JY002");
        QCOMPARE(saveStay(t->fdm(), Kind::Boarding, in, true).message, msgAlreadyIn(Kind::Boarding));

        // Updating JY001 to 2 days sets the state to kConcluded and the leave date to start plus
        // 2. It keeps '*' in cyczy and replaces the line with 2 × 40 = 80.
        in.number = QStringLiteral("JY001");
        in.days = 2;
        QVERIFY(saveStay(t->fdm(), Kind::Boarding, in, false).ok);
        QVERIFY(loadStay(con, Kind::Boarding, r.id, &row));
        QCOMPARE(row.state, kConcluded);
        QCOMPARE(row.leave, day.addDays(2));
        QCOMPARE(text(con, "SELECT cyczy FROM EMP_JY WHERE JYid=:i", {{":i", r.id}}), QStringLiteral("*"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf WHERE JYid=:i AND xssl=2 AND xfje=80", line), 1);
        // A concluded boarding no longer blocks the pet, so JY002 is accepted and adds a second
        // line.
        in.number = QStringLiteral("JY002");
        in.days = 1;
        const SaveResult second = saveStay(t->fdm(), Kind::Boarding, in, true);
        QVERIFY2(second.ok, qPrintable(second.message));

        // The delete removes the row and its pending line, leaving only JY002's line. A second
        // delete of the same id returns false.
        QVERIFY(deleteStay(con, Kind::Boarding, r.id));
        QVERIFY(!loadStay(con, Kind::Boarding, r.id, nullptr));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf WHERE JYid=:i", line), 0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 1);
        QVERIFY(!deleteStay(con, Kind::Boarding, r.id));
    }

    // The stay row and its line go together: a line that cannot be written leaves no stay.
    void failedSaveLeavesNothing_data() { testdb::addEngineRows(); }
    void failedSaveLeavesNothing()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        QVERIFY(saveStandard(t->fdm(), Kind::Stay, standard("普通住院", "30"), true, "001").ok);
        // Renaming Tlbxf makes writing the line fail. The table is renamed back before any
        // assertion, so later queries and the retry see it again.
        db::exec(con, "ALTER TABLE Tlbxf RENAME TO Tlbxf_off");
        const SaveResult r = saveStay(t->fdm(), Kind::Stay, stay("ZY001", kAnna, "小白", QDate(2024, 5, 6), 2), true);
        db::exec(con, "ALTER TABLE Tlbxf_off RENAME TO Tlbxf");
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("保存失败！"));
        // No EMP_ZY row remains: the stay row and its line were written together and were both
        // undone. The retry with the same number then succeeds.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM EMP_ZY"), 0);
        QVERIFY(saveStay(t->fdm(), Kind::Stay, stay("ZY001", kAnna, "小白", QDate(2024, 5, 6), 2), true).ok);
    }

    // The list's filters: one admission day, owner text over several columns, pet text, tabs.
    void listFilters_data() { testdb::addEngineRows(); }
    void listFilters()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        QVERIFY(saveStandard(t->fdm(), Kind::Stay, standard("普通住院", "30"), true, "001").ok);
        const QDate day(2024, 5, 6);
        // The first client has stays on two consecutive days and the second client has one on the
        // first day. The direct update marks ZY3 as discharged, so the open tab lists two stays.
        QVERIFY(saveStay(t->fdm(), Kind::Stay, stay("ZY1", kAnna, "小白", day, 1), true).ok);
        QVERIFY(saveStay(t->fdm(), Kind::Stay, stay("ZY2", kAnna, "大黄", day.addDays(1), 1), true).ok);
        QVERIFY(saveStay(t->fdm(), Kind::Stay, stay("ZY3", kBo, "咪咪", day, 1), true).ok);
        db::exec(con, "UPDATE EMP_ZY SET zyzt='出院' WHERE ZYdh='ZY3'");
        QSqlQueryModel m;
        const struct {
            const char* what;
            // As the cases below use it, the filter's fields are taken in order: the discharged
            // tab, whether to filter by day, the day, the owner text and the pet text.
            ListFilter f;
            int rows;
        } cases[] = {
            {"open", {}, 2},
            {"discharged tab", {true, false, {}, {}, {}}, 1},
            {"one day", {false, true, day, {}, {}}, 1},
            {"owner by phone", {false, false, {}, "0301", {}}, 2},
            {"owner by initials, any case", {false, false, {}, "an", {}}, 2},
            {"pet", {false, false, {}, {}, "黄"}, 1},
            {"owner of the other client", {false, false, {}, "博文", {}}, 0},
            {"a % typed is a plain character", {false, false, {}, "%", {}}, 0},
        };
        // search refills the same model for each case.
        for (const auto& c : cases) {
            search(con, &m, Kind::Stay, c.f);
            QVERIFY2(m.rowCount() == c.rows, c.what);
        }
    }

    // The list window: discharge refused until settled, then confirmed; the admission form
    // picks the only matching client on Enter and fills the pet list.
    void listAndForm_data() { testdb::addEngineRows(); }
    void listAndForm()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        QVERIFY(saveStandard(t->fdm(), Kind::Stay, standard("普通住院", "30"), true, "001").ok);
        QVERIFY(saveStandard(t->fdm(), Kind::Stay, standard("重症监护", "90"), true, "001").ok);
        // Intercepts modal dialogs and message boxes. onModal receives each modal dialog, last()
        // gives the latest message shown, and confirmAnswers holds queued replies.
        ui::ScopedAnswerer ans;

        TFzygl list;
        QCOMPARE(list.windowTitle(), QStringLiteral("住院管理"));
        int result = 0;
        // Drives the admission form. It types a number and a client name, clicks the search
        // button, then presses Enter to pick the only match, and checks the client id, the two
        // pets and the phone. The result is 1 on success; a negative value shows which check
        // failed.
        ans->onModal = [&](QDialog* d) {
            result = [&] {
                auto* form = qobject_cast<TFryxxdj*>(d);
                if (!form)
                    return 0;
                form->show();
                QCoreApplication::processEvents();
                // The height before the picker opens is the yardstick for after it closes.
                const int formHeight = form->height();
                form->RzEdit1->setText(QStringLiteral("ZY9"));
                form->RzEdit3->setText(QStringLiteral("安娜"));
                form->RzBitBtn1Click();
                QCoreApplication::processEvents();
                QTest::keyClick(form->RzEdit3, Qt::Key_Return);
                QCoreApplication::processEvents();
                if (form->ClientId() != kAnna || form->RzComboBox3->count() != 2 || form->RzEdit5->text() != "13900000301")
                    return -1;
                // The picker gone, the window is the form again: no empty band where it stood.
                if (form->height() > formHeight) {
                    qWarning("form %d, now %d", formHeight, form->height());
                    return -4;
                }
                form->RzComboBox3->setCurrentText(QStringLiteral("大黄"));
                form->RzComboBox1->setCurrentText(QStringLiteral("重症监护"));
                // From the 6th to the 8th at 9:00 the form computes 2 days in RzEdit2.
                form->RzDateTimePicker1->setDateTime(QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
                form->RzDateTimePicker2->setDateTime(QDateTime(QDate(2024, 5, 8), QTime(9, 0)));
                if (form->RzEdit2->text() != QStringLiteral("2"))
                    return -2;
                // Saving clears the number and client boxes for the next admission.
                form->RzBitBtn2Click();
                // Ready for the next admission.
                return form->RzEdit1->text().isEmpty() && form->RzEdit3->text().isEmpty() ? 1 : -3;
            }();
            return result;
        };
        // Adding opens the form modally. No message is shown, and the list then selects the new
        // stay.
        list.RzBitBtn1Click();
        QCOMPARE(result, 1);
        QCOMPARE(ans->last(), QString());
        const int id = list.CurrentId();
        QVERIFY(id > 0);
        StayRow row;
        QVERIFY(loadStay(con, Kind::Stay, id, &row));
        QCOMPARE(row.pet, QStringLiteral("大黄"));
        QCOMPARE(row.standard, QStringLiteral("重症监护"));
        QCOMPARE(row.days, 2);

        // Editing keeps the number box disabled and the record's own standard.
        ans->onModal = [&](QDialog* d) {
            auto* form = qobject_cast<TFryxxdj*>(d);
            // In edit mode the number box is disabled and the combo shows the record's standard.
            result = form && !form->RzEdit1->isEnabled() && form->RzComboBox1->currentText() == "重症监护" ? 2 : -1;
            return result;
        };
        list.RzBitBtn2Click();
        QCOMPARE(result, 2);

        // The discharge button first warns that the stay must be settled. After a checkout, a
        // first confirmation answered no leaves the stay in. The next press, with no reply queued,
        // completes the discharge.
        list.RzBitBtn5Click();
        QCOMPARE(ans->last(), kMsgSettleFirst);
        QVERIFY(!checkOut(t->fdm(), kAnna).isEmpty());
        ans->confirmAnswers << false;
        list.RzBitBtn5Click();
        QCOMPARE(ans->last(), kMsgConfirmLeave);
        QVERIFY(loadStay(con, Kind::Stay, id, &row) && row.state == kInStay);
        list.RzBitBtn5Click();
        QCOMPARE(ans->last(), kMsgDone);
        QVERIFY(loadStay(con, Kind::Stay, id, &row) && row.state == kLeft);
        // With the stay gone the list has no current row, and the second tab lists the one stay
        // that left.
        QCOMPARE(list.CurrentId(), 0);
        list.RzPageControl1->setCurrentIndex(1);
        QCOMPARE(list.DBGridEh2->model()->rowCount(), 1);
    }

    // Every window is reached by its class name; the boarding twins carry their own captions.
    void openers_data() { testdb::addEngineRows(); }
    void openers()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        RegisterOpeners_stays();
        // Each window class name must have a registered opener.
        for (const char* name : {"TFzygl", "TFcwjy", "TFzybzxx", "TFjysfbz", "TFxzmrgl"})
            QVERIFY2(HasOpener(QString::fromLatin1(name)), name);
        // The boarding windows, built directly, show their own button text and title.
        QCOMPARE(TFcwjy().RzBitBtn5->text(), QStringLiteral("寄养具结"));
        QCOMPARE(TFjysfbz().windowTitle(), QStringLiteral("寄养收费标准设置"));
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestStays)
#include "tst_stays.moc"
