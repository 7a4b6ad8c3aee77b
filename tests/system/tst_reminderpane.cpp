// The appointment reminder on a desktop without a system tray: a note over every window shows
// it without taking the keyboard or hiding a control, blinks and opens "预约/提醒" on a click
// that comes through the window system, also over a modal window; a failed poll tries again at
// the next tick; the tray menu takes no click while the screen is locked, and neither the note
// nor the tray opens a window while a restore runs.

#include "common/InFront.h"
#include "common/Screens.h"
#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/ProgramQuit.h"
#include "core/Services.h"
#include "system/Pmain.h"
#include "system/Pxtsjwh.h"
#include "system/ReminderNote.h"
#include "system/ReminderPoll.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FocusProbe.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QWindow>
#include <QLineEdit>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTableView>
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

// A stock-kept item with a batch of 10 in the default warehouse.
void addStockedItem(const QSqlDatabase& con, int n)
{
    const QString code = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,kinid,degree,jhj,xmjhj,cxj,xsj,xmkc,standard,sccj)"
                 " VALUES(:id,:name,:jp,'0000XHP','0000XHP','盒',1,1,1,2,TRUE,'10片','示例药厂')")
        .bind(":id", code)
        .bind(":name", QStringLiteral("测试药品%1").arg(n))
        .bind(":jp", QStringLiteral("CSYP%1").arg(n))
        .exec();
    db::Sql(con, "INSERT INTO kcmx(bh,ph,dw,CkNum,kc,Kcbszt) VALUES(:bh,:ph,'盒','000',10,FALSE)")
        .bind(":bh", code)
        .bind(":ph", QStringLiteral("P%1").arg(n))
        .exec();
}

