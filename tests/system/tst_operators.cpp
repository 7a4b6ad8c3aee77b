// Operators and rights: the Users row and its rights row saved and deleted together, the
// refusals (no right, empty or taken code, "Admin"), the discount plans an operator may grant,
// and the list and editor windows' wiring.

#include "common/TestDb.h"
#include "core/Operators.h"
#include "system/PWxts.h"
#include "system/Pczysz.h"
#include "system/Pczyxx.h"
#include "core/Pdm.h"
#include "core/RightsTable.h"
#include "core/Session.h"
#include "system/ptjzkqx.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace operators;

namespace {

// The actor's rights for the direct calls: every add, change, remove and setPlans that returns
// NoRight with an empty Rights() succeeds with this one, which sets only JC_YHSZ.
Rights manager()
{
    Rights r;
    r.set(QStringLiteral("JC_YHSZ"), true);
    return r;
}

// Each name is just set true, so order and repeats in the list make no difference to the result.
Rights rightsOf(std::initializer_list<const char*> names)
{
    Rights r;
    for (const char* n : names)
        r.set(QString::fromLatin1(n), true);
    return r;
}

// The rights that are set, by the session's list of names.
QStringList setRights(const Rights& r)
{
    QStringList out;
    // Walks Rights::names() rather than the input, so the result follows that list's order:
    // rightsOf given QT_TJYP, KF_JH, JKTJ comes back as QT_TJYP, JKTJ, KF_JH, which is why the
    // expected lists are written in that order.
    for (const QString& n : Rights::names())
        if (r.has(n))
            out << n;
    return out;
}

// Binds the code to :c and reads the single COUNT value; the three helpers below differ only in
// table and key column.
int count(const QSqlDatabase& con, const QString& sql, const QString& code)
{
    return db::scalar(con, sql, {{QStringLiteral(":c"), code}}).toInt();
}

int userRows(const QSqlDatabase& con, const QString& code)
{
    return count(con, QStringLiteral("SELECT COUNT(*) FROM Users WHERE user_bh=:c"), code);
}

int rightsRows(const QSqlDatabase& con, const QString& code)
{
    return count(con, QStringLiteral("SELECT COUNT(*) FROM UserQx WHERE Usercode=:c"), code);
}

int planRows(const QSqlDatabase& con, const QString& code)
{
    return count(con, QStringLiteral("SELECT COUNT(*) FROM ZKQx WHERE ZKgh=:c"), code);
}

// Each plan runs one year from begins and is named 方案 followed by its code, so the offered list
// reads e.g. P1方案P1; checkout goes to jzxz and kind to djLb, the two columns discountPlans varies
// besides the start.
void addPlan(const QSqlDatabase& con, const QString& code, bool checkout, const QString& kind, const QDateTime& begins)
{
    db::Sql(con, QStringLiteral("INSERT INTO zkfs(zkfsbm,zkfsmc,zkbl,djLb,Visible,jzxz,jzmr,zkBeg,zkend) "
                                "VALUES(:c,:n,1,:k,1,:j,FALSE,:b,:e)"))
        .bind(":c", code)
        .bind(":n", QStringLiteral("方案") + code)
        .bind(":k", kind)
        .bind(":j", checkout)
        .bind(":b", begins)
        .bind(":e", begins.addYears(1))
        .exec();
}

// Answers modal windows: tips are recorded, other windows go to `modal`.
struct Desk {
    ui::ScopedAnswerer ans;
    QStringList tips;
    // Set per step by a test to act inside a window while it is modal, such as filling and saving
    // the editor; when unset, any window that is not a tip is only answered with 0.
    std::function<void(QDialog*)> modal;
    Desk()
    {
        // A TFWxts never reaches modal: its label text is appended to tips, so tests compare tips
        // in the order they appeared. Every window is answered with 0.
        ans->onModal = [this](QDialog* d) {
            if (auto* tip = qobject_cast<TFWxts*>(d))
                tips << tip->labtip->text();
            else if (modal)
                modal(d);
            return 0;
        };
    }
};

// The windows take the operator and rights from the session, so window tests set both first; the
// delete check later swaps the rights while the list is open.
void loginAs(const QString& code, const Rights& rights)
{
    Sess().OperatorCode = code;
    Sess().Rights = rights;
}

// Makes the matching grid row current, which the list's buttons act on; returns -1 when no row
// carries the code, so callers can assert the row was found.
int selectRow(TFczysz& w, const QString& code)
{
    for (int i = 0; i < w.DBGridEh1->rowCount(); ++i)
        if (w.DBGridEh1->item(i, 0)->text() == code) {
            w.DBGridEh1->setCurrentCell(i, 0);
            return i;
        }
    return -1;
}

} // namespace

