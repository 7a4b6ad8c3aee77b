/*
 * Tests the station functions on each database engine (numbering, adding, renaming, deleting,
 * saving menu groups and print settings), then the windows that list, add and choose stations and
 * printers, and the links that open the report designer. Each test points the global Fdm at its
 * own test database before touching code that reads it, and sets it back to null at the end.
 * Operator answers the modal windows the code under test opens, and login() fills the session the
 * windows and access checks read.
 */
#include "common/TestDb.h"
#include "system/PWxts.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "system/Pmain.h"
#include "system/Psydsz.h"
#include "core/PsydStations.h"
#include "system/Psydxx.h"
#include "system/Psydxz.h"
#include "system/Psydyj.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"
#include "platform/report/ReportDesigner.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace stations;

namespace {

// Answers modal windows: tips are recorded, the password prompt gets `password` typed.
struct Operator {
    // While an Operator lives, this answerer handles every modal window; stationWindows later
    // replaces its onModal, which stops tips being recorded.
    ui::ScopedAnswerer ans;
    QStringList tips;
    QString password;
    int prompts = 0;
    Operator()
    {
        // Each modal window is answered with 0 once looked at; tips are kept in order, so a test
        // can takeLast() the newest one.
        ans->onModal = [this](QDialog* d) {
            if (auto* tip = qobject_cast<TFWxts*>(d))
                tips << tip->labtip->text();
            if (auto* p = qobject_cast<TFxtyzm*>(d)) {
                ++prompts;
                // Types whatever `password` holds at that moment and presses confirm, so a test
                // can change it between attempts to see a refusal and then an opening.
                p->RzEdit1->setText(password);
                p->RzBitBtn9Click();
            }
            return 0;
        };
    }
};

// Clearing the rights first drops any left by an earlier test; JC_ZDSZ is then the only right
// held, the one the designer access check needs.
void login(const QString& op = QStringLiteral("Admin"))
{
    Session& s = Sess();
    s.OperatorCode = op;
    s.StationCode = QStringLiteral("000");
    s.Rights.clear();
    s.Rights.set(QStringLiteral("JC_ZDSZ"), true);
}

} // namespace

