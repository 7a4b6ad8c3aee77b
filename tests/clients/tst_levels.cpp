/*
 * Tests the membership-level rules module and its windows on each database engine. It covers
 * adding levels with checked fields and unique codes and names, and deleting and renaming them,
 * where only changes that happened are logged in xtrz. It also covers discount rules per item or
 * per category branch, stored in zkmx, and the rulesFor lookup the checkout uses. Pricing by
 * applyRule, the list loaders and the two windows complete it. Each test gets a fresh database,
 * points the global Fdm at it, and seeds categories and items through the helpers below.
 */
#include "model/Levels.h"
#include "clients/Pkhlbsz.h"
#include "clients/Pzkxx.h"
#include "clients/Pzkxxsz.h"
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTest>

using testdb::TestDatabase;

namespace {

// The kind code doubles as its name; sign and level are fixed at '1' and 1.
void addKind(const QSqlDatabase& con, const QString& kinid, const QString& parent)
{
    db::Sql(con, "INSERT INTO ProdKind(kinid,kindname,Parent,sign,leve) VALUES(:a,:a,:b,'1',1)")
        .bind(":a", kinid).bind(":b", parent).exec();
}

// Names the item with a fixed prefix plus its code, and sets the initials to "xm" plus the
// lower-cased code; the initials search and the tree lookup in the tests rely on both.
void addItem(const QSqlDatabase& con, const QString& code, const QString& kind, double price)
{
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,xsj) VALUES(:a,:n,:j,:k,:p)")
        .bind(":a", code).bind(":n", "项目" + code).bind(":j", "xm" + code.toLower()).bind(":k", kind).bind(":p", price)
        .exec();
}

// A level's rule for one item, as the checkout looks it up.
levels::Rule ruleOf(const QSqlDatabase& con, const QString& level, const QString& item)
{
    // Looks up a one-item list; an item without a rule gets a default Rule, which the tests expect
    // to have kind None.
    return levels::rulesFor(con, level, {item}).value(item);
}

int count(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    return db::scalar(con, sql, p).toInt();
}

// Categories: A (00010000SFXM) with child A1 (000100010000SFXM); B (00020000SFXM).
void seedItems(const QSqlDatabase& con)
{
    // P1 (price 100) is in A, P2 (40) in A1, and P3 (10) in B.
    addKind(con, "00010000SFXM", "0000SFXM");
    addKind(con, "000100010000SFXM", "00010000SFXM");
    addKind(con, "00020000SFXM", "0000SFXM");
    addItem(con, "P1", "00010000SFXM", 100);
    addItem(con, "P2", "000100010000SFXM", 40);
    addItem(con, "P3", "00020000SFXM", 10);
}

QStringList column(QSqlQueryModel& m, const QString& name)
{
    QStringList out;
    // Values are trimmed before they are compared.
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.record(r).value(name).toString().trimmed();
    return out;
}

} // namespace

