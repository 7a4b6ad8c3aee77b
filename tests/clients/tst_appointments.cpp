/*
 * Tests the appointment workflow: the weekday and lead helpers, booking refusals and the stored
 * row, listing and ending appointments, when a reminder is due, ReminderPoll's decisions and blink
 * cycle, the booking window TFYydj, and the main window's poll. Most tests run once per database
 * engine row from testdb::addEngineRows. Each points Fdm at its test database before calling code
 * that reads it. init resets the session before every test, so rights or a login left by one test
 * never reach the next.
 */
#include "clients/Appointments.h"
#include "platform/ui/ListGrid.h"
#include "clients/pYydj.h"
#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "system/Pmain.h"
#include "system/ReminderPoll.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DeskSetUp.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>
#include <QTimer>

using testdb::TestDatabase;

namespace {

int count(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    // First column of the first row, read as an int; used for COUNT(*) checks.
    return db::scalar(con, sql, p).toInt();
}

void addClient(const QSqlDatabase& con, const QString& id, const QString& name, const QString& pym)
{
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,Empname,EmpSex,Emppym) VALUES(:i,:n,'男',:p)")
        .bind(":i", id).bind(":n", name).bind(":p", pym).exec();
}

// The client id is padded with spaces on purpose: the stored MeEmpid is checked below as "C01".
// The reminder is one hour before the appointment, so waketime is expected at Metime - 3600 s.
appointments::Booking booking(const QDateTime& at, const QString& content = QStringLiteral("洗牙"))
{
    appointments::Booking b;
    b.clientId = " C01 ";
    b.clientName = "王五";
    b.clientPym = "WW";
    b.doctorCode = "001";
    b.doctorText = "001 张医生";
    b.content = content;
    b.appointment = at;
    b.reminder = at.addSecs(-3600);
    return b;
}

QStringList column(QSqlQueryModel* m, const QString& field)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->record(r).value(field).toString().trimmed();
    return out;
}

} // namespace

