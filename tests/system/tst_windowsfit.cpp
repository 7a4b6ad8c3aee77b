// On a 1024x768 screen every window of the program opens inside the screen, its frame included,
// and all of it can be seen: a window that prefers more room is made smaller down to what its
// contents need, and what they need fits.

#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/report/ReportDesigner.h"
#include "platform/ui/DeskSetUp.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScreenFit.h"
#include "system/Pmain.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

class TestWindowsFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterAllOpeners();
        ui::setUpDesk();
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 768));
    }

    // Each window the openers make, as the main window opens it, and the report designer.
    void everyWindowFitsTheScreen()
    {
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
        {
            TFmain main;
            main.showMaximized();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            const QRect area = ui::screenAreaFor(&main);
            auto check = [&](QWidget* w, const QString& name) {
                w->show();
                ++seen;
                const QRect frame = w->frameGeometry();
                const QSize needs = w->minimumSizeHint().expandedTo(w->minimumSize());
                // A maximised window fills the screen under a window manager.
                const bool placed = w->isMaximized() || area.contains(frame);
                if (!placed || needs.width() > area.width() || needs.height() > area.height())
                    misfits << QStringLiteral("%1 %2x%3%4 needs %5x%6")
                                   .arg(name)
                                   .arg(frame.width())
                                   .arg(frame.height())
                                   .arg(QStringLiteral("+%1+%2").arg(frame.x()).arg(frame.y()))
                                   .arg(needs.width())
                                   .arg(needs.height());
                w->hide();
            };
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
            main.StopTimers();
        }
        Fdm = nullptr;
        QVERIFY2(seen > 40, qPrintable(QString::number(seen)));
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("; "))));
    }
};

// The offscreen screen of 1024x768, set before the application is made.
int main(int argc, char** argv)
{
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screen.json")));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1024, "height": 768,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    TestWindowsFit tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_windowsfit.moc"