class TestLevels : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A fresh session per test; operator 001 is the one that the log rows must record in
        // xtrz_Czy.
        Sess() = Session();
        Sess().OperatorCode = "001";
    }

    // A new level: checked fields, unique code and name, codes shared with discount schemes.
    void addLevel_data() { testdb::addEngineRows(); }
    void addLevel()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // On an empty zkfs, the next code is the start value; once 0000 and a NORMAL scheme at
        // 0001 exist it is 0002, so schemes and levels draw from the same code sequence.
        QCOMPARE(t->fdm().NextCode("zkfsbm", "zkfs", "", "0000"), QStringLiteral("0000"));
        // The code and name are passed with spaces and stored trimmed, as the later checks of
        // vip[0] show.
        QVERIFY(levels::addLevel(con, " 0000 ", " 金卡 ", "0.9").ok);
        db::Sql(con, "INSERT INTO zkfs(zkfsbm,zkfsmc,zkbl,djLb,Visible) VALUES('0001','春季方案',1,'NORMAL',1)").exec();
        QCOMPARE(t->fdm().NextCode("zkfsbm", "zkfs", "", "0000"), QStringLiteral("0002"));

        // Each refusal names the field at fault; the second of each unique pair collides with the
        // 0000 level added above.
        const struct {
            const char* code;
            const char* name;
            const char* ratio;
            const char* message;
            levels::Field field;
        } refused[] = {
            {" ", "银卡", "1", "编码不能为空！", levels::Field::Code},
            {"0002", " ", "1", "等级名称不能为空！", levels::Field::Name},
            {"0002", "银卡", "1x", "储值折扣有误！", levels::Field::Ratio},
            {"0000", "银卡", "1", "编码已经存在！", levels::Field::Code},
            {"0002", "金卡", "1", "等级名称已经存在！", levels::Field::Name},
        };
        for (const auto& c : refused) {
            const levels::Result r = levels::addLevel(con, c.code, c.name, c.ratio);
            QVERIFY(!r.ok);
            QCOMPARE(r.message, QString::fromUtf8(c.message));
            QCOMPARE(r.field, c.field);
        }
        // The refused attempts wrote nothing, so 0002 and its name are still free.
        QVERIFY(levels::addLevel(con, "0002", "银卡", "1").ok);
        const QList<levels::Level> vip = levels::vipLevels(con);
        QCOMPARE(vip.size(), 2); // the scheme is not a level
        QCOMPARE(vip[0].code, QStringLiteral("0000"));
        QCOMPARE(vip[0].name, QStringLiteral("金卡"));
        // The ratio text "0.9" is stored as the number 0.9.
        QCOMPARE(vip[0].storedValueRatio, 0.9);
        QCOMPARE(vip[1].name, QStringLiteral("银卡"));
    }

    // Delete and rename: refused while in use, logged only when they happened.
    void deleteAndRename_data() { testdb::addEngineRows(); }
    void deleteAndRename()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seedItems(con);
        // Three levels, named with a prefix plus their code, each with ratio 1.
        for (const char* c : {"0000", "0001", "0002"})
            QVERIFY(levels::addLevel(con, c, QString("级") + c, "1").ok);
        // 0000 now has a rule, and 0001 is used by client K1; 0002 has neither.
        QVERIFY(levels::setRule(con, "0000", "P1", false, levels::kRatio, "0.9").ok);
        db::Sql(con, "INSERT INTO Emp_jbzl(Empid,Empname,Empdj) VALUES('K1','张三','0001')").exec();

        // The three refusals: 0000 has rules, 0001 is in use, and 0009 does not exist.
        QCOMPARE(levels::deleteLevel(con, "0000").message, levels::msgHasRules());
        QCOMPARE(levels::deleteLevel(con, "0001").message, levels::msgInUse());
        QCOMPARE(levels::deleteLevel(con, "0009").message, levels::msgFailed());
        QCOMPARE(count(con, "SELECT COUNT(*) FROM zkfs"), 3);
        // None of the refusals wrote a log row.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz"), 0);
        QVERIFY(levels::deleteLevel(con, "0002").ok);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM zkfs WHERE zkfsbm='0002'"), 0);
        // The one log row is of kind SCXG; its text is built from the deleted level's name, and it
        // records the session's operator.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_lb='SCXG' AND xtrz_nr='删除级0002' AND xtrz_Czy='001'"), 1);

        // Rename: empty changes nothing, a taken name is refused, neither is logged.
        QVERIFY(!levels::renameLevel(con, "0000", "  ").ok);
        // The name is taken by level 0001.
        QCOMPARE(levels::renameLevel(con, "0000", "级0001").message, QStringLiteral("等级名称已经存在！"));
        QCOMPARE(levels::renameLevel(con, "0009", "新级").message, levels::msgFailed());
        // Still only the row from the deletion: the refused renames were not logged.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz"), 1);
        // The new name is stored trimmed.
        QVERIFY(levels::renameLevel(con, "0000", " 金卡 ").ok);
        QCOMPARE(db::scalar(con, "SELECT zkfsmc FROM zkfs WHERE zkfsbm='0000'").toString(), QStringLiteral("金卡"));
        // The log text names the old name and the new one.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_nr='修改级0000 为 金卡'"), 1);
    }

    // Rules per item and per category branch, and the lookup the checkout uses.
    void rulesPerItemAndBranch_data() { testdb::addEngineRows(); }
    void rulesPerItemAndBranch()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seedItems(con);
        QVERIFY(levels::addLevel(con, "0000", "金卡", "1").ok);
        QVERIFY(levels::addLevel(con, "0001", "银卡", "1").ok);
        db::Sql(con, "INSERT INTO Emp_jbzl(Empid,Empname,Empdj) VALUES('K1','张三','0000')").exec();

        // A ratio on category A reaches its sub-category; B stays without.
        QVERIFY(levels::setRule(con, "0000", "00010000SFXM", true, levels::kRatio, "0.8").ok);
        // P2 sits in A1, under A, so it gets A's ratio of 0.8.
        levels::Rule r = ruleOf(con, "0000", "P2");
        QCOMPARE(r.kind, levels::Rule::Ratio);
        QCOMPARE(r.ratio, 0.8);
        QCOMPARE(ruleOf(con, "0000", "P1").kind, levels::Rule::Ratio);
        QCOMPARE(ruleOf(con, "0000", "P3").kind, levels::Rule::None);
        QCOMPARE(ruleOf(con, "0001", "P1").kind, levels::Rule::None); // another level
        // A member price on one item replaces its row; the others keep the ratio.
        QVERIFY(levels::setRule(con, "0000", "P2", false, levels::kPrice, "35.5").ok);
        // Through the client's level, as the checkout prices a bill.
        r = levels::rulesFor(con, levels::clientLevel(con, "K1"), {"P2"}).value("P2");
        QCOMPARE(r.kind, levels::Rule::MemberPrice);
        QCOMPARE(r.memberPrice, 35.5);
        // Two rows: the category rule was written as one row each for P1 and P2, and P2's row was
        // then replaced by the member price.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM zkmx WHERE zklbbm='0000'"), 2);
        // Setting the category again replaces the item's row.
        QVERIFY(levels::setRule(con, "0000", "00010000SFXM", true, levels::kRatio, "0.7").ok);
        QCOMPARE(ruleOf(con, "0000", "P2").kind, levels::Rule::Ratio);
        QCOMPARE(ruleOf(con, "0000", "P2").ratio, 0.7);
        // Still two rows, because setting the category again overwrote P1 and P2 rather than
        // adding to them.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM zkmx WHERE zklbbm='0000'"), 2);
        // An item added to the category later has no rule until the category is set again.
        addItem(con, "P4", "000100010000SFXM", 5);
        // Category rules are stored per item at the time they are set, so P4 has none.
        QCOMPARE(ruleOf(con, "0000", "P4").kind, levels::Rule::None);

        // Pricing by a rule.
        const levels::Priced ratio = levels::applyRule(ruleOf(con, "0000", "P1"), 100, 3);
        QCOMPARE(ratio.ratio, 0.7);
        QCOMPARE(ratio.unitPrice, 70.0);
        QCOMPARE(ratio.amount.toString(), QStringLiteral("210.00"));
        levels::Rule member;
        member.kind = levels::Rule::MemberPrice;
        member.memberPrice = 35.5;
        // A member price ignores the item's price: 35.5 × 2 = 71.00, and the ratio reads 1.0.
        const levels::Priced price = levels::applyRule(member, 40, 2);
        QCOMPARE(price.ratio, 1.0);
        QCOMPARE(price.amount.toString(), QStringLiteral("71.00"));
        // No rule: 10 × 1.5 = 15.00 at full price.
        QCOMPARE(levels::applyRule(levels::Rule(), 10, 1.5).amount.toString(), QStringLiteral("15.00"));

        // The lists of the two windows.
        QSqlQueryModel m;
        // With an empty filter, the list shows every item that has a rule under level 0000.
        levels::loadRuleList(con, &m, "0000", QString());
        QCOMPARE(column(m, "Proid"), QStringList({"P1", "P2"}));
        // Matches P2 by the initials "xmp2", although the filter is upper case.
        levels::loadRuleList(con, &m, "0000", "XMP2"); // initials, any case
        QCOMPARE(column(m, "Proid"), QStringList({"P2"}));
        // With true, the second argument is a category code and lists that branch's items; with
        // false, it is an item code.
        levels::loadLevelDiscounts(con, &m, "0000", "000100010000SFXM", true);
        QCOMPARE(column(m, "Proid"), QStringList({"P2"}));
        levels::loadLevelDiscounts(con, &m, "0000", "P1", false);
        // This column holds the marker for a ratio rule on P1.
        QCOMPARE(column(m, "xmdzzt"), QStringList({"折"}));

        // Removing: one rule, a category branch, a whole level.
        QCOMPARE(levels::clearCategoryRules(con, "0000", "000100010000SFXM"), 1);
        QCOMPARE(ruleOf(con, "0000", "P1").kind, levels::Rule::Ratio);
        QCOMPARE(levels::deleteRule(con, ruleOf(con, "0000", "P1").id), 1);
        QVERIFY(levels::setRule(con, "0000", "00010000SFXM", true, levels::kRatio, "1").ok);
        // Setting A again writes rows for P1, P2 and the later P4, so clearing the level removes
        // 3.
        QCOMPARE(levels::clearLevelRules(con, "0000"), 3);
    }

    // Values the rule editor refuses leave the rules as they were.
    void ruleValues_data() { testdb::addEngineRows(); }
    void ruleValues()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seedItems(con);
        QVERIFY(levels::addLevel(con, "0000", "金卡", "1").ok);
        // Every case below first resets P1 to this ratio rule, so a refused value can be checked
        // against it.
        QVERIFY(levels::setRule(con, "0000", "P1", false, levels::kRatio, "0.9").ok);
        const struct {
            const QString& kind;
            const char* value;
            const char* message; // null: accepted
        } cases[] = {
            {levels::kRatio, "0", nullptr},
            {levels::kRatio, "1", nullptr},
            {levels::kRatio, "1.01", "折扣比率取值范围不大于1和不应该小于0！"},
            {levels::kRatio, "-0.1", "折扣比率取值范围不大于1和不应该小于0！"},
            {levels::kRatio, "0,5", "折扣比率不是一个合法的数字！"},
            {levels::kPrice, "0", nullptr},
            {levels::kPrice, "12.5", nullptr},
            {levels::kPrice, "-1", "会员价不能小于0！"},
            {levels::kPrice, "abc", "会员价不是一个合法的数字！"},
        };
        for (const auto& c : cases) {
            // Put the rule back to a known state, then try the value.
            QVERIFY(levels::setRule(con, "0000", "P1", false, levels::kRatio, "0.9").ok);
            const levels::Result r = levels::setRule(con, "0000", "P1", false, c.kind, c.value);
            // A case is accepted exactly when it has no message: ratios from 0 to 1 inclusive and
            // prices from 0 up; a comma as decimal point is refused.
            QCOMPARE(r.ok, c.message == nullptr);
            const levels::Rule now = ruleOf(con, "0000", "P1");
            if (c.message) {
                QCOMPARE(r.message, QString::fromUtf8(c.message));
                QCOMPARE(now.kind, levels::Rule::Ratio);
                QCOMPARE(now.ratio, 0.9);
            } else if (c.kind == levels::kRatio) {
                // An accepted ratio is checked by value only.
                QCOMPARE(now.ratio, QString(c.value).toDouble());
            } else {
                QCOMPARE(now.kind, levels::Rule::MemberPrice);
                QCOMPARE(now.memberPrice, QString(c.value).toDouble());
            }
        }
        // Every setRule on P1 replaced the same row, so one row remains.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM zkmx"), 1);
        // Unknown kinds and targets save nothing.
        QCOMPARE(levels::setRule(con, "0000", "P1", false, "送", "1").message, levels::msgSaveFailed());
        QCOMPARE(levels::setRule(con, "0000", "NOPE", false, levels::kRatio, "0.5").message, levels::msgSaveFailed());
        QCOMPARE(count(con, "SELECT COUNT(*) FROM zkmx WHERE xmcode='NOPE'"), 0);
    }

    // The windows: the root and a level with rules refuse deletion; the rule window sets a rule
    // on the chosen item through its editor and shows it.
    void levelWindows_data() { testdb::addEngineRows(); }
    void levelWindows()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seedItems(con);
        QVERIFY(levels::addLevel(con, "0000", "金卡", "1").ok);
        // A member price on P3 gives level 0000 one rule.
        QVERIFY(levels::setRule(con, "0000", "P3", false, levels::kPrice, "8").ok);
        ui::ScopedAnswerer ans;
        TFkhlbsz w;
        // The root item holds the one level.
        QCOMPARE(w.Root()->childCount(), 1);
        w.Tree()->setCurrentItem(w.Root());
        w.DeleteLevel();
        // The root refuses deletion with its own message.
        QCOMPARE(ans->last(), QStringLiteral("系统默认不允许修改或删除！"));
        QCOMPARE(w.RuleModel()->rowCount(), 1); // the root lists the rules of every level
        w.Tree()->setCurrentItem(w.Root()->child(0));
        w.DeleteLevel();
        // The level that has rules is refused outright, without a confirmation question, so two
        // messages in total.
        QCOMPARE(ans->last(), levels::msgHasRules());
        QCOMPARE(ans->messages.size(), 2); // no question was asked

        // The rule window's level box then lists the single VIP level.
        Sess().KindCode = levels::kVip;
        TFzkxxsz rules;
        QCOMPARE(rules.LevelBox()->count(), 1);
        // Opening the rule window wrote one log row of kind DK.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_lb='DK'"), 1);
        const QList<QTreeWidgetItem*> found = rules.Tree()->findItems("项目P2", Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        // The tree places items under their category's code: P2 appears under A1.
        QCOMPARE(found[0]->parent()->text(0), QStringLiteral("000100010000SFXM"));
        rules.Tree()->setCurrentItem(found[0]);
        // The editor is first given 1.5, which Confirm refuses with the range message; it is then
        // given 0.85, and the dialog is accepted only if that is confirmed.
        ans->onModal = [](QDialog* d) {
            auto* editor = qobject_cast<TFzkxx*>(d);
            editor->findChild<QLineEdit*>("RzEdit3")->setText("1.5");
            if (editor->Confirm())
                return 1;
            editor->findChild<QLineEdit*>("RzEdit3")->setText("0.85");
            return editor->Confirm() ? 1 : 0;
        };
        // Opens the editor for the selected P2 item; the modal hook above answers it.
        rules.SetDiscount();
        QVERIFY(ans->messages.contains(QStringLiteral("折扣比率取值范围不大于1和不应该小于0！")));
        QCOMPARE(ruleOf(con, "0000", "P2").ratio, 0.85);
        QCOMPARE(rules.RuleModel()->rowCount(), 1);
    }
};

QTEST_MAIN(TestLevels)
#include "tst_levels.moc"
