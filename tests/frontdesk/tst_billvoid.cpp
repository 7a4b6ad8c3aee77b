#include "common/TestDb.h"
#include "core/RightNames.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/PdmRep.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "frontdesk/BillVoid.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "frontdesk/Checkout.h"
#include "frontdesk/Psfjz.h"
#include "frontdesk/Pwtd.h"
#include "platform/db/Sql.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

void RegisterOpeners_void();

namespace {

const QString kClient = QStringLiteral("0000000301");

// Client with 200.00 on the card and 10 points who earns points, 5 uses of the counted item C1;
// S1 is kept in stock (one batch of 10).
int seed(const QSqlDatabase& con)
{
    auto item = [&](const char* code, const char* name, double price, bool stock, bool counted) {
        db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,xmJC,Usesl) "
                     "VALUES(:a,:b,'',:k,'盒',:p,:s,:jc,0)")
            .bind(":a", code).bind(":b", name).bind(":k", "0000SFXM").bind(":p", price).bind(":s", stock)
            .bind(":jc", counted)
            .exec();
    };
    item("S1", "驱虫药", 50, true, false);
    item("C1", "洗澡", 30, false, true);
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Empje,Empjf,Empzje,EmpKJF) "
                 "VALUES(:k,'K301','301','王五',200,10,0,:t)")
        .bind(":k", kClient).bind(":t", true).exec();
    db::Sql(con, "INSERT INTO Emp_JcXm(JcXmbm,JcXmmc,JcXmcm,Jckhid) VALUES('C1','洗澡',5,:k)").bind(":k", kClient).exec();
    db::Sql(con, "INSERT INTO kcmx(bh,CkNum,kc,yxq,ph) VALUES('S1','01',10,:d,'P1')").bind(":d", QDate(2030, 1, 1)).exec();
    return db::scalar(con, "SELECT MAX(kcid) FROM kcmx").toInt();
}

QString addLine(TFdm& dm, const QString& item, const QString& qty, const QString& price, const QString& kind,
                const QString& batch)
{
    NewChargeLine l;
    l.itemCode = item;
    l.quantity = qty;
    l.kind = kind;
    l.unitRatio = "1";
    l.baseQuantity = qty;
    l.baseUnit = "盒";
    l.saleUnit = "盒";
    l.batchId = batch;
    l.unitPrice = price;
    l.clientId = kClient;
    l.clientName = "王五";
    l.doctorCode = "Y01";
    l.operatorCode = "001";
    const ChargeLineResult r = ChargeLines(DeskContext(dm, Sess())).addLine(l);
    if (!r.ok)
        qWarning("addLine: %s", qPrintable(r.message));
    return r.pkid;
}

Session session()
{
    Session s;
    s.Rights.grantAll();
    s.OperatorCode = "001";
    s.StationCode = "000";
    s.ScratchTable = "LS001";
    s.PointsOn = true;
    s.PointsRate = 10;
    return s;
}

QString text(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    return db::scalar(con, sql, p).toString().trimmed();
}

QString money(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    return Money::fromVariant(db::scalar(con, sql, p)).toString();
}

double number(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    return db::scalar(con, sql, p).toDouble();
}

// Everything a void touches (or must not touch).
QStringList snapshot(const QSqlDatabase& con)
{
    QStringList s;
    for (const char* sql : {"SELECT Empje FROM Emp_jbzl", "SELECT Empjf FROM Emp_jbzl", "SELECT Empzje FROM Emp_jbzl",
                            "SELECT JcXmcm FROM Emp_JcXm", "SELECT kc FROM kcmx", "SELECT COUNT(*) FROM Tlbxf",
                            "SELECT COUNT(*) FROM lbxf", "SELECT SUM(xfje) FROM lbxf", "SELECT COUNT(*) FROM Fkmx",
                            "SELECT SUM(fkje) FROM Fkmx", "SELECT COUNT(*) FROM jfmx", "SELECT SUM(ysje) FROM Jzzd",
                            "SELECT COUNT(*) FROM Jzzd WHERE xgms IS NOT NULL AND xgms<>''",
                            "SELECT COUNT(*) FROM xtrz WHERE xtrz_lb='SC'"})
        s << Money::fromVariant(db::scalar(con, QString::fromLatin1(sql))).toString();
    return s;
}

