/*
 * Tests the system parameters: reading xtcs rows with defaults and reported odd values, the stored
 * rounding texts, the front desk, prescription and storeroom saves and their rollbacks, the
 * reminder keys in the settings file, and the parameters and input-method windows. Database tests
 * run once per engine from addEngineRows, with Fdm pointed at that test's database before any save
 * or window. init resets the global session to Admin holding WH_CS, and cleanup clears Fdm and
 * QuitHook, so no test inherits another's rights, database or hook. The row helper joins several
 * columns of one xtcs row into a single text, so one comparison checks them all.
 */
#include "common/TestDb.h"
#include "core/IniFile.h"
#include "core/Pdm.h"
#include "core/ProgramQuit.h"
#include "system/Pxtcssz.h"
#include "system/Pxtsrf.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "core/SystemParams.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace sysparams;

namespace {

// code -> "Bitvalue|Intvalue|Intvalue1|Zmvalue|Zmvalue1" of the columns that still exist.
QString row(const QSqlDatabase& con, const QString& code, const QString& columns)
{
    // The column list is pasted into the SQL text while the code is bound, so only fixed column
    // names from the tests belong here.
    db::Sql q(con, QStringLiteral("SELECT %1 FROM xtcs WHERE code=:c").arg(columns));
    q.bind(QStringLiteral(":c"), code).exec();
    // A missing row reads as <missing> rather than throwing, so the comparison fails with a
    // readable value.
    if (!q.next())
        return QStringLiteral("<missing>");
    QStringList out;
    for (const QString& c : columns.split(QLatin1Char(',')))
        out << (c == QLatin1String("Bitvalue") ? (q.toBool(c) ? QStringLiteral("T") : QStringLiteral("F")) : q.trimmed(c));
    return out.join(QLatin1Char('|'));
}

int logRows(const QSqlDatabase& con, const QString& text)
{
    // Counts log rows whose text matches exactly.
    return db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM xtrz WHERE xtrz_nr=:t"), {{QStringLiteral(":t"), text}}).toInt();
}

} // namespace

