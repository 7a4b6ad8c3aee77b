/*
 * Tests the front-desk query builders and the windows that use them, against a test database
 * created for each engine row. `seed` writes bills, payments, settled and pending charge lines,
 * clients and top-ups on both edges of one fixture day and just after it. `column` runs a built
 * query through a `querygrid::GridModel` and returns the sorted values of one field, with an
 * optional total, so each case compares lists rather than row order. Each slot starts from the
 * session that `init` resets, points `Fdm` at the test database's module, then seeds. The later
 * slots drive the windows: rights refusals, row selection by click and keyboard, export, filling
 * only the open tab, and column widths.
 */
#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/Pczdcx.h"
#include "frontdesk/Pfkfsmx.h"
#include "frontdesk/Pjzdtj.h"
#include "frontdesk/Pxfmxcx.h"
#include "frontdesk/Queries.h"
#include "frontdesk/QueryGrid.h"
#include "platform/db/Sql.h"
#include "platform/ui/DeskSetUp.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridFit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

using testdb::TestDatabase;

// Registers the query windows' openers by name; the tests call it before `HasOpener` or
// `OpenWindow` look them up.
void RegisterOpeners_queries();

namespace {

// Parses only the exact "yyyy-MM-dd HH:mm:ss" form, so every fixture time carries seconds; any
// other text yields an invalid QDateTime.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The day of the fixtures, 00:00:00 to 23:59:59.
const QDateTime kStart = at("2024-03-05 00:00:00");
// The end bound is the day's last second, so the bound cases can show that both ends are
// inclusive. The next day's records at 00:00:00 fall just outside it.
const QDateTime kEnd = at("2024-03-05 23:59:59");

// Writes one Jzzd bill. The amount text goes through `Money::fromString` (for example "50.5") into
// both xfje and ysje, and the time goes into both jzsj and rjsj. The doctor's staff code goes into
// zdcwmc, which the doctor filter reads.
void bill(const QSqlDatabase& con, const char* no, const char* clientId, const char* name, const char* jp,
          const char* when, const char* user, const char* amount, const char* doctor)
{
    // Values are bound to named placeholders, so a client name holding a quote or "%" is stored as
    // typed.
    db::Sql(con, "INSERT INTO Jzzd(Zdh,zdkhbh,zdkhxm,zdxmjp,xfje,ysje,jzsj,rjsj,Users,zdcwmc) "
                 "VALUES(:no,:id,:name,:jp,:je,:je2,:t,:t2,:u,:ys)")
        .bind(":no", no).bind(":id", clientId).bind(":name", QString::fromUtf8(name)).bind(":jp", jp)
        .bind(":je", Money::fromString(QString::fromLatin1(amount)))
        .bind(":je2", Money::fromString(QString::fromLatin1(amount)))
        .bind(":t", at(when)).bind(":t2", at(when)).bind(":u", user).bind(":ys", doctor)
        .exec();
}

// Writes one Fkmx payment row. A bill paid several ways gets one row per method, each with its own
// amount.
void payment(const QSqlDatabase& con, const char* no, const char* method, const char* amount, const char* name,
             const char* when, const char* user)
{
    db::Sql(con, "INSERT INTO Fkmx(fkZdh,fkmc,fkje,Fkkhxm,Created,Users,syd) VALUES(:no,:m,:je,:name,:t,:u,'000')")
        .bind(":no", no).bind(":m", QString::fromUtf8(method))
        .bind(":je", Money::fromString(QString::fromLatin1(amount))).bind(":name", QString::fromUtf8(name))
        .bind(":t", at(when)).bind(":u", user)
        .exec();
}

// Writes one charge line into the table named by `table` (lbxf for settled lines, Tlbxf for
// pending ones). The table name is put in with `arg` because a table name cannot be bound. The
// operator is fixed at '001' and the quantity at 1.
void chargeLine(const QSqlDatabase& con, const char* table, const char* id, const char* billNo, const char* item,
                const char* name, const char* jp, const char* kind, const char* doctor, const char* nurse,
                const char* added, const char* settled, const char* amount)
{
    db::Sql q(con, QStringLiteral("INSERT INTO %1(Pkid,JZdh,xmbm,xmmc,jp,lbbm,ysgh,Hsgh,Users,xfsj,jzsj,xssl,xfje) "
                                  "VALUES(:id,:no,:xm,:mc,:jp,:lb,:ys,:hs,'001',:xf,:jz,1,:je)")
                  .arg(QString::fromLatin1(table)));
    q.bind(":id", id).bind(":no", billNo).bind(":xm", item).bind(":mc", QString::fromUtf8(name)).bind(":jp", jp)
        .bind(":lb", kind).bind(":ys", doctor).bind(":hs", nurse).bind(":xf", at(added))
        .bind(":je", Money::fromString(QString::fromLatin1(amount)));
    // A null `settled` stores NULL in jzsj; the seed uses this for the pending Tlbxf line.
    if (settled)
        q.bind(":jz", at(settled));
    else
        q.bindNull(":jz");
    q.exec();
}

// Writes one EMP_Cz top-up, with Czssje as the amount paid and Czczje as the amount credited. The
// remark is "*" or an item code, and the topUpQuery cases show that this choice decides the tab
// the row appears under.
void topUp(const QSqlDatabase& con, const char* no, const char* client, const char* remark, const char* paid,
           const char* credited, const char* when, const char* user, const char* staff, const char* method)
{
    db::Sql(con, "INSERT INTO EMP_Cz(Czdh,CzHyId,Czssje,Czczje,CzCreated,CzUser,CzRemark,Czbm,CZfs) "
                 "VALUES(:no,:c,:ss,:cz,:t,:u,:r,:bm,:fs)")
        .bind(":no", no).bind(":c", client)
        .bind(":ss", Money::fromString(QString::fromLatin1(paid)))
        .bind(":cz", Money::fromString(QString::fromLatin1(credited)))
        .bind(":t", at(when)).bind(":u", user).bind(":r", remark).bind(":bm", staff)
        .bind(":fs", QString::fromUtf8(method))
        .exec();
}

// Bills on the boundaries of one day and just after it, paid in several methods (one of them
// no longer a payment method), their lines, pending lines, and top-ups.
void seed(const QSqlDatabase& con)
{
    // The two operators referenced by the bills' and payments' Users column.
    db::Sql(con, "INSERT INTO Users(user_bh,user_mc,user_ztmc) VALUES('001','甲','可用')").exec();
    db::Sql(con, "INSERT INTO Users(user_bh,user_mc,user_ztmc) VALUES('002','乙','可用')").exec();
    // Only this method is added to Fkfs here. `methodEntries` does not list the method "旧方式" used
    // by one payment below.
    db::Sql(con, "INSERT INTO Fkfs(FKbm,Fkfsmc,fkfspl,Fkfsqy) VALUES('02','银行卡',3,'启用')").exec();
    // Two staff rows with different positions: `staffEntries` filtered on "JS" keeps only Y01.
    db::Sql(con, "INSERT INTO ygzl(yggh,ygxm,ygzw) VALUES('Y01','赵','JS')").exec();
    db::Sql(con, "INSERT INTO ygzl(yggh,ygxm,ygzw) VALUES('Y02','钱','FW')").exec();

    // The first bill sits exactly on the start bound, the second on the end bound, and the third
    // on the next day's first second. The unfiltered bill query therefore finds the first two,
    // totalling 100 + 50.5 = 150.50.
    bill(con, "2403050001", "C001", "张三", "ZS", "2024-03-05 00:00:00", "001", "100", "Y01");
    // The second bill has a blank doctor. Its client name holds both a quote and a "%", to check
    // that neither is treated as SQL syntax or a wildcard.
    bill(con, "2403050002", "C002", "O'Brien 50%", "OB", "2024-03-05 23:59:59", "002", "50.5", "");
    bill(con, "2403060001", "C001", "张三", "ZS", "2024-03-06 00:00:00", "001", "7", "Y01");
    // Payments inside the day are 60 + 40 + 5 + 40.25 + 10.25 = 155.50 over five rows. The third
    // bill's 7 falls after the end bound.
    payment(con, "2403050001", "现金", "60", "张三", "2024-03-05 00:00:00", "001");
    payment(con, "2403050001", "储值卡", "40", "张三", "2024-03-05 00:00:00", "001");
    payment(con, "2403050001", "旧方式", "5", "张三", "2024-03-05 00:00:00", "001");
    payment(con, "2403050002", "现金", "40.25", "O'Brien 50%", "2024-03-05 23:59:59", "002");
    payment(con, "2403050002", "银行卡", "10.25", "O'Brien 50%", "2024-03-05 23:59:59", "002");
    payment(con, "2403060001", "现金", "7", "张三", "2024-03-06 00:00:00", "001");

    // L1 was added the day before but settled at the start bound, so it is found by checkout time
    // and not by added time. L2's doctor Y03 has no ygzl row. L3 sits on the end bound.
    chargeLine(con, "lbxf", "L1", "2403050001", "P1", "洗澡", "XZ", "00010000XZMR", "Y01", "Y02",
               "2024-03-04 23:00:00", "2024-03-05 00:00:00", "60");
    chargeLine(con, "lbxf", "L2", "2403050001", "P2", "疫苗", "YM", "0000ZSYM", "Y03", "", "2024-03-05 09:00:00",
               "2024-03-05 00:00:00", "40");
    chargeLine(con, "lbxf", "L3", "2403050002", "P3", "50%药", "YY", "0000XHP", "Y01", "", "2024-03-05 23:59:59",
               "2024-03-05 23:59:59", "50.5");
    // The only pending line: it has an empty bill number and no settle time.
    chargeLine(con, "Tlbxf", "T1", "", "P1", "洗澡", "XZ", "0000XZMR", "Y01", "", "2024-03-05 10:00:00", nullptr,
               "30");

    // The client codes match the bills' client ids. The cards K1 and K2 are what the top-up card
    // filter matches.
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,EmpPhone,Emppym) "
                 "VALUES('E1','K1','C001','张三','13900000001','ZS')").exec();
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,EmpPhone,Emppym) "
                 "VALUES('E2','K2','C002','O''Neil','13900000002','ON')").exec();
    // P1 is the only product, so CZ3's remark "PX" names no product.
    db::Sql(con, "INSERT INTO product(Proid,name) VALUES('P1','洗澡')").exec();
    // CZ1 is prepaid ("*"), CZ2 is a count top-up for P1, CZ3 names the missing item, and CZ4
    // falls after the end bound. The paid amounts within the day are 100 + 200 + 30 = 330, the
    // total the All tab shows in topUpWindowTabs.
    topUp(con, "CZ1", "E1", "*", "100", "120", "2024-03-05 00:00:00", "001", "Y01", "现金");
    topUp(con, "CZ2", "E2", "P1", "200", "10", "2024-03-05 23:59:59", "002", "Y02", "银行卡");
    topUp(con, "CZ3", "E1", "PX", "30", "3", "2024-03-05 12:00:00", "001", "", "现金");
    topUp(con, "CZ4", "E1", "*", "9", "9", "2024-03-06 00:00:00", "001", "", "现金");
}

