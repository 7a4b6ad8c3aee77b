/*
 * Tests data maintenance: emptying chosen groups of tables, the maintenance window's permission
 * check and confirmation questions, backup and restore, and starting an external updater. kProbes
 * splits tables into countable parts, and kEmptied lists which parts each check box must zero.
 * fill adds rows with a fresh suffix each round, and counts snapshots every probe so before and
 * after can be compared. init gives each slot an Admin session at station 000 holding WH_SJ.
 * cleanup clears Fdm and QuitHook so no later slot sees a finished test's database or quit
 * counter.
 */
#include "common/TestDb.h"
#include "core/DataMaintenance.h"
#include "core/Dictionaries.h"
#include "core/Pdm.h"
#include "core/ProgramQuit.h"
#include "system/Pxtsjwh.h"
#include "core/Services.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>


namespace {

// A table (or part of one) that the initialisation may empty, keep or must leave alone.
struct Probe {
    // The key used in counts and in kEmptied.
    const char* name;
    const char* insert;  // %1: a suffix new in every round; null: seed rows only
    // A COUNT(*) over just this part of the table, for example the rows other than the seed row.
    const char* count;
};

// Several tables are split into added rows and seed rows (Syd '000', Users and UserQx 'Admin',
// Fkfs '00' and '01'), so the test can see the added rows go while the seeds stay. Syd and Fkfs
// insert one row with the flag FALSE and one with the default, and both must be emptied. Hd and
// Hdmx are split by kind, so each box must remove only its own kind.
const Probe kProbes[] = {
    {"Syd", "INSERT INTO Syd(syd_bm,SYD_MC,SYD_XTMR) VALUES('S%1','站',FALSE);INSERT INTO Syd(syd_bm,SYD_MC) VALUES('N%1','站')",
     "SELECT COUNT(*) FROM Syd WHERE syd_bm<>'000'"},
    {"SydDefault", nullptr, "SELECT COUNT(*) FROM Syd WHERE syd_bm='000'"},
    {"Users", "INSERT INTO Users(user_bh,user_mc) VALUES('U%1','员')", "SELECT COUNT(*) FROM Users WHERE user_bh<>'Admin'"},
    {"UsersAdmin", nullptr, "SELECT COUNT(*) FROM Users WHERE user_bh='Admin'"},
    {"UserQx", "INSERT INTO UserQx(Usercode) VALUES('U%1')", "SELECT COUNT(*) FROM UserQx WHERE Usercode<>'Admin'"},
    {"UserQxAdmin", nullptr, "SELECT COUNT(*) FROM UserQx WHERE Usercode='Admin'"},
    {"Fkfs", "INSERT INTO Fkfs(FKbm,Fkfsmc,Status) VALUES('F%1','卡',FALSE);INSERT INTO Fkfs(FKbm,Fkfsmc) VALUES('G%1','券')",
     "SELECT COUNT(*) FROM Fkfs WHERE FKbm NOT IN ('00','01')"},
    {"FkfsBuiltIn", nullptr, "SELECT COUNT(*) FROM Fkfs WHERE FKbm IN ('00','01')"},
    {"ygzl", "INSERT INTO ygzl(yggh) VALUES('Y%1')", "SELECT COUNT(*) FROM ygzl"},
    {"product", "INSERT INTO product(Proid) VALUES('P%1')", "SELECT COUNT(*) FROM product"},
    {"zkmx", "INSERT INTO zkmx(zklbbm,xmcode) VALUES('Z%1','X%1')", "SELECT COUNT(*) FROM zkmx"},
    {"Emp_jbzl", "INSERT INTO Emp_jbzl(Empid,EmpCard) VALUES('E%1','C%1')", "SELECT COUNT(*) FROM Emp_jbzl"},
    {"Emp_Pet", "INSERT INTO Emp_Pet(Petkey) VALUES('K%1')", "SELECT COUNT(*) FROM Emp_Pet"},
    {"lbxf", "INSERT INTO lbxf(Pkid) VALUES('L%1')", "SELECT COUNT(*) FROM lbxf"},
    {"Tlbxf", "INSERT INTO Tlbxf(Pkid) VALUES('T%1')", "SELECT COUNT(*) FROM Tlbxf"},
    {"Fkmx", "INSERT INTO Fkmx(fkZdh) VALUES('Z%1')", "SELECT COUNT(*) FROM Fkmx"},
    {"Jzzd", "INSERT INTO Jzzd(Zdh) VALUES('Z%1')", "SELECT COUNT(*) FROM Jzzd"},
    {"jfmx", "INSERT INTO jfmx(jfzdh) VALUES('J%1')", "SELECT COUNT(*) FROM jfmx"},
    {"kcmx", "INSERT INTO kcmx(bh) VALUES('B%1')", "SELECT COUNT(*) FROM kcmx"},
    {"HdJH", "INSERT INTO Hd(hddjh,hdlx) VALUES('JH%1','JH')", "SELECT COUNT(*) FROM Hd WHERE hdlx='JH'"},
    {"HdPD", "INSERT INTO Hd(hddjh,hdlx) VALUES('PD%1','PD')", "SELECT COUNT(*) FROM Hd WHERE hdlx='PD'"},
    {"HdDB", "INSERT INTO Hd(hddjh,hdlx) VALUES('DB%1','DB')", "SELECT COUNT(*) FROM Hd WHERE hdlx='DB'"},
    {"HdBS", "INSERT INTO Hd(hddjh,hdlx) VALUES('BS%1','BS')", "SELECT COUNT(*) FROM Hd WHERE hdlx='BS'"},
    {"HdLY", "INSERT INTO Hd(hddjh,hdlx) VALUES('LY%1','LY')", "SELECT COUNT(*) FROM Hd WHERE hdlx='LY'"},
    {"Hdmx1", "INSERT INTO Hdmx(Hdmxdh,hdmxzl) VALUES('M%1',1)", "SELECT COUNT(*) FROM Hdmx WHERE hdmxzl=1"},
    {"Hdmx2", "INSERT INTO Hdmx(Hdmxdh,hdmxzl) VALUES('M%1',2)", "SELECT COUNT(*) FROM Hdmx WHERE hdmxzl=2"},
    {"Hdmx3", "INSERT INTO Hdmx(Hdmxdh,hdmxzl) VALUES('M%1',3)", "SELECT COUNT(*) FROM Hdmx WHERE hdmxzl=3"},
    {"Hdmx4", "INSERT INTO Hdmx(Hdmxdh,hdmxzl) VALUES('M%1',4)", "SELECT COUNT(*) FROM Hdmx WHERE hdmxzl=4"},
    {"Hdmx5", "INSERT INTO Hdmx(Hdmxdh,hdmxzl) VALUES('M%1',5)", "SELECT COUNT(*) FROM Hdmx WHERE hdmxzl=5"},
    {"EMpBLJB", "INSERT INTO EMpBLJB(BL_id) VALUES('R%1')", "SELECT COUNT(*) FROM EMpBLJB"},
    {"EMPCF_Book", "INSERT INTO EMPCF_Book(CF_Blid) VALUES('R%1')", "SELECT COUNT(*) FROM EMPCF_Book"},
    {"EMPBLZS", "INSERT INTO EMPBLZS(ZS_blid) VALUES('R%1')", "SELECT COUNT(*) FROM EMPBLZS"},
    {"Emp_CF_KC", "INSERT INTO Emp_CF_KC(CFDh) VALUES('R%1')", "SELECT COUNT(*) FROM Emp_CF_KC"},
    // Never touched.
    {"EMP_Cz", "INSERT INTO EMP_Cz(Czdh) VALUES('C%1')", "SELECT COUNT(*) FROM EMP_Cz"},
    {"Emp_JcXm", "INSERT INTO Emp_JcXm(JcXmbm) VALUES('X%1')", "SELECT COUNT(*) FROM Emp_JcXm"},
    {"EmpMouth", "INSERT INTO EmpMouth(MEid) VALUES('M%1')", "SELECT COUNT(*) FROM EmpMouth"},
    {"Info_ZD", "INSERT INTO Info_ZD(ZD_Kind,ZD_name) VALUES('JLDW','n%1')", "SELECT COUNT(*) FROM Info_ZD"},
    {"ZKQx", "INSERT INTO ZKQx(ZKgh) VALUES('U%1')", "SELECT COUNT(*) FROM ZKQx"},
    {"base", "INSERT INTO base(code,mc) VALUES('W%1','库')", "SELECT COUNT(*) FROM base"},
    {"ghs", "INSERT INTO ghs(Ghscode) VALUES('G%1')", "SELECT COUNT(*) FROM ghs"},
    {"ProdKind", "INSERT INTO ProdKind(kinid) VALUES('K%1')", "SELECT COUNT(*) FROM ProdKind"},
    {"LbOrder", "INSERT INTO LbOrder(lb) VALUES('O%1')", "SELECT COUNT(*) FROM LbOrder"},
    {"xtcs", "INSERT INTO xtcs(code) VALUES('T%1')", "SELECT COUNT(*) FROM xtcs"},
};

// The probes each box empties, in the order of the boxes.
const QList<QSet<QString>> kEmptied{
    {"Syd"}, {"Users", "UserQx"}, {"Fkfs"}, {"ygzl"}, {"product", "zkmx"}, {"Emp_jbzl", "Emp_Pet"},
    {"lbxf", "Tlbxf", "Fkmx", "Jzzd"}, {}, {"jfmx"}, {"kcmx"}, {"HdJH", "Hdmx1"}, {"HdPD", "Hdmx4"},
    {"HdDB", "Hdmx2"}, {"HdBS", "Hdmx3"}, {"EMpBLJB", "EMPCF_Book", "EMPBLZS", "Emp_CF_KC"},
};

// Runs each probe's insert statements, split on ';', with %1 set to the round. In round 3, for
// example, Syd gets 'S3' and 'N3', so keys never clash with earlier rounds. Seed-only probes
// insert nothing.
void fill(const QSqlDatabase& con, int round)
{
    for (const Probe& p : kProbes)
        if (p.insert)
            for (const QString& sql : QString::fromUtf8(p.insert).split(QLatin1Char(';')))
                db::exec(con, sql.arg(round));
}

// Returns one row count per probe name, taken with the probe's count query.
QHash<QString, int> counts(const QSqlDatabase& con)
{
    QHash<QString, int> out;
    for (const Probe& p : kProbes)
        out.insert(QString::fromLatin1(p.name), db::scalar(con, QString::fromLatin1(p.count)).toInt());
    return out;
}

// Walks every log row and keeps the text of the last one the query returns. When kind is given, it
// also receives that row's trimmed xtrz_lb.
QString lastLog(const QSqlDatabase& con, QString* kind = nullptr)
{
    db::Sql q(con, QStringLiteral("SELECT xtrz_nr, xtrz_lb FROM xtrz"));
    q.exec();
    QString text;
    while (q.next()) {
        text = q.str(QStringLiteral("xtrz_nr"));
        if (kind)
            *kind = q.trimmed(QStringLiteral("xtrz_lb"));
    }
    return text;
}

// Returns the first *.bak file found anywhere under appDir + "autobak", or an empty string if
// there is none. appDir is joined without a separator, so it must already end with one.
QString findBackup(const QString& appDir)
{
    QDirIterator it(appDir + QStringLiteral("autobak"), {QStringLiteral("*.bak")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// The restore asks the operator's password first: typed into the prompt and confirmed.
void answerPassword(ui::ScriptedAnswerer& ans, const QString& password)
{
    // Only the restore's password prompt is filled in and checked. Any other dialog gets back
    // whatever result it already holds.
    ans.onModal = [password](QDialog* d) {
        if (auto* p = qobject_cast<TFhfyz*>(d)) {
            p->RzEdit1->setText(password);
            p->checkPassword();
        }
        return d->result();
    };
}

// Opens the file write-only, which replaces any existing content, then writes the bytes.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// An SQLite database with a table but without the version table.
void makeForeignDatabase(const QString& path, bool withVer)
{
    {
        // A separate connection name keeps this file apart from the test database's connection.
        // The inner block ends c before removeDatabase, which Qt requires.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        c.setDatabaseName(path);
        QVERIFY(c.open());
        db::exec(c, QStringLiteral("CREATE TABLE x (a INTEGER)"));
        // The version table with one row makes a file that looks versioned but still has none of
        // the system's tables.
        if (withVer) {
            db::exec(c, QStringLiteral("CREATE TABLE ver (ver1 VARCHAR(10))"));
            db::exec(c, QStringLiteral("INSERT INTO ver VALUES('1.0')"));
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
}

} // namespace

class TestMaintenance : public QObject {
    Q_OBJECT
private slots:
    // Runs before every slot. Starting from a fresh Session means no operator, station or right
    // leaks in from an earlier slot. WH_SJ is the right the window's initialisation checks.
    void init()
    {
        Sess() = Session();
        Sess().OperatorCode = QStringLiteral("Admin");
        Sess().StationCode = QStringLiteral("000");
        Sess().Rights.set(QStringLiteral("WH_SJ"), true);
    }
    // Runs after every slot. Fdm pointed into a test database that is now gone, and QuitHook may
    // capture a local counter.
    void cleanup()
    {
        Fdm = nullptr;
        QuitHook() = nullptr;
    }

    void logTextNamesOperatorTimeAndStation()
    {
        // The time is written as yyyy-MM-dd hh:mm:ss with zero padding, so 3 March at 8:09:10
        // gives 2024-03-05 08:09:10. The text ends with a blank, and the chosen captions are
        // appended after it.
        QCOMPARE(maint::initLogText(QStringLiteral("Admin"), QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)),
                                    QStringLiteral("001")),
                 QStringLiteral("Admin于2024-03-05 08:09:10;收银点001清理 "));
        // The groups must line up with kEmptied by index, one entry per box (15).
        QCOMPARE(maint::initGroups().size(), kEmptied.size());
    }

    void initialisationEmptiesExactlyTheListedTables_data() { testdb::addEngineRows(); }
    void initialisationEmptiesExactlyTheListedTables()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // The prefix is arbitrary text. initialise returns it with the captions of the chosen
        // groups appended.
        const QString prefix = QStringLiteral("Admin于…清理 ");
        const QList<maint::InitGroup>& groups = maint::initGroups();
        // One box at a time, then all of them, then none.
        QList<QList<int>> rounds;
        QList<int> all;
        for (int i = 0; i < groups.size(); ++i) {
            rounds << QList<int>{i};
            all << i;
        }
        rounds << all << QList<int>{};
        for (int r = 0; r < rounds.size(); ++r) {
            // Every round refills first, so parts emptied in an earlier round have rows again to
            // lose.
            fill(con, r);
            const QHash<QString, int> before = counts(con);
            QString expectedLog = prefix;
            QSet<QString> emptied;
            // The expected log joins the captions with no separator, in the order the boxes were
            // chosen.
            for (int g : rounds[r]) {
                expectedLog += groups[g].Caption;
                emptied += kEmptied[g];
            }
            QCOMPARE(maint::initialise(con, rounds[r], prefix), expectedLog);
            const QHash<QString, int> after = counts(con);
            for (const Probe& p : kProbes) {
                const QString name = QString::fromLatin1(p.name);
                // A probe must drop to zero exactly when one of the chosen boxes lists it. Every
                // other probe keeps its count. The message names the round, the probe and both
                // counts.
                QVERIFY2(after[name] == (emptied.contains(name) ? 0 : before[name]),
                         qPrintable(QStringLiteral("round %1, %2: %3 -> %4").arg(r).arg(name).arg(before[name]).arg(after[name])));
                // Seed-only probes never reach zero, whichever boxes are chosen.
                QVERIFY2(p.insert || after[name] > 0, qPrintable(name));  // the seeds stay
            }
            QString kind;
            QCOMPARE(lastLog(con, &kind), expectedLog);
            // Even the round with no box writes a log row of kind SC.
            QCOMPARE(kind, QStringLiteral("SC"));
        }

        // A statement that fails takes back every deletion before it, and no log row is written.
        fill(con, 99);
        const QHash<QString, int> before = counts(con);
        const int logs = db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM xtrz")).toInt();
        // kcmx belongs to box 9, the last of boxes 0 to 9 chosen below. Its statement fails only
        // after boxes 0 to 8 have deleted their rows.
        db::exec(con, QStringLiteral("DROP TABLE kcmx"));
        QList<int> upToStock;
        for (int i = 0; i <= 9; ++i)
            upToStock << i;
        // The failure surfaces as db::DbError, and every earlier deletion in the same call must be
        // undone.
        QVERIFY_THROWS_EXCEPTION(db::DbError, maint::initialise(con, upToStock, prefix));
        for (const Probe& p : kProbes) {
            const QString name = QString::fromLatin1(p.name);
            // kcmx is skipped because its table no longer exists to count.
            if (name != QLatin1String("kcmx"))
                QCOMPARE(db::scalar(con, QString::fromLatin1(p.count)).toInt(), before[name]);
        }
        // The failed run added no log row.
        QCOMPARE(db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM xtrz")).toInt(), logs);
    }

    void windowAsksThreeTimesBeforeEmptying_data() { testdb::addEngineRows(); }
    void windowAsksThreeTimesBeforeEmptying()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        db::exec(t->con(), QStringLiteral("INSERT INTO ygzl(yggh) VALUES('001')"));
        const auto staff = [&] { return db::scalar(t->con(), QStringLiteral("SELECT COUNT(*) FROM ygzl")).toInt(); };
        ui::ScopedAnswerer ans;
        TFxtsjwh w;
        // There are 15 boxes in kEmptied's order. Box 3 empties ygzl, which holds the one staff
        // row inserted above.
        QCOMPARE(w.InitBoxes.size(), 15);
        QCOMPARE(w.InitBoxes[3]->text(), QStringLiteral("员工信息"));
        w.InitBoxes[3]->setChecked(true);

        // Without WH_SJ the click yields only the refusal message and asks nothing.
        Sess().Rights.set(QStringLiteral("WH_SJ"), false);
        w.RzBitBtn7Click();
        QCOMPARE(ans->messages, QStringList({QStringLiteral("对不起，您没有该操作权限！")}));
        Sess().Rights.set(QStringLiteral("WH_SJ"), true);

        // No at the first question, then a backup and no at the last: nothing is emptied.
        ans->messages.clear();
        // Answers are used in order. The first click takes false and stops at the first question.
        // The second click answers yes, yes to the backup, and no at the last question. That makes
        // four messages, with the last question at index 3, and leaves a backup behind.
        ans->confirmAnswers << false << true << true << false;
        w.RzBitBtn7Click();
        w.RzBitBtn7Click();
        QCOMPARE(ans->messages.size(), 4);
        QCOMPARE(ans->messages[0], QStringLiteral("此操作将会删除勾选项的对应数据，建议你备份后再进行此操作，是否继续？"));
        QCOMPARE(ans->messages[3], QStringLiteral("本次确认后选择项的数据将会被清除，可能该数据清理后将无法恢复，是否继续？"));
        QVERIFY(!findBackup(Fdm->AppDir).isEmpty());
        QCOMPARE(staff(), 1);

        // Yes, no backup, yes.
        ans->messages.clear();
        // Yes, no backup, yes: three questions plus the success message make four, and the staff
        // table is emptied.
        ans->confirmAnswers << true << false << true;
        w.RzBitBtn7Click();
        QCOMPARE(ans->last(), QStringLiteral("初始化成功！"));
        QCOMPARE(ans->messages.size(), 4);
        QCOMPARE(staff(), 0);
        // The log row begins with the operator and ends with station 000 and the caption of box 3.
        QVERIFY(lastLog(t->con()).startsWith(QStringLiteral("Admin于")));
        QVERIFY(lastLog(t->con()).endsWith(QStringLiteral(";收银点000清理 员工信息")));
    }

    void restoreFromABackupEndsTheProgram_data() { testdb::addEngineRows(); }
    void restoreFromABackupEndsTheProgram()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QString kind = QStringLiteral("JLDW");
        QCOMPARE(dict::add(t->con(), kind, QStringLiteral("备份前")), dict::Result::Done);
        // BackupDatabase reports 1 here, and the file it writes is then looked up under autobak.
        QCOMPARE(BackupDatabase(), 1);
        const QString backup = findBackup(Fdm->AppDir);
        QVERIFY(!backup.isEmpty());
        // After the backup, one entry is added and the first entry is removed, so the live data
        // differ from the backup. Only the restore can bring back the pre-backup list.
        QCOMPARE(dict::add(t->con(), kind, QStringLiteral("备份后")), dict::Result::Done);
        QCOMPARE(dict::remove(t->con(), kind, dict::entries(t->con(), kind)[0].Code), dict::Result::Done);

        int quits = 0;
        // Counts quit requests instead of ending the test process.
        QuitHook() = [&quits] { ++quits; };
        ui::ScopedAnswerer ans;
        // The next file-open dialog answers with the backup just made.
        ans->nextOpenFile = backup;
        answerPassword(ans.get(), QString());  // Admin's password is still empty
        TFxtsjwh w;
        // The folder choice proposes its own name; the restore proposes "Quvela".
        w.RzBitBtn1Click();
        QCOMPARE(ans->proposedSaveFile, QStringLiteral("牙科门诊数据备份"));
        w.RzBitBtn4Click();
        QCOMPARE(ans->proposedOpenFile, QStringLiteral("Quvela"));
        // The restore reports success. It then reports the missing updater at the path updaterPath
        // gives, and last asks for a restart. The program is asked to quit exactly once.
        QCOMPARE(ans->messages,
                 QStringList({QStringLiteral("数据恢复成功！"),
                              QStringLiteral("没有找到数据库升级程序：%1，请在重新进入前运行它！")
                                  .arg(maint::updaterPath(Fdm->AppDir)),
                              QStringLiteral("软件退出后重新进入！")}));
        QCOMPARE(quits, 1);
        // The connection is open on the restored data.
        QVERIFY(Fdm->ADOCon.isOpen());
        // After the restore the kind holds only the pre-backup entry, and new entries can still be
        // added.
        QCOMPARE(dict::names(Fdm->ADOCon, kind), QStringList({QStringLiteral("备份前")}));
        QCOMPARE(dict::add(Fdm->ADOCon, kind, QStringLiteral("恢复后")), dict::Result::Done);
        // The clients' search text is kept by the system's own trigger again, not the archive's.
        db::exec(Fdm->ADOCon, QStringLiteral("INSERT INTO Emp_jbzl(Empid,Empname) VALUES('0000000901','恢复后客户')"));
        QCOMPARE(db::scalar(Fdm->ADOCon, QStringLiteral("SELECT COUNT(*) FROM Emp_search WHERE Empid='0000000901'")).toInt(), 1);
        // Leftover *.old* or *.restore* files in AppDir are checked only when the engine is not
        // Postgres.
        if (!t->isPostgres()) {
            const QStringList left = QDir(Fdm->AppDir).entryList({QStringLiteral("*.old*"), QStringLiteral("*.restore*")});
            QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
        }
    }

    void restoreRefusesWhatIsNotABackup_data() { testdb::addEngineRows(); }
    void restoreRefusesWhatIsNotABackup()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        // A known entry shows, after each refusal, that the live data were left as they were.
        QCOMPARE(dict::add(t->con(), QStringLiteral("GG"), QStringLiteral("10ml")), dict::Result::Done);
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("text.bak"));
        writeFile(text, "这不是数据库\n");
        const QString empty = dir.filePath(QStringLiteral("empty.bak"));
        writeFile(empty, QByteArray());
        const QString foreign = dir.filePath(QStringLiteral("foreign.bak"));
        // Two foreign files: one without a version table, and one with a version row but no system
        // tables.
        makeForeignDatabase(foreign, false);
        const QString wrongEngine = dir.filePath(QStringLiteral("embedded.bak"));
        makeForeignDatabase(wrongEngine, true);
        // A file with a version row but without the system's tables is no backup either (and an
        // embedded database is no archive of the server).
        QStringList refused{text, empty, foreign, dir.filePath(QStringLiteral("missing.bak")), wrongEngine};
        for (const QString& file : refused) {
            QString detail;
            QCOMPARE(maint::restore(*Fdm, file, &detail), maint::RestoreResult::NotABackup);
            // After each refusal the connection is still open and the GG entry is still there.
            QVERIFY(Fdm->ADOCon.isOpen());
            QCOMPARE(dict::names(Fdm->ADOCon, QStringLiteral("GG")), QStringList({QStringLiteral("10ml")}));
        }

        int quits = 0;
        QuitHook() = [&quits] { ++quits; };
        ui::ScopedAnswerer ans;
        ans->nextOpenFile = text;
        answerPassword(ans.get(), QString());
        TFxtsjwh w;
        // Through the window, a refused file gives a single failure message and no quit request.
        w.RzBitBtn4Click();
        QCOMPARE(ans->messages, QStringList({QStringLiteral("数据恢复失败！所选文件不是本系统的数据库备份。")}));
        QCOMPARE(quits, 0);
    }

    void updaterStartsWhenItIsThere()
    {
        QTemporaryDir dir;
        const QString appDir = dir.path() + QLatin1Char('/');
        // Before the updater file exists, startUpdater reports Missing.
        QCOMPARE(maint::startUpdater(appDir), maint::UpdaterStart::Missing);
        const QString marker = dir.filePath(QStringLiteral("ran"));
        writeFile(maint::updaterPath(appDir), QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        // The script must be executable by its owner to be started.
        QFile::setPermissions(maint::updaterPath(appDir), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(maint::startUpdater(appDir), maint::UpdaterStart::Started);
        // startUpdater returns before the script has run, so the marker file is polled for up to
        // 120 s.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 120000);
    }
};

// Builds the application and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
