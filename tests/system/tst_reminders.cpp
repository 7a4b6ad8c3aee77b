/*
 * Tests the reminder functions and their two windows against a fresh database for each engine row
 * that testdb::addEngineRows adds. dueByKind and endAndPostpone call wake::due, wake::end and
 * wake::postpone directly and then read EMP_Wake and the xtrz log table back. viewer drives the
 * TFxttx dialog through its button slots, and a scoped answerer scripts each modal dialog and
 * records the messages shown. noticeWindow checks how TFxtgg presents the shared Fdm->ADOQcpxm
 * query. Every time is built from the server clock that ServerNow returns, so whether a reminder
 * is due depends only on its offset from that clock.
 */
#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "system/Pxtgg.h"
#include "system/Pxttx.h"
#include "system/Pzdzfbj.h"
#include "core/Session.h"
#include "core/WakeReminders.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

void RegisterOpeners_reminders();

namespace {

// Inserts one reminder for the fixed client 0000000501 with creator 001, job J1 and note '*'. Its
// text is the pet name plus a fixed suffix, and the tests later expect that text back. The id
// comes from MAX(Wakeid), so it is only right when read straight after the insert on the same
// connection.
int addReminder(const QSqlDatabase& con, const QString& pet, int kind, const QDateTime& due, bool active = true)
{
    db::Sql(con, "INSERT INTO EMP_Wake(Wakedh,Wakekhid,Wakemc,Wakezt,Wakesj,Wakeczy,WakeRemark,Wakelb,wakezs,wakemr)"
                 " VALUES('D1','0000000501',:mc,:zt,:sj,'001',:bz,:lb,'J1','*')")
        .bind(":mc", pet).bind(":zt", active).bind(":sj", due).bind(":bz", pet + QStringLiteral("该洗澡了")).bind(":lb", kind)
        .exec();
    return db::scalar(con, "SELECT MAX(Wakeid) FROM EMP_Wake").toInt();
}

// Keeps the order that wake::due returned, so each comparison checks the order as well as the set
// of pets.
QStringList pets(const QList<wake::Reminder>& rows)
{
    QStringList out;
    for (const wake::Reminder& r : rows)
        out << r.petName;
    return out;
}

// Binds :id into a one-value query and trims the result, so stored values compare without
// surrounding spaces.
QString text(const QSqlDatabase& con, const QString& sql, int id)
{
    return db::scalar(con, sql, {{":id", id}}).toString().trimmed();
}

} // namespace

class TestReminders : public QObject {
    Q_OBJECT
private slots:
    // Each test acts as operator 001, the same code addReminder writes as the creator.
    void init() { Sess().OperatorCode = QStringLiteral("001"); }