class TestParameters : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The session is a global; replacing it per test keeps one test's rights and settings from
        // reaching the next.
        Sess() = Session();
        Sess().OperatorCode = QStringLiteral("Admin");
        Sess().Rights.set(QStringLiteral("WH_CS"), true);
    }
    void cleanup()
    {
        // Fdm points into a test database that ends with the test; clearing it and the hook keeps
        // either from reaching the next test.
        Fdm = nullptr;
        QuitHook() = nullptr;
    }

    void defaultsWhenRowsAreMissingOrOdd_data() { testdb::addEngineRows(); }
    void defaultsWhenRowsAreMissingOrOdd()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        const Params d = load(con);
        QCOMPARE(d.DueRounding.way, RoundWay::Unset);
        QCOMPARE(d.DueRounding.to, RoundTo::Fen);
        QVERIFY(d.DueRounding.unknown.isEmpty());
        QCOMPARE(d.PointsRate, 1);            // one yuan per point without a row
        QCOMPARE(d.PrescriptionPrint, int(AskToPrint));
        QVERIFY(d.StoreroomEnabled);          // the storeroom is on without a row
        QVERIFY(!d.LockSalePrice && !d.HidePrescriptionAmounts && !d.NoChargeFromRecord && !d.EndBoardingOnCheckout);

        // Values no box stands for read as none, and are reported; codes are matched trimmed.
        db::exec(con, QStringLiteral("INSERT INTO xtcs(code,Zmvalue,Zmvalue1) VALUES('JZYSJE','x','0.000')"));
        // 5 is not one of the print choices and reads back as AskToPrint.
        db::exec(con, QStringLiteral("INSERT INTO xtcs(code,Intvalue1) VALUES('CF_PRINT',5)"));
        // The trailing space in the code still matches, so the explicit rate 0 is read.
        db::exec(con, QStringLiteral("INSERT INTO xtcs(code,Intvalue) VALUES('YUAN_JF ',0)"));
        // An explicit false turns the storeroom off; only a missing row counts as on.
        db::exec(con, QStringLiteral("INSERT INTO xtcs(code,Bitvalue) VALUES('CF_KFGL',FALSE)"));
        // The odd rounding texts are reported as a warning, Zmvalue1 before Zmvalue; ignoreMessage
        // also makes the test fail if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("JZYSJE.*Zmvalue1=0.000, Zmvalue=x")));
        const Params o = load(con);
        QCOMPARE(o.DueRounding.way, RoundWay::Unset);
        QCOMPARE(o.DueRounding.to, RoundTo::Fen);
        QCOMPARE(o.DueRounding.unknown, QStringLiteral("Zmvalue1=0.000, Zmvalue=x"));
        QCOMPARE(o.PrescriptionPrint, int(AskToPrint));
        QCOMPARE(o.PointsRate, 0);
        QVERIFY(!o.StoreroomEnabled);
    }

    // Each rounding choice is stored as the parameters window has always written it and reads
    // back as itself, trimmed.
    void roundingChoicesKeepTheirStoredTexts()
    {
        const struct { RoundTo to; const char* text; } tos[] = {
            {RoundTo::Fen, "0.00"}, {RoundTo::Jiao, "0.0"}, {RoundTo::Yuan, "0"}};
        const struct { RoundWay way; const char* text; } ways[] = {
            {RoundWay::Unset, ""}, {RoundWay::HalfUp, "45"}, {RoundWay::CutOff, "-"}, {RoundWay::Up, "+"}};
        for (const auto& t : tos) {
            for (const auto& w : ways) {
                QCOMPARE(storedText(t.to), QString::fromLatin1(t.text));
                QCOMPARE(storedText(w.way), QString::fromLatin1(w.text));
                // Every pair of texts is padded with a space, the way text in front and the to
                // text behind, to show roundingOf trims both, including the empty Unset text.
                const Rounding r = roundingOf(QLatin1Char(' ') + storedText(w.way), storedText(t.to) + QLatin1Char(' '));
                QCOMPARE(r.to, t.to);
                QCOMPARE(r.way, w.way);
                QVERIFY(r.unknown.isEmpty());
            }
        }
    }

    void savesRewriteRowsInOneTransaction_data() { testdb::addEngineRows(); }
    void savesRewriteRowsInOneTransaction()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        Params p;
        p.DueRounding.way = RoundWay::Up;
        p.DueRounding.to = RoundTo::Jiao;
        p.LockSalePrice = true;
        p.PointsRate = 20;
        p.HidePrescriptionAmounts = true;
        p.PrescriptionPrint = NeverPrint;
        // The two saves take the same Params but write separate codes; together they make the six
        // rows counted below.
        QVERIFY(saveFrontDesk(con, p));
        QVERIFY(savePrescription(con, p));
        QVERIFY(saveFrontDesk(con, p));  // saved twice: still one row per code
        QCOMPARE(db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM xtcs")).toInt(), 6);
        const Params back = load(con);
        QCOMPARE(back.DueRounding.way, RoundWay::Up);
        QCOMPARE(back.DueRounding.to, RoundTo::Jiao);
        QVERIFY(back.LockSalePrice && back.HidePrescriptionAmounts && !back.NoChargeFromRecord);
        QCOMPARE(back.PointsRate, 20);
        QCOMPARE(back.PrescriptionPrint, int(NeverPrint));

        // Values the window never offers are refused before anything is written.
        Params bad = p;
        // A negative rate and print choice 3 are refused: the saves return false without throwing.
        bad.PointsRate = -1;
        QVERIFY(!saveFrontDesk(con, bad));
        bad = p;
        bad.PrescriptionPrint = 3;
        QVERIFY(!savePrescription(con, bad));

        // The last statement of each save fails: the rows written before it go back too.
        db::exec(con, QStringLiteral("ALTER TABLE xtcs DROP COLUMN Intvalue"));
        db::exec(con, QStringLiteral("ALTER TABLE xtcs DROP COLUMN Intvalue1"));
        Params next;
        next.DueRounding.way = RoundWay::HalfUp;
        next.LockSalePrice = false;
        next.PointsRate = 3;
        next.HidePrescriptionAmounts = false;
        next.NoChargeFromRecord = true;
        next.PrescriptionPrint = PrintAtOnce;
        QVERIFY_THROWS_EXCEPTION(db::DbError, saveFrontDesk(con, next));
        QVERIFY_THROWS_EXCEPTION(db::DbError, savePrescription(con, next));
        const QString cols = QStringLiteral("Bitvalue,Zmvalue,Zmvalue1");
        QCOMPARE(row(con, QStringLiteral("JZYSJE"), cols), QStringLiteral("F|+|0.0"));
        QCOMPARE(row(con, QStringLiteral("CHANGE_PRICE"), cols), QStringLiteral("T||"));
        QCOMPARE(row(con, QStringLiteral("CF_SHOW_JE"), cols), QStringLiteral("T||"));
        QCOMPARE(row(con, QStringLiteral("CF_HJSF"), cols), QStringLiteral("F||"));
        QCOMPARE(db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM xtcs")).toInt(), 6);
    }

    void storeroomSaveIsAllOrNothing_data() { testdb::addEngineRows(); }
    void storeroomSaveIsAllOrNothing()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // The test database's own settings file, which the store code is written to.
        IniFile& ini = *Fdm->SettingsFile;
        // The store code is written trimmed, CF_KFGL is set false and one log row records it.
        QVERIFY(saveStoreroom(con, false, ini, QStringLiteral(" 001 ")));
        QCOMPARE(ini.readString(cfg::BASE, QString()), QStringLiteral("001"));
        QCOMPARE(row(con, QStringLiteral("CF_KFGL"), QStringLiteral("Bitvalue")), QStringLiteral("F"));
        QCOMPARE(logRows(con, QStringLiteral("关闭药房管理")), 1);

        // A settings file that cannot be written undoes the parameter and its log row.
        QTemporaryDir dir;
        // The file's folder does not exist, so writing fails: the save returns false and the
        // database row and its log row stay as before.
        IniFile unwritable(dir.filePath(QStringLiteral("missing/System.ini")));
        QVERIFY(!saveStoreroom(con, true, unwritable, QStringLiteral("002")));
        // A blank store code is refused as well, and the settings keep 001.
        QVERIFY(!saveStoreroom(con, true, ini, QStringLiteral("  ")));
        QCOMPARE(row(con, QStringLiteral("CF_KFGL"), QStringLiteral("Bitvalue")), QStringLiteral("F"));
        QCOMPARE(logRows(con, QStringLiteral("启用药房管理")), 0);
        QCOMPARE(ini.readString(cfg::BASE, QString()), QStringLiteral("001"));
    }

    // Reminders live only in the settings file, each key in a section of its own name.
    void reminderKeysEachInTheirSection()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("System.ini"));
        IniFile ini(path);
        // A file without the keys gives every reminder on and ExpiryDays -1.
        const Reminders d = loadReminders(ini);
        QVERIFY(d.Vaccination && d.Appointment && d.Grooming && d.Checkup && d.StockAlarm && d.BoardingDue && d.StayDue
                && d.Notices);
        QCOMPARE(d.ExpiryDays, -1);

        Reminders r;
        r.Appointment = false;
        r.StockAlarm = false;
        r.Notices = false;
        r.ExpiryDays = 30;
        QVERIFY(saveReminders(ini, r));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        const struct {
            const char* key;
            const char* value;
        } expected[] = {{"YMTX", "1"}, {"YYTX", "0"}, {"MRTX", "1"}, {"TJTX", "1"}, {"KCBJ", "0"},
                        {"YXQTX", "30"}, {"JYTX", "1"}, {"ZYTX", "1"}, {"TZGG", "0"}};
        for (const auto& e : expected) {
            // Each key must be written as its own section followed by one line, e.g. [YXQTX] then
            // YXQTX=30; the flags are written as 1 and 0.
            const QString line = QStringLiteral("[%1]\n%1=%2").arg(QLatin1String(e.key), QLatin1String(e.value));
            QVERIFY2(text.contains(line), qPrintable(line));
        }
        const Reminders back = loadReminders(ini);
        QVERIFY(!back.Appointment && !back.StockAlarm && !back.Notices && back.Vaccination);
        QCOMPARE(back.ExpiryDays, 30);
        r.ExpiryDays = -2;
        // -2 is refused and the stored 30 remains.
        QVERIFY(!saveReminders(ini, r));
        QCOMPARE(loadReminders(ini).ExpiryDays, 30);
    }

    void windowShowsDefaultsAndEndsTheProgram_data() { testdb::addEngineRows(); }
    void windowShowsDefaultsAndEndsTheProgram()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        // A second store, so the store choice lists two entries and the session's warehouse codes
        // hold 000 and 001.
        db::exec(t->con(), QStringLiteral("INSERT INTO base(code,mc) VALUES('001','二号库')"));
        Fdm->SettingsFile->writeString(cfg::BASE, QStringLiteral("001"));
        int quits = 0;
        // Counting QuitHook calls shows which saves end the program.
        QuitHook() = [&quits] { ++quits; };
        ui::ScopedAnswerer ans;

        TFxtcssz w;
        QCOMPARE(w.RzPageControl1->currentIndex(), 0);
        // Only the first page is shown; tabs 1 and 2 are hidden.
        QVERIFY(!w.RzPageControl1->isTabVisible(1) && !w.RzPageControl1->isTabVisible(2));
        // With no rows the rate shows 1 and the expiry days -1, the same defaults load and
        // loadReminders give.
        QCOMPARE(w.RzSpinEdit1->value(), 1);
        QVERIFY(w.RzCheckBox11->isChecked());
        QCOMPARE(w.RzComboBox1->currentText(), QStringLiteral("二号库"));
        QCOMPARE(Sess().WarehouseCodes, QStringList({QStringLiteral("000"), QStringLiteral("001")}));
        QCOMPARE(w.RzSpinEdit2->value(), -1);

        // Ticking one box of a group unticks the others.
        w.RzCheckBox8->setChecked(true);
        // Boxes 8 and 10 form one group, 6 and 7 another; in each, the later tick wins.
        w.RzCheckBox10->setChecked(true);
        QVERIFY(!w.RzCheckBox8->isChecked());
        w.RzCheckBox6->setChecked(true);
        w.RzCheckBox7->setChecked(true);
        QVERIFY(!w.RzCheckBox6->isChecked());

        // Without the right nothing is saved.
        Sess().Rights.set(QStringLiteral("WH_CS"), false);
        w.RzBitBtn12Click();
        QCOMPARE(ans->last(), QStringLiteral("对不起，您没有该操作权限！"));
        QCOMPARE(db::scalar(t->con(), QStringLiteral("SELECT COUNT(*) FROM xtcs")).toInt(), 0);
        Sess().Rights.set(QStringLiteral("WH_CS"), true);

        // Rate 0 turns points off in the session, and the stored rounding follows the boxes ticked
        // above; this save does not end the program.
        w.RzSpinEdit1->setValue(0);
        w.RzBitBtn12Click();
        QCOMPARE(ans->last(), QStringLiteral("保存成功,请重新启动前台软件！"));
        QCOMPARE(load(t->con()).DueRounding.way, RoundWay::Up);
        QCOMPARE(load(t->con()).DueRounding.to, RoundTo::Jiao);
        QVERIFY(!Sess().PointsOn);
        QCOMPARE(quits, 0);

        w.RzSpinEdit2->setValue(15);
        w.RzCheckBox12->setChecked(false);
        // The reminder save writes the settings file, updates the session's expiry days and ends
        // the program once.
        w.RzBitBtn5Click();
        QCOMPARE(ans->last(), QStringLiteral("保存成功,重新启动软件后生效！"));
        QCOMPARE(quits, 1);
        QCOMPARE(Fdm->SettingsFile->readInteger(cfg::YXQTX, 0), 15);
        QVERIFY(!Fdm->SettingsFile->readBool(cfg::KCBJ, true));
        QCOMPARE(Sess().ExpiryReminderDays, 15);

        w.RzComboBox1->setCurrentIndex(0);
        // Index 0 picks store 000; the storeroom save ends the program again, updates the session
        // and stores CF_KFGL, now reading on.
        w.RzBitBtn3Click();
        QCOMPARE(quits, 2);
        QCOMPARE(Fdm->SettingsFile->readString(cfg::BASE, QString()), QStringLiteral("000"));
        QCOMPARE(Sess().StoreCode, QStringLiteral("000"));
        QVERIFY(load(t->con()).StoreroomEnabled);  // a missing row saved as it counts: on
    }

    void inputMethodAndPictureKeys()
    {
        // SQLite only, with no engine rows, since this window uses only the settings file.
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        IniFile& ini = *Fdm->SettingsFile;
        ini.writeString(cfg::GXPic, QStringLiteral("/pictures/old.jpg"));
        ui::ScopedAnswerer ans;
        const QStringList methods{QStringLiteral("fcitx5"), QStringLiteral("ibus")};
        // The window gets the installed input methods; the settings hold none yet, so the combo
        // starts empty.
        TFxtsrf w(nullptr, &methods);
        QCOMPARE(w.RzComboBox1->currentText(), QString());
        QVERIFY(!w.RzCheckBox1->isChecked());
        QCOMPARE(w.RzEdit1->text(), QStringLiteral("/pictures/old.jpg"));
        // The open-file answer is preset, so the browse button fills the picture path with it.
        ans->nextOpenFile = QStringLiteral("/pictures/new.png");
        w.RzBitBtn3Click();
        QCOMPARE(w.RzEdit1->text(), QStringLiteral("/pictures/new.png"));
        // A name that is not installed is kept as typed.
        w.RzComboBox1->setEditText(QStringLiteral(" 云笺拼音 "));
        w.RzCheckBox1->setChecked(true);
        w.RzBitBtn1Click();
        QCOMPARE(ans->last(), QStringLiteral("保存成功！"));
        QCOMPARE(ini.readString(cfg::GXsrf, QString()), QStringLiteral("云笺拼音"));
        QVERIFY(ini.readBool(cfg::GXclose, false));
        QCOMPARE(ini.readString(cfg::GXPic, QString()), QStringLiteral("/pictures/new.png"));
        // Clearing the picture stores an empty name.
        TFxtsrf again(nullptr, &methods);
        QCOMPARE(again.RzComboBox1->currentText(), QStringLiteral("云笺拼音"));
        again.RzEdit1->clear();
        again.RzBitBtn1Click();
        // The emptied picture is still written as a key with an empty value, not removed, so the
        // default ? is not returned.
        QVERIFY(ini.hasKey(QStringLiteral("GXPic"), QStringLiteral("GXPic1")));
        QCOMPARE(ini.readString(cfg::GXPic, QStringLiteral("?")), QString());
    }
};

QTEST_MAIN(TestParameters)
#include "tst_parameters.moc"
