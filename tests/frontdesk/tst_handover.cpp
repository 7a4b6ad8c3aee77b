/*
 * Checks operator 001's shift handover against a seeded database, once for each engine row from
 * testdb::addEngineRows. The first test calls the handover functions directly. openTotals gives
 * the preview, and stampShift runs three times: under a forced failure, for real, and again to be
 * refused; totalsOf and shiftStart are checked afterwards. The second test drives the TFczyjb
 * window, with print jobs caught by a sink instead of a printer and confirmation questions
 * answered by a ui::ScopedAnswerer. Both tests point the global Fdm at the test database, and init
 * resets the global session and any pending program end before each one.
 */
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/PdmRep.h"
#include "core/ProgramQuit.h"
#include "core/Session.h"
#include "frontdesk/Handover.h"
#include "frontdesk/Pczyjb.h"
#include "platform/db/Sql.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

namespace {

// The shift of the first test: a bill stamped exactly at kStart belongs to the previous shift and
// stays open, while one at kEnd is handed over.
const QDateTime kStart(QDate(2025, 1, 10), QTime(8, 0, 0));
const QDateTime kEnd(QDate(2025, 1, 10), QTime(18, 0, 0));
const QDateTime kNoon(QDate(2025, 1, 10), QTime(12, 0, 0));

// One seeded bill: number, operator, checkout time (also written as its handover time), handover
// flag ("*" for open) and its payment rows.
struct Bill {
    const char* zdh;
    const char* op;
    QDateTime at;
    const char* jbbc;
    QList<QPair<QString, QString>> payments;   // method, amount
};

// Bills of operators 001 and 002 around the shift [08:00 exclusive, 18:00 inclusive] with one
// line each (item by bill, quantity 1, list 10.00 at ratio 0.9: 1.00 off, 9.00 paid), their
// payments, a top-up of each operator in the shift and a points entry.
void seed(const QSqlDatabase& con)
{
    // For the first test only B and C are handed over: A sits on the exclusive start, D already
    // carries an old stamp, E comes after the end and F belongs to operator 002.
    const QList<Bill> bills{
        {"A-at-start", "001", kStart, "*", {{"现金", "5"}}},
        {"B-inside", "001", kNoon, "*", {{"储值卡", "30"}, {"现金", "20"}}},
        {"C-at-end", "001", kEnd, "*", {{"现金", "15"}, {"扫码付", "10"}}},
        {"D-done", "001", kNoon, "202412-old", {{"现金", "7"}}},
        {"E-after", "001", kEnd.addSecs(3600), "*", {{"现金", "8"}}},
        {"F-other", "002", kNoon, "*", {{"现金", "99"}}},
    };
    for (const Bill& b : bills) {
        // Every bill lists 10 and is due 9, matching its single line below.
        db::Sql(con, "INSERT INTO Jzzd(Zdh,zdkhbh,xfje,ysje,jzsj,Users,jbsj,jbbc) VALUES(:z,'0000000001',10,9,:t,:u,:t2,:b)")
            .bind(":z", b.zdh).bind(":t", b.at).bind(":u", b.op).bind(":t2", b.at).bind(":b", b.jbbc).exec();
        // Lines are written with an empty jbbc rather than "*", so only stamped bills' lines ever
        // carry a flag. The bill number's first letter serves as both Pkid and item code, which is
        // why the slip's items come out as "B" and "C".
        db::Sql(con, "INSERT INTO lbxf(Pkid,JZdh,lbbm,lbmc,xmbm,xmmc,xsdj,dzbl,dqdj,xssl,xfje,Users,jzsj,jbsj,jbbc) "
                     "VALUES(:p,:z,'K1','检查',:x,:n,10,0.9,9,1,9,:u,:t,:t2,'')")
            .bind(":p", QString::fromLatin1(b.zdh).left(1)).bind(":z", b.zdh).bind(":x", QString::fromLatin1(b.zdh).left(1))
            .bind(":n", QString::fromLatin1(b.zdh)).bind(":u", b.op).bind(":t", b.at).bind(":t2", b.at).exec();
        // Payments carry their bill's flag, so D's payment starts out stamped like D.
        for (const auto& [mc, je] : b.payments)
            db::Sql(con, "INSERT INTO Fkmx(fkZdh,fkmc,fkje,Created,Users,jbsj,jbbc) VALUES(:z,:m,:j,:t,:u,:t2,:b)")
                .bind(":z", b.zdh).bind(":m", mc).bind(":j", Money::fromString(je)).bind(":t", b.at).bind(":u", b.op)
                .bind(":t2", b.at).bind(":b", b.jbbc).exec();
    }
    // One top-up per operator at noon, 100 received and 120 credited, which the totals report as
    // 100.00 received and 20.00 bonus.
    for (const auto& [dh, op] : {std::pair{"CZ1", "001"}, std::pair{"CZ2", "002"}})
        db::Sql(con, "INSERT INTO EMP_Cz(Czdh,CzHyId,Czssje,Czczje,CzCreated,CzUser,Czjbbc,CzRemark) "
                     "VALUES(:d,'0000000001',100,120,:t,:u,'*','*')")
            .bind(":d", dh).bind(":t", kNoon).bind(":u", op).exec();
    // A points entry of operator 001 inside the shift; the handover must leave it open.
    db::Sql(con, "INSERT INTO jfmx(jfzdh,Hyid,zdjf,Users,jfsj,Jfjbbc) VALUES('B-inside','0000000001',5,'001',:t,'*')")
        .bind(":t", kNoon).exec();
}

// Reads one row's flag column by key, trimmed so trailing padding does not affect the comparison.
QString flag(const QSqlDatabase& con, const char* table, const char* flagCol, const char* keyCol, const QString& key)
{
    return db::scalar(con, QStringLiteral("SELECT %1 FROM %2 WHERE %3=:k").arg(flagCol, table, keyCol), {{":k", key}})
        .toString()
        .trimmed();
}

// The slip's rows as "name=value" texts.
QStringList rows(const QList<QVariantMap>& list, const QString& key, const QStringList& values)
{
    QStringList out;
    for (const QVariantMap& m : list) {
        QStringList v;
        for (const QString& f : values)
            v << m.value(f).toString();
        out << m.value(key).toString() + "=" + v.join('/');
    }
    // Sorted so comparisons do not depend on the order in which the totals query returns its rows.
    out.sort();
    return out;
}

// Copies the source tree's HTML report templates into the test app directory's Report folder, from
// which the preview, slip and reprint are rendered. QFile::copy leaves a file already present
// untouched.
void copyTemplates(const QString& appDir)
{
    QDir().mkpath(appDir + "Report");
    const QDir src(qEnvironmentVariable("QUVELA_SOURCE_DIR") + "/Report");
    for (const QString& f : src.entryList({"*.html"}, QDir::Files))
        QFile::copy(src.filePath(f), appDir + "Report/" + f);
}

} // namespace

