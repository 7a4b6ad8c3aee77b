/*
 * Checks grooming jobs on each engine. saveJob writes a job row in Xzmr, its pending charge line
 * in Tlbxf and, when reminder text is given, a reminder in EMP_Wake. Refused input and a failed
 * statement must leave all three empty. The desk window TFxzmrgl is driven through client lookup,
 * the pet picker, the job form TFxzmrxx and the question of whether to charge. The global Fdm and
 * the session's current patient and PricingClientPreset are shared with the code under test, and
 * openers registered inside the test replace the pet picker and pricing screen with lambdas that
 * record what they see.
 */
#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "model/ChargeLine.h"
#include "frontdesk/Grooming.h"
#include "frontdesk/Pxzmrgl.h"
#include "frontdesk/Pxzmrxx.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTest>

using namespace grooming;

namespace {

const QString kAnna = QStringLiteral("0000000401");
const QString kBo = QStringLiteral("0000000402");

// Two clients (Anna with one pet, Bo with two), a grooming item priced 30 a time, a groomer
// and a nurse.
void seed(const QSqlDatabase& con)
{
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Emptel,Empdz,Empje,Empjf) "
                 "VALUES(:k,'K401','401','安娜','81234401','东街1号',0,0)")
        .bind(":k", kAnna).exec();
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Emptel,Empdz,Empje,Empjf) "
                 "VALUES(:k,'K402','402','博文','81234402','西街2号',0,0)")
        .bind(":k", kBo).exec();
    // Each pet is tied to its owner through Petkey, the client id.
    const struct { QString owner; const char *pet, *sex, *colour; } pets[] = {
        {kAnna, "小白", "公", "白"}, {kBo, "咪咪", "母", "黑"}, {kBo, "豆豆", "公", "黄"}};
    for (const auto& p : pets)
        db::Sql(con, "INSERT INTO Emp_Pet(Petkey,Petname,PetXB,PetMs,PetTz,PetXX) VALUES(:k,:p,:x,:m,'5kg','A')")
            .bind(":k", p.owner).bind(":p", p.pet).bind(":x", p.sex).bind(":m", p.colour).exec();
    // The two flags are bound as parameters rather than written into the SQL, leaving the stored
    // form of the boolean to each driver.
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,xmJC,Usesl) "
                 "VALUES('MR01','洗澡','XZ','0000XZMR','次',30,:f,:f2,0)")
        .bind(":f", false).bind(":f2", false).exec();
    db::Sql(con, "INSERT INTO ygzl(yggh,ygxm,ygzw) VALUES('Y01','王医生','JSZWJB')").exec();
    db::Sql(con, "INSERT INTO ygzl(yggh,ygxm,ygzw) VALUES('H01','李护士','FWZWJB')").exec();
}

// Runs a scalar query with optional named parameters and returns it as an int.
int count(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    return db::scalar(con, sql, p).toInt();
}

JobInput job(const QString& quantity, const QString& reminder = QString())
{
    JobInput in;
    in.itemCode = QStringLiteral("MR01");
    in.quantity = quantity;
    in.clientId = kAnna;
    in.ownerName = QStringLiteral("安娜");
    in.petName = QStringLiteral("小白");
    in.groomerCode = QStringLiteral("Y01");
    in.nurseCode = QStringLiteral("H01");
    in.remark = QStringLiteral("修爪");
    in.reminderText = reminder;
    // The 500 ms part is not kept: the reminder check below expects the time stored as 10:30:15.
    in.reminderAt = QDateTime(QDate(2030, 1, 2), QTime(10, 30, 15, 500));
    in.operatorCode = QStringLiteral("001");
    return in;
}

} // namespace