// The values of a field over the rows, sorted.
QStringList column(const QSqlDatabase& con, const querygrid::Query& q, const QString& field, Money* sum = nullptr,
                   const QString& sumField = QString())
{
    // `open` loads the query into the plain source model, and `refresh` follows it so that the
    // grid reads the loaded rows. Values are then taken by field name through `grid.text`.
    QSqlQueryModel source;
    querygrid::GridModel grid(&source, {});
    querygrid::open(con, &source, q);
    grid.refresh();
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        out << grid.text(r, field);
    // Sorting makes the expected lists independent of the query's ORDER BY. For example, the first
    // bill's payments come back as 储值卡, 旧方式, 现金 by code point.
    out.sort();
    if (sum)
        *sum = grid.sum(sumField);
    return out;
}

// Converts from UTF-8 because the expected lists hold Chinese text.
QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out << QString::fromUtf8(i);
    return out;
}

} // namespace

class TestQueries : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before every slot. It gives each test a fresh global session with operator
    // 001 and every right, so refusals appear only where a test clears or unsets a right.
    void init()
    {
        Sess() = Session();
        Sess().OperatorCode = QStringLiteral("001");
        Sess().Rights.grantAll();
    }

    // The five windows are registered; a query window refuses to open without its right.
    void openersCheckRights()
    {
        // All five names must be registered, but only the four query windows are opened with no
        // rights. Each call still returns true, leaves the no-right message as the last answer,
        // and shows no modal dialog, so `opened` stays 0.
        RegisterOpeners_queries();
        for (const char* name : {"TFcwgl", "TFjzdtj", "TFfkfsmx", "TFxfmxcx", "TFczdcx"})
            QVERIFY2(HasOpener(QString::fromLatin1(name)), name);
        ui::ScopedAnswerer ans;
        int opened = 0;
        ans->onModal = [&opened](QDialog*) { ++opened; return 0; };
        Sess().Rights.clear();
        for (const char* name : {"TFjzdtj", "TFfkfsmx", "TFxfmxcx", "TFczdcx"}) {
            QVERIFY(OpenWindow(QString::fromLatin1(name)));
            QCOMPARE(ans->last(), queries::kNoRight);
        }
        QCOMPARE(opened, 0);
    }

    // A box's first entry "所有…" means no condition; any other entry is its text.
    void filterBoxChoice()
    {
        // Index 0 of a list that starts with the "all" entry gives an empty condition, and -1
        // (nothing chosen) does too. Index 2 comes back trimmed: " 002 " becomes "002".
        const QStringList ops{queries::kAllOperators, QStringLiteral("001"), QStringLiteral(" 002 ")};
        QCOMPARE(querygrid::choice(ops, 0), QString());
        QCOMPARE(querygrid::choice(ops, 2), QStringLiteral("002"));
        QCOMPARE(querygrid::choice(ops, -1), QString());
        // The time-type list has no "all" entry, so its first entry is returned as a real choice.
        QCOMPARE(querygrid::choice(queries::billTimeTypes(), 0), queries::kCheckoutTime);
        QComboBox box;
        box.addItems(ops);
        QCOMPARE(querygrid::choice(&box), QString());
        box.setCurrentIndex(1);
        QCOMPARE(querygrid::choice(&box), QStringLiteral("001"));
    }

    // Bills: inclusive bounds, method (a bill paid two ways found under each), operator, client
    // text with a quote and "%" typed literally, blanks kept, doctor, bill number, time type.
    void billQuery_data() { testdb::addEngineRows(); }
    void billQuery()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // Only the second bill gets a handover time inside the day, so the handover case finds
        // only that bill.
        db::Sql(con, "UPDATE Jzzd SET jbsj=:t WHERE Zdh='2403050002'").bind(":t", at("2024-03-05 12:00:00")).exec();

        struct Case {
            const char* label;
            queries::BillFilter f;
            QStringList bills;
        };
        // Each case starts from a filter covering the fixture day by checkout time and applies
        // only its own change.
        auto f = [](auto change) {
            queries::BillFilter b;
            b.start = kStart;
            b.end = kEnd;
            b.timeType = queries::kCheckoutTime;
            change(b);
            return b;
        };
        const QString b1 = QStringLiteral("2403050001"), b2 = QStringLiteral("2403050002");
        // Swapped bounds find nothing. Cash matches both bills and the card method only the first.
        // The quote and "%" match only the second client's name. "zs" matches the first client's
        // initials regardless of case. A name that is only blanks adds no condition, but a leading
        // blank is kept, so " 张" matches nothing. "y01" matches the doctor regardless of case,
        // "0002" matches part of a bill number, and "_" is literal, so no bill matches it.
        const Case cases[] = {
            {"both bounds", f([](auto&) {}), {b1, b2}},
            {"start after end", f([](auto& b) { std::swap(b.start, b.end); }), {}},
            {"cash", f([](auto& b) { b.method = QStringLiteral("现金"); }), {b1, b2}},
            {"card", f([](auto& b) { b.method = QStringLiteral("储值卡"); }), {b1}},
            {"operator", f([](auto& b) { b.operatorCode = QStringLiteral("002"); }), {b2}},
            {"quote", f([](auto& b) { b.nameText = QStringLiteral("'"); }), {b2}},
            {"percent", f([](auto& b) { b.nameText = QStringLiteral("%"); }), {b2}},
            {"initials any case", f([](auto& b) { b.nameText = QStringLiteral("zs"); }), {b1}},
            {"blanks only", f([](auto& b) { b.nameText = QStringLiteral("  "); }), {b1, b2}},
            {"blanks kept", f([](auto& b) { b.nameText = QStringLiteral(" 张"); }), {}},
            {"doctor", f([](auto& b) { b.doctorText = QStringLiteral("y01"); }), {b1}},
            {"bill number", f([](auto& b) { b.billNo = QStringLiteral("0002"); }), {b2}},
            {"underscore literal", f([](auto& b) { b.billNo = QStringLiteral("_"); }), {}},
            {"handover time", f([](auto& b) { b.timeType = queries::kHandoverTime; }), {b2}},
        };
        for (const Case& c : cases) {
            Money sum;
            const QStringList got = column(con, queries::billQuery(con, c.f), QStringLiteral("Zdh"), &sum,
                                           QStringLiteral("xfje"));
            QVERIFY2(got == c.bills, c.label);
            // The total is checked only in the unfiltered case: 100 + 50.5 = 150.50.
            if (QByteArray(c.label) == "both bounds")
                QCOMPARE(sum.toString(), QStringLiteral("150.50"));
        }
        // A bill's lines and every payment of it.
        QCOMPARE(column(con, queries::billLinesQuery(b1), QStringLiteral("Pkid")), list({"L1", "L2"}));
        // All three payments of the first bill are listed, including the one whose method
        // `methodEntries` leaves out.
        QCOMPARE(column(con, queries::billPaymentsQuery(b1), QStringLiteral("fkmc")), list({"储值卡", "旧方式", "现金"}));
    }

    // Payments: every method (one no longer a payment method included), inclusive bounds, the
    // exact total per method, operator and client text.
    void paymentQuery_data() { testdb::addEngineRows(); }
    void paymentQuery()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // The method list starts with its "all" entry and leaves out 旧方式, yet the last cases show
        // that filtering by that name still finds its payment.
        QCOMPARE(queries::methodEntries(con), list({"所有付款方式", "现金", "储值卡", "银行卡"}));

        struct Case {
            const char* method;
            const char* user;
            const char* name;
            int rows;
            const char* total;
        };
        // Each case gives a method, operator and name filter, then the row count and exact total.
        // Cash is 60 + 40.25 = 100.25. Operator 002 and the quote both select the second bill's
        // payments, 40.25 + 10.25 = 50.50. Cash combined with "%" leaves only 40.25.
        const Case cases[] = {
            {"", "", "", 5, "155.50"},
            {"现金", "", "", 2, "100.25"},
            {"储值卡", "", "", 1, "40.00"},
            {"银行卡", "", "", 1, "10.25"},
            {"旧方式", "", "", 1, "5.00"},
            {"", "002", "", 2, "50.50"},
            {"", "", "'", 2, "50.50"},
            {"现金", "", "%", 1, "40.25"},
        };
        for (const Case& c : cases) {
            queries::PaymentFilter f;
            f.start = kStart;
            f.end = kEnd;
            f.timeType = queries::kCheckoutTime;
            f.method = QString::fromUtf8(c.method);
            f.operatorCode = QString::fromUtf8(c.user);
            f.nameText = QString::fromUtf8(c.name);
            Money total;
            const QStringList rows = column(con, queries::paymentQuery(con, f), QStringLiteral("fkmc"), &total,
                                            QStringLiteral("fkje"));
            QVERIFY2(rows.size() == c.rows, c.method);
            QCOMPARE(total.toString(), QString::fromLatin1(c.total));
        }
    }

    // Sales lines: settled or pending, by time type, doctor (ysgh), nurse (Hsgh), item text and
    // a category's whole branch.
    void salesLineQuery_data() { testdb::addEngineRows(); }
    void salesLineQuery()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // Only Y01 has the position "JS", so the list is the "all doctors" entry followed by Y01.
        QCOMPARE(queries::staffEntries(con, queries::kAllDoctors, QStringLiteral("JS")), list({"所有医师", "Y01"}));

        struct Case {
            const char* label;
            QString time;
            bool pending;
            const char* doctor;
            const char* nurse;
            const char* text;
            const char* kind;
            QStringList lines;
        };
        // By added time, L1 drops out because it was added the day before. Pending reads only T1.
        // Doctor Y01 matches L1 and L3, and nurse Y02 matches L1. "xz" matches initials, and "%"
        // literally matches L3's name. The root code "YPFL" adds no condition, while the branch
        // code keeps only L1 among the settled lines.
        const Case cases[] = {
            {"added", queries::kAddedTime, false, "", "", "", "", list({"L2", "L3"})},
            {"settled", queries::kCheckoutTime, false, "", "", "", "", list({"L1", "L2", "L3"})},
            {"pending", queries::kAddedTime, true, "", "", "", "", list({"T1"})},
            {"doctor", queries::kCheckoutTime, false, "Y01", "", "", "", list({"L1", "L3"})},
            {"nurse", queries::kCheckoutTime, false, "", "Y02", "", "", list({"L1"})},
            {"initials", queries::kCheckoutTime, false, "", "", "xz", "", list({"L1"})},
            {"percent", queries::kCheckoutTime, false, "", "", "%", "", list({"L3"})},
            {"root", queries::kCheckoutTime, false, "", "", "", "YPFL", list({"L1", "L2", "L3"})},
            {"branch", queries::kCheckoutTime, false, "", "", "", "0000XZMR", list({"L1"})},
        };
        for (const Case& c : cases) {
            queries::SalesLineFilter f;
            f.start = kStart;
            f.end = kEnd;
            f.timeType = c.time;
            f.pending = c.pending;
            f.doctor = QString::fromLatin1(c.doctor);
            f.nurse = QString::fromLatin1(c.nurse);
            f.itemText = QString::fromUtf8(c.text);
            f.categoryCode = QString::fromLatin1(c.kind);
            QVERIFY2(column(con, queries::salesLineQuery(con, f), QStringLiteral("Pkid")) == c.lines, c.label);
        }
    }

    // Top-ups: each tab's kind, a count top-up whose item is gone drops out of its tab, the
    // staff, method and card filters.
    void topUpQuery_data() { testdb::addEngineRows(); }
    void topUpQuery()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // A landline only the second client has.
        db::exec(con, "UPDATE Emp_jbzl SET Emptel='0571-8888' WHERE Empid='E2'");
        struct Case {
            queries::TopUpTab tab;
            const char* staff;
            const char* method;
            const char* card;
            QStringList rows;
        };
        // All finds CZ1 to CZ3, since CZ4 is after the end bound. Prepaid finds CZ1, and Count
        // finds only CZ2 because CZ3's item is missing. Staff Y01 gives CZ1 and the method gives
        // CZ2. " ' " matches the second client's quoted name, "k1" matches card K1 regardless of
        // case for both of E1's top-ups, and "8888" matches only the second client's landline.
        const Case cases[] = {
            {queries::TopUpTab::All, "", "", "", list({"CZ1", "CZ2", "CZ3"})},
            {queries::TopUpTab::Prepaid, "", "", "", list({"CZ1"})},
            {queries::TopUpTab::Count, "", "", "", list({"CZ2"})},
            {queries::TopUpTab::All, "Y01", "", "", list({"CZ1"})},
            {queries::TopUpTab::All, "", "银行卡", "", list({"CZ2"})},
            {queries::TopUpTab::All, "", "", " ' ", list({"CZ2"})},
            {queries::TopUpTab::All, "", "", "k1", list({"CZ1", "CZ3"})},
            {queries::TopUpTab::All, "", "", "8888", list({"CZ2"})},
        };
        for (const Case& c : cases) {
            queries::TopUpFilter f;
            f.start = kStart;
            f.end = kEnd;
            f.timeType = queries::kTopUpTime;
            f.tab = c.tab;
            f.staff = QString::fromLatin1(c.staff);
            f.method = QString::fromUtf8(c.method);
            f.cardText = QString::fromUtf8(c.card);
            QCOMPARE(column(con, queries::topUpQuery(con, f), QStringLiteral("Czdh")), c.rows);
        }
    }

    // The bill window: the right is checked when the query runs; a clicked bill shows its lines
    // and payments; 导出 writes the bills listed as tab-separated text with amounts in "0.00".
    void billWindowExport_data() { testdb::addEngineRows(); }
    void billWindowExport()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        seed(t->con());
        ui::ScopedAnswerer ans;
        TFjzdtj w;
        // Before any bill is chosen, the lines label shows the unknown placeholder.
        QCOMPARE(w.RzLabel10->text(), QStringLiteral("以下显示 [未知] 账单的消费明细"));
        w.RzDateTimePicker1->setDate(QDate(2024, 3, 5));
        w.RzDateTimePicker3->setDate(QDate(2024, 3, 5));
        // Once both date pickers are set, the two bills inside the day are already listed without
        // a button click.
        QCOMPARE(w.bills()->rowCount(), 2);

        Sess().Rights.set(queries::kRightBills, false);
        // With the bills right off, the query returns false, shows the no-right message and leaves
        // the grid empty. The right is then restored for the rest of the test.
        QVERIFY(!w.RzBitBtn1Click());
        QCOMPARE(ans->last(), queries::kNoRight);
        QCOMPARE(w.bills()->rowCount(), 0);
        Sess().Rights.set(queries::kRightBills, true);

        w.RzComboBox2->setCurrentText(QStringLiteral("储值卡"));
        QVERIFY(w.RzBitBtn1Click());
        QCOMPARE(w.bills()->rowCount(), 1);
        // Clicking the only remaining row selects the first bill, which shows its two lines and
        // three payments.
        w.DBGridEh1CellClick(0);
        QCOMPARE(w.shownBill(), QStringLiteral("2403050001"));
        QCOMPARE(w.lines()->rowCount(), 2);
        QCOMPARE(w.payments()->rowCount(), 3);
        QCOMPARE(w.RzLabel8->text(), QStringLiteral("以下显示 [2403050001] 账单的付款明细"));

        QTemporaryDir dir;
        // The save name is given without an extension, and the exported file is read back with
        // ".txt".
        ans->nextSaveFile = dir.filePath(QStringLiteral("账单"));
        w.RzBitBtn2Click();
        QCOMPARE(ans->last(), QStringLiteral("导出成功！"));
        QFile f(dir.filePath(QStringLiteral("账单.txt")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One header line plus one line per listed bill. The header and first row must equal the
        // model's titles and displayed values joined by tabs.
        QCOMPARE(lines.size(), 1 + w.bills()->rowCount());
        QStringList headers, first;
        for (int c = 0; c < w.bills()->columnCount(); ++c) {
            headers << w.bills()->headerData(c, Qt::Horizontal).toString();
            first << w.bills()->data(w.bills()->index(0, c)).toString();
        }
        QCOMPARE(lines.at(0), headers.join(QLatin1Char('\t')));
        QCOMPARE(lines.at(1), first.join(QLatin1Char('\t')));
        QVERIFY(lines.at(1).contains(QStringLiteral("2403050001")));
    }

    // The bill window as the menu opens it: the bill the keyboard moves the current row to shows
    // its lines and payments, down, back up and down again, without a click.
    void billWindowKeyboardShowsTheCurrentBill_data() { testdb::addEngineRows(); }
    void billWindowKeyboardShowsTheCurrentBill()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        seed(t->con());
        RegisterOpeners_queries();
        ui::ScopedAnswerer ans;
        QStringList shown;
        QStringList faults;
        // This runs while `OpenWindow` shows the window modally. It sets the dates, gives the bill
        // grid keyboard focus and records a fault if activation or focus never arrives, because
        // key clicks would otherwise go elsewhere.
        ans->onModal = [&](QDialog* d) {
            auto* w = qobject_cast<TFjzdtj*>(d);
            if (!w)
                return 0;
            w->RzDateTimePicker1->setDate(QDate(2024, 3, 5));
            w->RzDateTimePicker3->setDate(QDate(2024, 3, 5));
            w->show();
            w->activateWindow();
            w->DBGridEh1->setFocus();
            if (!QTest::qWaitForWindowActive(w) || !QTest::qWaitFor([w] { return w->DBGridEh1->hasFocus(); })) {
                faults << QStringLiteral("no keyboard on the bills");
                return 0;
            }
            // After each key, both the shown bill and the lines label must name the bill on the
            // new current row. Each step records "bill:payment count".
            for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}) {
                QTest::keyClick(QApplication::focusWidget(), key);
                const int row = w->DBGridEh1->currentIndex().row();
                const QString bill = w->bills()->text(row, QStringLiteral("Zdh"));
                if (w->shownBill() != bill
                    || w->RzLabel10->text() != QStringLiteral("以下显示 [%1] 账单的消费明细").arg(bill))
                    faults << QStringLiteral("row %1 (%2) shows %3").arg(row).arg(bill, w->shownBill());
                shown << QStringLiteral("%1:%2").arg(bill).arg(w->payments()->rowCount());
            }
            w->hide();
            return 0;
        };
        QVERIFY(OpenWindow(QStringLiteral("TFjzdtj")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        QCOMPARE(shown.size(), 3);
        // Two bills listed: each shows its own payments, the first again when the row comes back.
        QCOMPARE(shown.at(0), shown.at(2));
        // Going Down, Up, Down lands on the same bill twice. The first bill shows 3 payments and
        // the second shows 2.
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()),
                 (QSet<QString>{QStringLiteral("2403050001:3"), QStringLiteral("2403050002:2")}));
    }

    // The top-up window runs nothing by itself and fills only the open tab.
    void topUpWindowTabs_data() { testdb::addEngineRows(); }
    void topUpWindowTabs()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        seed(t->con());
        ui::ScopedAnswerer ans;
        TFczdcx w;
        // The window opens on tab index 2, and setting the dates runs no query there.
        QCOMPARE(w.RzPageControl1->currentIndex(), 2);
        QCOMPARE(w.tabModel(2)->rowCount(), 0);
        w.RzDateTimePicker1->setDate(QDate(2024, 3, 5));
        w.RzDateTimePicker3->setDate(QDate(2024, 3, 5));
        QVERIFY(w.RzBitBtn1Click());
        // Only the open tab is filled: one row, CZ2, named by product P1.
        QCOMPARE(w.tabModel(2)->rowCount(), 1);
        QCOMPARE(w.tabModel(2)->text(0, QStringLiteral("name")), QStringLiteral("洗澡"));
        w.RzPageControl1->setCurrentIndex(0);
        QCOMPARE(w.tabModel(0)->rowCount(), 0);
        QVERIFY(w.RzBitBtn1Click());
        // Tab 0 lists CZ1 to CZ3 with paid total 100 + 200 + 30 = 330.00, while tab 1 stays empty.
        QCOMPARE(w.tabModel(0)->rowCount(), 3);
        QCOMPARE(w.tabModel(0)->sum(QStringLiteral("Czssje")).toString(), QStringLiteral("330.00"));
        QCOMPARE(w.tabModel(1)->rowCount(), 0);
    }

    // The sales-line window: the doctor box compares the line's doctor; the root of the tree
    // adds no condition.
    void salesWindowDoctor_data() { testdb::addEngineRows(); }
    void salesWindowDoctor()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        seed(t->con());
        ui::ScopedAnswerer ans;
        TFxfmxcx w;
        w.RzDateTimePicker1->setDate(QDate(2024, 3, 5));
        w.RzDateTimePicker3->setDate(QDate(2024, 3, 5));
        w.RzComboBox1->setCurrentText(queries::kCheckoutTime);
        // Selecting the tree's root adds no category condition, so all three settled lines appear.
        w.cptree->setCurrentItem(w.cptree->topLevelItem(0));
        QVERIFY(w.RzBitBtn1Click());
        QCOMPARE(w.lines()->rowCount(), 3);
        w.RzComboBox3->setCurrentText(QStringLiteral("Y01"));
        QVERIFY(w.RzBitBtn1Click());
        QCOMPARE(w.lines()->rowCount(), 2);
        // Doctor Y01 keeps L1 and L3, and the footer totals them as 60 + 50.5 = 110.50.
        QVERIFY(w.labFooter->text().contains(QStringLiteral("110.50")));
    }

    // The grids of the bill and sales-line queries are as wide as their titles and what they
    // show, and scroll sideways when the window is narrower; the payment and top-up grids, whose
    // few columns always fit, share the grid's width. Through the program's own start-up.
    void queryGridWidths_data() { testdb::addEngineRows(); }
    void queryGridWidths()
    {
        // Runs the program's desk start-up first, so the grid-fitting setup it installs governs
        // the windows created below.
        ui::setUpDesk();
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        seed(t->con());
        ui::ScopedAnswerer ans;
        const auto shownWhole = [](QTableView* grid) {
            const QHeaderView* header = grid->horizontalHeader();
            QVERIFY(grid->model()->rowCount() > 0);
            for (int c = 0; c < header->count(); ++c) {
                if (grid->isColumnHidden(c))
                    continue;
                const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
                QVERIFY2(header->sectionResizeMode(c) == QHeaderView::Interactive, qPrintable(title));
                const int content = static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(c);
                // A column must be at least as wide as the larger of its content hint and title
                // hint, capped at `ui::kMaxFittedColumnWidth`. QTRY waits because fitting may
                // finish after the test's own calls.
                const int need = std::min(std::max(content, header->sectionSizeHint(c)), ui::kMaxFittedColumnWidth);
                QTRY_VERIFY2(grid->columnWidth(c) >= need, qPrintable(title));
            }
        };
        const auto fillsWidth = [](QTableView* grid) {
            for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
                QCOMPARE(grid->horizontalHeader()->sectionResizeMode(c), QHeaderView::Stretch);
            // Stretched columns together must fill the viewport exactly. This holds without rows,
            // so the payment and top-up windows run no query.
            QTRY_COMPARE(grid->horizontalHeader()->length(), grid->viewport()->width());
        };

        TFjzdtj bills;
        bills.resize(1024, 768);
        bills.show();
        bills.RzDateTimePicker1->setDate(QDate(2024, 3, 5));
        bills.RzDateTimePicker3->setDate(QDate(2024, 3, 5));
        QVERIFY(bills.RzBitBtn1Click());
        // The click fills the lines and payments grids, which `shownWhole` requires to have rows.
        bills.DBGridEh1CellClick(0);
        for (QTableView* grid : {bills.DBGridEh1, bills.DBGridEh2, bills.DBGridEh3})
            shownWhole(grid);

        TFxfmxcx sales;
        sales.resize(1024, 768);
        sales.show();
        sales.RzDateTimePicker1->setDate(QDate(2024, 3, 5));
        sales.RzDateTimePicker3->setDate(QDate(2024, 3, 5));
        sales.RzComboBox1->setCurrentText(queries::kCheckoutTime);
        QVERIFY(sales.RzBitBtn1Click());
        shownWhole(sales.DBGridEh2);
        // Twenty columns do not fit 1024 pixels: the grid scrolls sideways to the last.
        QTRY_VERIFY(sales.DBGridEh2->horizontalScrollBar()->maximum() > 0);

        TFfkfsmx payments;
        payments.resize(1024, 768);
        payments.show();
        fillsWidth(payments.DBGridEh3);
        TFczdcx topUps;
        topUps.resize(1024, 768);
        topUps.show();
        fillsWidth(topUps.DBGridEh2);
    }
};

// Creates the application and runs each private slot. Each `_data` slot adds engine rows, so its
// test runs once per row.
QTEST_MAIN(TestQueries)
#include "tst_queries.moc"