class TestAppointments : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Replacing the whole Session clears LoggedIn and the granted rights that mainWindowPoll
        // sets.
        Sess() = Session();
        Sess().OperatorCode = QStringLiteral("001");
    }

    void weekdayAndLead()
    {
        // 2024-01-01 is a Monday, so adding 0..6 days walks the names 星期一 to 星期日 in order.
        const QDate monday(2024, 1, 1);
        const QStringList names{"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(appointments::WeekdayName(monday.addDays(i)), names[i]);
        const QDateTime at(QDate(2024, 1, 2), QTime(9, 30, 15, 700));
        // A lead of 0.5 day is 12 hours: 2024-01-02 09:30:15.700 minus 12 h gives 2024-01-01
        // 21:30:15, with the milliseconds dropped.
        QCOMPARE(appointments::reminderTime(at, 0.5), QDateTime(QDate(2024, 1, 1), QTime(21, 30, 15)));
        // The lead in days for a reminder 12 h before is 12/24 = 0.5.
        QCOMPARE(appointments::leadDays(at, at.addSecs(-12 * 3600)), 0.5);
        // A reminder after the appointment is a negative lead.
        QCOMPARE(appointments::leadDays(at, at.addDays(1)), -1.0);
    }

    // Booking: the refusals in their order, the time to the second, one client per second.
    void book_data() { testdb::addEngineRows(); }
    void book()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QDateTime now(QDate(2030, 3, 4), QTime(10, 0, 0));
        // Each booking breaks just one rule; every refusal must name its fault and put the focus
        // on the matching field.
        const struct { appointments::Booking b; QString message; appointments::Focus focus; } refused[] = {
            {[&] { auto b = booking(now.addDays(1)); b.clientId = " "; return b; }(), "请选择预约人！",
             appointments::Focus::ClientSearch},
            {booking(now.addDays(1), " \n "), "请填写预约内容！", appointments::Focus::Content},
            {booking(now), "预约时间不能小于现在时间！", appointments::Focus::AppointmentTime},
            {booking(now.addSecs(-1)), "预约时间不能小于现在时间！", appointments::Focus::AppointmentTime},
        };
        // No refused booking may write a row; the COUNT below confirms it.
        for (const auto& r : refused) {
            const appointments::Result res = appointments::book(con, r.b, now, "001");
            QVERIFY(!res.ok);
            QCOMPARE(res.message, r.message);
            QCOMPARE(res.focus, r.focus);
        }
        QCOMPARE(count(con, "SELECT COUNT(*) FROM CUs_Meet"), 0);

        // One second after now is accepted; the same client at the same second is refused, at another second not.
        QVERIFY(appointments::book(con, booking(now.addSecs(1)), now.addMSecs(999), "001").ok);
        // Same client at the same second is refused even with other content; one second later is
        // accepted.
        const appointments::Result twice = appointments::book(con, booking(now.addSecs(1), "复诊"), now, "001");
        QCOMPARE(twice.message, QStringLiteral("该人预约的信息已经存在！"));
        QVERIFY(appointments::book(con, booking(now.addSecs(2), "复诊"), now, "001").ok);

        db::Sql q(con, "SELECT * FROM CUs_Meet ORDER BY Metime");
        q.exec();
        QVERIFY(q.next());
        // Ordered by Metime, the first row is the now + 1 s booking, whose reminder is 3600 s
        // earlier.
        QCOMPARE(q.dateTime("Metime"), now.addSecs(1));
        QCOMPARE(q.dateTime("waketime"), now.addSecs(1 - 3600));
        // The weekday is taken from the appointment date, 2030-03-04.
        QCOMPARE(q.trimmed("Meweek"), QStringLiteral("星期一"));
        QVERIFY(q.toBool("Mestate"));
        QCOMPARE(q.trimmed("MeEmpid"), QStringLiteral("C01"));
        QCOMPARE(q.trimmed("MeDoc"), QStringLiteral("001 张医生"));
        QCOMPARE(q.trimmed("Doccode"), QStringLiteral("001"));
        // tjr holds the operator code passed to book.
        QCOMPARE(q.trimmed("Mesafe"), QStringLiteral("1"));
        QCOMPARE(q.trimmed("tjr"), QStringLiteral("001"));

        // The list: open ones only, the range inclusive, the keyword also in MeResult; ending removes.
        db::exec(con, "UPDATE CUs_Meet SET MeResult='已电话' WHERE Mecounet='复诊'");
        QSqlQueryModel m;
        appointments::ListFilter f;
        appointments::loadList(con, &m, f);
        QCOMPARE(column(&m, "Mecounet"), (QStringList{"洗牙", "复诊"}));
        f.useRange = true;
        // From and to at the same second still return the booking at that second: both ends are
        // inclusive.
        f.from = now.addSecs(2);
        f.to = now.addSecs(2);
        appointments::loadList(con, &m, f);
        QCOMPARE(column(&m, "Mecounet"), QStringList{"复诊"});
        f.useRange = false;
        f.keyword = "电话";
        appointments::loadList(con, &m, f);
        QCOMPARE(column(&m, "Mecounet"), QStringList{"复诊"});
        // This ends the row the keyword list returned, 复诊. With the keyword cleared, only 洗牙
        // remains, because ended appointments drop out of the list.
        appointments::end(con, m.record(0).value("Meid").toLongLong());
        f.keyword.clear();
        appointments::loadList(con, &m, f);
        QCOMPARE(column(&m, "Mecounet"), QStringList{"洗牙"});
    }

    // The reminder is due from its time on by the clock given, never for an ended appointment.
    void dueReminder_data() { testdb::addEngineRows(); }
    void dueReminder()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QDateTime now(QDate(2030, 3, 4), QTime(10, 0, 0));
        appointments::Booking b = booking(now.addDays(2));
        // A 1.5-day lead before now + 2 days is now + 12 h, which is checked next.
        b.reminder = appointments::reminderTime(b.appointment, 1.5);
        QVERIFY(appointments::book(con, b, now, "001").ok);
        const QDateTime wake = now.addSecs(12 * 3600);
        QCOMPARE(b.reminder, wake);
        // One second before waketime is not due, and exactly at waketime is, matching waketime <=
        // :now.
        QVERIFY(!AppointmentReminderDue(con, wake.addSecs(-1)));
        QVERIFY(AppointmentReminderDue(con, wake));
        QVERIFY(appointments::isDue(wake, true, wake) && !appointments::isDue(wake, false, wake.addDays(9)));
        db::exec(con, "UPDATE CUs_Meet SET Mestate=FALSE");
        // With Mestate false nothing is due, even five years later.
        QVERIFY(!AppointmentReminderDue(con, wake.addYears(5)));
        // On the server's clock: a reminder an hour ago is due.
        db::exec(con, "DELETE FROM CUs_Meet");
        // Booked against the server clock, so PendingAppointments without a time must read the
        // same clock and find it due.
        const QDateTime server = ServerClock(con);
        QVERIFY(server.isValid());
        b = booking(server.addDays(1));
        b.reminder = server.addSecs(-3600);
        QVERIFY(appointments::book(con, b, server, "001").ok);
        // With every pointer null, PendingAppointments only answers; there is no menu item to
        // show.
        ReminderPoll poll(nullptr, nullptr, nullptr);
        QCOMPARE(poll.PendingAppointments(con), kReminderDue);
    }

    // The poll's decision: reminding shows N39, blinks and sets the hint; quiet hides and stops.
    void pollDecision_data() { testdb::addEngineRows(); }
    void pollDecision()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        QSystemTrayIcon tray;
        QAction n39(QStringLiteral("预约提醒"));
        // Hidden at the start, so a quiet first poll must leave it hidden.
        n39.setVisible(false);
        QTimer blink;
        blink.setInterval(500);
        ReminderPoll poll(&tray, &n39, &blink);
        const QDateTime now(QDate(2030, 3, 4), QTime(10, 0, 0));
        appointments::Booking b = booking(now.addDays(1));
        // The reminder falls one minute after now; the polls below straddle that second.
        b.reminder = now.addSecs(60);
        QVERIFY(appointments::book(con, b, now, "001").ok);

        const struct { QDateTime at; bool due; } polls[] = {{now, false}, {now.addSecs(59), false}, {now.addSecs(60), true},
                                                             {now.addSecs(61), true}};
        for (const auto& p : polls) {
            QVERIFY(poll.CheckReminders(con, p.at));
            QCOMPARE(n39.isVisible(), p.due);
            QCOMPARE(blink.isActive(), p.due);
            QCOMPARE(tray.toolTip(), p.due ? QStringLiteral("有提醒事件") : QString());
            // CheckReminders shows the tray only when the platform reports one, so the expectation
            // follows the same check.
            QCOMPARE(tray.isVisible(), p.due && QSystemTrayIcon::isSystemTrayAvailable());
        }
        // Ending the appointment quiets the next poll.
        db::exec(con, "UPDATE CUs_Meet SET Mestate=FALSE");
        QCOMPARE(poll.PendingAppointments(con, now.addDays(3)), kReminderNone);
        QVERIFY(poll.CheckReminders(con, now.addDays(3)));
        QVERIFY(!n39.isVisible() && !blink.isActive() && tray.toolTip().isEmpty());

        // Blinking: 0 -> 1 -> 2 -> 0; an index outside the three images stays.
        const int expected[] = {1, 2, 0, 1};
        for (int e : expected) {
            poll.Blink();
            QCOMPARE(ReminderPoll::ImageIndex(&tray), e);
        }
        // 7 lies outside the three images, so Blink leaves it as it is.
        tray.setProperty("imageIndex", 7);
        poll.Blink();
        QCOMPARE(ReminderPoll::ImageIndex(&tray), 7);
    }

    // The window: the lead entered becomes this computer's default; the list and the end of an appointment.
    void window_data() { testdb::addEngineRows(); }
    void window()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // Messages the windows show are collected, and ans->last() returns the latest one.
        ui::ScopedAnswerer ans;
        // Only 001 is expected in DoctorCodes; 002, with another ygzw, is not listed.
        db::exec(con, "INSERT INTO ygzl(yggh,ygxm,ygzw) VALUES('001','张医生','0003JSZWJB')");
        db::exec(con, "INSERT INTO ygzl(yggh,ygxm,ygzw) VALUES('002','李护士','FWZWJB')");
        // A stored lead of 0.5 day opens the window with the reminder 12 h before the appointment.
        t->fdm().SettingsFile->writeFloat(cfg::wakeyy, 0.5);

        {
            TFYydj w;
            QCOMPARE(w.DoctorCodes(), QStringList{"001"});
            QCOMPARE(w.RzComboBox1->currentText(), QStringLiteral("001 张医生"));
            QCOMPARE(w.RzDateTimeEdit1->dateTime().secsTo(w.RzDateTimeEdit2->dateTime()), -12 * 3600);
            // No client: refused, and the lead is written before any test.
            w.RzDateTimeEdit2->setDateTime(w.RzDateTimeEdit1->dateTime().addSecs(-6 * 3600));
            w.RzBitBtn1Click();
            QCOMPARE(ans->last(), QStringLiteral("请选择预约人！"));
            QCOMPARE(t->fdm().SettingsFile->readFloat(cfg::wakeyy, 0), 0.25);
        }
        addClient(con, "C01", "王五", "WW");
        addClient(con, "C02", "赵六", "ZL");
        TFYydj w;
        QCOMPARE(w.ClientModel()->rowCount(), 2);
        // The next window proposes the lead of the last appointment.
        QCOMPARE(w.RzDateTimeEdit1->dateTime().secsTo(w.RzDateTimeEdit2->dateTime()), -6 * 3600);
        const QDateTime at = appointments::toSecond(QDateTime::currentDateTime().addDays(3));
        w.RzDateTimeEdit1->setDateTime(at);
        // Moving the appointment time moves the reminder with it, keeping the 6-hour lead.
        QCOMPARE(w.RzDateTimeEdit2->dateTime(), at.addSecs(-6 * 3600));
        w.RzEdit1->setText(QStringLiteral("赵"));
        // The search text 赵 leaves only 赵六, the client the booking below goes to.
        QCOMPARE(w.ClientModel()->rowCount(), 1);
        w.RzMemo1->setPlainText(QStringLiteral("  "));
        w.RzBitBtn1Click();
        QCOMPARE(ans->last(), QStringLiteral("请填写预约内容！"));
        w.RzMemo1->setPlainText(QStringLiteral("复查"));
        w.RzBitBtn1Click();
        // The booking must carry the filtered client's id and pym, and the doctor text from the
        // combo box.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM CUs_Meet WHERE MeEmpid='C02' AND Mepym='ZL' AND MeDoc='001 张医生' AND Mestate=TRUE"), 1);
        // After the booking: content and search cleared (all clients again), times and doctor kept.
        QVERIFY(w.RzMemo1->toPlainText().isEmpty() && w.RzEdit1->text().isEmpty());
        QCOMPARE(w.ClientModel()->rowCount(), 2);
        QCOMPARE(w.RzDateTimeEdit1->dateTime(), at);
        QCOMPARE(w.ListModel()->rowCount(), 1);

        // As the program shows it: every column wide enough for its title and the time in full;
        // the client grid lists its eight columns, the last five empty.
        ui::setUpDesk();
        w.show();
        w.Query();
        QCoreApplication::processEvents();
        auto* list = w.findChild<QTableView*>(QStringLiteral("DBGridEh2"));
        const int timeCol = w.ListModel()->record().indexOf(QStringLiteral("Metime"));
        const QString shown = w.ListProxy()->data(w.ListProxy()->index(0, timeCol), Qt::DisplayRole).toString();
        QCOMPARE(shown, at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // On failure the message prints the actual column width.
        QVERIFY2(list->columnWidth(timeCol) > list->fontMetrics().horizontalAdvance(shown),
                 qPrintable(QString::number(list->columnWidth(timeCol))));
        auto* clients = w.findChild<QTableView*>(QStringLiteral("DBGridEh1"));
        QStringList titles;
        // Titles are taken in visual order, skipping hidden columns.
        for (int v = 0; v < clients->horizontalHeader()->count(); ++v) {
            const int c = clients->horizontalHeader()->logicalIndex(v);
            if (!clients->isColumnHidden(c))
                titles << clients->model()->headerData(c, Qt::Horizontal).toString();
        }
        QCOMPARE(titles, (QStringList{"卡自编号", "姓名", "性别", "地址", "固话", "手机", "职业", "备注"}));
        w.hide();

        // A due appointment is drawn in its colour.
        db::Sql(con, "UPDATE CUs_Meet SET waketime=:w").bind(":w", QDateTime::currentDateTime().addSecs(-60)).exec();
        w.Query();
        const QModelIndex cell = w.ListProxy()->index(0, 0);
        QCOMPARE(w.ListProxy()->data(cell, Qt::ForegroundRole).value<QColor>(), QColor(220, 101, 123));

        w.EndAppointment();
        QCOMPARE(w.ListModel()->rowCount(), 0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM CUs_Meet WHERE Mestate=FALSE"), 1);
        // With no rows left, a second call must neither fail nor change anything.
        w.EndAppointment();   // an empty list: nothing happens
    }

    // The main window polls at its show: a due appointment shows "预约提醒", which opens the register.
    void mainWindowPoll()
    {
        // Runs on sqlite only, not once per engine row.
        auto t = TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        ui::ScopedAnswerer ans;
        Sess().LoggedIn = true;
        Sess().Rights.grantAll();
        const QDateTime server = ServerClock(t->con());
        appointments::Booking b = booking(server.addDays(1));
        // The reminder is five seconds before the server clock, so the poll at FormShow finds it
        // due.
        b.reminder = server.addSecs(-5);
        QVERIFY(appointments::book(t->con(), b, server, "001").ok);

        TFmain w;
        w.FormShow();
        QVERIFY(w.N39->isVisible());
        QVERIFY(w.Timer1->isActive() && w.Timer2->isActive());
        int opened = 0;
        // The registered opener counts the opens of TFYydj instead of opening the window.
        RegisterOpener(QStringLiteral("TFYydj"), [&](QWidget*) { ++opened; });
        w.N39Click();
        QCOMPARE(opened, 1);
        // With RzToolButton10 disabled, N39Click must not open the register.
        w.control(QStringLiteral("RzToolButton10"))->setEnabled(false);
        w.N39Click();
        QCOMPARE(opened, 1);

        db::exec(t->con(), "UPDATE CUs_Meet SET Mestate=FALSE");
        // After the appointment ends, the next Timer2Timer hides N39 and stops Timer1, while
        // Timer2 keeps running.
        w.Timer2Timer();
        QVERIFY(!w.N39->isVisible() && !w.Timer1->isActive() && w.Timer2->isActive());
    }
};

QTEST_MAIN(TestAppointments)
#include "tst_appointments.moc"
