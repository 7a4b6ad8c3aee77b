// The storeroom hub: each button follows its own right, the balance sheet never shows, and a
// button opens its window.

#include "core/Openers.h"
#include "core/Session.h"
#include "storeroom/Pkfgl.h"

#include <QPushButton>
#include <QTest>

void RegisterOpeners_storeroom();

class TestStoreroomHub : public QObject {
    Q_OBJECT
private slots:
    void rightsEnableButtons()
    {
        const QStringList buttons{"RzBitBtn1",  "RzBitBtn2",  "RzBitBtn3",  "RzBitBtn4",  "RzBitBtn5",  "RzBitBtn6",
                                  "RzBitBtn7",  "RzBitBtn8",  "RzBitBtn9",  "RzBitBtn10", "RzBitBtn11", "RzBitBtn12",
                                  "RzBitBtn13", "RzBitBtn14", "RzBitBtn15", "RzBitBtn16"};
        // Each button alone, then all but it: only its own right moves it.
        for (const QString& name : buttons) {
            const QString right = TFkfgl::RightOf(name);
            QVERIFY2(Rights::names().contains(right, Qt::CaseInsensitive), qPrintable(name));
            for (bool grantAllElse : {false, true}) {
                Sess().Rights.clear();
                if (grantAllElse)
                    Sess().Rights.grantAll();
                Sess().Rights.set(right, !grantAllElse);
                TFkfgl hub;
                for (const QString& other : buttons) {
                    const bool expected = (other == name) != grantAllElse;
                    QCOMPARE(hub.findChild<QPushButton*>(other)->isEnabled(), expected);
                }
                QVERIFY(!hub.RzBitBtn17->isVisibleTo(&hub));
            }
        }
        QCOMPARE(TFkfgl::RightOf("RzBitBtn7"), QString("KF_YXQ"));
        QCOMPARE(TFkfgl::RightOf("RzBitBtn9"), QString("JC_XMZL"));
    }

    void buttonsOpenTheirWindows()
    {
        RegisterOpeners_storeroom();
        for (const char* cls : {"TFkfgl", "TFkfjhmx", "TFkfpdtj", "TFkfdbtj", "TFkfbscx", "TFkflycx", "TFdqkc", "TFkcbj",
                                "TFyxqbj"})
            QVERIFY2(HasOpener(cls), cls);

        QStringList opened;
        RegisterOpener("TFkfpdtj", [&](QWidget*) { opened << "TFkfpdtj"; });
        RegisterOpener("TFkfsz", [&](QWidget*) { opened << "TFkfsz"; });
        Sess().Rights.grantAll();
        TFkfgl hub;
        hub.RzBitBtn13->click();
        hub.RzBitBtn10->click();
        QCOMPARE(opened, (QStringList{"TFkfpdtj", "TFkfsz"}));
        QCOMPARE(TFkfgl::WindowOf("RzBitBtn3"), QString("TFKFbs"));
        QVERIFY(TFkfgl::WindowOf("RzBitBtn17").isEmpty());
    }
};

QTEST_MAIN(TestStoreroomHub)
#include "tst_storeroomhub.moc"
