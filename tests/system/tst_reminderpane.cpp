// The appointment reminder on a desktop without a system tray: a note over every window shows
// it without taking the keyboard, blinks and opens "预约/提醒"; a failed poll tries again at the
// next tick; the tray menu takes no click while the screen is locked.

#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "system/Pmain.h"
#include "system/ReminderPoll.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

namespace {

void addAppointment(const QSqlDatabase& con, const QDateTime& wake)
{
    db::Sql(con, "INSERT INTO CUs_Meet(Mecounet,Mestate,Mename,waketime) VALUES('复诊',:st,'张三',:w)")
        .bind(":st", true)
        .bind(":w", wake)
        .exec();
}

} // namespace

class TestReminderPane : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Session s;
        s.OperatorCode = QStringLiteral("Admin");
        s.LoggedIn = true;
        Sess() = s;
    }

    // No tray here (offscreen): a due reminder shows on the pane, which blinks with the tray's
    // images and hides again when nothing is due.
    void paneShowsTheReminderWithoutATray_data() { testdb::addEngineRows(); }
    void paneShowsTheReminderWithoutATray()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        const QDateTime now(QDate(2026, 5, 1), QTime(9, 0));
        addAppointment(t->con(), now.addSecs(-60));
        QSystemTrayIcon tray;
        QAction item(QStringLiteral("预约提醒"));
        QTimer blink;
        QLabel pane;
        pane.hide();
        ReminderPoll poll(&tray, &item, &blink, &pane);
        QVERIFY(poll.CheckReminders(t->con(), now));
        QVERIFY(!pane.isHidden());
        QCOMPARE(pane.text(), ReminderPoll::PaneText());
        QVERIFY(blink.isActive());
        const QString before = pane.styleSheet();
        poll.Blink();
        QVERIFY(pane.styleSheet() != before);
        QVERIFY(poll.CheckReminders(t->con(), now.addDays(-1)));   // nothing due yet
        QVERIFY(pane.isHidden());
        QVERIFY(!blink.isActive());
        Fdm = nullptr;
    }

    // A reminder that comes due while a form is being typed in floats over it, inside the
    // screen, and leaves the keyboard where it was; a click on it opens the appointments also
    // while that form is modal.
    void reminderFloatsOverTheFormInFront()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        {
            TFmain w;
            w.showMaximized();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QDialog form(&w);
            auto* memo = new QLineEdit(&form);
            form.show();
            QApplication::setActiveWindow(&form);
            QVERIFY(QTest::qWaitForWindowActive(&form));
            memo->setFocus();
            QTest::keyClicks(memo, QStringLiteral("abc"));
            addAppointment(t->con(), QDateTime::currentDateTime().addSecs(-5));
            w.Timer2Timer();
            QVERIFY(w.RemindPane->isWindow());
            QTRY_VERIFY(w.RemindPane->isVisible());
            QVERIFY(w.RemindPane->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            QVERIFY(w.RemindPane->screen()->availableGeometry().contains(w.RemindPane->frameGeometry()));
            w.Timer1Timer();
            QTest::qWait(50);
            QCOMPARE(QApplication::activeWindow(), &form);
            QCOMPARE(QApplication::focusWidget(), memo);
            QTest::keyClicks(memo, QStringLiteral("d"));
            QCOMPARE(memo->text(), QStringLiteral("abcd"));
            w.StopTimers();
            // A modal window in front does not keep the note from opening "预约/提醒".
            QStringList opened;
            RegisterOpener(QStringLiteral("TFYydj"), [&](QWidget*) { opened << QStringLiteral("TFYydj"); });
            QTimer::singleShot(0, &form, [&] {
                QTest::mouseClick(w.RemindPane, Qt::LeftButton);
                form.reject();
            });
            form.exec();
            QCOMPARE(opened, QStringList{QStringLiteral("TFYydj")});
            RegisterOpener(QStringLiteral("TFYydj"), [](QWidget*) {});
        }
        Fdm = nullptr;
    }

    // The main window: a click on the pane opens "预约/提醒"; a poll that fails leaves the poll
    // running; the lock screen disables the tray menu until it is unlocked.
    void mainWindowPaneRetryAndLock()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        addAppointment(t->con(), QDateTime::currentDateTime().addDays(-1));
        QStringList opened;
        RegisterOpener(QStringLiteral("TFYydj"), [&](QWidget*) { opened << QStringLiteral("TFYydj"); });
        bool menuOnWhileLocked = true;
        RegisterOpener(QStringLiteral("TFxtsp"), [&](QWidget*) { menuOnWhileLocked = Fmain->PopupMenu1->isEnabled(); });
        {
            TFmain w;
            w.FormShow();   // polls once
            QVERIFY(!w.RemindPane->isHidden());
            QVERIFY(w.N39->isVisible());
            QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(w.RemindPane, &click);
            QCOMPARE(opened, QStringList{QStringLiteral("TFYydj")});

            db::exec(t->con(), "DROP TABLE CUs_Meet");
            w.Timer2Timer();
            QVERIFY(w.Timer2->isActive());
            QVERIFY(!ProgramEndRequested());

            w.control(QStringLiteral("RzToolButton12"))->trigger();
            QVERIFY(!menuOnWhileLocked);
            QVERIFY(w.PopupMenu1->isEnabled());
            w.StopTimers();
        }
        RegisterOpener(QStringLiteral("TFYydj"), [](QWidget*) {});
        RegisterOpener(QStringLiteral("TFxtsp"), [](QWidget*) {});
        Fdm = nullptr;
    }
};

QTEST_MAIN(TestReminderPane)
#include "tst_reminderpane.moc"
