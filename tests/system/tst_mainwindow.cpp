/*
 * Tests the main window and its neighbours with Qt Test: a pure visibility table built from
 * rights, a station row and the storeroom switch; the window applying that table, its status
 * panes, timers and menu openers; the exit dialog both alone and through the main window's close;
 * the global error handler; the client age refresh; the upgrade copy; and the tip window. The
 * tests share global state: the session from Sess(), the Fdm pointer and the program-end request.
 * init and cleanup reset these around every test. Modal dialogs and questions are answered through
 * ui::ScopedAnswerer, so no test waits on a person.
 */
#include "common/TestDb.h"
#include "core/Openers.h"
#include "system/PWxts.h"
#include "core/Pdm.h"
#include "system/Pmain.h"
#include "system/Pxttc.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

using testdb::TestDatabase;

namespace {

// Only a list that is exactly {"*"} grants every right; {"*", "X"} would set a right literally
// named "*". An empty list leaves r as constructed, which the "no rights" row depends on.
Rights rightsOf(const QStringList& names)
{
    Rights r;
    if (names == QStringList{QStringLiteral("*")})
        r.grantAll();
    else
        for (const QString& n : names)
            r.set(n, true);
    return r;
}

// "none" returns the row as constructed, standing for a station with no database row. Any other
// text marks the row found and sets each flag if its name appears anywhere in the text. For
// example, "QTGL BB XTCS" leaves SJWH false, and an empty string gives a found row with every flag
// false.
StationRow stationOf(const QString& flags)
{
    StationRow s;
    if (flags == QLatin1String("none"))
        return s;
    s.found = true;
    s.QTGL = flags.contains(QLatin1String("QTGL"));
    s.BB = flags.contains(QLatin1String("BB"));
    s.SJWH = flags.contains(QLatin1String("SJWH"));
    s.XTCS = flags.contains(QLatin1String("XTCS"));
    return s;
}

void resetSession()
{
    // Replaces the global session with a fresh one so rights, flags and codes set by one test
    // cannot leak into the next.
    Sess() = Session();
}

// Clicks a button of the exit dialog when it is shown through the answering seam.
std::function<int(QDialog*)> clickExitButton(const QString& button)
{
    // Finds the button by object name and stops the whole run if it is missing. It clicks the
    // button and returns the dialog's result, which the answering seam hands back as the modal
    // call's value.
    return [button](QDialog* d) {
        auto* b = d->findChild<QPushButton*>(button);
        if (!b)
            qFatal("no button %s", qPrintable(button));
        b->click();
        return d->result();
    };
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Clearing the end request matters for globalHandler, which expects ProgramEndRequested() to
    // start false.
    void init() { resetSession(); ClearProgramEndRequest(); }
    // Each test's database dies at the end of its scope, so Fdm is cleared rather than left
    // pointing at a destroyed module.
    void cleanup() { Fdm = nullptr; }

    // ---- which controls an operator reaches, by rights, station and the storeroom switch ----
    void visibilityTable_data()
    {
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<QString>("station");
        QTest::addColumn<bool>("storeroom");
        // Space-separated name=1 or name=0 pairs, parsed by visibilityTable; a row lists only the
        // controls it means to check.
        QTest::addColumn<QString>("expected"); // control=1 reachable, control=0 not

        const QString all = QStringLiteral("QTGL BB SJWH XTCS");
        QTest::newRow("every right, full station")
            << QStringList{"*"} << all << true
            << "N1=1 N21=1 N44=1 N3=1 N14=1 N15=1 N16=1 N43=1 N5=1 N8=1 N11=1 N13=1 N6=1 N25=1 N26=1 N38=1 N30=1 "
               "N7=1 N22=1 RzToolButton3=1 RzToolButton2=1 RzToolButton7=1 "
               "N2=0 N4=0 N17=0 N28=0 N41=0 N40=0 RzToolButton4=0 RzToolButton6=0 RzToolButton9=0 RzToolButton13=0 "
               "RzToolButton14=0 RzToolButton15=0";
        // JC_XMZL is absent, so N8 is hidden while N9 and N10, granted by the two listed rights,
        // stay reachable.
        QTest::newRow("no JC_XMZL hides only its item")
            << QStringList{"JC_ZKFS", "JC_YGZL"} << all << true << "N5=1 N8=0 N9=1 N10=1 N11=0 N12=0 N13=0";
        QTest::newRow("right alone does not show 项目资料设置 when the station hides 基础资料设置")
            << QStringList{"*"} << QStringLiteral("QTGL BB XTCS") << true << "N5=0 N8=0 N9=0 N13=0 N6=1 N25=1";
        QTest::newRow("SYD_BB false hides all four statistics")
            << QStringList{"*"} << QStringLiteral("QTGL SJWH XTCS") << true << "N3=0 N14=0 N15=0 N16=0 N43=0 N8=1";
        QTest::newRow("no station row hides the four station menus")
            << QStringList{"*"} << QStringLiteral("none") << true
            << "N1=0 N21=0 N3=0 N5=0 N6=0 N38=0 N7=1 N22=1 RzToolButton2=1 RzToolButton11=1";
        QTest::newRow("no rights: items by right hidden, the rest stays")
            << QStringList{} << all << true
            << "N1=1 N21=1 N44=1 N14=0 N15=0 N16=0 N43=0 N8=0 N25=0 N26=0 N38=1 N30=1 RzToolButton5=1";
        QTest::newRow("storeroom off hides 库房管理")
            << QStringList{"*"} << all << false << "RzToolButton3=0 RzToolButton8=1";
    }
    void visibilityTable()
    {
        QFETCH(QStringList, rights);
        QFETCH(QString, station);
        QFETCH(bool, storeroom);
        QFETCH(QString, expected);
        // Each pair is split at its first '='; for example, "N8=0" yields name "N8" and want
        // false.
        const auto vis = MainVisibility(rightsOf(rights), stationOf(station), storeroom);
        for (const QString& pair : expected.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            const bool want = pair.section(QLatin1Char('='), 1) == QLatin1String("1");
            // A name that is missing from the map fails here, so a misspelled control in the table
            // cannot pass by default.
            QVERIFY2(vis.contains(name), qPrintable(name));
            QVERIFY2(MainReachable(vis, name) == want, qPrintable(pair));
        }
    }

    // ---- the window applies the rules, the station, the parameters and the status panes ----
    void windowShowsByRightsAndStation_data() { testdb::addEngineRows(); }
    void windowShowsByRightsAndStation()
    {
        // Runs once per engine row from the _data function; isPostgres() below picks the server
        // pane text for each engine.
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        // Station 000 loses its statistics flag, the storeroom parameter is off and price changes
        // are locked; the checks after FormShow read back each of these.
        db::exec(t->con(), "UPDATE Syd SET SYD_BB=FALSE WHERE syd_bm='000'");
        db::exec(t->con(), "INSERT INTO xtcs(code, Bitvalue) VALUES('CF_KFGL', FALSE)");
        db::exec(t->con(), "INSERT INTO xtcs(code, Bitvalue) VALUES('CHANGE_PRICE', TRUE)");
        t->fdm().SettingsFile->writeString(cfg::BASE, QStringLiteral("002"));
        // A picture path that does not exist; the window must still construct and show.
        t->fdm().SettingsFile->writeString(cfg::GXPic, t->appDir() + QStringLiteral("missing.png"));
        Sess().OperatorCode = QStringLiteral("Admin");
        Sess().LoggedIn = true;
        Sess().Rights = rightsOf({"JC_XMZL", "CX_CSMX", "WH_SJ"});

        // Construction alone registers the global Fmain and fills the version and store code; the
        // station code and parameters come from FormShow.
        TFmain w;
        QCOMPARE(Fmain, &w);
        QCOMPARE(Sess().VersionText, QStringLiteral("V3.0"));
        QCOMPARE(Sess().StoreCode, QStringLiteral("002"));
        w.FormShow();

        QCOMPARE(Sess().StationCode, QStringLiteral("000"));
        QVERIFY(Sess().LockSalePrice);
        QVERIFY(!Sess().StoreroomEnabled);
        // Storeroom is passed as false to match CF_KFGL. Every rule's action must match the pure
        // table, so the window and MainVisibility cannot drift apart.
        const auto vis = MainVisibility(Sess().Rights, w.station(), false);
        for (const MainControlRule& r : MainControlRules()) {
            QAction* a = w.control(r.control);
            QVERIFY2(a, qPrintable(r.control));
            QVERIFY2(a->isVisible() == vis.value(r.control), qPrintable(r.control));
        }
        QVERIFY(w.control("N8")->isVisible() && !w.control("N9")->isVisible());
        QVERIFY(!w.control("N3")->isVisible());         // SYD_BB false
        QVERIFY(!w.control("RzToolButton3")->isVisible()); // CF_KFGL false
        QCOMPARE(w.RzStatusPane2->text(), QStringLiteral("当前操作员:Admin"));
        QCOMPARE(w.RzStatusPane4->text(), QStringLiteral("站点:默认收银点"));
        const QString server = t->isPostgres() ? QStringLiteral("服务器:") + t->params().server : QStringLiteral("服务器:本机");
        QCOMPARE(w.RzStatusPane1->text(), server + QStringLiteral("  数据库：") + t->params().database);
        QVERIFY(w.Timer2->isActive() && w.Timer3->isActive());

        // Menu items open their window by class; rights are checked again when chosen.
        QStringList opened;
        // Each opener records its class; the N8 one also checks that the window is passed as
        // parent.
        RegisterOpener("TFxmzlsz", [&](QWidget* p) { QCOMPARE(p, &w); opened << "TFxmzlsz"; });
        RegisterOpener("TFxfmxcx", [&](QWidget*) { opened << "TFxfmxcx"; });
        RegisterOpener("TFhjsf", [&](QWidget*) { opened << "TFhjsf"; });
        w.control("N8")->trigger();
        w.control("N14")->trigger();  // its menu is hidden by the station
        w.control("N12")->trigger();  // no right
        w.control("N25")->trigger();  // reachable, but no window registered: nothing happens
        Sess().PricingClientPreset = true;
        w.control("N21")->trigger();  // acts as the toolbar's "划价收费"
        // Only N8 and N21 open: N14 is hidden by the station, N12 lacks its right and N25 has no
        // registered window.
        QCOMPARE(opened, QStringList({"TFxmzlsz", "TFhjsf"}));
        QVERIFY(!Sess().PricingClientPreset);
        // The right is revoked after the window is shown, so N8 stays visible, but choosing it
        // opens nothing and the count stays at two.
        Sess().Rights.set("JC_XMZL", false);
        w.control("N8")->trigger();
        QCOMPARE(opened.size(), 2);
        // Replaces the openers with empty ones, because these lambdas capture opened and w, which
        // die when this test returns.
        for (const char* c : {"TFxmzlsz", "TFxfmxcx", "TFhjsf"})
            RegisterOpener(c, [](QWidget*) {});

        // No row for this computer's station: the four station menus hide, the pane is bare.
        t->fdm().SettingsFile->writeString(cfg::sydbm, QStringLiteral("999"));
        // Station 999 has no row, so the second FormShow hides the four station menus and leaves
        // the station pane with only its label.
        w.FormShow();
        for (const char* m : {"N1", "N3", "N5", "N6"})
            QVERIFY(!w.control(m)->isVisible());
        QCOMPARE(w.RzStatusPane4->text(), QStringLiteral("站点:"));
    }

    // ---- the exit dialog: its buttons and keys, alone and from the main window's close ----
    void exitDialogDirect()
    {
        // The exit dialog needs only the embedded engine, so this test does not use the engine
        // rows.
        auto t = TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        {
            // Scoped so this dialog is destroyed before the key cases build their own.
            TFxttc d;
            QCOMPARE(d.windowTitle(), QStringLiteral("系统退出"));
            QCOMPARE(d.Edit1->text(), t->appDir() + QStringLiteral("autobak"));
            QVERIFY(d.Edit1->isReadOnly());
            QCOMPARE(d.RzBitBtn1->text(), QStringLiteral("备份退出[F3]"));
            QCOMPARE(d.RzBitBtn2->text(), QStringLiteral("直接退出[F4]"));
            QCOMPARE(d.RzBitBtn3->text(), QStringLiteral("放弃"));
        }
        struct Case {
            const char* what;
            int key;
            bool ends;
        };
        // Each case builds a fresh dialog and resets DialogResultFlag. Only F4 and F3 set the
        // flag, and every key must hide the dialog.
        for (const Case c : {Case{"F4 exits", Qt::Key_F4, true}, Case{"Esc stays", Qt::Key_Escape, false},
                             Case{"F3 backs up and exits", Qt::Key_F3, true}}) {
            Sess().DialogResultFlag = false;
            TFxttc d;
            d.show();
            QVERIFY(QTest::qWaitForWindowActive(&d));
            QTest::keyClick(&d, Qt::Key(c.key));
            QVERIFY2(Sess().DialogResultFlag == c.ends, c.what);
            QVERIFY2(!d.isVisible(), c.what);
        }
        // Exactly one backup folder, made by the F3 case alone.
        QCOMPARE(QDir(t->appDir() + "autobak").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    }

    void exitFromMainWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("backupFails");
        QTest::addColumn<bool>("goOnAfterFailure");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("message");
        QTest::newRow("放弃 keeps running") << "RzBitBtn3" << false << false << false << QString();
        QTest::newRow("直接退出") << "RzBitBtn2" << false << false << true << QString();
        QTest::newRow("备份退出 with a backup") << "RzBitBtn1" << false << false << true << QString();
        QTest::newRow("备份退出, backup fails, stay") << "RzBitBtn1" << true << false << false << "备份失败，是否继续？";
        QTest::newRow("备份退出, backup fails, go on") << "RzBitBtn1" << true << true << true << "备份失败，是否继续？";
    }
    void exitFromMainWindow()
    {
        QFETCH(QString, button);
        QFETCH(bool, backupFails);
        QFETCH(bool, goOnAfterFailure);
        QFETCH(bool, closes);
        QFETCH(QString, message);
        auto t = TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        const QString backups = t->appDir() + QStringLiteral("backups");
        if (backupFails) {
            // Pointing the backup path below a regular file means no directory can be made there,
            // which forces the backup to fail.
            QFile plain(t->appDir() + QStringLiteral("plainfile"));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            t->fdm().SettingsFile->writeString(cfg::Dbpth, plain.fileName() + QStringLiteral("/bak"));
        } else {
            t->fdm().SettingsFile->writeString(cfg::Dbpth, backups);
        }
        // onModal presses the chosen exit button. confirmAnswers supplies the reply to the
        // "continue after a failed backup" question, which only the failing rows reach.
        ui::ScopedAnswerer ans;
        ans->onModal = clickExitButton(button);
        ans->confirmAnswers << goOnAfterFailure;
        TFmain w;
        // close() returns whether the window accepted closing, which must agree with the session
        // flag below.
        QCOMPARE(w.close(), closes);
        QCOMPARE(Sess().DialogResultFlag, closes);
        // Empty unless the backup failed and the continue question was asked.
        QCOMPARE(ans->last(), message);
        const bool backedUp = button == QLatin1String("RzBitBtn1") && !backupFails;
        QCOMPARE(QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), backedUp ? 1 : 0);
    }