// Each test builds its own database with QUVELA_TEST_DB over the engines from addEngineRows and
// points the global Fdm at it before calling anything else.
class TestOperators : public QObject {
    Q_OBJECT
private slots:
    // The one table of rights against the database and both windows: its codes are exactly
    // the columns of the rights row; each right with a box has it in the editor and the list,
    // under its group and captions, and one ticked box saved by the editor comes back alone,
    // in the stored row and in the editor reopened on it.
    void everyRightHasItsBoxAndRoundTrips_data() { testdb::addEngineRows(); }
    void everyRightHasItsBoxAndRoundTrips()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        loginAs(QStringLiteral("Admin"), manager());
        Desk desk;

        QStringList columns;
        {
            // The Admin row only supplies the column names; every column but the key Usercode is
            // collected, upper-cased so names compare alike on each engine.
            db::Sql q(con, QStringLiteral("SELECT * FROM UserQx WHERE Usercode='Admin'"));
            q.exec();
            const QSqlRecord rec = q.query().record();
            for (int i = 0; i < rec.count(); ++i)
                if (rec.fieldName(i).compare(QStringLiteral("Usercode"), Qt::CaseInsensitive) != 0)
                    columns << rec.fieldName(i).toUpper();
        }
        QStringList codes;
        for (const RightDef& r : RightsTable())
            codes << r.Code.toUpper();
        // 45 rights in all; the loop below expects 44 of them to have a box.
        QCOMPARE(codes.size(), 45);
        columns.sort();
        codes.sort();
        QCOMPARE(codes, columns);