// Two lines (S1 x2 from the batch, C1 x2 by the count package) settled by the checkout:
// 100.00 due, 60.00 by card and 40.00 cash, 10 points.
QString settle(TFdm& dm, int batch)
{
    const QString s1 = addLine(dm, "S1", "2", "50", chargeline::kNormal, QString::number(batch));
    const QString c1 = addLine(dm, "C1", "2", "30", chargeline::kCount, "-1");
    if (s1.isEmpty() || c1.isEmpty())
        return QString();
    Checkout co(dm, session());
    if (!co.open(kClient, "王五", "王医生"))
        return QString();
    CheckoutPayments p;
    p.card = Money::fromString("60");
    p.cash = Money::fromString("40");
    p.tendered = Money::fromString("40");
    const Checkout::Outcome r = co.settle(p, false);
    if (!r.ok())
        qWarning("settle: %s", qPrintable(r.message));
    return r.billNo;
}

void copyTemplates(const QString& appDir)
{
    QDir().mkpath(appDir + "Report");
    const QDir src(qEnvironmentVariable("QUVELA_SOURCE_DIR") + "/Report");
    for (const QString& f : src.entryList({"*.html"}, QDir::Files))
        QFile::copy(src.filePath(f), appDir + "Report/" + f);
}

// The receipts printed while it lives: the shipped templates in the program folder, the report
// module in place and every print job kept; all of it taken away again at the end.
struct PrintedReceipts {
    TFDMRep rep;
    QList<report::PrintJob> jobs;
    explicit PrintedReceipts(const QString& appDir)
    {
        copyTemplates(appDir);
        FDMRep = &rep;
        report::Report::setPrintSink([this](const report::PrintJob& j) {
            jobs << j;
            return true;
        });
    }
    ~PrintedReceipts()
    {
        report::Report::setPrintSink(nullptr);
        FDMRep = nullptr;
    }
};

} // namespace

class TestBillVoid : public QObject {
    Q_OBJECT
private slots:
    void init() { Sess() = session(); }

    // A settled bill voided: amounts 0 with the void text, lines pending again and reversed,
    // payments reversed, card, points and count uses back where they were before the checkout,
    // the stock as the pricing screen left it; a second void is refused and changes nothing.
    void voidReversesTheCheckout_data() { testdb::addEngineRows(); }
    void voidReversesTheCheckout()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const int batch = seed(con);
        const QString z = settle(t->fdm(), batch);
        QVERIFY(!z.isEmpty());
        QCOMPARE(money(con, "SELECT Empje FROM Emp_jbzl"), QStringLiteral("140.00"));
        QCOMPARE(money(con, "SELECT Empjf FROM Emp_jbzl"), QStringLiteral("20.00"));
        QCOMPARE(number(con, "SELECT JcXmcm FROM Emp_JcXm"), 3.0);
        QCOMPARE(number(con, "SELECT kc FROM kcmx"), 8.0);

        const QVariantMap zp{{":z", z}};
        QCOMPARE(billvoid::confirmQuestion(con, z, kClient), QStringLiteral("真的要撤销账单%1吗？").arg(z));

        billvoid::BillVoid rules(t->fdm(), session());
        const billvoid::BillVoid::Outcome o = rules.voidBill(z);
        QVERIFY2(o.ok(), qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("撤销成功！"));
        QCOMPARE(o.linesReturned, 2);
        QCOMPARE(o.paymentsReversed, 2);

        // The bill stays, at 0, with the void text and time.
        db::Sql b(con, "SELECT * FROM Jzzd WHERE Zdh=:z");
        b.bind(":z", z).exec();
        QVERIFY(b.next());
        for (const char* col : {"xfje", "yhje", "zsje", "mlje", "ysje", "ssje", "zlje"})
            QCOMPARE(b.money(QString::fromLatin1(col)).toString(), QStringLiteral("0.00"));
        const QString when = o.voidTime.toString("yyyy-MM-dd HH:mm:ss");
        QCOMPARE(b.trimmed("xgms"), QStringLiteral("001在收银点000时间%1撤单").arg(when));
        QCOMPARE(b.dateTime("xgsj"), o.voidTime);
        QCOMPARE(b.trimmed("jbbc"), QStringLiteral("*"));