    // Due: active, of the kind, and not later than the server's clock; oldest first.
    void dueByKind_data() { testdb::addEngineRows(); }
    void dueByKind()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        const QDateTime now = t->fdm().ServerNow();
        addReminder(con, "晚到", wake::Grooming, now.addSecs(-60));
        addReminder(con, "早到", wake::Grooming, now.addDays(-2));
        // Three of these rows must be left out: one due an hour ahead, one with the active flag
        // false, and one of the vaccination kind.
        addReminder(con, "未到", wake::Grooming, now.addSecs(3600));
        addReminder(con, "已结束", wake::Grooming, now.addDays(-1), false);
        addReminder(con, "疫苗", wake::Vaccination, now.addDays(-1));
        const QList<wake::Reminder> grooming = wake::due(con, wake::Grooming);
        // The row from two days ago comes before the row from one minute ago because due returns
        // the oldest first.
        QCOMPARE(pets(grooming), (QStringList{"早到", "晚到"}));
        QCOMPARE(grooming.first().text, QStringLiteral("早到该洗澡了"));
        QCOMPARE(grooming.first().clientId, QStringLiteral("0000000501"));
        QCOMPARE(grooming.first().due, QDateTime(now.addDays(-2).date(), now.time()));
        QCOMPARE(pets(wake::due(con, wake::Vaccination)), QStringList{"疫苗"});
    }

    // Ending stamps one note, time and operator on every row; a blank note ends nothing;
    // postponing moves the time, and a time already past keeps the reminder due.
    void endAndPostpone_data() { testdb::addEngineRows(); }
    void endAndPostpone()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        const QDateTime now = t->fdm().ServerNow();
        const int a = addReminder(con, "甲", wake::Grooming, now.addDays(-1));
        const int b = addReminder(con, "乙", wake::Grooming, now.addDays(-1));
        const int c = addReminder(con, "丙", wake::Grooming, now.addDays(-1));
        // A note made only of spaces returns 0 and leaves all three reminders due.
        QCOMPARE(wake::end(con, {a, b}, QStringLiteral("  "), "001", now), 0);
        QCOMPARE(wake::due(con, wake::Grooming).size(), 3);
        const QDateTime at(QDate(2024, 2, 3), QTime(4, 5, 6, 700));
        // The note is stored trimmed, and the return value counts the rows that were ended, here
        // 2.
        QCOMPARE(wake::end(con, {a, b}, QStringLiteral(" 已联系 "), "002", at), 2);
        for (int id : {a, b}) {
            QCOMPARE(text(con, "SELECT wakemr FROM EMP_Wake WHERE Wakeid=:id", id), QStringLiteral("已联系"));
            // The link to the job stays; the operator is in the log.
            QCOMPARE(text(con, "SELECT wakezs FROM EMP_Wake WHERE Wakeid=:id", id), QStringLiteral("J1"));
            // The end time comes back without its 700 milliseconds, so only whole seconds are
            // kept.
            QCOMPARE(db::dateTimeFrom(db::scalar(con, "SELECT Wakejssj FROM EMP_Wake WHERE Wakeid=:id", {{":id", id}})),
                     QDateTime(at.date(), QTime(4, 5, 6)));
        }
        QCOMPARE(pets(wake::due(con, wake::Grooming)), QStringList{"丙"});

        // Postponing to three days in the past still succeeds, and the reminder stays due with the
        // postponed note set.
        QVERIFY(wake::postpone(con, c, now.addDays(-3), "003"));
        QCOMPARE(pets(wake::due(con, wake::Grooming)), QStringList{"丙"});
        QCOMPARE(text(con, "SELECT wakemr FROM EMP_Wake WHERE Wakeid=:id", c), wake::kPostponedNote);
        // A time one day ahead takes the reminder off the due list.
        QVERIFY(wake::postpone(con, c, now.addDays(1), "003"));
        QVERIFY(wake::due(con, wake::Grooming).isEmpty());
        // An id that matches no row makes postpone return false.
        QVERIFY(!wake::postpone(con, 99999, now, "003"));
        QCOMPARE(text(con, "SELECT wakezs FROM EMP_Wake WHERE Wakeid=:id", c), QStringLiteral("J1"));
        // One log row is written per changed reminder. Operator 002 ended two rows and operator
        // 003 made two successful postpones, and the failed call on 99999 logs nothing.
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_Czy='002' AND xtrz_lb='TX'").toInt(), 2);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_Czy='003' AND xtrz_lb='TX'").toInt(), 2);
    }

    // The viewer: the tray's key opens it on the grooming entry; nothing checked asks for a
    // choice; a cancelled or empty note ends nothing; a note ends the checked rows; the
    // postpone panel starts on the row's time.
    void viewer_data() { testdb::addEngineRows(); }
    void viewer()
    {
        QUVELA_TEST_DB(t);
        // The windows read through the global Fdm, so it must point at this test's data module
        // before any of them is built.
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QDateTime now = t->fdm().ServerNow();
        const int a = addReminder(con, "甲", wake::Grooming, now.addDays(-2));
        addReminder(con, "乙", wake::Grooming, now.addDays(-1));
        addReminder(con, "疫苗", wake::Vaccination, now.addDays(-1));
        // While it is in scope, onModal receives each modal dialog and returns the result the test
        // picks, and last() gives the latest message shown.
        ui::ScopedAnswerer ans;

        RegisterOpeners_reminders();
        QVERIFY(HasOpener("TFxttx") && HasOpener("TFxtgg"));
        int kindOnOpen = -1;
        ans->onModal = [&](QDialog* d) {
            if (auto* v = qobject_cast<TFxttx*>(d))
                kindOnOpen = v->RzComboBox1->currentIndex() * 10 + v->RzListView1->topLevelItemCount();
            return 0;
        };
        QVERIFY(OpenWindow("TFxttx:grooming"));
        QCOMPARE(kindOnOpen, 12);
        QVERIFY(OpenWindow("TFxttx"));
        QCOMPARE(kindOnOpen, 1);

        TFxttx v(nullptr, wake::Grooming);
        QCOMPARE(v.windowTitle(), QStringLiteral("系统提醒查看"));
        QCOMPARE(v.RzListView1->topLevelItemCount(), 2);
        const QTreeWidgetItem* first = v.RzListView1->topLevelItem(0);
        QCOMPARE(first->text(1), QStringLiteral("甲"));
        QCOMPARE(first->text(2), QStringLiteral("甲该洗澡了"));
        // The hidden id column holds the Wakeid, which is how checked rows are mapped back to
        // reminders.
        QCOMPARE(first->text(TFxttx::kIdColumn), QString::number(a));
        // With no row checked, ending only shows a message asking the user to choose rows.
        v.RzBitBtn1Click();
        QCOMPARE(ans->last(), QStringLiteral("请选择结束的信息！"));

        for (int i = 0; i < 2; ++i)
            v.RzListView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
        // The note dialog is scripted to press OK while the memo is empty, which shows the
        // note-required message, and then to cancel. Returning 0 means nothing is ended.
        ans->onModal = [&](QDialog* d) {
            auto* p = qobject_cast<TFzdzfbj*>(d);
            if (p)
                p->RzBitBtn1Click();  // empty: asks for a note and stays
            if (p)
                p->RzBitBtn2Click();
            return 0;
        };
        v.RzBitBtn1Click();
        QCOMPARE(ans->last(), QStringLiteral("请填写备注！"));
        QCOMPARE(wake::due(con, wake::Grooming).size(), 2);
        ans->onModal = [&](QDialog* d) {
            if (auto* p = qobject_cast<TFzdzfbj*>(d)) {
                p->RzMemo1->setPlainText(QStringLiteral(" 已通知 "));
                p->RzBitBtn1Click();
            }
            return 1;
        };
        v.RzBitBtn1Click();
        // The note is stored trimmed, both checked rows are ended, and the list is refilled empty.
        QCOMPARE(v.Note, QStringLiteral("已通知"));
        QCOMPARE(v.RzListView1->topLevelItemCount(), 0);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM EMP_Wake WHERE wakemr='已通知' AND wakezs='J1'").toInt(), 2);

        // Changing the combo reloads the list with the due reminders of that kind.
        v.RzComboBox1->setCurrentIndex(wake::Vaccination);
        QCOMPARE(v.RzListView1->topLevelItemCount(), 1);
        v.RzListView1->setCurrentItem(v.RzListView1->topLevelItem(0));
        // Opening the postpone panel on the current row fills it with that row's pet name and due
        // time.
        v.RzBitBtn2Click();
        QVERIFY(!v.RzPanel3->isHidden());
        QCOMPARE(v.labcw->text(), QStringLiteral("疫苗"));
        QCOMPARE(v.RzDateTimePicker1->dateTime(), QDateTime(now.addDays(-1).date(), now.time()));
        v.RzDateTimePicker1->setDateTime(now.addDays(2));
        // Confirming moves the reminder two days ahead, hides the panel, and drops the row from
        // the list.
        v.RzBitBtn4Click();
        QVERIFY(v.RzPanel3->isHidden());
        QCOMPARE(v.RzListView1->topLevelItemCount(), 0);
    }

    // The notice window shows the shared item list under its titles and says when it is empty.
    void noticeWindow_data() { testdb::addEngineRows(); }
    void noticeWindow()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        // This window is built before the shared query holds any rows, so it shows the empty
        // label.
        TFxtgg empty;
        QVERIFY(!empty.labEmpty->isHidden());
        db::Sql(t->con(), "INSERT INTO product(Proid,name,xsj,degree) VALUES('P1','洗澡',30,'次')").exec();
        // TFxtgg shows the shared query itself, so the query has to be opened before the second
        // window is constructed.
        Fdm->OpenQuery(Fdm->ADOQcpxm, "SELECT * FROM product");
        TFxtgg w;
        QVERIFY(w.labEmpty->isHidden());
        QCOMPARE(w.DBGridEh1->model()->rowCount(), 1);
        // Columns are looked up by their index in the query record because the grid shows the
        // query's columns in the query's order: name gets a title and stays visible, while brife
        // is hidden.
        const int name = Fdm->ADOQcpxm->record().indexOf("name");
        QCOMPARE(w.DBGridEh1->model()->headerData(name, Qt::Horizontal).toString(), QStringLiteral("项目名称"));
        QVERIFY(!w.DBGridEh1->isColumnHidden(name));
        QVERIFY(w.DBGridEh1->isColumnHidden(Fdm->ADOQcpxm->record().indexOf("brife")));
        // The close button ends the dialog as Rejected.
        w.RzBitBtn5->click();
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestReminders)
#include "tst_reminders.moc"
