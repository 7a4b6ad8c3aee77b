// On a 1024x768 screen every entry box of every window keeps room for what it usually holds, and
// no page of a window scrolls sideways.

#include "common/Screens.h"
#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/ui/DeskSetUp.h"
#include "platform/ui/Dialogs.h"
#include "system/Pmain.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTest>

class TestEntryBoxes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterAllOpeners();
        ui::setUpDesk();
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 768));
    }

    // Each window the openers make, as the main window opens it, on each of its tab pages: every
    // entry box shows a blood pressure whole (the record editor's vital signs were squeezed to
    // "0/80", the appointments' keyword box to a character).
    void everyEntryBoxHoldsItsUsualContent()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        QVERIFY(t);
        Fdm = &t->fdm();
        Session s;
        s.OperatorCode = QStringLiteral("Admin");
        s.StationCode = QStringLiteral("000");
        s.LoggedIn = true;
        Sess() = s;
        const QString usual = QStringLiteral("120/80");
        QStringList narrow;
        QSet<QString> seen;
        {
            TFmain main;
            main.showMaximized();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            ui::ScopedAnswerer answers;
            QString opening;
            int depth = 0;
            auto look = [&](QDialog* d, const QString& page) {
                // No page needs to scroll sideways (the record editor's vital signs and the
                // pet-owner editor's second oral page did).
                for (QScrollArea* a : d->findChildren<QScrollArea*>())
                    if (a->isVisible() && a->horizontalScrollBar()->maximum() > 0)
                        narrow << QStringLiteral("%1 %2 scrolls sideways by %3")
                                      .arg(opening, page)
                                      .arg(a->horizontalScrollBar()->maximum());
                for (QLineEdit* e : d->findChildren<QLineEdit*>()) {
                    if (!e->isVisible() || qobject_cast<QAbstractSpinBox*>(e->parentWidget())
                        || qobject_cast<QComboBox*>(e->parentWidget()))
                        continue;
                    seen << opening + QLatin1Char('.') + e->objectName();
                    // The box's frame and margins as Qt sizes it: its size hint is room for 17 x.
                    const QFontMetrics fm(e->font());
                    const int chrome = e->sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
                    const int needs = fm.horizontalAdvance(usual) + chrome;
                    if (e->width() < needs)
                        narrow << QStringLiteral("%1 %2 %3: %4 < %5")
                                      .arg(opening, page, e->objectName())
                                      .arg(e->width())
                                      .arg(needs);
                }
            };
            answers->onModal = [&](QDialog* d) {
                // Only the window the opener makes; what it opens as it is made is not looked at.
                if (depth++ == 0) {
                    d->show();
                    if (QTest::qWaitForWindowExposed(d)) {
                        look(d, QString());
                        for (QTabWidget* tabs : d->findChildren<QTabWidget*>())
                            for (int i = 0; i < tabs->count(); ++i) {
                                tabs->setCurrentIndex(i);
                                look(d, tabs->tabText(i));
                            }
                    } else {
                        narrow << opening + QStringLiteral(" not shown");
                    }
                    d->hide();
                }
                --depth;
                return 0;
            };
            for (const QString& cls : RegisteredOpeners()) {
                opening = cls;
                OpenWindow(cls, &main);
            }
            main.StopTimers();
        }
        Fdm = nullptr;
        // The boxes the operators found too narrow are among those looked at.
        for (const char* box : {"TFkhblzj.RzEdit2", "TFkhblzj.RzEdit6", "TFYydj.RzEdit2"})
            QVERIFY2(seen.contains(QLatin1String(box)), box);
        QVERIFY2(narrow.isEmpty(), qPrintable(narrow.join(QStringLiteral("; "))));
    }
};

// The offscreen screen of 1024x768, set before the application is made.
int main(int argc, char** argv)
{
    if (!testscreens::useOffscreenScreens({QSize(1024, 768)}))
        return 1;
    QApplication app(argc, argv);
    TestEntryBoxes tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_entryboxes.moc"