        // Lines: back in the open bill with the old bill number, and sold + reversed in lbxf.
        QCOMPARE(number(con, "SELECT COUNT(*) FROM Tlbxf WHERE JZdh=:z AND khbh='0000000301'", zp), 2.0);
        QCOMPARE(number(con, "SELECT COUNT(*) FROM lbxf WHERE JZdh=:z", zp), 4.0);
        QCOMPARE(number(con, "SELECT SUM(xssl) FROM lbxf WHERE JZdh=:z", zp), 0.0);
        QCOMPARE(number(con, "SELECT SUM(Hssl) FROM lbxf WHERE JZdh=:z", zp), 0.0);
        QCOMPARE(money(con, "SELECT SUM(xfje) FROM lbxf WHERE JZdh=:z", zp), QStringLiteral("0.00"));
        QCOMPARE(money(con, "SELECT xfje FROM lbxf WHERE JZdh=:z AND xmbm='S1' AND tdczy='001'", zp),
                 QStringLiteral("-100.00"));
        QCOMPARE(text(con, "SELECT tdyy FROM lbxf WHERE JZdh=:z AND xmbm='S1' AND tdczy='001'", zp),
                 QStringLiteral("000时间%1撤单").arg(when));
        QCOMPARE(number(con, "SELECT COUNT(*) FROM lbxf WHERE JZdh=:z AND (tdczy IS NULL OR tdczy='')", zp), 2.0);

        // Payments: each reversed by the voiding operator at its own time and handover flag.
        db::Sql p(con, "SELECT fkmc, fkje, fkcode, Users, syd, jbbc, Created FROM Fkmx WHERE fkZdh=:z ORDER BY Id");
        p.bind(":z", z).exec();
        QStringList rows;
        QList<QDateTime> times;
        while (p.next()) {
            rows << p.trimmed("fkmc") + "=" + p.money("fkje").toString() + "|" + p.trimmed("fkcode") + "|" +
                        p.trimmed("Users") + "|" + p.trimmed("syd") + "|" + p.trimmed("jbbc");
            times << p.dateTime("Created");
        }
        const QString code = when + "撤单";
        QCOMPARE(rows, QStringList({"储值卡=60.00||001|000|*", "现金=40.00||001|000|*",
                                    "储值卡=-60.00|" + code + "|001|000|*", "现金=-40.00|" + code + "|001|000|*"}));
        QCOMPARE(times[2], times[0]);

        // Card, points and count uses back; the points entry gone; the stock untouched.
        QCOMPARE(money(con, "SELECT Empje FROM Emp_jbzl"), QStringLiteral("200.00"));
        QCOMPARE(money(con, "SELECT Empjf FROM Emp_jbzl"), QStringLiteral("10.00"));
        QCOMPARE(money(con, "SELECT Empzje FROM Emp_jbzl"), QStringLiteral("0.00"));
        QCOMPARE(number(con, "SELECT JcXmcm FROM Emp_JcXm"), 5.0);
        QCOMPARE(number(con, "SELECT COUNT(*) FROM jfmx"), 0.0);
        QCOMPARE(number(con, "SELECT kc FROM kcmx"), 8.0);
        QCOMPARE(text(con, "SELECT xtrz_nr FROM xtrz WHERE xtrz_lb='SC'"), b.trimmed("xgms"));

        // The restored lines are pending: the next void question names them.
        QVERIFY(billvoid::clientHasPendingLines(con, kClient));
        QCOMPARE(billvoid::confirmQuestion(con, z, kClient), QStringLiteral("划价收费处有该客户未结的单子,真的要撤销该单吗？"));

