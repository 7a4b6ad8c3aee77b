// The storeroom hub: each button carries its caption, follows its own right and opens its own
// window; the balance sheet never shows and opens nothing. The buttons, rights and windows are
// stated here, not taken from the hub's own table, so two of them swapped fail.

#include "core/Openers.h"
#include "core/Session.h"
#include "storeroom/Pkfgl.h"

#include <QPushButton>
#include <QTest>

void RegisterOpeners_storeroom();

namespace {

struct HubButton {
    const char* name;
    const char* caption;
    const char* right;
    const char* window;
};

const HubButton kHub[] = {
    {"RzBitBtn5", "库房进货", "KF_JH", "TFkfjh"},
    {"RzBitBtn11", "进货查询", "KF_JHCX", "TFkfjhmx"},
    {"RzBitBtn3", "库房报损", "KF_BS", "TFKFbs"},
    {"RzBitBtn12", "报损查询", "KF_BSCX", "TFkfbscx"},
    {"RzBitBtn2", "库房盘点", "KF_PD", "TFkfpd"},
    {"RzBitBtn13", "盘点查询", "KF_PDCX", "TFkfpdtj"},
    {"RzBitBtn1", "库房调拨", "KF_DB", "TFkfdb"},
    {"RzBitBtn14", "调拨查询", "KF_DBCX", "TFkfdbtj"},
    {"RzBitBtn8", "当前库存", "KF_KC", "TFdqkc"},
    {"RzBitBtn6", "库存报警", "KF_KCBJ", "TFkcbj"},
    {"RzBitBtn7", "有效期报警", "KF_YXQ", "TFyxqbj"},
    {"RzBitBtn10", "分库设置", "KF_CK", "TFkfsz"},
    {"RzBitBtn4", "供货商设置", "KF_GHS", "TFwldw"},
    {"RzBitBtn9", "项目资料设置", "JC_XMZL", "TFxmzlsz"},
    {"RzBitBtn15", "库房领用", "KF_LY", "TFkfly"},
    {"RzBitBtn16", "领用查询", "KF_LYCX", "TFkflycx"},
};

QPushButton* button(const TFkfgl& hub, const char* name) { return hub.findChild<QPushButton*>(QLatin1String(name)); }

} // namespace

class TestStoreroomHub : public QObject {
    Q_OBJECT
private slots:
    // Each right alone, then every right but it: only its own button moves, as the hub is
    // opened after the change. The balance sheet stays hidden whatever its right says.
    void rightsEnableButtons()
    {
        for (const HubButton& own : kHub) {
            QVERIFY2(Rights::names().contains(QLatin1String(own.right), Qt::CaseInsensitive), own.right);
            for (bool grantAllElse : {false, true}) {
                Sess().Rights.clear();
                if (grantAllElse)
                    Sess().Rights.grantAll();
                Sess().Rights.set(QLatin1String(own.right), !grantAllElse);
                TFkfgl hub;
                for (const HubButton& b : kHub) {
                    QPushButton* btn = button(hub, b.name);
                    QVERIFY2(btn, b.name);
                    QCOMPARE(btn->text(), QString::fromUtf8(b.caption));
                    const bool expected = (&b == &own) != grantAllElse;
                    QVERIFY2(btn->isEnabled() == expected,
                             qPrintable(QStringLiteral("%1 with %2 %3").arg(QLatin1String(b.name), QLatin1String(own.right),
                                                                        grantAllElse ? "withheld" : "granted")));
                }
                QVERIFY(!hub.RzBitBtn17->isVisibleTo(&hub));
            }
        }
        for (bool granted : {false, true}) {
            Sess().Rights.clear();
            Sess().Rights.set(QStringLiteral("KF_KCPHB"), granted);
            TFkfgl hub;
            QCOMPARE(hub.RzBitBtn17->text(), QStringLiteral("库存平衡表"));
            QVERIFY(!hub.RzBitBtn17->isVisibleTo(&hub));
        }
    }

    // A click opens the button's window by its opener, and nothing else; the balance sheet
    // opens nothing.
    void buttonsOpenTheirWindows()
    {
        RegisterOpeners_storeroom();
        for (const char* cls : {"TFkfgl", "TFkfjhmx", "TFkfpdtj", "TFkfdbtj", "TFkfbscx", "TFkflycx", "TFdqkc", "TFkcbj",
                                "TFyxqbj"})
            QVERIFY2(HasOpener(QLatin1String(cls)), cls);

        // Every window the hub opens, caught by name.
        QStringList opened;
        QWidget* parentSeen = nullptr;
        for (const HubButton& b : kHub)
            RegisterOpener(QLatin1String(b.window), [&opened, &parentSeen, &b](QWidget* parent) {
                opened << QLatin1String(b.window);
                parentSeen = parent;
            });
        Sess().Rights.grantAll();
        TFkfgl hub;
        for (const HubButton& b : kHub) {
            opened.clear();
            button(hub, b.name)->click();
            QCOMPARE(opened, QStringList{QLatin1String(b.window)});
            QCOMPARE(parentSeen, &hub);
        }
        opened.clear();
        hub.RzBitBtn17->click();
        QVERIFY(opened.isEmpty());
    }
};

QTEST_MAIN(TestStoreroomHub)
#include "tst_storeroomhub.moc"