class TestStations : public QObject {
    Q_OBJECT
private slots:
    void numberingAddAndRename_data() { testdb::addEngineRows(); }
    void numberingAddAndRename()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // A fresh database already holds station "000", so the first free code is "001"; after the
        // two adds the list has three rows.
        QCOMPARE(nextCode(con), QStringLiteral("001"));
        // Code and name are stored trimmed: " 001 " saves as "001" and the name loses its spaces,
        // as the find below shows.
        QCOMPARE(add(con, QStringLiteral(" 001 "), QStringLiteral(" 二号前台 ")), SaveResult::Saved);
        QCOMPARE(add(con, QStringLiteral("002"), QStringLiteral("三号前台")), SaveResult::Saved);
        // The next code is one above the highest, kept at three digits: with 000, 001 and 002 it
        // is "003".
        QCOMPARE(nextCode(con), QStringLiteral("003"));
        // Refusals change nothing.
        QCOMPARE(add(con, QStringLiteral("001"), QStringLiteral("重复")), SaveResult::CodeExists);
        // A code of only spaces counts as empty once trimmed, as does a name of one space.
        QCOMPARE(add(con, QStringLiteral("  "), QStringLiteral("无码")), SaveResult::EmptyCode);
        QCOMPARE(add(con, QStringLiteral("009"), QStringLiteral(" ")), SaveResult::EmptyName);
        QCOMPARE(list(con).size(), 3);
        // A new station shows no menu group, prints nothing and is no default.
        const Station s = *find(con, QStringLiteral("001"));
        QCOMPARE(s.Name, QStringLiteral("二号前台"));
        QVERIFY(!s.SystemDefault && !s.FrontDesk && !s.Maintenance && !s.PrintOn && !s.Drawer && !s.PreviewFirst);
        QCOMPARE(rename(con, QStringLiteral("001"), QStringLiteral("收银台A")), SaveResult::Saved);
        QCOMPARE(find(con, QStringLiteral("001"))->Name, QStringLiteral("收银台A"));
        // Renaming an unknown code reports NotFound and adds nothing.
        QCOMPARE(rename(con, QStringLiteral("777"), QStringLiteral("无此站")), SaveResult::NotFound);
        // Deleting the highest code lets it be used again; an empty table starts at "000".
        QCOMPARE(remove(con, QStringLiteral("002")), DeleteResult::Deleted);
        // With 002 gone the highest is 001, so 002 is offered again; once the table is emptied by
        // SQL the numbering starts at "000".
        QCOMPARE(nextCode(con), QStringLiteral("002"));
        db::exec(con, QStringLiteral("DELETE FROM Syd"));
        QCOMPARE(nextCode(con), QStringLiteral("000"));
        Fdm = nullptr;
    }

    void deleteAndSettings_data() { testdb::addEngineRows(); }
    void deleteAndSettings()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // The system default station refuses deletion and is still there afterwards.
        QCOMPARE(remove(con, QStringLiteral("000")), DeleteResult::SystemDefault);
        QVERIFY(find(con, QStringLiteral("000")).has_value());
        QCOMPARE(remove(con, QStringLiteral("123")), DeleteResult::NotFound);

        QCOMPARE(add(con, QStringLiteral("001"), QStringLiteral("二号前台")), SaveResult::Saved);
        Station s = *find(con, QStringLiteral("001"));
        s.FrontDesk = true;
        s.Maintenance = true;
        // Menu groups and printing are saved by separate calls; the read-back shows groups not set
        // stay false.
        QVERIFY(saveMenuGroups(con, s));
        s.PrintOn = true;
        s.DrawerPrinter = QStringLiteral(" POS-80 ");
        s.PaperWidth = QStringLiteral("80");
        // Copies 0 comes back as 1; the printer name, title and footer come back trimmed.
        s.Copies = 0;
        s.Drawer = true;
        s.Title1 = QStringLiteral("  宠物医院 ");
        s.Footer2 = QStringLiteral("谢谢 ");
        s.PreviewFirst = true;
        QVERIFY(savePrinting(con, s));
        const Station r = *find(con, QStringLiteral("001"));
        QVERIFY(r.FrontDesk && r.Maintenance && !r.Clients && !r.Reports && !r.BasicData);
        QVERIFY(r.PrintOn && r.Drawer && r.PreviewFirst);
        QCOMPARE(r.DrawerPrinter, QStringLiteral("POS-80"));
        QCOMPARE(r.PaperWidth, QStringLiteral("80"));
        QCOMPARE(r.Copies, 1);
        QCOMPARE(r.Title1, QStringLiteral("宠物医院"));
        QCOMPARE(r.Footer2, QStringLiteral("谢谢"));
        // For a code with no row both savers return false.
        s.Code = QStringLiteral("404");
        QVERIFY(!savePrinting(con, s));
        QVERIFY(!saveMenuGroups(con, s));
        Fdm = nullptr;
    }

    void designerTemplates()
    {
        // Receipt with 58, 76 or 80 appends the width, "其它" gives the bare name and an empty width
        // falls back to 58; Unsettled follows the same pattern, and Prescription ignores the
        // width.
        const struct { DesignLink link; const char* width; const char* name; } cases[] = {
            {DesignLink::Receipt, "58", "结帐单58"}, {DesignLink::Receipt, "76", "结帐单76"},
            {DesignLink::Receipt, "80", "结帐单80"}, {DesignLink::Receipt, "其它", "结帐单"},
            {DesignLink::Receipt, "", "结帐单58"}, {DesignLink::Unsettled, "80", "未结单80"},
            {DesignLink::Unsettled, "其它", "未结单"}, {DesignLink::Prescription, "80", "口腔处方"},
        };
        for (const auto& c : cases)
            QCOMPARE(designTemplate(c.link, QString::fromUtf8(c.width)), QString::fromUtf8(c.name));
    }

    // The designer opens for the operator's own password and the station right; what was typed
    // never reaches the log.
    void designerNeedsRightAndPassword_data() { testdb::addEngineRows(); }
    void designerNeedsRightAndPassword()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        login();
        const QSqlDatabase con = t->con();
        // Admin is delivered with the empty password.
        QCOMPARE(checkDesignerAccess(con, QStringLiteral("Admin"), Sess().Rights, QString()), Access::Granted);
        QCOMPARE(checkDesignerAccess(con, QStringLiteral("Admin"), Sess().Rights, QStringLiteral("x")), Access::WrongPassword);
        QCOMPARE(checkDesignerAccess(con, QStringLiteral("nobody"), Sess().Rights, QString()), Access::WrongPassword);
        Rights none;
        QCOMPARE(checkDesignerAccess(con, QStringLiteral("Admin"), none, QString()), Access::NoRight);

        Operator op;
        TFsydsz w;
        QStringList opened;
        // Opening the designer only records the template name here, so no designer window is
        // shown.
        w.OpenDesigner = [&](const QString& name) { opened << name; };
        op.password = QStringLiteral("secret-typed");
        // Paper 76 makes link 1 open "结帐单76"; link 2 opens the prescription whatever the width.
        w.cmbPaper->setCurrentText(QStringLiteral("76"));
        // The wrong password opens nothing and shows exactly one tip.
        w.RzURLLabel1Click();
        QVERIFY(opened.isEmpty());
        QCOMPARE(op.tips, QStringList{QStringLiteral("密码错误！！")});
        op.password.clear();
        w.RzURLLabel1Click();
        w.RzURLLabel2Click();
        QCOMPARE(opened, (QStringList{QStringLiteral("结帐单76"), QStringLiteral("口腔处方")}));
        // One refused and two opened attempts leave two 'DK' log rows, and no log text holds the
        // typed password.
        QCOMPARE(db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM xtrz WHERE xtrz_lb='DK'")).toInt(), 2);
        QCOMPARE(db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM xtrz WHERE xtrz_nr LIKE '%secret%'")).toInt(), 0);
        Fdm = nullptr;
    }

    // The designer links of the window the menu opens are Tab stops that open by Enter, keypad
    // Enter and Space: each asks the operator's password (typed and confirmed with Enter) and
    // opens the designer on its template for the paper width chosen.
    void designerLinksOpenByKeys_data() { testdb::addEngineRows(); }
    void designerLinksOpenByKeys()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        login();
        RegisterAllOpeners();
        ui::ScopedAnswerer ans;
        QStringList designed;
        QStringList faults;
        int prompts = 0;
        // Key clicks go to the focus widget, so a window that never becomes active or a field that
        // never takes focus is recorded as a fault instead of silently swallowing the key.
        auto keyboardOn = [&faults](QWidget* w, QWidget* field) {
            w->show();
            w->activateWindow();
            field->setFocus();
            if (!QTest::qWaitForWindowActive(w) || !QTest::qWaitFor([field] { return field->hasFocus(); }))
                faults << w->objectName() + QStringLiteral(": no keyboard");
        };
        // OpenWindow shows the station window modally through this handler; the password prompt
        // and designer each link opens come back through the same handler while the key press is
        // still being handled.
        ans->onModal = [&](QDialog* d) {
            if (auto* w = qobject_cast<TFsydsz*>(d)) {
                // Turns to the second page and picks width 80 before the links are pressed.
                w->RzPageControl1->setCurrentIndex(1);
                w->cmbPaper->setCurrentText(QStringLiteral("80"));
                const struct { QPushButton* link; Qt::Key key; } presses[] = {
                    {w->RzURLLabel1, Qt::Key_Return}, {w->RzURLLabel3, Qt::Key_Space}, {w->RzURLLabel2, Qt::Key_Enter}};
                for (const auto& p : presses) {
                    if (!(p.link->focusPolicy() & Qt::TabFocus))
                        faults << p.link->objectName() + QStringLiteral(": no Tab stop");
                    keyboardOn(w, p.link);
                    QTest::keyClick(QApplication::focusWidget(), p.key);
                }
                w->hide();
            } else if (auto* prompt = qobject_cast<TFxtyzm*>(d)) {
                ++prompts;
                keyboardOn(prompt, prompt->RzEdit1);
                // Return in the empty field confirms the prompt.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);   // Admin's password is empty
                prompt->hide();
            } else if (auto* designer = qobject_cast<report::DesignerWindow*>(d)) {
                designed << designer->name();
            }
            // Handing back the dialog's own result lets the code after the prompt see the
            // acceptance the Return key set.
            return d->result();
        };
        QVERIFY(OpenWindow(QStringLiteral("TFsydsz")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        // One prompt per link pressed.
        QCOMPARE(prompts, 3);
        QCOMPARE(designed, (QStringList{QStringLiteral("结帐单80"), QStringLiteral("未结单80"), QStringLiteral("口腔处方")}));
        Fdm = nullptr;
    }

    void stationWindows_data() { testdb::addEngineRows(); }
    void stationWindows()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        login();
        Operator op;
        // Add two stations one after the other; the window stays open with the next code.
        {
            // The add window proposes the next code; an empty name gives a tip and keeps the code,
            // a save clears the name and proposes "002", and the duplicate "000" is refused while
            // SavedCode keeps the last code saved.
            TFsydxx add;
            QCOMPARE(add.RzEdit1->text(), QStringLiteral("001"));
            add.RzBitBtn3Click();
            QCOMPARE(op.tips.takeLast(), QStringLiteral("收银点名称不能为空！"));
            add.RzEdit4->setText(QStringLiteral("二号前台"));
            add.RzBitBtn3Click();
            QCOMPARE(add.RzEdit1->text(), QStringLiteral("002"));
            QVERIFY(add.RzEdit4->text().isEmpty());
            add.RzEdit1->setText(QStringLiteral("000"));
            add.RzEdit4->setText(QStringLiteral("重复"));
            add.RzBitBtn3Click();
            QCOMPARE(op.tips.takeLast(), QStringLiteral("编码已经存在！"));
            QCOMPARE(add.SavedCode, QStringLiteral("001"));
        }
        TFsydsz w;
        // Rows for 000 and 001; the current row is this computer's station.
        QCOMPARE(w.DBGridEh2->rowCount(), 2);
        QCOMPARE(w.CurrentCode(), QStringLiteral("000"));  // this computer's station, painted yellow
        QCOMPARE(w.DBGridEh2->item(0, 0)->background().color(), QColor(Qt::yellow));
        QCOMPARE(w.cmbPaper->currentText(), QStringLiteral("58"));
        w.RzBitBtn9Click();
        QCOMPARE(op.tips.takeLast(), QStringLiteral("系统默认不能删除！"));
        // A stored width outside the list leaves no item chosen.
        db::exec(t->con(), QStringLiteral("UPDATE Syd SET SYD_DYFM='57' WHERE syd_bm='001'"));
        w.Refresh(QStringLiteral("001"));
        QCOMPARE(w.cmbPaper->currentIndex(), -1);
        // Confirmations are consumed in order: the first delete is declined and leaves the row,
        // the second goes ahead.
        op.ans->confirmAnswers << false << true;
        w.RzBitBtn9Click();
        QVERIFY(find(t->con(), QStringLiteral("001")).has_value());
        w.RzBitBtn9Click();
        QVERIFY(!find(t->con(), QStringLiteral("001")).has_value());
        QCOMPARE(w.DBGridEh2->rowCount(), 1);
        // "添加" from the list: each station saved shows in the list while the editor stays open.
        QStringList seen;
        // Replaces the Operator's handler so btnAddClick's add window is driven here; each save
        // must already refresh the list and select the saved code, giving row counts 2 then 3 with
        // "1" for a match.
        op.ans->onModal = [&](QDialog* d) {
            if (auto* add = qobject_cast<TFsydxx*>(d)) {
                for (const char* name : {"三号前台", "四号前台"}) {
                    add->RzEdit4->setText(QString::fromUtf8(name));
                    add->RzBitBtn3Click();
                    seen << QStringLiteral("%1 %2").arg(w.DBGridEh2->rowCount()).arg(w.CurrentCode() == add->SavedCode);
                }
            }
            return 0;
        };
        w.btnAddClick();
        QCOMPARE(seen, (QStringList{QStringLiteral("2 1"), QStringLiteral("3 1")}));
        Fdm = nullptr;
    }

    void thisComputersStationAndPrinters_data() { testdb::addEngineRows(); }
    void thisComputersStationAndPrinters()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        login();
        Operator op;
        QCOMPARE(add(t->con(), QStringLiteral("001"), QStringLiteral("二号前台")), SaveResult::Saved);
        {
            // Saving this computer's station asks the program to end so the change takes effect;
            // the request is cleared before and after so no other check sees it.
            ClearProgramEndRequest();
            TFsydxz w;
            // With no station stored in the settings yet, the combo box shows the default entry.
            QCOMPARE(w.RzComboBox1->currentText(), QStringLiteral("默认收银点"));
            // StationCodes holds the codes in the combo box's item order, so its index selects the
            // item for "001".
            w.RzComboBox1->setCurrentIndex(w.StationCodes.indexOf(QStringLiteral("001")));
            w.RzBitBtn1Click();
            QCOMPARE(Fdm->SettingsFile->readString(cfg::sydbm, QString()), QStringLiteral("001"));
            QCOMPARE(op.tips.takeLast(), QStringLiteral("保存成功，重启后生效！"));
            QVERIFY(ProgramEndRequested());
            ClearProgramEndRequest();
        }
        {
            Fdm->SettingsFile->writeString(cfg::sydPrint, QStringLiteral("P1"));
            Fdm->SettingsFile->writeString(cfg::syCFrint, QStringLiteral("已卸载的打印机"));
            const QStringList printers{QStringLiteral("P1"), QStringLiteral("P2")};
            // The window offers the printers of this list, P1 and P2.
            TFsydyj w(nullptr, &printers);
            QCOMPARE(w.RzComboBox1->currentText(), QStringLiteral("P1"));
            // The stored printer that the list lacks leaves its combo box unselected, and saving
            // writes an empty name for it.
            QCOMPARE(w.RzComboBox3->currentIndex(), -1);
            w.RzComboBox2->setCurrentIndex(1);
            w.RzBitBtn1Click();
            QCOMPARE(Fdm->SettingsFile->readString(cfg::sydPrint, QStringLiteral("?")), QStringLiteral("P1"));
            QCOMPARE(Fdm->SettingsFile->readString(cfg::syyjPrint, QStringLiteral("?")), QStringLiteral("P2"));
            QCOMPARE(Fdm->SettingsFile->readString(cfg::syCFrint, QStringLiteral("?")), QString());
        }
        Fdm = nullptr;
    }
};

// Builds the application object the windows need and runs the slots above.
QTEST_MAIN(TestStations)
#include "tst_stations.moc"