        // Voided once only.
        QVERIFY(rules.isVoided(z));
        const QStringList after = snapshot(con);
        const billvoid::BillVoid::Outcome again = rules.voidBill(z);
        QCOMPARE(again.status, billvoid::BillVoid::Outcome::Refused);
        QCOMPARE(again.message, billvoid::msgAlreadyVoided());
        QCOMPARE(snapshot(con), after);
    }

    // A failure late in the void (a returned line collides with a pending one) leaves every
    // table as it was; bills handed over or unknown, or whose card refund or points would take
    // the client past the largest amount, are refused; the void then goes through.
    void failedVoidChangesNothing_data() { testdb::addEngineRows(); }
    void failedVoidChangesNothing()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QString z = settle(t->fdm(), seed(con));
        QVERIFY(!z.isEmpty());
        const QString pkid = text(con, "SELECT MIN(Pkid) FROM lbxf WHERE JZdh=:z", {{":z", z}});
        db::Sql(con, "INSERT INTO Tlbxf(Pkid,khbh,xmbm,xssl,xfje) VALUES(:p,'0000000999','S1',1,1)").bind(":p", pkid).exec();
        const QStringList before = snapshot(con);

        billvoid::BillVoid rules(t->fdm(), session());
        const billvoid::BillVoid::Outcome failed = rules.voidBill(z);
        QCOMPARE(failed.status, billvoid::BillVoid::Outcome::Failed);
        QCOMPARE(failed.message, QStringLiteral("撤销失败！"));
        QCOMPARE(snapshot(con), before);
        QVERIFY(!rules.isVoided(z));

        struct Case { const char* name; QString bill; QString jbbc; QString message; };
        const QList<Case> refusals{{"unknown bill", "9901010000", "*", billvoid::msgNoSuchBill()},
                                   {"handed over", z, "2025010000", billvoid::msgHandedOver()}};
        for (const Case& c : refusals) {
            db::Sql(con, "UPDATE Jzzd SET jbbc=:b WHERE Zdh=:z").bind(":b", c.jbbc).bind(":z", z).exec();
            const billvoid::BillVoid::Outcome o = rules.voidBill(c.bill);
            QVERIFY2(o.status == billvoid::BillVoid::Outcome::Refused, c.name);
            QCOMPARE(o.message, c.message);
        }
        db::exec(con, "UPDATE Jzzd SET jbbc='*'");
        QCOMPARE(snapshot(con), before);
        // A card refund (60.00) that would take the balance past the largest amount, or the
        // bill's 10 points taken back past the least points there are, is refused, as a top-up
        // or a checkout is, and writes nothing.
        const struct {
            const char* column;
            const char* nearLargest;
            QString message;
        } beyondCases[] = {{"Empje", "9999999999940.00", billvoid::msgBalanceOutOfRange()},
                           {"Empjf", "-9999999999990.00", billvoid::msgPointsOutOfRange()},
                           {"Empjf", "-9999999999999.99", billvoid::msgPointsOutOfRange()}};
        for (const auto& c : beyondCases) {
            const QString column = QString::fromLatin1(c.column);
            const QString held = money(con, "SELECT " + column + " FROM Emp_jbzl");
            db::Sql(con, "UPDATE Emp_jbzl SET " + column + "=:v").bind(":v", Money::fromString(c.nearLargest)).exec();
            const QStringList nearLargest = snapshot(con);
            const billvoid::BillVoid::Outcome beyond = rules.voidBill(z);
            QCOMPARE(beyond.status, billvoid::BillVoid::Outcome::Refused);
            QCOMPARE(beyond.message, c.message);
            QCOMPARE(snapshot(con), nearLargest);
            db::Sql(con, "UPDATE Emp_jbzl SET " + column + "=:v").bind(":v", Money::fromString(held)).exec();
        }
        QCOMPARE(snapshot(con), before);

        db::exec(con, "DELETE FROM Tlbxf WHERE khbh='0000000999'");
        // Taking the points back to exactly the least there are is a void like any other.
        db::exec(con, "UPDATE Emp_jbzl SET Empjf=-9999999999989.99");
        QVERIFY(rules.voidBill(z).ok());
        QCOMPARE(money(con, "SELECT Empje FROM Emp_jbzl"), QStringLiteral("200.00"));
        QCOMPARE(money(con, "SELECT Empjf FROM Emp_jbzl"), QStringLiteral("-9999999999999.99"));
    }

    // The receipt the checkout window prints and the reprint of that bill are the same page
    // but for the kind: the amounts as booked, not as typed (a tendered "150" shows "150.00").
    void receiptAndReprintPrintTheSame_data() { testdb::addEngineRows(); }
    void receiptAndReprintPrintTheSame()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        seed(t->con());
        QVERIFY(!addLine(t->fdm(), "S1", "2", "50", chargeline::kNormal, "-1").isEmpty());
        t->fdm().SettingsFile->writeBool(cfg::Symx, true);
        Sess().PointsOn = false;
        Sess().CurrentPatient.ClientId = kClient;
        const PrintedReceipts printed(t->appDir());
        const QList<report::PrintJob>& jobs = printed.jobs;
        ui::ScopedAnswerer ans;

        TFsfjz w;
        QVERIFY(w.RzCheckBox1->isChecked());
        w.RzEdit11->setText("150");
        w.RzBitBtn2->click();
        const QString z = w.LastBillNo();
        QVERIFY2(!z.isEmpty(), qPrintable(ans->messages.join('|')));
        QCOMPARE(billvoid::reprint(t->fdm(), Sess(), z), billvoid::ReprintResult::Printed);

        QCOMPARE(jobs.size(), 2);
        QVERIFY(jobs[0].html.contains("150.00"));
        QVERIFY(jobs[0].html.contains("50.00"));
        QCOMPARE(QString(jobs[0].html).replace("结账单", "补打单"), jobs[1].html);
    }

    // The window: the open bills listed, a click shows lines and payments, the reprint prints
    // through the receipts by the settings keys (nothing with both off), and "撤销账单" asks,
    // voids and lists the bill again at 0.
    void window_data() { testdb::addEngineRows(); }
    void window()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QString z = settle(t->fdm(), seed(con));
        QVERIFY(!z.isEmpty());
        copyTemplates(t->appDir());
        TFDMRep rep;
        FDMRep = &rep;
        QList<report::PrintJob> jobs;
        report::Report::setPrintSink([&jobs](const report::PrintJob& j) {
            jobs << j;
            return true;
        });
        ui::ScopedAnswerer ans;
        RegisterOpeners_void();
        QVERIFY(HasOpener("TFwtd"));
        QVERIFY(HasOpener("TFczyjb"));

        TFwtd w;
        QCOMPARE(w.windowTitle(), QStringLiteral("问题单处理"));
        QCOMPARE(w.bills()->rowCount(), 1);
        QCOMPARE(w.RzLabel1->text(), QStringLiteral("以下显示 [未知] 账单的消费明细"));
        w.DBGridEh1->clicked(w.bills()->index(0, 0));
        QCOMPARE(w.RzLabel1->text(), QStringLiteral("以下显示 [%1] 账单的消费明细").arg(z));
        QCOMPARE(w.lines()->rowCount(), 2);
        QCOMPARE(w.payments()->rowCount(), 2);
        QCOMPARE(w.payments()->data(w.payments()->index(0, 1)).toString(), QStringLiteral("60.00"));

        // Reprint: nothing with both keys off; the detail receipt with [Symx] on.
        w.RzBitBtn4->click();
        QVERIFY(jobs.isEmpty());
        t->fdm().SettingsFile->writeBool(cfg::Symx, true);
        w.RzBitBtn4->click();
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(jobs[0].report, QStringLiteral("结帐单58"));
        QVERIFY(jobs[0].html.contains(QStringLiteral("补打单")));
        QVERIFY(jobs[0].html.contains(z));
        QCOMPARE(Sess().CurrentPatient.ClientId, kClient);
        // The scratch copy is dropped again.
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::scalar(con, "SELECT COUNT(*) FROM LS001"));

        // Without the checkout right the void is refused before its question.
        Sess().Rights.set("QT_SFJZ", false);
        ans->messages.clear();
        w.RzBitBtn3->click();
        QCOMPARE(ans->messages, QStringList{rights::kMsgNoRight});
        QVERIFY(!billvoid::BillVoid(t->fdm(), session()).isVoided(z));
        Sess().Rights.set("QT_SFJZ", true);

        // Void: asked, answered no, then yes.
        ans->confirmAnswers << false;
        w.RzBitBtn3->click();
        QCOMPARE(ans->last(), QStringLiteral("真的要撤销账单%1吗？").arg(z));
        QVERIFY(!billvoid::BillVoid(t->fdm(), session()).isVoided(z));
        w.RzBitBtn3->click();
        QCOMPARE(ans->last(), QStringLiteral("撤销成功！"));
        QCOMPARE(w.bills()->rowCount(), 1);
        QCOMPARE(w.bills()->data(w.bills()->index(0, 7)).toString(), QStringLiteral("0.00"));
        QVERIFY(w.bills()->text(0, "xgms").endsWith(QStringLiteral("撤单")));
        w.RzBitBtn3->click();
        QCOMPARE(ans->last(), billvoid::msgAlreadyVoided());

        // A filter that finds nothing leaves nothing to void.
        w.RzEdit3->setText("no-such-bill");
        w.RzBitBtn1->click();
        QCOMPARE(w.bills()->rowCount(), 0);
        w.RzBitBtn3->click();
        QCOMPARE(ans->last(), QStringLiteral("没有发现有撤销的结账单！"));

        report::Report::setPrintSink(nullptr);
        FDMRep = nullptr;
    }
};

QTEST_MAIN(TestBillVoid)
#include "tst_billvoid.moc"
