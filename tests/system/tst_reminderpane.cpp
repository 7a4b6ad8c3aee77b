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
#include "platform/ui/ClearSpot.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FocusProbe.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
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
#include <QTreeView>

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

// The rows each grid of `window` shows, in screen coordinates: of every row not hidden that has
// text in a shown column, the part of the viewport from its first to its last shown column (a
// numbered empty line of a sheet shows nothing).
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
            bool text = false;
            for (int c = 0; c < m->columnCount(); ++c)
                if (!grid->isColumnHidden(c)) {
                    row |= grid->visualRect(m->index(r, c));
                    text = text || !m->index(r, c).data().toString().trimmed().isEmpty();
                }
            if (!text)
                continue;
            row &= vp->rect();
            if (!row.isEmpty())
                out << std::pair{QStringLiteral("%1 row %2").arg(grid->objectName()).arg(r + 1),
                                 QRect(vp->mapToGlobal(row.topLeft()), row.size())};
        }
    }
    return out;
}

// The buttons, boxes (a value typed or to be typed) and combo boxes of `window` in view, and the
// items its trees show, each "name" and its rectangle on the screen.
QList<std::pair<QString, QRect>> shownControls(const QWidget* window)
{
    QList<std::pair<QString, QRect>> out;
    for (const QWidget* c : window->findChildren<QWidget*>()) {
        if (c->window() != window || !c->isVisible()
            || !(qobject_cast<const QAbstractButton*>(c) || qobject_cast<const QLineEdit*>(c)
                 || qobject_cast<const QComboBox*>(c)))
            continue;
        const QRect seen = c->visibleRegion().boundingRect();
        if (!seen.isEmpty())
            out << std::pair{c->objectName().isEmpty() ? QString::fromLatin1(c->metaObject()->className()) : c->objectName(),
                             QRect(c->mapToGlobal(seen.topLeft()), seen.size())};
    }
    for (const QTreeView* tree : window->findChildren<QTreeView*>()) {
        if (!tree->isVisible())
            continue;
        const QWidget* vp = tree->viewport();
        for (QModelIndex i = tree->indexAt(QPoint(0, 0)); i.isValid(); i = tree->indexBelow(i)) {
            const QRect item = tree->visualRect(i) & vp->rect();
            if (!item.isEmpty())
                out << std::pair{QStringLiteral("%1 item %2").arg(tree->objectName(), i.data().toString()),
                                 QRect(vp->mapToGlobal(item.topLeft()), item.size())};
        }
    }
    return out;
}

// The rectangles of a field of the focus probe ("name:x,y,w,h", "|" between them) that `note`
// meets: their names.
QStringList probedUnder(const QString& field, const QRect& note)
{
    QStringList out;
    for (const QString& item : field.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QStringList n = item.section(QLatin1Char(':'), -1).split(QLatin1Char(','));
        if (n.size() == 4 && QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()).intersects(note))
            out << item.section(QLatin1Char(':'), 0, -2);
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
    // sheet of 库房盘点 filled from their 36 batches, six of them on the sheet of 库房调拨; the
    // last two have a category tree of a few nodes in a large box), opened from the main window
    // on either screen: the note covers no row a grid shows, hidden columns or not, no button,
    // no box and no item of a tree, by this test's measure and by the focus probe's that the
    // desktop smoke run checks.
    void noteLeavesShownGridRowsFree_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("screen");
        for (const char* engine : {"sqlite", "postgres"})
            for (const char* window : {"TFhjsf", "TFkfpd", "TFkfdb"})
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
        QStringList covered, shownRows, probedRows, probedCovered;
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
                auto* take = d->findChild<QPushButton*>(QStringLiteral("RzBitBtn2"));
                if (take && window == "TFkfpd")
                    take->click();   // 全部导出: the count sheet takes every batch listed
                if (auto* batches = d->findChild<QTableView*>(QStringLiteral("DBGridEh7")); take && batches && window == "TFkfdb")
                    for (int r = 0; r < 6; ++r) {   // 添加, batch by batch
                        batches->selectRow(r);
                        take->click();
                    }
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
                for (const auto& [name, rect] : shownControls(d))
                    if (rect.intersects(note))
                        covered << name;
                // The focus probe reports the note and the same rows for the desktop smoke run.
                for (const QString& field : ui::FocusProbe::state().split(QLatin1Char('\t'))) {
                    if (field.startsWith(QLatin1String("noterects=")))
                        probedNote = field.mid(10);
                    if (field.startsWith(QLatin1String("gridrows=")))
                        for (const QString& row : field.mid(9).split(QLatin1Char('|'), Qt::SkipEmptyParts))
                            probedRows << row.section(QLatin1Char(':'), 0, 0).replace(QLatin1Char('#'), QLatin1String(" row "));
                    if (field.startsWith(QLatin1String("controls=")))
                        probedCovered << probedUnder(field.mid(9), note);
                    if (field.startsWith(QLatin1String("under=")) && field.size() > 6)
                        probedCovered << field;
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
        QVERIFY2(probedCovered.isEmpty(), qPrintable(probedCovered.join(QStringLiteral(", "))));
        QCOMPARE(probedNote, QStringLiteral("%1,%2,%3,%4").arg(note.x()).arg(note.y()).arg(note.width()).arg(note.height()));
        QCOMPARE(probedRows, shownRows);
    }

    // Where the note goes on a screen (100x100, 8 px from its edges) taken as given: the first
    // free corner; else the first free place; with none free, the place that covers least of
    // what is taken, so that empty space is covered first.
    void noteTakesAFreeSpotElseEmptySpaceFirst()
    {
        const QRect screen(0, 0, 100, 100);
        const QSize note(30, 30);
        // All of the screen taken but for a hole (empty space smaller than the note).
        auto allBut = [&](const QRect& hole) {
            return QList<QRect>{QRect(0, 0, 100, hole.top()), QRect(0, hole.bottom() + 1, 100, 99 - hole.bottom()),
                                QRect(0, hole.top(), hole.left(), hole.height()),
                                QRect(hole.right() + 1, hole.top(), 99 - hole.right(), hole.height())};
        };
        const struct {
            const char* what;
            QList<QRect> taken;
            qint64 covered;
            QRect under;   // lies under the note (null: anywhere free)
        } cases[] = {
            {"nothing taken: the bottom right corner", {}, 0, QRect(62, 62, 30, 30)},
            {"buttons in three corners: the fourth", {QRect(60, 60, 40, 40), QRect(0, 60, 40, 40), QRect(60, 0, 40, 40)}, 0,
             QRect(8, 8, 30, 30)},
            {"a free place between rows", {QRect(0, 0, 100, 30), QRect(0, 70, 100, 30)}, 0, QRect()},
            {"no free place: over the hole", allBut(QRect(40, 40, 20, 20)), 30 * 30 - 20 * 20, QRect(40, 40, 20, 20)},
        };
        for (const auto& c : cases) {
            const ui::Spot spot = ui::clearSpot(note, screen, c.taken);
            const QRect at(spot.at, note);
            QVERIFY2(screen.contains(at), c.what);
            QCOMPARE(spot.covered, c.covered);
            QVERIFY2(c.under.isNull() || at.contains(c.under), qPrintable(QStringLiteral("%1: at %2,%3").arg(QLatin1String(c.what)).arg(at.x()).arg(at.y())));
        }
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
