// The desk as the keyboard works it: Enter walks each window's own field order (through an
// editable combo box and the memo boxes the order names) and presses the button it ends on;
// a date box takes the keys of a desktop date box and changes no date the operator does not see;
// message boxes carry the information icon, the caption and "是" first; Qt's standard texts
// are Chinese.

#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "system/Plogin.h"
#include "core/Session.h"
#include "frontdesk/Pfkfsxx.h"
#include "platform/ui/DeskSetUp.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDate>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileSystemModel>
#include <QFocusFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>

namespace {

// The field that has the focus, by the name of the control it belongs to (the line edit of an
// editable combo box belongs to the box).
QString focusedField(QWidget* window)
{
    for (QWidget* w = QApplication::focusWidget(); w && w != window; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            return w->objectName();
    return QString();
}

void enter() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }

// Walks `order` with Enter from its first field; a push button at the end must be pressed by
// the last Enter, a memo box at the end must keep the Enter as a new line.
void walk(QDialog* window, const QStringList& order)
{
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget* first = window->findChild<QWidget*>(order.first());
    QVERIFY2(first, qPrintable(order.first()));
    first->setFocus();
    QCOMPARE(focusedField(window), order.first());
    for (int i = 1; i < order.size(); ++i) {
        enter();
        QCOMPARE(focusedField(window), order.at(i));
    }
    QWidget* last = window->findChild<QWidget*>(order.last());
    if (auto* button = qobject_cast<QPushButton*>(last)) {
        // The window's own handler may refuse (nothing typed): the press is what counts.
        button->disconnect(window);
        QSignalSpy pressed(button, &QAbstractButton::clicked);
        enter();
        QCOMPARE(pressed.count(), 1);
    } else if (auto* memo = qobject_cast<QTextEdit*>(last)) {
        enter();
        QCOMPARE(focusedField(window), order.last());
        QCOMPARE(memo->toPlainText(), QStringLiteral("\n"));
    }
}

// Tab from each grid, date box and memo box of a window that is in front (counted).
void tabAround(QDialog* d, int* grids, int* memos)
{
    for (QAbstractItemView* grid : d->findChildren<QAbstractItemView*>()) {
        if (!grid->isVisible() || !grid->isEnabled() || qobject_cast<QAbstractItemView*>(grid->parentWidget()))
            continue;
        if (grid->window() != d || grid->focusPolicy() == Qt::NoFocus)
            continue;
        grid->setFocus(Qt::TabFocusReason);
        if (!grid->hasFocus())
            continue;
        ++*grids;
        if (grid->model() && grid->model()->rowCount() > 1) {
            grid->setCurrentIndex(grid->model()->index(0, 0));
            QTest::keyClick(grid, Qt::Key_Down);
            QCOMPARE(grid->currentIndex().row(), 1);
        }
        // The focused grid shows the ring.
        auto* ring = d->findChild<QFocusFrame*>(QStringLiteral("qt_deskFocusRing"));
        QVERIFY(ring && ring->widget() == grid && ring->isVisible());
        QTest::keyClick(grid, Qt::Key_Tab);
        QVERIFY2(!grid->isAncestorOf(QApplication::focusWidget()) && !grid->hasFocus(),
                 qPrintable(grid->objectName()));
    }
    // A date box, empty or not: Tab leaves it at once.
    for (QDateTimeEdit* date : d->findChildren<QDateTimeEdit*>()) {
        if (!date->isVisible() || !date->isEnabled() || date->window() != d)
            continue;
        date->setFocus(Qt::TabFocusReason);
        ++*grids;
        QTest::keyClick(date, Qt::Key_Tab);
        QVERIFY2(!date->hasFocus(), qPrintable(date->objectName()));
    }
    const QList<QWidget*> all = d->findChildren<QWidget*>();
    for (QWidget* w : all) {
        auto* plain = qobject_cast<QPlainTextEdit*>(w);
        auto* rich = qobject_cast<QTextEdit*>(w);
        if ((!plain && !rich) || !w->isVisible() || !w->isEnabled() || w->window() != d)
            continue;
        if ((plain && plain->isReadOnly()) || (rich && rich->isReadOnly()))
            continue;
        w->setFocus(Qt::TabFocusReason);
        ++*memos;
        QTest::keyClicks(w, QStringLiteral("x"));
        QTest::keyClick(w, Qt::Key_Tab);
        const QString text = plain ? plain->toPlainText() : rich->toPlainText();
        QVERIFY2(!text.contains(QLatin1Char('\t')), qPrintable(w->objectName()));
        QVERIFY2(!w->hasFocus(), qPrintable(w->objectName()));
    }
}

} // namespace

class TestDeskKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterAllOpeners();
        ui::setUpDesk();
    }
    void init()
    {
        Session s;
        s.OperatorCode = QStringLiteral("Admin");
        s.StationCode = QStringLiteral("000");
        Sess() = s;
    }

    void enterWalksTheWindowsOrder_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        // Prepaid top-up: received, credited, staff, 确定.
        QTest::newRow("TFhycz") << "TFhycz" << QStringList{"RzEdit1", "RzEdit2", "RzComboBox1", "RzBitBtn1"};
        // Count top-up: item, received, uses, payment, staff, 确定.
        QTest::newRow("TFjccz") << "TFjccz"
                                << QStringList{"RzComboBox2", "RzEdit1", "RzEdit2", "RzComboBox3", "RzComboBox1",
                                               "RzBitBtn1"};
        // Points: deduction, memo, 保存.
        QTest::newRow("TFcjjf") << "TFcjjf" << QStringList{"RzEdit4", "Memo1", "RzBitBtn1"};
        // Payment method editor: code, name, state, 确认.
        QTest::newRow("TFfkfsxx") << "TFfkfsxx" << QStringList{"RzEdit1", "RzEdit2", "RzComboBox1", "RzBitBtn1"};
        // Login: the code box (an editable combo box) to the password.
        QTest::newRow("TFlogin") << "TFlogin" << QStringList{"RzComboBox1", "RzEdit1"};
        // Drug editor: manufacturer and the four memo boxes; Enter in the last makes a new line.
        QTest::newRow("TFspxx") << "TFspxx" << QStringList{"sccj", "bzsm_me", "dxgxrich", "userich", "zysx"};
    }
    void enterWalksTheWindowsOrder()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        QVERIFY(t);
        Fdm = &t->fdm();
        ui::ScopedAnswerer answers;
        bool walked = false;
        answers->onModal = [&](QDialog* d) {
            if (walked)
                return 0;   // a window the walk itself opened (none expected)
            walked = true;
            walk(d, order);
            return 0;
        };
        if (window == QLatin1String("TFfkfsxx")) {
            TFfkfsxx w;
            ui::ShowModal(&w);
        } else if (window == QLatin1String("TFlogin")) {
            TFlogin w;
            ui::ShowModal(&w);
        } else {
            QVERIFY(OpenWindow(window));
        }
        QVERIFY(walked);
        Fdm = nullptr;
    }

    // Tab in every window: from a grid it goes on to the next control (the arrow keys walk the
    // rows), from a date box and a memo box too, leaving the text as typed; the focused grid has
    // the ring.
    void tabLeavesGridsAndMemos_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("pricing") << "TFhjsf";
        QTest::newRow("appointments") << "TFYydj";
        QTest::newRow("client") << "TFkhjbxx";
        QTest::newRow("points") << "TFcjjf";
    }
    void tabLeavesGridsAndMemos()
    {
        QFETCH(QString, window);
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        QVERIFY(t);
        Fdm = &t->fdm();
        ui::ScopedAnswerer answers;
        int grids = 0, memos = 0;
        bool opened = false;
        answers->onModal = [&](QDialog* d) {
            if (opened)
                return 0;
            opened = true;
            d->show();
            QApplication::setActiveWindow(d);
            if (!QTest::qWaitForWindowActive(d))
                return 0;
            tabAround(d, &grids, &memos);
            return 0;
        };
        QVERIFY(OpenWindow(window));
        QVERIFY(opened);
        QVERIFY(grids + memos > 0);
        Fdm = nullptr;
    }

    // Qt's file dialog names a folder "文件夹" and shows its date the Chinese way, also in a
    // session whose locale is plain C (as the program starts: see main below).
    void fileDialogTextsAreChinese()
    {
        QFileSystemModel model;
        const QModelIndex root = model.setRootPath(QDir::tempPath());
        QDir(QDir::tempPath()).mkpath(QStringLiteral("deskkeys-folder"));
        QModelIndex folder;
        QTRY_VERIFY((folder = model.index(QDir::tempPath() + QStringLiteral("/deskkeys-folder"))).isValid());
        QTRY_COMPARE(model.index(folder.row(), 2, root).data().toString(), QStringLiteral("文件夹"));
        const QString date = model.index(folder.row(), 3, root).data().toString();
        const QDateTime modified = model.lastModified(folder);
        QCOMPARE(date, QLocale(QLocale::Chinese, QLocale::China).toString(modified, QLocale::ShortFormat));
        QDir(QDir::tempPath()).rmdir(QStringLiteral("deskkeys-folder"));
    }

    // A window opened by its opener: the hourglass while it is made, the normal cursor while it
    // is open; a modal window made without a parent opens over the window in front.
    void openersHourglassAndParents()
    {
        QWidget front;
        front.show();
        QApplication::setActiveWindow(&front);
        QVERIFY(QTest::qWaitForWindowActive(&front));
        ui::ScopedAnswerer answers;
        QWidget* parentWhileOpen = nullptr;
        bool hourglassWhileOpen = true;
        answers->onModal = [&](QDialog* d) {
            parentWhileOpen = d->parentWidget();
            hourglassWhileOpen = QGuiApplication::overrideCursor() != nullptr;
            return 0;
        };
        Qt::CursorShape whileMade = Qt::ArrowCursor;
        QWidget* parentAfter = &front;
        RegisterOpener(QStringLiteral("TestParentless"), [&](QWidget*) {
            if (const QCursor* c = QGuiApplication::overrideCursor())
                whileMade = c->shape();
            QDialog d;
            ui::ShowModal(&d);
            parentAfter = d.parentWidget();
        });
        QVERIFY(OpenWindow(QStringLiteral("TestParentless")));
        QCOMPARE(whileMade, Qt::WaitCursor);
        QCOMPARE(parentWhileOpen, &front);
        QVERIFY(!hourglassWhileOpen);
        QCOMPARE(parentAfter, nullptr);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // Date boxes: F4 and Alt+Down open the calendar (and change nothing); Up and Down step the
    // part marked or, with none marked, the part under the cursor; with the whole text marked
    // the first key only marks the part under the cursor; an empty box shows today first.
    void dateBoxKeys_data()
    {
        QTest::addColumn<bool>("calendar");
        QTest::addColumn<QString>("before");   // tab, cursorInMonth, allMarked, empty
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QDate>("after");
        QTest::addColumn<bool>("popup");
        const QDate d(2026, 5, 15);
        QTest::newRow("F4 opens the calendar") << true << "tab" << int(Qt::Key_F4) << 0 << d << true;
        QTest::newRow("Alt+Down opens the calendar") << true << "tab" << int(Qt::Key_Down) << int(Qt::AltModifier) << d
                                                     << true;
        QTest::newRow("Alt+Down without a calendar") << false << "tab" << int(Qt::Key_Down)
                                                     << int(Qt::AltModifier) << d << false;
        QTest::newRow("Up steps the marked year") << true << "tab" << int(Qt::Key_Up) << 0 << d.addYears(1) << false;
        QTest::newRow("Down steps the month under the cursor")
            << true << "cursorInMonth" << int(Qt::Key_Down) << 0 << d.addMonths(-1) << false;
        QTest::newRow("all marked: Up only marks") << true << "allMarked" << int(Qt::Key_Up) << 0 << d << false;
        QTest::newRow("empty: Up shows today") << true << "empty" << int(Qt::Key_Up) << 0 << QDate::currentDate()
                                               << false;
    }
    void dateBoxKeys()
    {
        QFETCH(bool, calendar);
        QFETCH(QString, before);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QDate, after);
        QFETCH(bool, popup);
        QDialog d;
        auto* box = new QDateEdit(&d);
        box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        box->setCalendarPopup(calendar);
        box->setMinimumDate(QDate(1900, 1, 1));
        box->setSpecialValueText(QStringLiteral(" "));
        box->setDate(before == QLatin1String("empty") ? QDate(1900, 1, 1) : QDate(2026, 5, 15));
        new QLineEdit(&d);
        d.show();
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        box->setFocus(Qt::TabFocusReason);
        auto* edit = box->findChild<QLineEdit*>();
        if (before == QLatin1String("cursorInMonth"))
            edit->setCursorPosition(6);
        else if (before == QLatin1String("allMarked"))
            edit->selectAll();
        QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(box->date(), after);
        QWidget* shown = QApplication::activePopupWidget();
        QCOMPARE(shown != nullptr, popup);
        if (shown)
            shown->close();
        if (before == QLatin1String("allMarked"))
            QCOMPARE(edit->selectedText(), QStringLiteral("15"));
    }

    // Questions and messages: the information icon, the caption in full, and the first button "是" the
    // default; Qt's own texts read Chinese.
    void messageBoxes_data()
    {
        QTest::addColumn<bool>("question");
        QTest::newRow("Confirm") << true;
        QTest::newRow("ShowInfo") << false;
    }
    void messageBoxes()
    {
        QFETCH(bool, question);
        QMessageBox* seen = nullptr;
        QString defaultText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString caption;
        bool roomy = false;
        QTimer::singleShot(0, this, [&] {
            seen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!seen)
                return;
            icon = seen->icon();
            caption = seen->windowTitle();
            // Room for the whole caption beside the title bar's buttons.
            roomy = seen->width() >= seen->fontMetrics().horizontalAdvance(caption) + 120;
            defaultText = seen->defaultButton() ? seen->defaultButton()->text() : QString();
            // Enter answers with the default button.
            QTest::keyClick(seen, Qt::Key_Return);
        });
        bool answer = false;
        if (question)
            answer = ui::Confirm(QStringLiteral("真的要删除吗？"));
        else
            ui::ShowInfo(QStringLiteral("保存成功！"));
        QVERIFY(seen);
        QCOMPARE(icon, QMessageBox::Information);
        QCOMPARE(caption, QStringLiteral("系统提示"));
        QVERIFY(roomy);
        if (question) {
            QVERIFY2(defaultText.startsWith(QStringLiteral("是")), qPrintable(defaultText));
            QVERIFY(answer);
        } else {
            QVERIFY2(defaultText.contains(QStringLiteral("确定")), qPrintable(defaultText));
        }
    }
};

// The program's own start: the session's locale is read before the application exists.
int main(int argc, char** argv)
{
    qputenv("LC_ALL", "C.UTF-8");
    ui::prepareDeskLocale();
    QApplication app(argc, argv);
    TestDeskKeys tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_deskkeys.moc"