class TestGrooming : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Clears the current patient and the pricing flag so the desk test starts with no client
        // chosen and no pending hand-off.
        Sess().OperatorCode = QStringLiteral("001");
        Sess().CurrentPatient = CurrentPatientState();
        Sess().PricingClientPreset = false;
    }

    // A job with its line (quantity 2 at 30 = 60, ratio 1, no batch) and reminder; saving the
    // job again replaces both; a blank reminder writes none.
    void jobLineAndReminder_data() { testdb::addEngineRows(); }
    void jobLineAndReminder()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // Job ids are the current date in yyyyMMdd followed by a four-digit sequence. The first
        // job gets 0000 and the second 0001.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));

        const JobResult first = saveJob(t->fdm(), job(QStringLiteral("2")));
        QVERIFY2(first.ok, qPrintable(first.message));
        QCOMPARE(first.jobId, today + QStringLiteral("0000"));
        const QVariantMap id{{":id", first.jobId}};
        // Every job column is matched, including the pending state 待收.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Xzmr WHERE Mrid=:id AND Mrbm='MR01' AND Mrmc='洗澡' AND Mrsl=2"
                            " AND Mrdw='次' AND MrZrid='0000000401' AND Mrzrmc='安娜' AND Mrcw='小白' AND Mrys='Y01'"
                            " AND Mrhs='H01' AND Mrbz='修爪' AND Mrzt='待收' AND Mrsj IS NOT NULL",
                       id),
                 1);
        // Both mrid and xfzs carry the job id, and Pkid carries the returned line id. The amount
        // is 2 × 30 = 60, and Kcid -1 stands for the line having no batch.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf WHERE mrid=:id AND xfzs=:id2 AND Pkid=:pk AND xmbm='MR01'"
                            " AND lbbm='0000XZMR' AND lbmc='洗澡美容' AND xsdj=30 AND dqdj=30 AND dzbl=1 AND xssl=2"
                            " AND xfje=60 AND Kcid=-1 AND Hssl=1 AND Hsbl=1 AND xsdw='次' AND ysgh='Y01' AND Hsgh='H01'"
                            " AND khbh='0000000401' AND khxm='安娜' AND Cwmc='小白' AND fth='*' AND sjdh='*'"
                            " AND xfjc='正常' AND xmzs=0",
                       {{":id", first.jobId}, {":id2", first.jobId}, {":pk", first.lineId}}),
                 1);
        // No reminder is written for the blank reminder text.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM EMP_Wake"), 0);

        const JobResult second = saveJob(t->fdm(), job(QStringLiteral("1"), QStringLiteral("下次洗澡")));
        QVERIFY(second.ok);
        QCOMPARE(second.jobId, today + QStringLiteral("0001"));
        const QVariantMap id2{{":id", second.jobId}};
        // Matches against the stored form of 10:30:15, which confirms the milliseconds were
        // dropped.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM EMP_Wake WHERE wakezs=:id AND Wakedh=:id2 AND Wakelb=1"
                            " AND Wakekhid='0000000401' AND Wakemc='小白' AND WakeRemark='下次洗澡' AND wakemr='*'"
                            " AND Wakeczy='001' AND Wakezt=:on AND Wakesj=:sj",
                       {{":id", second.jobId}, {":id2", second.jobId}, {":on", true},
                        {":sj", db::toStorage(QDateTime(QDate(2030, 1, 2), QTime(10, 30, 15)))}}),
                 1);

        // Saving the job again rewrites it, its one line and its one reminder.
        JobInput again = job(QStringLiteral("3"), QStringLiteral("改期"));
        // Giving the existing id makes saveJob rewrite that job, so Xzmr still holds 2 jobs and
        // the line becomes 3 × 30 = 90.
        again.jobId = second.jobId;
        const JobResult edited = saveJob(t->fdm(), again);
        QVERIFY2(edited.ok, qPrintable(edited.message));
        QCOMPARE(edited.jobId, second.jobId);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Xzmr"), 2);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf WHERE mrid=:id", id2), 1);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf WHERE mrid=:id AND xssl=3 AND xfje=90", id2), 1);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM EMP_Wake WHERE wakezs=:id", id2), 1);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM EMP_Wake WHERE WakeRemark='改期'"), 1);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Xzmr WHERE Mrid=:id AND Mrsl=3", id2), 1);

        // Once its line is settled, the job keeps it.
        chargeline::copyLines(con, "Tlbxf", "lbxf", "mrid=:id", id2);
        db::Sql(con, "DELETE FROM Tlbxf WHERE mrid=:id").bind(":id", second.jobId).exec();
        QCOMPARE(saveJob(t->fdm(), again).message, kMsgCharged);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf WHERE mrid=:id", id2), 0);

        QSqlQueryModel jobs;
        // Both of Anna's jobs for 小白 are listed.
        loadJobs(con, &jobs, kAnna, QStringLiteral("小白"));
        QCOMPARE(jobs.rowCount(), 2);
    }

    // Refusals and a failed statement leave no job, line or reminder.
    void refusalsLeaveNothing_data() { testdb::addEngineRows(); }
    void refusalsLeaveNothing()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        JobInput noItem = job("1");
        // A lone space counts as no item and gets the same refusal as an unknown code.
        noItem.itemCode = QStringLiteral(" ");
        JobInput unknownItem = job("1");
        unknownItem.itemCode = QStringLiteral("XX");
        const struct {
            JobInput in;
            QString message;
            Field field;
        } cases[] = {
            {noItem, kMsgNoItem, Field::Item},          {unknownItem, kMsgNoItem, Field::Item},
            {job("abc"), kMsgBadQuantity, Field::Quantity}, {job(""), kMsgBadQuantity, Field::Quantity},
            {job("0"), kMsgBadQuantity, Field::Quantity},   {job("-1"), kMsgBadQuantity, Field::Quantity},
        };
        for (const auto& c : cases) {
            const JobResult r = saveJob(t->fdm(), c.in);
            // On failure, the reported text shows the quantity and item code of the case.
            QVERIFY2(!r.ok && r.message == c.message, qPrintable(c.in.quantity + c.in.itemCode));
            QCOMPARE(r.field, c.field);
        }
        // With EMP_Wake renamed, the reminder insert fails, and the counts below show the job and
        // line from the same save were not kept. The table is renamed back before the last count,
        // which reads it.
        db::exec(con, "ALTER TABLE EMP_Wake RENAME TO EMP_Wake_off");
        const JobResult failed = saveJob(t->fdm(), job("1", QStringLiteral("提醒")));
        db::exec(con, "ALTER TABLE EMP_Wake_off RENAME TO EMP_Wake");
        QCOMPARE(failed.message, kMsgSaveFailed);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Xzmr"), 0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM EMP_Wake"), 0);
    }

    // The desk: card lookup, several pets through the pet picker, the refusal without a pet,
    // and the charge question: no closes the form and lists the job; yes hands the client to
    // the pricing screen and keeps the form open.
    void deskAndHandOff_data() { testdb::addEngineRows(); }
    void deskAndHandOff()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        ui::ScopedAnswerer ans;
        TFxzmrgl desk;

        // Bo has two pets: a picker that chooses none leaves the pet empty and a job is refused.
        RegisterOpener(QStringLiteral("TFcwsfxz"), [](QWidget*) {});
        desk.ChooseClient(kBo);
        QCOMPARE(Sess().CurrentPatient.ClientId, kBo);
        QVERIFY(Sess().CurrentPatient.PetName.isEmpty());
        desk.RzBitBtn7Click();
        QCOMPARE(ans->last(), QStringLiteral("请检索要进行的对象！"));
        // The picker finds the owner's pets in the shared query and fills the session.
        QStringList offered;
        RegisterOpener(QStringLiteral("TFcwsfxz"), [&](QWidget*) {
            // Walks the shared query from its current row to the end, collecting the names the
            // picker is offered.
            for (bool on = Fdm->ADOQpub.isValid(); on; on = Fdm->ADOQpub.next())
                offered << Fdm->ADOQpub.value(QStringLiteral("Petname")).toString();
            Sess().CurrentPatient.PetName = QStringLiteral("豆豆");
        });
        desk.ChooseClient(kBo);
        offered.sort();
        QCOMPARE(offered, (QStringList{"咪咪", "豆豆"}));
        QCOMPARE(desk.labcw->text(), QStringLiteral("豆豆"));
        QCOMPARE(desk.labzr->text(), QStringLiteral("博文"));

        // Anna by her card: one pet, chosen at once.
        desk.RzComboBox1->setCurrentIndex(int(SearchMode::Card));
        desk.RzEdit2->setText(QStringLiteral("K999"));
        QTest::keyClick(desk.RzEdit2, Qt::Key_Return);
        QCOMPARE(ans->last(), QStringLiteral("该客户信息不存在！"));
        QVERIFY(desk.RzEdit2->text().isEmpty());
        desk.RzEdit2->setText(QStringLiteral("K401"));
        QTest::keyClick(desk.RzEdit2, Qt::Key_Return);
        QCOMPARE(Sess().CurrentPatient.ClientId, kAnna);
        QCOMPARE(desk.labcw->text(), QStringLiteral("小白"));
        QCOMPARE(desk.labxb->text(), QStringLiteral("公"));
        QCOMPARE(desk.JobCount(), 0);

        bool pricingOpened = false;
        QString pricedClient;
        RegisterOpener(QStringLiteral("TFhjsf"), [&](QWidget*) {
            // Records whether the flag was set when pricing opened. Afterwards the flag is
            // expected to be cleared again.
            pricingOpened = Sess().PricingClientPreset;
            pricedClient = Sess().CurrentPatient.ClientId;
        });
        int result = 0;
        // Answers the job form by entering item MR01 with quantity 2 and saving. Other dialogs get
        // 0.
        ans->onModal = [&](QDialog* d) {
            auto* form = qobject_cast<TFxzmrxx*>(d);
            if (!form)
                return 0;
            form->labbm->setText(QStringLiteral("MR01"));
            form->RzEdit2->setText(QStringLiteral("2"));
            form->RzBitBtn1Click();
            result = form->result();
            return result;
        };
        // The queued false answers the charge question with no.
        ans->confirmAnswers << false;
        desk.RzBitBtn7Click();
        QCOMPARE(ans->last(), QStringLiteral("是否对该项目进行收费？"));
        // The form was accepted and closed, and the job is listed without pricing being opened.
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(!pricingOpened);
        QCOMPARE(desk.JobCount(), 1);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf WHERE khbh=:k AND Hsgh='H01' AND ysgh='Y01'", {{":k", kAnna}}), 1);

        // The answer yes opens pricing for Anna.
        ans->confirmAnswers << true;
        desk.RzBitBtn7Click();
        QVERIFY(pricingOpened);
        QCOMPARE(pricedClient, kAnna);
        QVERIFY(!Sess().PricingClientPreset);
        QCOMPARE(result, 0);  // the form stays open after the pricing screen
        QCOMPARE(desk.JobCount(), 2);
    }
};

QTEST_MAIN(TestGrooming)
#include "tst_grooming.moc"