    // ---- the global handler: only a lost connection ends the program ----
    void globalHandler_data()
    {
        // Kind 0 throws db::DbError carrying the lost-connection flag; kind 1 throws
        // std::runtime_error.
        QTest::addColumn<int>("kind"); // 0 DbError, 1 std::runtime_error
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<bool>("ends");
        // The rows show the match on 连接失败 is exact: the same text with a trailing mark is dropped,
        // while the lost flag ends the program whatever the text.
        QTest::newRow("db error 连接失败") << 0 << "连接失败" << false << true;
        QTest::newRow("lost connection, other text") << 0 << "server closed the connection" << true << true;
        QTest::newRow("plain error 连接失败") << 1 << "连接失败" << false << true;
        QTest::newRow("close text is dropped") << 0 << "连接失败！" << false << false;
        QTest::newRow("other error is dropped") << 1 << "boom" << false << false;
    }
    void globalHandler()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, lost);
        QFETCH(bool, ends);
        auto t = TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        ui::ScopedAnswerer ans;
        TFmain w;
        w.FormShow();
        bool ranAfter = false;
        // GuardedCall returns false when it catches an exception, and ranAfter stays false because
        // the throw leaves the lambda first.
        const bool finished = GuardedCall([&] {
            if (kind == 0)
                throw db::DbError(text, QSqlError(), false, lost);
            throw std::runtime_error(text.toStdString());
            ranAfter = true;
            return true;
        });
        QVERIFY(!finished && !ranAfter);
        QCOMPARE(ProgramEndRequested(), ends);
        // Ending the program closes the connection and stops Timer2; a dropped error leaves both
        // as they were.
        QCOMPARE(t->fdm().ADOCon.isOpen(), !ends);
        QCOMPARE(w.Timer2->isActive(), !ends);
        if (ends) {
            QCOMPARE(ans->messages, QStringList{"无法连接服务器,请检查网络或服务器是否正常！"});
            QCOMPARE(ans->captions, QStringList{"错误"});
        } else {
            QVERIFY(ans->messages.isEmpty());
        }
    }

    // ---- the age refresh: every client with a birth date, "*" untouched ----
    void clientAges_data() { testdb::addEngineRows(); }
    void clientAges()
    {
        QUVELA_TEST_DB(t);
        // A fixed date keeps the computed ages the same on every run.
        const QDate today(2024, 6, 15);
        auto add = [&](const QString& id, const QString& birth, const QString& age) {
            db::Sql(t->con(), "INSERT INTO Emp_jbzl(Empid, Emp_Birth, Empnl) VALUES(:id, :b, :nl)")
                .bind(":id", id).bind(":b", birth).bind(":nl", age).exec();
        };
        // From 2014-06-15 to 2024-06-15 is 3650 days plus three leap days (2016, 2020, 2024),
        // exactly ten years, so the age is 10.0. 548 days back gives 1.5.
        add("1", today.addDays(-3653).toString("yyyy-MM-dd"), "");   // 10.0 years
        add("2", today.addDays(-548).toString("yyyy-MM-dd"), "old");  // 1.5 years
        add("3", "*", "kept");
        add("4", "not a date", "kept too");
        // The returned 2 counts the rows whose birth date parsed; "*" and an unparseable date
        // leave their stored ages untouched.
        QCOMPARE(RefreshClientAges(t->con(), today), 2);
        auto age = [&](const QString& id) {
            return db::scalar(t->con(), "SELECT Empnl FROM Emp_jbzl WHERE Empid=:id", {{":id", id}}).toString();
        };
        QCOMPARE(age("1"), QStringLiteral("10.0岁"));
        QCOMPARE(age("2"), QStringLiteral("1.5岁"));
        QCOMPARE(age("3"), QStringLiteral("kept"));
        QCOMPARE(age("4"), QStringLiteral("kept too"));
    }

    // ---- "软件升级": a copy first; the upgrader only when it is there ----
    void upgradeWithoutUpgrader()
    {
        auto t = TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        ui::ScopedAnswerer ans;
        TFmain w;
        // Declining the first question must leave no databak folder and show nothing more.
        ans->confirmAnswers << false;
        w.N22Click();
        QCOMPARE(ans->messages.size(), 1); // only the question
        QVERIFY(!QDir(t->appDir() + "databak").exists());
        // With no decline queued, the second call copies the program into databak. It then reports
        // the missing TkUpdate as the third message.
        w.N22Click();
        QCOMPARE(ans->messages.size(), 3);
        QVERIFY(ans->last().contains(QStringLiteral("TkUpdate")));
        QVERIFY(QFile::exists(t->appDir() + "databak/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    }

    // ---- the tip window ----
    void tipWindow()
    {
        QString shown;
        {
            ui::ScopedAnswerer ans;
            // Reads the label text while ShowTip's dialog is modal, then returns without waiting.
            ans->onModal = [&](QDialog* d) {
                shown = d->findChild<QLabel*>("labtip")->text();
                return 0;
            };
            ShowTip(QStringLiteral("用户密码错误！"));
        }
        QCOMPARE(shown, QStringLiteral("用户密码错误！"));

        struct Case {
            int key;
            bool closes;
        };
        // Escape, Return and keypad Enter close the tip; other keys, including Space, leave it
        // open.
        for (const Case c : {Case{Qt::Key_Escape, true}, Case{Qt::Key_Return, true}, Case{Qt::Key_Enter, true},
                             Case{Qt::Key_A, false}, Case{Qt::Key_Space, false}}) {
            TFWxts w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTest::keyClick(&w, Qt::Key(c.key));
            QCOMPARE(w.isVisible(), !c.closes);
        }
        TFWxts w;
        const QSize size = w.size();
        // Sixty copies of one wide character, far more than one line holds, so the label must
        // wrap.
        w.labtip->setText(QString(60, QChar(0x5b57)));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // As wide as ever; as tall as its lines need, every one whole.
        QCOMPARE(w.width(), size.width());
        QVERIFY(w.labtip->wordWrap());
        // The label must be at least as tall as its wrapped text needs at its width, so no line is
        // cut off.
        QVERIFY(w.labtip->height() >= w.labtip->heightForWidth(w.labtip->width()));
        // The button closes the tip just as the closing keys do.
        QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