class TestHandover : public QObject {
    Q_OBJECT
private slots:
    // Before each test: a fresh session for operator 001 at station 000, and no program end left
    // pending by an earlier test.
    void init()
    {
        Session s;
        s.OperatorCode = "001";
        s.StationCode = "000";
        Sess() = s;
        ClearProgramEndRequest();
    }

    // The handover stamps exactly the operator's rows of the shift still marked "*" (a row at the
    // start belongs to the previous shift, one at the end to this one), in one transaction; the
    // preview totals are what the handover then reports, by payment method; a second handover
    // from the same start is refused; a failure stamps nothing.
    void stampsExactlyTheOperatorsOpenRows_data() { testdb::addEngineRows(); }
    void stampsExactlyTheOperatorsOpenRows()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // Taken before any stamping, so it can be compared with the totals of the finished
        // handover below.
        const handover::ShiftTotals preview = handover::openTotals(con, "001", kStart, kEnd);

        // A failure at the last stamp (the payments) leaves nothing.
        db::exec(con, "ALTER TABLE Fkmx RENAME TO Fkmx_away");
        const handover::Outcome failed = handover::stampShift(t->fdm(), "001", kStart, kEnd);
        db::exec(con, "ALTER TABLE Fkmx_away RENAME TO Fkmx");
        QCOMPARE(failed.status, handover::Outcome::Failed);
        QCOMPARE(failed.message, QStringLiteral("交班失败！"));
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM hbgl").toInt(), 0);
        // Five open bills: every one except D, which was stamped before.
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Jzzd WHERE jbbc='*'").toInt(), 5);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM EMP_Cz WHERE Czjbbc='*'").toInt(), 2);
        // Lines were seeded with an empty flag, so any non-empty one would be a stamp left behind
        // by the failed attempt.
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM lbxf WHERE jbbc<>''").toInt(), 0);

        const handover::Outcome o = handover::stampShift(t->fdm(), "001", kStart, kEnd);
        QVERIFY2(o.ok(), qPrintable(o.message));
        // The number of the first handover in an empty hbgl: the current year and month followed
        // by 0000.
        const QString id = QDate::currentDate().toString("yyyyMM") + "0000";
        QCOMPARE(o.id, id);
        // B and C; their 2 + 2 payments; and CZ1, the only top-up of operator 001.
        QCOMPARE(o.bills, 2);
        QCOMPARE(o.lines, 2);
        QCOMPARE(o.payments, 4);
        QCOMPARE(o.topUps, 1);

        struct Expect { const char* bill; QString flag; };
        for (const Expect& e : {Expect{"A-at-start", "*"}, Expect{"B-inside", id}, Expect{"C-at-end", id},
                                Expect{"D-done", "202412-old"}, Expect{"E-after", "*"}, Expect{"F-other", "*"}}) {
            const QString bill = QString::fromLatin1(e.bill);
            QCOMPARE(flag(con, "Jzzd", "jbbc", "Zdh", bill), e.flag);
            QCOMPARE(flag(con, "lbxf", "jbbc", "JZdh", bill), e.flag == id ? id : QString());
            // No payment of a bill may carry a flag other than the bill's own.
            QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Fkmx WHERE fkZdh=:z AND jbbc<>:f", {{":z", bill}, {":f", e.flag}})
                         .toInt(),
                     0);
        }
        // Stamped rows take the shift end as handover time, although B was seeded with noon.
        QCOMPARE(db::dateTimeFrom(db::scalar(con, "SELECT jbsj FROM Jzzd WHERE Zdh='B-inside'")), kEnd);
        QCOMPARE(db::dateTimeFrom(db::scalar(con, "SELECT jbsj FROM Fkmx WHERE fkZdh='C-at-end' AND fkmc='扫码付'")), kEnd);
        QCOMPARE(flag(con, "EMP_Cz", "Czjbbc", "Czdh", "CZ1"), id);
        QCOMPARE(flag(con, "EMP_Cz", "Czjbbc", "Czdh", "CZ2"), QStringLiteral("*"));
        // Points entries are not part of the handover.
        QCOMPARE(flag(con, "jfmx", "Jfjbbc", "jfzdh", "B-inside"), QStringLiteral("*"));

        db::Sql h(con, "SELECT * FROM hbgl");
        h.exec();
        QVERIFY(h.next());
        QCOMPARE(h.trimmed("Hbid"), id);
        QCOMPARE(h.trimmed("jbgh"), QStringLiteral("001"));
        QCOMPARE(h.dateTime("begtime"), kStart);
        QCOMPARE(h.dateTime("endtime"), kEnd);
        QVERIFY(!h.next());

        // Totals by payment method, top-ups and items of the handover, as the preview showed them.
        const handover::ShiftTotals done = handover::totalsOf(con, id);
        const QStringList pays = rows(done.payments, "fkmc", {"ss"});
        // B and C together: 储值卡 30, 现金 20 + 15 = 35, 扫码付 10.
        QCOMPARE(pays, QStringList({"储值卡=30.00", "扫码付=10.00", "现金=35.00"}));
        QCOMPARE(rows(preview.payments, "fkmc", {"ss"}), pays);
        // Each stamped line has quantity 1, and 10.00 listed less 9.00 paid gives 1.00 discount.
        QCOMPARE(rows(done.items, "xmbm", {"sl", "yh", "sf"}), QStringList({"B=1/1.00/9.00", "C=1/1.00/9.00"}));
        QCOMPARE(rows(preview.items, "xmbm", {"sl", "yh", "sf"}), rows(done.items, "xmbm", {"sl", "yh", "sf"}));
        QCOMPARE(done.topUpReceived.toString(), QStringLiteral("100.00"));
        // The bonus is the 120 credited less the 100 received.
        QCOMPARE(done.topUpBonus.toString(), QStringLiteral("20.00"));
        QCOMPARE(preview.topUpReceived.toString(), QStringLiteral("100.00"));

        // The next shift starts where this one ended; handing over from the old start is refused.
        const handover::ShiftStart next = handover::shiftStart(con, "001");
        // The next shift starts where the last one ended and can no longer be edited. Operator
        // 002, never handed over, still starts at the first shift start.
        QCOMPARE(next.start, kEnd);
        QVERIFY(!next.editable);
        QCOMPARE(handover::shiftStart(con, "002").start, handover::firstShiftStart());
        QVERIFY(handover::alreadyHandedOver(con, "001", kStart));
        // Stamping from the same start again is refused, and hbgl keeps its single row.
        const handover::Outcome again = handover::stampShift(t->fdm(), "001", kStart, kEnd);
        QCOMPARE(again.status, handover::Outcome::Refused);
        QCOMPARE(again.message, QStringLiteral("不能重复交班！"));
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM hbgl").toInt(), 1);
    }

    // The window: the first shift starts at 1899-12-30 and may be changed; answering no hands
    // nothing over; "确认交班[F5]" stamps, shows the slip "换班管理" on the report sink and asks the
    // program to end; the reprint shows the last handover; the next shift starts at its end.
    void windowHandsOverAndEndsTheProgram_data() { testdb::addEngineRows(); }
    void windowHandsOverAndEndsTheProgram()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // The preview, slip and reprint are rendered from these templates.
        copyTemplates(t->appDir());
        TFDMRep rep;
        FDMRep = &rep;
        QList<report::PrintJob> jobs;
        // Every print lands in this list and counts as printed. The lambda holds jobs by
        // reference, so the sink is removed before the test returns.
        report::Report::setPrintSink([&jobs](const report::PrintJob& j) {
            jobs << j;
            return true;
        });
        // Answers confirmation questions from confirmAnswers and records the last question asked.
        ui::ScopedAnswerer ans;

        {
            TFczyjb w;
            QCOMPARE(w.windowTitle(), QStringLiteral("操作员交班"));
            QCOMPARE(w.labCzy->text(), QStringLiteral("001"));
            // With no handover yet, the start is the first shift start and can be edited, while
            // the end cannot. The end lies after E's 19:00, so E falls into this shift.
            QCOMPARE(w.shiftStart(), handover::firstShiftStart());
            QVERIFY(w.RzDateTimeEdit1->isEnabled());
            QVERIFY(!w.RzDateTimeEdit3->isEnabled());
            QVERIFY(w.shiftEnd() > kEnd.addSecs(3600));

            // Declining the confirmation must leave the database, the print jobs and the end
            // request untouched.
            ans->confirmAnswers << false;
            w.RzBitBtn2->click();
            QCOMPARE(ans->last(), QStringLiteral("交班后系统会自动退出,确认交班吗？"));
            QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM hbgl").toInt(), 0);
            QVERIFY(jobs.isEmpty());
            QVERIFY(!ProgramEndRequested());

            // The preview prints a job but stamps nothing.
            w.RzBitBtn1->click();   // preview
            QCOMPARE(jobs.size(), 1);
            QVERIFY(jobs[0].html.contains(QStringLiteral("预览[001]")));
            QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Jzzd WHERE jbbc='*'").toInt(), 5);

            // With the queued "no" used up, this click hands over, accepts the dialog and asks the
            // program to end.
            w.RzBitBtn2->click();
            QVERIFY(ProgramEndRequested());
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        // Every open row of 001 up to now went, the other operator's stayed.
        const QString id = QDate::currentDate().toString("yyyyMM") + "0000";
        // A, B, C and E, from 1899-12-30 up to now; D keeps its old stamp.
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Jzzd WHERE jbbc=:i", {{":i", id}}).toInt(), 4);
        QCOMPARE(flag(con, "Jzzd", "jbbc", "Zdh", "F-other"), QStringLiteral("*"));
        QCOMPARE(jobs.size(), 2);
        const report::PrintJob& slip = jobs[1];
        QCOMPARE(slip.report, QStringLiteral("换班管理"));
        // Cash on the slip is 5 + 20 + 15 + 8 = 48.00 from A, B, C and E; 100.00 is the top-up;
        // the start shown is the first shift start.
        for (const QString& s : {QStringLiteral("交班[001]"), QStringLiteral("储值卡"), QStringLiteral("30.00"),
                                 QStringLiteral("现金"), QStringLiteral("48.00"), QStringLiteral("扫码付"),
                                 QStringLiteral("100.00"), QStringLiteral("1899-12-30 00:00:00")})
            QVERIFY2(slip.html.contains(s), qPrintable(s));
        // F's 99 in cash belongs to operator 002 and must not appear.
        QVERIFY(!slip.html.contains(QStringLiteral("99.00")));

        // The handover set the end request; it is cleared so the reprint can be shown not to set
        // it.
        ClearProgramEndRequest();
        TFczyjb next;
        // Once a handover exists, the start is read from hbgl and cannot be edited.
        QVERIFY(!next.RzDateTimeEdit1->isEnabled());
        QCOMPARE(next.shiftStart(), db::dateTimeFrom(db::scalar(con, "SELECT endtime FROM hbgl")));
        next.RzBitBtn4->click();   // reprint of the last handover
        QCOMPARE(jobs.size(), 3);
        QVERIFY(jobs[2].html.contains(QStringLiteral("补[001]")));
        QVERIFY(jobs[2].html.contains(QStringLiteral("48.00")));
        QVERIFY(!ProgramEndRequested());

        // The sink and FDMRep refer to locals of this test, so both are reset before it returns.
        report::Report::setPrintSink(nullptr);
        FDMRep = nullptr;
    }
};

QTEST_MAIN(TestHandover)
#include "tst_handover.moc"
