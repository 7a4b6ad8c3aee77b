// On a 1366x768 and on a 1024x768 screen every window of the program opens inside the screen, its
// frame included, and all of it can be seen: a window that prefers more room is made smaller down
// to what its contents need, and what they need fits. A dialog opens centred on the window it is
// opened from (the connection dialog, opened before any window, on the screen), moved only as
// far as it must to stay on the screen; so does a message box.

#include "common/InFront.h"
#include "common/Screens.h"
#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/report/ReportDesigner.h"
#include "platform/ui/DeskSetUp.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScreenFit.h"
#include "system/PSqlServer.h"
#include "system/Pmain.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

namespace {

// Where a dialog of `frame`'s size opens: centred on `over`, then moved as little as keeps it
// inside `area`.
QPoint centredInside(const QRect& frame, const QRect& over, const QRect& area)
{
    QRect r(QPoint(0, 0), frame.size());
    r.moveCenter(over.center());
    const int x = qBound(area.left(), r.left(), qMax(area.left(), area.right() + 1 - r.width()));
    const int y = qBound(area.top(), r.top(), qMax(area.top(), area.bottom() + 1 - r.height()));
    return QPoint(x, y);
}

// Qt centres the window's client area and the frame estimates differ by a few pixels.
constexpr int kSlack = 6;

// Empty when `w`, just shown, is placed as it should be; else what is wrong.
QString misplaced(const QWidget* w, const QString& name, const QRect& area)
{
    const QRect frame = w->frameGeometry();
    const QSize needs = w->minimumSizeHint().expandedTo(w->minimumSize());
    // A maximised window fills the screen under a window manager.
    const bool inside = w->isMaximized() || area.contains(frame);
    QString wrong;
    if (!inside || needs.width() > area.width() || needs.height() > area.height())
        wrong = QStringLiteral("%1 %2x%3+%4+%5 needs %6x%7")
                    .arg(name)
                    .arg(frame.width())
                    .arg(frame.height())
                    .arg(frame.x())
                    .arg(frame.y())
                    .arg(needs.width())
                    .arg(needs.height());
    if (w->isMaximized() || !qobject_cast<const QDialog*>(w))
        return wrong;
    const QWidget* parent = w->parentWidget();
    const QRect over = parent ? parent->window()->frameGeometry() : area;
    const QPoint want = centredInside(frame, over, area);
    if (qAbs(frame.x() - want.x()) > kSlack || qAbs(frame.y() - want.y()) > kSlack)
        wrong += QStringLiteral("%1 at +%2+%3, not +%4+%5 (centred on %6)")
                     .arg(wrong.isEmpty() ? name : QString())
                     .arg(frame.x())
                     .arg(frame.y())
                     .arg(want.x())
                     .arg(want.y())
                     .arg(parent ? QString::fromLatin1(parent->window()->metaObject()->className())
                                 : QStringLiteral("the screen"));
    return wrong;
}

} // namespace

class TestWindowsFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterAllOpeners();
        ui::setUpDesk();
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::screens().at(0)->geometry().size(), QSize(1366, 768));
        QCOMPARE(QGuiApplication::screens().at(1)->geometry().size(), QSize(1024, 768));
    }

    // Each window the openers make, as the main window opens it, the report designer and a
    // message box, on either screen; the connection dialog as the program's start opens it.
    void everyWindowFitsAndOpensOverItsWindow_data()
    {
        QTest::addColumn<int>("screen");
        QTest::newRow("1366x768") << 0;
        QTest::newRow("1024x768") << 1;
    }
    void everyWindowFitsAndOpensOverItsWindow()
    {
        QFETCH(int, screen);
        QScreen* desk = QGuiApplication::screens().at(screen);
        const QRect area = desk->availableGeometry();
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        QVERIFY(t);
        Fdm = &t->fdm();
        Session s;
        s.OperatorCode = QStringLiteral("Admin");
        s.StationCode = QStringLiteral("000");
        s.LoggedIn = true;
        Sess() = s;
        QStringList misfits;
        int seen = 0;
        auto check = [&](QWidget* w, const QString& name) {
            w->show();
            ++seen;
            const QString wrong = misplaced(w, name, area);
            if (!wrong.isEmpty())
                misfits << wrong;
            w->hide();
        };
        {
            // Before any window: the connection dialog, on the screen it opens on.
            QCursor::setPos(area.center());
            ui::ScopedAnswerer answers;
            answers->onModal = [&](QDialog* d) {
                d->setScreen(desk);
                check(d, QStringLiteral("TFSqlServer"));
                return 0;
            };
            InstallConnectionDialog(Fdm);
            Fdm->ConnectFailed(Fdm, t->params(), QStringLiteral("连接失败"));
        }
        {
            TFmain main;
            main.setScreen(desk);
            main.move(area.topLeft());
            main.showMaximized();
            QVERIFY(QTest::qWaitForWindowActive(&main));
            QCOMPARE(main.screen(), desk);
            {
                ui::ScopedAnswerer answers;
                QString opening;
                int depth = 0;
                answers->onModal = [&](QDialog* d) {
                    // Only the window the opener makes; what it opens as it is made is not looked at.
                    if (depth++ == 0)
                        check(d, opening);
                    --depth;
                    return 0;
                };
                for (const QString& cls : RegisteredOpeners()) {
                    opening = cls;
                    OpenWindow(cls, &main);
                }
                report::DesignerWindow designer(QStringLiteral("换班管理"), {}, &main);
                check(&designer, QStringLiteral("ReportDesigner"));
            }
            // A message box as the program shows it, answered by Enter.
            QApplication::setActiveWindow(&main);
            QVERIFY(QTest::qWaitForWindowActive(&main));
            QString boxWrong = QStringLiteral("no message box");
            testui::whenInFront<QMessageBox>([&](QMessageBox* box) {
                boxWrong = misplaced(box, QStringLiteral("QMessageBox"), area);
                QTest::keyClick(box, Qt::Key_Return);
            });
            ui::ShowInfo(QStringLiteral("保存成功！"));
            if (!boxWrong.isEmpty())
                misfits << boxWrong;
            main.StopTimers();
        }
        Fdm = nullptr;
        QVERIFY2(seen > 40, qPrintable(QString::number(seen)));
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
    }
};

// Two offscreen screens side by side, windows framed as under a window manager, set before the
// application is made.
int main(int argc, char** argv)
{
    if (!testscreens::useOffscreenScreens({QSize(1366, 768), QSize(1024, 768)}, true))
        return 1;
    QApplication app(argc, argv);
    TestWindowsFit tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_windowsfit.moc"