// The rows each grid of `window` shows, in screen coordinates: of every row not hidden, the
// part of the viewport from its first to its last shown column.
QList<std::pair<QString, QRect>> shownGridRows(const QWidget* window)
{
    QList<std::pair<QString, QRect>> out;
    for (const QTableView* grid : window->findChildren<QTableView*>()) {
        if (!grid->isVisible() || !grid->model())
            continue;
        const QWidget* vp = grid->viewport();
        const QAbstractItemModel* m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            if (grid->isRowHidden(r))
                continue;
            QRect row;
            for (int c = 0; c < m->columnCount(); ++c)
                if (!grid->isColumnHidden(c))
                    row |= grid->visualRect(m->index(r, c));
            row &= vp->rect();
            if (!row.isEmpty())
                out << std::pair{QStringLiteral("%1 row %2").arg(grid->objectName()).arg(r + 1),
                                 QRect(vp->mapToGlobal(row.topLeft()), row.size())};
        }
    }
    return out;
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
        ReminderNote pane(nullptr);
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
    // screen, on none of its controls (the form fills the screen, a button in each corner), and
    // leaves the keyboard where it was; a click on it, through the window system, opens the
    // appointments over the form also while the form is modal.
    void reminderFloatsOverTheFormInFront()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        {
            TFmain w;
            w.showMaximized();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QDialog form(&w);
            auto* grid = new QGridLayout(&form);
            auto* memo = new QLineEdit(&form);
            grid->addWidget(memo, 0, 1);
            for (int r : {0, 2})
                for (int c : {0, 2})
                    grid->addWidget(new QPushButton(QStringLiteral("按钮"), &form), r, c);
            grid->setRowStretch(1, 1);
            grid->setColumnStretch(1, 1);
            form.showMaximized();
            QApplication::setActiveWindow(&form);
            QVERIFY(QTest::qWaitForWindowActive(&form));
            memo->setFocus();
            QTest::keyClicks(memo, QStringLiteral("abc"));
            addAppointment(t->con(), QDateTime::currentDateTime().addSecs(-5));
            w.Timer2Timer();
            QVERIFY(w.RemindPane->isWindow());
            QTRY_VERIFY(w.RemindPane->isVisible());
            QVERIFY(w.RemindPane->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            w.Timer1Timer();
            const QRect note = w.RemindPane->frameGeometry();
            QVERIFY(w.RemindPane->screen()->availableGeometry().contains(note));
            for (QWidget* c : form.findChildren<QWidget*>())
                if (qobject_cast<QPushButton*>(c) || qobject_cast<QLineEdit*>(c))
                    QVERIFY2(!QRect(c->mapToGlobal(QPoint(0, 0)), c->size()).intersects(note),
                             qPrintable(QStringLiteral("%1 under the note").arg(c->metaObject()->className())));
            QTest::qWait(50);
            QCOMPARE(QApplication::activeWindow(), &form);
            QCOMPARE(QApplication::focusWidget(), memo);
            QTest::keyClicks(memo, QStringLiteral("d"));
            QCOMPARE(memo->text(), QStringLiteral("abcd"));
            w.StopTimers();
            // The form modal: the click goes to the note's window as the window system sends it.
            QWidget* openedOver = nullptr;
            RegisterOpener(QStringLiteral("TFYydj"), [&](QWidget* parent) { openedOver = parent; });
            bool formModal = false;
            form.hide();   // shown again by exec, modal
            QTimer::singleShot(0, &form, [&] {
                w.Timer1Timer();
                QWindow* note = w.RemindPane->windowHandle();
                formModal = QApplication::activeModalWidget() == &form;
                QTest::mouseClick(note, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
                form.reject();
            });
            form.exec();
            QVERIFY(formModal);
            QCOMPARE(openedOver, &form);
            RegisterOpener(QStringLiteral("TFYydj"), [](QWidget*) {});
        }
        Fdm = nullptr;
    }

    // A reminder over windows whose grids are full (36 stock-kept items on 划价收费, the count
    // sheet of 库房盘点 filled from 30 of their batches), opened from the main window on either
    // screen: the note covers no row a grid shows, hidden columns or not.
    void noteLeavesShownGridRowsFree_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("screen");
        for (const char* engine : {"sqlite", "postgres"})
            for (const char* window : {"TFhjsf", "TFkfpd"})
                for (int screen : {0, 1})
                    QTest::addRow("%s/%s/%dpx", engine, window, QGuiApplication::screens().value(screen)->size().width())
                        << QString::fromLatin1(engine) << QString::fromLatin1(window) << screen;
    }
    void noteLeavesShownGridRowsFree()
    {
        QUVELA_TEST_DB(t);
        QFETCH(QString, window);
        QFETCH(int, screen);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        for (int n = 1; n <= 36; ++n)
            addStockedItem(con, n);
        Sess().StoreCode = QStringLiteral("000");
        Sess().PricingClientPreset = false;
        for (const char* right : {"QT_TJYP", "QT_SCYP", "QT_SFJZ"})
            Sess().Rights.set(QString::fromLatin1(right), true);
        RegisterAllOpeners();
        QScreen* desk = QGuiApplication::screens().value(screen);
        QVERIFY(desk);
        QStringList covered, shownRows, probedRows;
        int rowsSeen = 0;
        QRect note;
        QString probedNote;
        {
            TFmain w;
            w.setScreen(desk);
            w.move(desk->geometry().topLeft());
            w.showMaximized();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QCOMPARE(w.screen(), desk);
            ui::ScopedAnswerer answers;
            answers->onModal = [](QDialog* d) { return d->exec(); };
            testui::whenInFront<QDialog>([&](QDialog* d) {
                if (auto* fill = d->findChild<QPushButton*>(QStringLiteral("RzBitBtn2")); fill && window == "TFkfpd")
                    fill->click();   // 全部导出: the count sheet takes every batch listed
                addAppointment(con, QDateTime::currentDateTime().addSecs(-5));
                w.Timer2Timer();
                w.Timer1Timer();
                note = w.RemindPane->isVisible() ? w.RemindPane->frameGeometry() : QRect();
                const auto rows = shownGridRows(d);
                rowsSeen = rows.size();
                for (const auto& [name, rect] : rows) {
                    shownRows << name;
                    if (rect.intersects(note))
                        covered << name;
                }
                // The focus probe reports the note and the same rows for the desktop smoke run.
                for (const QString& field : ui::FocusProbe::state().split(QLatin1Char('\t'))) {
                    if (field.startsWith(QLatin1String("noterects=")))
                        probedNote = field.mid(10);
                    if (field.startsWith(QLatin1String("gridrows=")))
                        for (const QString& row : field.mid(9).split(QLatin1Char('|'), Qt::SkipEmptyParts))
                            probedRows << row.section(QLatin1Char(':'), 0, 0).replace(QLatin1Char('#'), QLatin1String(" row "));
                }
                w.StopTimers();
                d->done(0);
            });
            OpenWindow(window, &w);
        }
        Fdm = nullptr;
        QVERIFY(!note.isEmpty());
        QVERIFY2(desk->availableGeometry().contains(note), qPrintable(QStringLiteral("%1,%2").arg(note.x()).arg(note.y())));
        QVERIFY2(rowsSeen >= 10, qPrintable(QString::number(rowsSeen)));
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral(", "))));
        QCOMPARE(probedNote, QStringLiteral("%1,%2,%3,%4").arg(note.x()).arg(note.y()).arg(note.width()).arg(note.height()));
        QCOMPARE(probedRows, shownRows);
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
            QTest::mouseClick(w.RemindPane->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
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

    // While a restore runs no window of the desk opens: a click on the note through the window
    // system and the tray menu's reminder open nothing, and the tray menu is off; once the
    // restore is over the note opens the appointments again.
    void noWindowOpensInsideARestore_data() { testdb::addEngineRows(); }
    void noWindowOpensInsideARestore()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        QuitHook() = [] {};
        Sess().Rights.set(QStringLiteral("WH_SJ"), true);
        addAppointment(t->con(), QDateTime::currentDateTime().addDays(-1));
        {
            // Rows enough for the restore to report its progress on either engine.
            db::Transaction tr(t->con());
            db::Sql add(t->con(), "INSERT INTO ygzl(yggh) VALUES(:v)");
            for (int i = 0; i < 1600; ++i)
                add.bind(":v", QStringLiteral("Y%1").arg(i)).exec();
            tr.commit();
        }
        QCOMPARE(BackupDatabase(), 1);
        QDirIterator backups(t->appDir() + QStringLiteral("autobak"), {QStringLiteral("*.bak")}, QDir::Files,
                             QDirIterator::Subdirectories);
        QVERIFY(backups.hasNext());
        const QString backup = backups.next();
        QStringList opened;
        RegisterOpener(QStringLiteral("TFYydj"), [&](QWidget*) { opened << QStringLiteral("TFYydj"); });
        {
            TFmain w;
            w.FormShow();
            QVERIFY(!w.RemindPane->isHidden());
            ui::ScopedAnswerer ans;
            ans->onModal = [](QDialog* d) {
                if (auto* prompt = qobject_cast<TFhfyz*>(d))
                    prompt->checkPassword();
                return d->result();
            };
            ans->nextOpenFile = backup;
            bool inside = false;
            bool menuOn = true;
            QTimer::singleShot(0, &w, [&] {
                QWidget* front = QApplication::activeModalWidget();
                inside = front && front->objectName() == QLatin1String("RestoreProgress");
                w.Timer1Timer();
                QTest::mouseClick(w.RemindPane->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
                w.N39->trigger();
                menuOn = w.PopupMenu1->isEnabled();
            });
            TFxtsjwh maintenance(&w);
            maintenance.RzBitBtn4Click();
            QCOMPARE(ans->messages.value(0), QStringLiteral("数据恢复成功！"));
            QVERIFY(inside);
            QCOMPARE(opened, QStringList());
            QVERIFY(!menuOn);

            QVERIFY(w.PopupMenu1->isEnabled());
            w.Timer1Timer();
            QTest::mouseClick(w.RemindPane->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
            QCOMPARE(opened, QStringList{QStringLiteral("TFYydj")});
            w.StopTimers();
        }
        RegisterOpener(QStringLiteral("TFYydj"), [](QWidget*) {});
        QuitHook() = nullptr;
        Fdm = nullptr;
    }
};

// Two screens, as clinics have them: 1366x768 and 1024x768.
int main(int argc, char** argv)
{
    if (!testscreens::useOffscreenScreens({QSize(1366, 768), QSize(1024, 768)}))
        return 1;
    QApplication app(argc, argv);
    TestReminderPane tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_reminderpane.moc"