        // The operator starts with no rights, so each pass's single ticked box is the only right
        // in the saved row.
        QCOMPARE(add(con, manager(), QStringLiteral("001"), QStringLiteral("张三"), Rights()), SaveResult::Saved);
        TFczysz list;
        int boxed = 0;
        for (const RightDef& r : RightsTable()) {
            // A fresh editor per right opens on 001's stored row, which the previous pass left
            // holding only the previous right.
            TFczyxx e(nullptr, QStringLiteral("001"));
            QCheckBox* box = e.Boxes.value(r.Code);
            QCheckBox* shown = list.Boxes.value(r.Code);
            // A right without a box must be absent everywhere, even as a child checkbox named by
            // its code.
            if (!r.hasBox()) {
                QVERIFY2(!box && !shown && !e.findChild<QCheckBox*>(r.Code), qPrintable(r.Code));
                continue;
            }
            ++boxed;
            QVERIFY2(box && shown, qPrintable(r.Code));
            QCOMPARE(box->text(), r.Caption);
            // The list window uses ListCaption where one is set and falls back to the editor's
            // caption.
            QCOMPARE(shown->text(), r.ListCaption.isEmpty() ? r.Caption : r.ListCaption);
            // Each box sits directly in a QGroupBox titled with its right's group.
            QCOMPARE(qobject_cast<QGroupBox*>(box->parentWidget())->title(), r.Group);
            // Invisible rights still get a box, only hidden, so they load and save like the rest
            // (JKTJ is checked this way in the window test).
            QCOMPARE(box->isHidden(), !r.Visible);

            // Untick every box first, so the save stores exactly this one right.
            for (QCheckBox* b : std::as_const(e.Boxes))
                b->setChecked(false);
            box->setChecked(true);
            // A save that goes through sets SavedCode to the operator's code;
            // failedSaveLeavesNothing shows it stays empty when the save fails.
            e.RzBitBtn2Click();
            QCOMPARE(e.SavedCode, QStringLiteral("001"));
            QCOMPARE(setRights(find(con, QStringLiteral("001"))->Rights), QStringList{r.Code});
            // Reopening checks the load side: only this right's box comes back ticked.
            TFczyxx again(nullptr, QStringLiteral("001"));
            for (auto it = again.Boxes.cbegin(); it != again.Boxes.cend(); ++it)
                QVERIFY2(it.value()->isChecked() == (it.key() == r.Code), qPrintable(r.Code + QLatin1Char('/') + it.key()));
        }
        // No box beyond the table's; KH_yy alone has none.
        QCOMPARE(boxed, 44);
        // An empty editor must hold no checkbox beyond the rights' own, and neither may the list.
        TFczyxx e;
        QCOMPARE(e.findChildren<QCheckBox*>().size(), boxed);
        QCOMPARE(list.findChildren<QCheckBox*>().size(), boxed);
        // No tip means no save was refused anywhere in the loop.
        QVERIFY(desk.tips.isEmpty());
    }

    void addChangeDeleteWithRightsRow_data() { testdb::addEngineRows(); }
    void addChangeDeleteWithRightsRow()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const Rights by = manager();

        // A new operator: trimmed, enabled, no password, its rights row; KH_yy is always off.
        QCOMPARE(add(con, by, QStringLiteral(" 001 "), QStringLiteral(" 张三 "),
                     rightsOf({"QT_TJYP", "KF_JH", "JKTJ", "KH_yy"})),
                 SaveResult::Saved);
        // The code was stored trimmed, so the lookup uses the bare code.
        auto op = find(con, QStringLiteral("001"));
        QVERIFY(op);
        QCOMPARE(op->Name, QStringLiteral("张三"));
        QCOMPARE(op->State, kEnabled);
        QCOMPARE(setRights(op->Rights), (QStringList{"QT_TJYP", "JKTJ", "KF_JH"}));
        // A new operator's password is NULL, not an empty string.
        QVERIFY(db::scalar(con, "SELECT user_pass FROM Users WHERE user_bh='001'").isNull());

        // Every right reaches its column (only KH_yy stays off).
        Rights all;
        all.grantAll();
        // Saving with every right set gives back every name except KH_yy, in names() order.
        QCOMPARE(add(con, by, QStringLiteral("002"), QStringLiteral("李四"), all), SaveResult::Saved);
        QStringList expected = Rights::names();
        expected.removeAll(QStringLiteral("KH_yy"));
        QCOMPARE(setRights(find(con, QStringLiteral("002"))->Rights), expected);

        // Refusals write nothing.
        const struct {
            const char* code;
            Rights actor;
            SaveResult result;
        } refused[] = {
            {"001", by, SaveResult::CodeExists},
            {"Admin", by, SaveResult::CodeExists},
            {"  ", by, SaveResult::EmptyCode},
            {"003", Rights(), SaveResult::NoRight},
        };
        // Each refused add passes all rights and the name x; afterwards there is no 003 row, 001
        // keeps its name, and the list holds only Admin, 001 and 002.
        for (const auto& r : refused)
            QCOMPARE(add(con, r.actor, QString::fromLatin1(r.code), QStringLiteral("x"), all), r.result);
        QCOMPARE(userRows(con, "003"), 0);
        QCOMPARE(find(con, QStringLiteral("001"))->Name, QStringLiteral("张三"));
        QCOMPARE(list(con).size(), 3);

        // A change writes "可用" again and rewrites the rights row whole.
        db::exec(con, QStringLiteral("UPDATE Users SET user_ztmc='停用' WHERE user_bh='001'"));
        // The change restores the enabled state even though the row was disabled just before.
        QCOMPARE(change(con, by, QStringLiteral("001"), QStringLiteral("张三帆"), rightsOf({"CX_CZD"})),
                 SaveResult::Saved);
        op = find(con, QStringLiteral("001"));
        QCOMPARE(op->Name, QStringLiteral("张三帆"));
        QCOMPARE(op->State, kEnabled);
        QCOMPARE(setRights(op->Rights), QStringList{"CX_CZD"});
        // The rights row is deleted and written again, as the rollback in failedSaveLeavesNothing
        // shows, leaving one row per operator.
        QCOMPARE(rightsRows(con, "001"), 1);
        QCOMPARE(change(con, Rights(), QStringLiteral("001"), QStringLiteral("x"), all), SaveResult::NoRight);
        // An unknown code writes no rights row for it.
        QCOMPARE(change(con, by, QStringLiteral("gone"), QStringLiteral("x"), all), SaveResult::NotFound);
        QCOMPARE(rightsRows(con, "gone"), 0);

        // "Admin" exactly is the delivered operator; another case is an ordinary one.
        QCOMPARE(change(con, by, QStringLiteral(" Admin "), QStringLiteral("x"), Rights()), SaveResult::SystemDefault);
        QCOMPARE(remove(con, by, QStringLiteral("Admin")), DeleteResult::SystemDefault);
        // Admin's rights row still holds every name, KH_yy included, so neither refusal touched
        // it.
        QCOMPARE(setRights(find(con, QStringLiteral("Admin"))->Rights), Rights::names());
        QCOMPARE(add(con, by, QStringLiteral("admin"), QStringLiteral("小写"), Rights()), SaveResult::Saved);
        QCOMPARE(change(con, by, QStringLiteral("admin"), QStringLiteral("小写二"), Rights()), SaveResult::Saved);
        QCOMPARE(remove(con, by, QStringLiteral("admin")), DeleteResult::Deleted);
        QCOMPARE(userRows(con, "Admin"), 1);

        // Delete takes the rights row and the discount plans with it.
        QCOMPARE(setPlans(con, by, QStringLiteral("001"), {{"P1", "方案P1"}}), PlanResult::Saved);
        // Without the right the delete is refused and the user row remains.
        QCOMPARE(remove(con, Rights(), QStringLiteral("001")), DeleteResult::NoRight);
        QCOMPARE(userRows(con, "001"), 1);
        QCOMPARE(remove(con, by, QStringLiteral("001")), DeleteResult::Deleted);
        QCOMPARE(userRows(con, "001") + rightsRows(con, "001") + planRows(con, "001"), 0);
        // A second delete of the same code finds nothing.
        QCOMPARE(remove(con, by, QStringLiteral("001")), DeleteResult::NotFound);
    }

    void failedSaveLeavesNothing_data() { testdb::addEngineRows(); }
    void failedSaveLeavesNothing()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const Rights by = manager();
        // 001 starts with KF_KC only, which the failed change below must leave in place.
        QCOMPARE(add(con, by, QStringLiteral("001"), QStringLiteral("张三"), rightsOf({"KF_KC"})), SaveResult::Saved);
        // Admin holds QT_TJKH; a unique key on it makes any other rights row with it fail.
        db::exec(con, QStringLiteral("CREATE UNIQUE INDEX ix_test_userqx ON UserQx(QT_TJKH)"));

        // The failure surfaces as a thrown db::DbError, not as a result code, and no 009 user
        // survives it.
        QVERIFY_THROWS_EXCEPTION(db::DbError, add(con, by, QStringLiteral("009"), QStringLiteral("新"),
                                                  rightsOf({"QT_TJKH"})));
        QCOMPARE(userRows(con, "009"), 0);
        // The rights row was deleted before the insert failed: the rollback brings it back.
        QVERIFY_THROWS_EXCEPTION(db::DbError, change(con, by, QStringLiteral("001"), QStringLiteral("改名"),
                                                     rightsOf({"QT_TJKH"})));
        const auto op = find(con, QStringLiteral("001"));
        QCOMPARE(op->Name, QStringLiteral("张三"));
        QCOMPARE(setRights(op->Rights), QStringList{"KF_KC"});
        // Depth 0 shows both failed saves ended their transactions after throwing.
        QCOMPARE(db::transactionDepth(con), 0);

        // The editor keeps its contents and says so.
        loginAs(QStringLiteral("Admin"), by);
        Desk desk;
        // The editor opens on 001 with KF_KC; ticking QT_TJKH as well makes its save hit the
        // unique index.
        TFczyxx w(nullptr, QStringLiteral("001"));
        w.Boxes.value(QStringLiteral("QT_TJKH"))->setChecked(true);
        w.RzBitBtn2Click();
        // The editor catches the error and shows a single tip instead of throwing; SavedCode stays
        // empty and the name field keeps its text.
        QCOMPARE(desk.tips, QStringList{"操作失败！"});
        QVERIFY(w.SavedCode.isEmpty());
        QCOMPARE(w.RzEdit2->text(), QStringLiteral("张三"));
    }

    void discountPlans_data() { testdb::addEngineRows(); }
    void discountPlans()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const Rights by = manager();
        // A fixed day: the plans' starts are set relative to it, and offeredPlans is given the
        // same day.
        const QDate today(2024, 5, 10);
        const QDateTime midnight = today.startOfDay();
        addPlan(con, "P2", true, "NORMAL", midnight);                 // begins today
        addPlan(con, "P1", true, "NORMAL", midnight.addDays(-30));
        addPlan(con, "P3", false, "NORMAL", midnight.addDays(-30));   // not a checkout plan
        addPlan(con, "P4", true, "NORMAL", midnight.addDays(1));      // not begun
        addPlan(con, "P5", true, "CZ", midnight.addDays(-30));        // another kind
        QStringList offered;
        // Only checkout plans of kind NORMAL that have begun by today are offered: P2 begins today
        // and is in, P4 begins tomorrow, P3 is not a checkout plan and P5 is of kind CZ. P1 comes
        // first though P2 was inserted first.
        for (const DiscountPlan& p : offeredPlans(con, today))
            offered << p.Code + p.Name;
        QCOMPARE(offered, (QStringList{"P1方案P1", "P2方案P2"}));

        QCOMPARE(add(con, by, QStringLiteral("001"), QStringLiteral("张三"), Rights()), SaveResult::Saved);
        // Codes and names are trimmed on save, so the stored P1 matches the offered code.
        QCOMPARE(setPlans(con, by, QStringLiteral("001"), {{" P1 ", " 方案P1 "}, {"P2", "方案P2"}}), PlanResult::Saved);
        QCOMPARE(grantedPlans(con, QStringLiteral("001")).size(), 2);
        QCOMPARE(grantedPlans(con, QStringLiteral("001")).first().Code, QStringLiteral("P1"));
        // Rewritten whole; refusals change nothing.
        QCOMPARE(setPlans(con, by, QStringLiteral("001"), {{"P2", "方案P2"}}), PlanResult::Saved);
        // An empty list without the right is refused rather than taken as a clear.
        QCOMPARE(setPlans(con, Rights(), QStringLiteral("001"), {}), PlanResult::NoRight);
        // An unknown operator gives NotFound and leaves no plan rows under its code.
        QCOMPARE(setPlans(con, by, QStringLiteral("nobody"), {{"P2", "方案P2"}}), PlanResult::NotFound);
        QCOMPARE(planRows(con, "nobody"), 0);
        QCOMPARE(grantedPlans(con, QStringLiteral("001")).size(), 1);
        QCOMPARE(clearPlans(con, Rights(), QStringLiteral("001")), PlanResult::NoRight);
        // clearPlans needs the same right as setPlans and removes every plan row of the operator.
        QCOMPARE(clearPlans(con, by, QStringLiteral("001")), PlanResult::Saved);
        QCOMPARE(planRows(con, "001"), 0);
    }

    void listAndEditorWindows_data() { testdb::addEngineRows(); }
    void listAndEditorWindows()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        loginAs(QStringLiteral("Admin"), manager());
        Desk desk;

        // Add through the editor; the list shows the new operator with its rights.
        desk.modal = [](QDialog* d) {
            // In add mode the code field is enabled; the callback fills in the code, name and one
            // right and saves while the editor is modal.
            auto* e = qobject_cast<TFczyxx*>(d);
            QVERIFY(e && e->RzEdit1->isEnabled());
            e->RzEdit1->setText(QStringLiteral("007"));
            e->RzEdit2->setText(QStringLiteral("王五"));
            e->Boxes.value(QStringLiteral("KH_TJ"))->setChecked(true);
            e->RzBitBtn2Click();
            QCOMPARE(e->SavedCode, QStringLiteral("007"));
        };
        TFczysz w;
        // After the add the list selects the new operator and shows its rights in the list's own
        // boxes.
        w.RzBitBtn3Click();
        QCOMPARE(w.CurrentCode(), QStringLiteral("007"));
        QVERIFY(w.Boxes.value(QStringLiteral("KH_TJ"))->isChecked());
        QVERIFY(!w.Boxes.value(QStringLiteral("KH_XG"))->isChecked());
        QCOMPARE(w.Boxes.value(QStringLiteral("WH_SJ"))->text(), QStringLiteral("系统数据维护"));
        // TabSheet2 is not shown as a tab; the plan buttons are still driven directly further
        // down.
        QVERIFY(!w.RzPageControl1->isTabVisible(w.RzPageControl1->indexOf(w.TabSheet2)));

        // The editor refuses an empty and a taken code with a tip.
        {
            TFczyxx e;
            // The first save has an empty code, the second " 007 ", which trims to the code just
            // added; each refusal gives one tip, in that order.
            e.RzBitBtn2Click();
            e.RzEdit1->setText(QStringLiteral(" 007 "));
            e.RzBitBtn2Click();
            QCOMPARE(desk.tips, (QStringList{"操作员工号不能为空！", "该工号已经存在！"}));
            desk.tips.clear();
        }

        // Change mode loads the row, the hidden JKTJ included, and keeps it when saved untouched.
        db::exec(con, QStringLiteral("UPDATE UserQx SET JKTJ=TRUE, KH_yy=TRUE WHERE Usercode='007'"));
        desk.modal = [](QDialog* d) {
            // In change mode the code field is locked; saving untouched keeps JKTJ, whose box is
            // hidden, while the KH_yy set in the table is dropped.
            auto* e = qobject_cast<TFczyxx*>(d);
            QVERIFY(e && !e->RzEdit1->isEnabled());
            QCOMPARE(e->RzEdit2->text(), QStringLiteral("王五"));
            QVERIFY(e->Boxes.value(QStringLiteral("JKTJ"))->isChecked());
            QVERIFY(e->Boxes.value(QStringLiteral("JKTJ"))->isHidden());
            e->RzBitBtn2Click();
        };
        w.RzBitBtn6Click();
        QCOMPARE(setRights(find(con, QStringLiteral("007"))->Rights), (QStringList{"JKTJ", "KH_TJ"}));

        // "Admin" is refused before any window or question.
        desk.modal = [](QDialog*) { QFAIL("no editor for Admin"); };
        // The Admin row must be in the list for the refusals to be exercised.
        QVERIFY(selectRow(w, QStringLiteral("Admin")) >= 0);
        w.RzBitBtn6Click();
        // The delete refuses Admin as well; both refusals only add messages and open no editor,
        // since the modal callback would fail the test.
        w.RzBitBtn9Click();
        QCOMPARE(desk.ans->messages, (QStringList{"系统默认不能进行修改！", "系统默认不能进行删除！"}));

        // Hidden discount rights: the choice replaces the plans, the delete clears and logs.
        addPlan(con, "P1", true, "NORMAL", Fdm->ServerNow().addDays(-1));
        QVERIFY(selectRow(w, QStringLiteral("007")) >= 0);
        desk.modal = [](QDialog* d) {
            // The choice window is labelled with the selected operator's code and name, lists the
            // one offered plan, and its confirm saves the ticked plan.
            auto* c = qobject_cast<TFtjzkqx*>(d);
            QVERIFY(c);
            QCOMPARE(c->labgh->text(), QStringLiteral("007"));
            QCOMPARE(c->RzLabel1->text(), QStringLiteral("操作员[王五]的折扣权限，请在下面选择"));
            QCOMPARE(c->ListView1->topLevelItemCount(), 1);
            c->ListView1->topLevelItem(0)->setCheckState(0, Qt::Checked);
            c->RzBitBtn1Click();
        };
        w.RzBitBtn7Click();
        QCOMPARE(w.DBGridEh2->rowCount(), 1);
        // The plan grid shows the granted plan's code in column 1.
        QCOMPARE(w.DBGridEh2->item(0, 1)->text(), QStringLiteral("P1"));
        // This clears the plans; its log row is counted at the end.
        w.RzBitBtn1Click();
        QCOMPARE(w.DBGridEh2->rowCount(), 0);

        // The right is checked when the delete runs, not only by the menu.
        desk.ans->messages.clear();
        loginAs(QStringLiteral("Admin"), Rights());
        w.RzBitBtn9Click();
        // Only the no-right message is added, and the operator row stays.
        QCOMPARE(desk.ans->messages, QStringList{noRightText()});
        QCOMPARE(userRows(con, "007"), 1);

        loginAs(QStringLiteral("Admin"), manager());
        // The first confirmation is declined and nothing is deleted; the second is accepted and
        // the user and rights rows go, leaving only Admin in the grid.
        desk.ans->confirmAnswers = {false, true};
        w.RzBitBtn9Click();
        QCOMPARE(userRows(con, "007"), 1);
        w.RzBitBtn9Click();
        QCOMPARE(userRows(con, "007") + rightsRows(con, "007"), 0);
        QCOMPARE(w.DBGridEh1->rowCount(), 1);
        // Two log rows by Admin under XGSC: one from the plan delete and one from the operator
        // delete.
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_lb='XGSC' AND xtrz_Czy='Admin' AND "
                                 "xtrz_nr IN ('Admin删除操作员007', 'Admin删除操作员007的折扣权限')")
                     .toInt(),
                 2);
    }
};

QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
