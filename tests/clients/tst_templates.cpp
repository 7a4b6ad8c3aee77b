/*
 * Qt Test cases for record-template categories and templates, short per-kind templates and
 * prescription usage texts. They call the templates:: and usages:: functions directly against a
 * test database, then drive the windows built on them. Each slot with a _data twin takes its rows
 * from testdb::addEngineRows, sets up a database with QUVELA_TEST_DB and points the global Fdm at
 * its module before any window is built. Modal dialogs go to ui::ScopedAnswerer: its onModal hook
 * drives an editor, confirmAnswers supplies yes/no replies in queue order, and the messages shown
 * are read back from it.
 */
#include "clients/Pblmbgl.h"
#include "clients/Pblmbsz.h"
#include "clients/Pcfyfwh.h"
#include "clients/Pkhblzj.h"
#include "clients/PnoteTemp.h"
#include "clients/Pnotekind.h"
#include "clients/TemplatePanel.h"
#include "clients/Templates.h"
#include "clients/UsagePanel.h"
#include "clients/Usages.h"
#include "common/TestDb.h"
#include "core/IMCode.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TreeNodes.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QAction>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

// Called before OpenWindow in managerWindow and shortTemplates, after which those windows can be
// opened by their names.
void RegisterOpeners_templates();

using templates::TemplateNode;

namespace {

// Reads the Sign of an Emp_BLlb row, trimmed so stored padding cannot break a comparison. In these
// tests 1 marks a category with child categories, * an empty category, and 0 a template or a
// category holding templates.
QString signOf(const QSqlDatabase& con, const QString& code)
{
    return db::scalar(con, "SELECT Sign FROM Emp_BLlb WHERE Code=:c", {{":c", code}}).toString().trimmed();
}

// Returns the first value of the query as an int, used for the COUNT(*) checks; p carries the
// named bindings.
int count(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    return db::scalar(con, sql, p).toInt();
}

// The short templates of a kind as stored, oldest first.
struct ShortRow {
    // BLMBid, used later to address one row when changing or deleting it.
    qlonglong id = 0;
    QString text;
    QString user;
};
// Rows of one kind (BLMBlb) ordered by BLMBid, so index 0 is the first saved. The user is trimmed;
// the text is kept exactly as stored.
QList<ShortRow> shortRows(const QSqlDatabase& con, int kind)
{
    QList<ShortRow> out;
    db::Sql q(con, "SELECT BLMBid,BLMBNr,BLMBUser FROM Emp_BLMB WHERE BLMBlb=:k ORDER BY BLMBid");
    q.bind(":k", kind).exec();
    while (q.next())
        out << ShortRow{q.value("BLMBid").toLongLong(), q.str("BLMBNr"), q.trimmed("BLMBUser")};
    return out;
}

// Keeps the order of the choices, so a whole offering, root first, can be checked with one
// QCOMPARE.
QStringList codes(const QList<templates::Choice>& choices)
{
    QStringList out;
    for (const auto& c : choices)
        out << c.code;
    return out;
}

// Arguments follow the order complaint, examination, diagnosis, the same order the record editor's
// fields are checked in later.
templates::Texts texts(const QString& zs, const QString& jc, const QString& zd)
{
    templates::Texts t;
    t.complaint = zs;
    t.examination = jc;
    t.diagnosis = zd;
    return t;
}

// An empty code makes saveCategory create a row. The remark is the name plus 备注. A refusal returns
// an empty string, so callers can test with isEmpty.
QString newCategory(TFdm& dm, const QString& name, const QString& parent)
{
    const templates::Result r = templates::saveCategory(dm, QString(), name, name + "备注", parent);
    return r.ok ? r.code : QString();
}

// Saved by operator 001 with texts derived from the name. For example, 胃炎 gets 胃炎主诉, 胃炎检查 and
// 胃炎诊断, which later checks compare against.
QString newTemplate(TFdm& dm, const QString& name, const QString& folder)
{
    const templates::Result r =
        templates::saveTemplate(dm, "001", QString(), folder, name, texts(name + "主诉", name + "检查", name + "诊断"));
    return r.ok ? r.code : QString();
}

// The null check sits in the loop condition, so a node that is not found yields an empty list
// instead of a crash.
QStringList childNames(const QTreeWidgetItem* n)
{
    QStringList out;
    for (int i = 0; n && i < n->childCount(); ++i)
        out << n->child(i)->text(0);
    return out;
}

} // namespace

// Every private slot is a test case, and a slot ending in _data supplies the rows for the slot of
// the same name.
class TestTemplates : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test: a fresh Session drops whatever state an earlier test left, and 001
    // becomes the operator stamped on saves and log rows.
    void init()
    {
        Sess() = Session();
        Sess().OperatorCode = "001";
    }

    // Categories: codes by date, the signs of their parents, the parents offered, refusals.
    void categoryTree_data() { testdb::addEngineRows(); }
    // Category saves check sign upkeep on the parent: a parent's sign is 1 while it holds
    // categories and * when it becomes empty.
    void categoryTree()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // Codes begin with today's date as yyMMdd, followed by a four-digit counter.
        const QString day = QDate::currentDate().toString("yyMMdd");

        // A blank display name is refused before anything is written.
        QCOMPARE(templates::saveCategory(t->fdm(), QString(), "  ", "", "000").message, QStringLiteral("显示名称不能为空！"));
        const QString a = newCategory(t->fdm(), "内科", "000");
        const QString a1 = newCategory(t->fdm(), "消化", a);
        const QString a2 = newCategory(t->fdm(), "呼吸", a);
        const QString b = newCategory(t->fdm(), "外科", "000");
        // 内科, 消化 and 呼吸 take counters 0000 to 0002, so 外科, the fourth category saved, gets 0003.
        QCOMPARE(a, day + "0000");
        QCOMPARE(b, day + "0003");
        QCOMPARE(signOf(con, a), QStringLiteral("1"));
        QCOMPARE(signOf(con, a1), QStringLiteral("*"));
        // Leaf 5 marks a category row. Template rows in the same table have Leaf 0, which the
        // counts further down rely on.
        QCOMPARE(db::scalar(con, "SELECT Leaf FROM Emp_BLlb WHERE Code=:c", {{":c", a1}}).toInt(), 5);
        QCOMPARE(db::scalar(con, "SELECT Remark FROM Emp_BLlb WHERE Code=:c", {{":c", a1}}).toString(),
                 QStringLiteral("消化备注"));

        // A category holding templates is no parent; a category is never offered under itself
        // or its own branch.
        QVERIFY(!newTemplate(t->fdm(), "胃炎", a1).isEmpty());
        // a1 holds a template, so it is never offered as a parent. Editing a removes a and its
        // branch (a2), which leaves only the root 000 and b.
        QCOMPARE(codes(templates::categoryParentChoices(con)), QStringList({"000", a, a2, b}));
        QCOMPARE(codes(templates::categoryParentChoices(con, a)), QStringList({"000", b}));
        QCOMPARE(templates::categoryParentChoices(con).first().name, QStringLiteral("病历模版目录"));
        // Moving a below its own child a2 is refused with the general failure message, and the
        // stored Parent stays 000.
        QCOMPARE(templates::saveCategory(t->fdm(), a, "内科", "", a2).message, QStringLiteral("保存失败！"));
        QCOMPARE(db::scalar(con, "SELECT Parent FROM Emp_BLlb WHERE Code=:c", {{":c", a}}).toString(), QStringLiteral("000"));

        // Renaming the only category left under a parent keeps the parent's sign.
        QVERIFY(templates::saveCategory(t->fdm(), a2, "呼吸科", "新备注", b).ok); // a2 moves to b
        // a2 now sits under b, so b turns to 1. a keeps 1 because a1 is still below it.
        QCOMPARE(signOf(con, b), QStringLiteral("1"));
        QCOMPARE(signOf(con, a), QStringLiteral("1")); // a1 still there
        // Saving a2 again under the same parent only renames it, and b's sign stays 1.
        QVERIFY(templates::saveCategory(t->fdm(), a2, "呼吸", "", b).ok);
        QCOMPARE(signOf(con, b), QStringLiteral("1"));
        QCOMPARE(db::scalar(con, "SELECT name FROM Emp_BLlb WHERE Code=:c", {{":c", a2}}).toString(), QStringLiteral("呼吸"));
        // Moving the last category out empties its old parent.
        QVERIFY(templates::saveCategory(t->fdm(), a2, "呼吸", "", "000").ok);
        // Once a2 returns to the root, b has no children and falls back to *.
        QCOMPARE(signOf(con, b), QStringLiteral("*"));

        // Deletes: refused while anything hangs below; the last one empties the parent.
        QCOMPARE(templates::deleteCategory(t->fdm(), a).message, QStringLiteral("请删除此目录下面的子目录后再进行操作！"));
        // a1 holds 胃炎, so it is refused like a, which holds a1. The template row lives in Emp_BLlb
        // too: four categories plus 胃炎 make 5 rows.
        QCOMPARE(templates::deleteCategory(t->fdm(), a1).message, QStringLiteral("请删除此目录下面的子目录后再进行操作！"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Emp_BLlb"), 5);
        const QString a3 = newCategory(t->fdm(), "泌尿", a);
        // a3 is the youngest of a's two children, so its delete succeeds and a keeps sign 1.
        QVERIFY(templates::deleteCategory(t->fdm(), a3).ok);
        QCOMPARE(signOf(con, a), QStringLiteral("1")); // a1 stays
        // Removing the template row directly leaves a1 empty, so its delete now succeeds, and a,
        // with no child left, turns to *.
        db::Sql(con, "DELETE FROM Emp_BLlb WHERE Leaf=0").exec();
        QVERIFY(templates::deleteCategory(t->fdm(), a1).ok);
        QCOMPARE(signOf(con, a), QStringLiteral("*"));
    }

    // Templates: the folders offered, signs on add and move, texts, delete with its log row.
    void templateRows_data() { testdb::addEngineRows(); }
    // Templates flip their folder's sign to 0 on add or move-in, and back to * when the last one
    // leaves.
    void templateRows()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QString a = newCategory(t->fdm(), "内科", "000");
        const QString a1 = newCategory(t->fdm(), "消化", a);
        const QString b = newCategory(t->fdm(), "外科", "000");

        // The folder is checked before the name, so an empty folder reports first even with a
        // valid name.
        QCOMPARE(templates::saveTemplate(t->fdm(), "001", QString(), "", "x", {}).message,
                 QStringLiteral("请选择此病历模版所在目录！"));
        QCOMPARE(templates::saveTemplate(t->fdm(), "001", QString(), a1, " ", {}).message,
                 QStringLiteral("请填写病历模版的显示名称！"));
        const QString t1 = newTemplate(t->fdm(), "胃炎", a1);
        const QString t2 = newTemplate(t->fdm(), "肠炎", a1);
        QVERIFY(!t1.isEmpty() && !t2.isEmpty());
        // The first template turns a1 from * to 0, and the template row itself carries 0.
        QCOMPARE(signOf(con, a1), QStringLiteral("0"));
        QCOMPARE(signOf(con, t1), QStringLiteral("0"));
        const templates::Texts got = templates::templateTexts(con, t1);
        QVERIFY(got.found);
        QCOMPARE(got.complaint, QStringLiteral("胃炎主诉"));
        QCOMPARE(got.diagnosis, QStringLiteral("胃炎诊断"));
        // ZBLUser records the operator who saved the template.
        QCOMPARE(db::scalar(con, "SELECT ZBLUser FROM Emp_ZBLlb WHERE ZBLid=:c", {{":c", t1}}).toString(), QStringLiteral("001"));
        // A category holding categories is no folder.
        QCOMPARE(codes(templates::templateFolderChoices(con)), QStringList({a1, b}));

        // Moving templates: the new folder holds templates, the old one only when one is left.
        QVERIFY(templates::saveTemplate(t->fdm(), "002", t1, b, "胃炎A", texts("新主诉", "", "")).ok);
        // t1 moves to b, which turns to 0. a1 still holds t2, so it stays 0. The examination text
        // saved empty reads back empty.
        QCOMPARE(signOf(con, b), QStringLiteral("0"));
        QCOMPARE(signOf(con, a1), QStringLiteral("0"));
        QCOMPARE(templates::templateTexts(con, t1).complaint, QStringLiteral("新主诉"));
        QCOMPARE(templates::templateTexts(con, t1).examination, QString());
        QVERIFY(templates::saveTemplate(t->fdm(), "002", t2, b, "肠炎", texts("x", "", "")).ok);
        // Moving t2, the last template, out of a1 restores its *.
        QCOMPARE(signOf(con, a1), QStringLiteral("*"));

        // Delete: texts and row go, the emptied folder takes categories again, one log row.
        QVERIFY(templates::deleteTemplate(t->fdm(), "001", t1).ok);
        // b still holds t2 after t1 is deleted, so it stays 0. The second delete empties b back to
        // *.
        QCOMPARE(signOf(con, b), QStringLiteral("0"));
        QVERIFY(templates::deleteTemplate(t->fdm(), "001", t2).ok);
        QCOMPARE(signOf(con, b), QStringLiteral("*"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Emp_ZBLlb"), 0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Emp_BLlb WHERE Leaf=0"), 0);
        // Each delete writes one XGSC log row naming the operator, so two deletes give 2.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_lb='XGSC' AND xtrz_nr='001删除病历模板' AND xtrz_Czy='001'"), 2);

        // A failing delete leaves everything in place.
        const QString t3 = newTemplate(t->fdm(), "胃溃疡", a1);
        // Without the log table the delete fails as a whole: the template row and a1's sign 0 both
        // remain, so the row delete and its log write succeed or fail together.
        db::exec(con, "DROP TABLE xtrz");
        QCOMPARE(templates::deleteTemplate(t->fdm(), "001", t3).message, QStringLiteral("删除失败！"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Emp_ZBLlb WHERE ZBLid=:c", {{":c", t3}}), 1);
        QCOMPARE(signOf(con, a1), QStringLiteral("0"));
    }

    // Which buttons each kind of node enables.
    void actionsByNode()
    {
        // Builds a node with a fixed ten-digit code; only sign and leaf vary between the cases.
        const auto node = [](const char* sign, int leaf, const char* code = "2401010000") {
            TemplateNode n;
            n.code = code;
            n.sign = sign;
            n.leaf = leaf;
            return n;
        };
        // For the root, firstChild decides whether adding a template is also offered: 0 allows it,
        // 1 does not. Leaf 0 is a template node, with only edit, delete and call. Sign 9 matches
        // no known kind.
        const struct {
            TemplateNode node;
            const char* firstChild;
            const char* expected;   // addCat editCat delCat addTpl editTpl delTpl call; "-" unknown
        } cases[] = {
            {templates::rootNode(), "0", "1001000"},
            {templates::rootNode(), "1", "1000000"},
            {node("*", 5), "", "1111000"},
            {node("1", 5), "", "1110000"},
            {node("0", 5), "", "0111000"},
            {node("0", 0), "", "0000111"},
            {node("9", 5), "", "-"},
        };
        for (const auto& c : cases) {
            const templates::Actions a = templates::actionsFor(c.node, c.firstChild);
            // A - row only checks that the node is reported unknown; its flags are not compared.
            if (QByteArray(c.expected) == "-") {
                QVERIFY(!a.known);
                continue;
            }
            // The seven flags are turned into a 0/1 string in the same order as expected, so a
            // failing case shows which button differs.
            const bool got[] = {a.addCategory, a.editCategory, a.deleteCategory, a.addTemplate,
                                a.editTemplate, a.deleteTemplate, a.callTemplate};
            QString s;
            for (bool g : got)
                s += g ? '1' : '0';
            QCOMPARE(s, QString::fromLatin1(c.expected));
        }
    }

    // The manager: its tree, button states, delete refusals, dialogs and the hand-back of a call.
    void managerWindow_data() { testdb::addEngineRows(); }
    void managerWindow()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QString a = newCategory(t->fdm(), "内科", "000");
        const QString a1 = newCategory(t->fdm(), "消化", a);
        const QString t1 = newTemplate(t->fdm(), "胃炎", a1);
        // No onModal hook is set yet; every message is still recorded for ans->last().
        ui::ScopedAnswerer ans;

        TFblmbgl w;
        // Records each templateCalled emission with its arguments, so the call at the end can be
        // checked.
        QSignalSpy called(&w, &TFblmbgl::templateCalled);
        QCOMPARE(w.Root()->text(0), QStringLiteral("病历模版目录"));
        QCOMPARE(childNames(w.Root()), QStringList({"内科"}));
        QTreeWidgetItem* nTpl = w.NodeOf(t1);
        QVERIFY(nTpl);
        // The item's data list holds the code and name followed by three flags, compared exactly
        // as stored.
        QCOMPARE(ui::NodeData(nTpl), QStringList({t1, "胃炎", "0", "*", "0"}));

        w.RzTreeView1->setCurrentItem(w.NodeOf(a1));
        QVERIFY(w.RzBitBtn4->isEnabled());
        QVERIFY(!w.RzBitBtn1->isEnabled());
        QVERIFY(!w.RzBitBtn7->isEnabled());
        // Texts are shown only for a template node, so a category leaves the memo empty.
        QVERIFY(w.RzMemo1->toPlainText().isEmpty());
        // A category holding a template cannot go.
        w.DeleteCategory();
        QCOMPARE(ans->last(), QStringLiteral("请删除此目录下面的子目录后再进行操作！"));
        // Calling a category: nothing to call.
        w.CallTemplate();
        QCOMPARE(ans->last(), QStringLiteral("没有可调用的模版信息！"));
        // A refused call leaves the static LastCalled unset.
        QVERIFY(!TFblmbgl::LastCalled().called);

        // A template: its texts, its buttons; a refused delete keeps it.
        w.RzTreeView1->setCurrentItem(w.NodeOf(t1));
        QCOMPARE(w.RzMemo1->toPlainText(), QStringLiteral("胃炎主诉"));
        QCOMPARE(w.RzMemo3->toPlainText(), QStringLiteral("胃炎诊断"));
        QVERIFY(w.RzBitBtn5->isEnabled() && w.RzBitBtn6->isEnabled() && w.RzBitBtn7->isEnabled());
        QVERIFY(!w.RzBitBtn2->isEnabled());
        // confirmAnswers is used in queue order: this false answers the delete question, so the
        // template row stays.
        ans->confirmAnswers << false;
        w.DeleteTemplate();
        QCOMPARE(ans->last(), QStringLiteral("真的要删除此病历模板吗？"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Emp_BLlb WHERE Leaf=0"), 1);

        // The template editor through the manager: a change of name and complaint.
        ans->onModal = [](QDialog* d) {
            auto* e = qobject_cast<TFnoteTemp*>(d);
            if (!e)
                return 0;
            if (e->RzEdit1->text() != QStringLiteral("胃炎") || e->RzMemo1->toPlainText() != QStringLiteral("胃炎主诉"))
                return 0;
            e->RzEdit1->setText("慢性胃炎");
            e->RzMemo1->setPlainText("反复呕吐");
            return e->Save() ? 1 : 0;
        };
        w.EditTemplate();
        // The tree is rebuilt after the save, so the item is looked up again by code.
        QCOMPARE(w.NodeOf(t1)->text(0), QStringLiteral("慢性胃炎"));
        // The rebuilt tree has nothing selected: the template's buttons are off again.
        QVERIFY(!w.RzBitBtn5->isEnabled() && !w.RzBitBtn6->isEnabled() && !w.RzBitBtn7->isEnabled());
        QVERIFY(w.RzBitBtn1->isEnabled());
        // After the rebuild the N7 action is back to its sibling-folder caption.
        QCOMPARE(w.findChild<QAction*>(QStringLiteral("N7"))->text(), QStringLiteral("增加同级目录"));
        QCOMPARE(templates::templateTexts(con, t1).complaint, QStringLiteral("反复呕吐"));

        // The category editor: stays open and saves twice; the second entry is new as well.
        w.RzTreeView1->setCurrentItem(w.NodeOf(a));
        // The hook acts only when a non-empty parent code is preselected. The first save must
        // clear the name box, which shows the window stays open for another entry; 呼吸 and 循环 are
        // then both new under a.
        ans->onModal = [](QDialog* d) {
            auto* e = qobject_cast<TFnotekind*>(d);
            if (!e || e->ParentCodes.value(e->RzComboBox1->currentIndex()).isEmpty())
                return 0;
            e->RzEdit1->setText("呼吸");
            bool ok = e->Save();
            ok = ok && e->RzEdit1->text().isEmpty();
            e->RzEdit1->setText("循环");
            ok = ok && e->Save();
            return ok ? 1 : 0;
        };
        w.AddCategory();
        // New categories follow the existing 消化 in the order they were saved.
        QCOMPARE(childNames(w.NodeOf(a)), QStringList({"消化", "呼吸", "循环"}));

        // The call: texts handed back, window closed.
        w.RzTreeView1->setCurrentItem(w.NodeOf(t1));
        // A call emits templateCalled once with the complaint first and stores all three texts in
        // LastCalled. The examination is still 胃炎检查 because the edit changed only the name and
        // complaint.
        w.CallTemplate();
        QCOMPARE(called.size(), 1);
        QCOMPARE(called.first().value(0).toString(), QStringLiteral("反复呕吐"));
        const TFblmbgl::CalledTemplate c = TFblmbgl::LastCalled();
        QVERIFY(c.called);
        QCOMPARE(c.complaint, QStringLiteral("反复呕吐"));
        QCOMPARE(c.examination, QStringLiteral("胃炎检查"));
        QCOMPARE(c.diagnosis, QStringLiteral("胃炎诊断"));
        // Calling accepts the manager, which closes it.
        QCOMPARE(w.result(), int(QDialog::Accepted));

        // Delete confirmed: gone from the tree, logged.
        ans->confirmAnswers << true;
        w.RzTreeView1->setCurrentItem(w.NodeOf(t1));
        w.DeleteTemplate();
        QVERIFY(!w.NodeOf(t1));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_lb='XGSC'"), 1);
        // Nothing selected after the rebuild: the template buttons ask for one.
        w.EditTemplate();
        QCOMPARE(ans->last(), QStringLiteral("请选择具体的病历名称后再进行此操作！"));

        // A new manager forgets the last call; by name the opener shows it.
        RegisterOpeners_templates();
        // The manager opened by name returns 0 at once, and any other dialog gets -1. A fresh
        // manager resets LastCalled, so called is false again.
        ans->onModal = [](QDialog* d) { return d->objectName() == QStringLiteral("TFblmbgl") ? 0 : -1; };
        QVERIFY(OpenWindow("TFblmbgl", nullptr));
        QVERIFY(!TFblmbgl::LastCalled().called);
    }

    // Short templates: per kind, refusal of an empty text, change; the editor's list reloaded.
    void shortTemplates_data() { testdb::addEngineRows(); }
    // Short templates are kept per kind, so kinds 0 and 1 never mix.
    void shortTemplates()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // Whitespace, including a newline, counts as empty.
        QCOMPARE(templates::saveShortTemplate(con, "001", QString(), 0, " \n").message, QStringLiteral("模版内容不能为空！"));
        QVERIFY(templates::saveShortTemplate(con, "001", QString(), 0, "食欲不振").ok);
        QVERIFY(templates::saveShortTemplate(con, "001", QString(), 1, "牙龈红肿").ok);
        QList<ShortRow> zs = shortRows(con, 0);
        QCOMPARE(zs.size(), 1);
        QCOMPARE(zs[0].text, QStringLiteral("食欲不振"));
        // The id is passed as text. An existing id changes that row in place and stamps the new
        // user 002.
        QVERIFY(templates::saveShortTemplate(con, "002", QString::number(zs[0].id), 0, "食欲差").ok);
        zs = shortRows(con, 0);
        QCOMPARE(zs[0].text, QStringLiteral("食欲差"));
        QCOMPARE(zs[0].user, QStringLiteral("002"));
        QCOMPARE(shortRows(con, 1).size(), 1);

        // The window, opened by name for the examination kind: saves and refills ADOQjldw.
        ui::ScopedAnswerer ans;
        RegisterOpeners_templates();
        // Prepare sets the kind that the next by-name open uses; the editor reporting 1 shows
        // kExaminationKind is kind 1.
        TFblmbsz::Prepare(templates::kExaminationKind);
        int kindSeen = -1;
        // The first Save, with the memo still empty, must fail; the second, after filling it, must
        // succeed.
        ans->onModal = [&](QDialog* d) {
            auto* e = qobject_cast<TFblmbsz*>(d);
            if (!e)
                return 0;
            kindSeen = e->Kind();
            const bool emptyRefused = !e->Save();
            e->RzMemo1->setPlainText("叩诊浊音");
            return emptyRefused && e->Save() ? 1 : 0;
        };
        QVERIFY(OpenWindow("TFblmbsz", nullptr));
        // Only the refusal is shown; a successful save adds no message.
        QCOMPARE(ans->messages, QStringList({"模版内容不能为空！"}));
        QCOMPARE(kindSeen, 1);
        // ADOQjldw is refilled with the kind 1 rows: 牙龈红肿 from before and 叩诊浊音, the newest at
        // index 1.
        QCOMPARE(t->fdm().ADOQjldw->rowCount(), 2);
        QCOMPARE(t->fdm().ADOQjldw->record(1).value("BLMBNr").toString(), QStringLiteral("叩诊浊音"));

        // The record editor's side panel buttons: the kind goes to the editor and to the window.
        TFkhblzj editor;
        // Each panel button sets the editor's TemplateKind and opens the short-template window
        // with the same kind.
        TemplatePanel& panel = *editor.RzSizePanel1;
        ans->onModal = [&](QDialog* d) {
            auto* e = qobject_cast<TFblmbsz*>(d);
            kindSeen = e ? e->Kind() : -1;
            return 0;
        };
        panel.ExaminationButton->click();
        QCOMPARE(kindSeen, 1);
        QCOMPARE(editor.TemplateKind, 1);
        panel.ComplaintButton->click();
        QCOMPARE(kindSeen, 0);
        QCOMPARE(editor.TemplateKind, 0);
        // Another station deletes it.
        db::Sql(con, "DELETE FROM Emp_BLMB WHERE BLMBid=:id").bind(":id", zs[0].id).exec();

        // A change of a template another station deleted is not a success, and says so.
        QCOMPARE(templates::saveShortTemplate(con, "001", QString::number(zs[0].id), 0, "x").message,
                 templates::kMsgShortGone);
        ans->messages.clear();
        // Kind 0 with the deleted id. Save fails, shows kMsgShortGone once, and no row is
        // recreated.
        TFblmbsz gone(nullptr, 0, QString::number(zs[0].id));
        gone.RzMemo1->setPlainText("食欲好转");
        QVERIFY(!gone.Save());
        QCOMPARE(ans->messages, QStringList{templates::kMsgShortGone});
        QCOMPARE(shortRows(con, 0).size(), 0);
        // A failed save says so too.
        db::exec(con, "DROP TABLE Emp_BLMB");
        TFblmbsz failing(nullptr, 0);
        failing.RzMemo1->setPlainText("食欲好转");
        QVERIFY(!failing.Save());
        QCOMPARE(ans->last(), templates::kMsgSaveFailed);
    }

    // The side panel's collapsed state lives in [NOtezt]; its manager hands a call on.
    void templatePanel_data() { testdb::addEngineRows(); }
    // The panel's collapsed state is read from and written to the settings file under cfg::NOtezt.
    void templatePanel()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QString a = newCategory(t->fdm(), "内科", "000");
        const QString t1 = newTemplate(t->fdm(), "胃炎", a);
        // Written before the editor is built, so the panel starts collapsed with its body hidden.
        t->fdm().SettingsFile->writeBool(cfg::NOtezt, true);
        {
            TFkhblzj editor;
            TemplatePanel& p = *editor.RzSizePanel1;
            QVERIFY(p.IsCollapsed());
            QVERIFY(p.Body->isHidden());
            p.HotSpot->click();
            QVERIFY(!p.IsCollapsed());
            // Reading with default true proves that false was actually written when the panel was
            // expanded.
            QVERIFY(!t->fdm().SettingsFile->readBool(cfg::NOtezt, true));
        }
        // The manager opened from the record editor's panel fills the editor's texts.
        TFkhblzj editor;
        TemplatePanel& p = *editor.RzSizePanel1;
        QVERIFY(!p.IsCollapsed());
        ui::ScopedAnswerer ans;
        // Drives the manager: it selects t1, calls it, and returns its result, which the call set
        // to Accepted.
        ans->onModal = [&](QDialog* d) {
            auto* m = qobject_cast<TFblmbgl*>(d);
            if (!m)
                return 0;
            m->RzTreeView1->setCurrentItem(m->NodeOf(t1));
            m->CallTemplate();
            return m->result();
        };
        p.ManagerButton->click();
        // The diagnosis goes to RzEdit7, the complaint to RzMemo1, and the examination to RzMemo2.
        QCOMPARE(editor.RzEdit7->text(), QStringLiteral("胃炎诊断"));
        QCOMPARE(editor.RzMemo1->toPlainText(), QStringLiteral("胃炎主诉"));
        QCOMPARE(editor.RzMemo2->toPlainText(), QStringLiteral("胃炎检查"));
    }

    // Usage texts: folders, renames with their codes, saves with refusals, deletes, calls.
    void usageTexts_data() { testdb::addEngineRows(); }
    // Usage folders and usages share one table: kind 0 is a folder and kind 1 a usage, and a
    // parent of -1 means the root.
    void usageTexts()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // 新目录 yields XML, the code a new folder is expected to carry.
        QCOMPARE(PinyinCode(QStringLiteral("新目录"), 2, 255), QStringLiteral("XML"));

        // Two folders can both be named 新目录; they still get distinct ids.
        const QString f1 = usages::addFolder(t->fdm(), "001");
        const QString f2 = usages::addFolder(t->fdm(), "001");
        QVERIFY(f1 != f2);
        usages::UsageNode n = usages::find(con, f2);
        QCOMPARE(n.name, QStringLiteral("新目录"));
        QCOMPARE(n.usage, QStringLiteral("新目录"));
        QCOMPARE(n.code, QStringLiteral("XML"));
        QCOMPARE(n.parent, QStringLiteral("-1"));
        QCOMPARE(n.kind, 0);
        // A blank rename is refused and the old name is kept. A real rename recomputes the code
        // from the new name.
        QVERIFY(!usages::rename(con, f1, "  "));
        QCOMPARE(usages::find(con, f1).name, QStringLiteral("新目录"));
        QVERIFY(usages::rename(con, f1, "口服"));
        QCOMPARE(usages::find(con, f1).code, PinyinCode(QStringLiteral("口服"), 2, 255));

        using F = usages::Result::Field;
        // Each refusal names the field to focus. "F1" stands for f1, because the table can hold
        // only literal strings.
        const struct {
            const char* folder;
            const char* name;
            const char* text;
            const char* message;
            F field;
        } refused[] = {
            {"", "每日两次", "每日2次", "请选择所属类别！", F::Folder},
            {"F1", " ", "每日2次", "请填写用法名称！", F::Name},
            {"F1", "每日两次", " ", "请填写具体用法！", F::Usage},
        };
        for (const auto& c : refused) {
            const QString folder = QString::fromUtf8(c.folder) == "F1" ? f1 : QString();
            const usages::Result r = usages::saveUsage(t->fdm(), "001", QString(), folder, c.name, c.text);
            QCOMPARE(r.message, QString::fromUtf8(c.message));
            QCOMPARE(r.field, c.field);
        }
        // The usage text is trimmed before it is stored, and its code is computed from the trimmed
        // text.
        usages::Result r = usages::saveUsage(t->fdm(), "001", QString(), f1, "每日两次", " 每日2次,每次1片 ");
        QVERIFY(r.ok);
        QList<usages::UsageNode> list = usages::usagesOf(con, f1);
        QCOMPARE(list.size(), 1);
        const QString u1 = list[0].id;
        QCOMPARE(list[0].usage, QStringLiteral("每日2次,每次1片"));
        QCOMPARE(list[0].code, PinyinCode(QStringLiteral("每日2次,每次1片"), 2, 255));
        QCOMPARE(list[0].kind, 1);
        // CFYfSJ must hold a value after the save.
        QVERIFY(db::scalar(con, "SELECT CFYfSJ FROM Emp_CFYf WHERE CFYfid=:id", {{":id", u1.toLongLong()}}).isValid());
        // The same text in any folder is refused; the usage's own text is not.
        r = usages::saveUsage(t->fdm(), "001", QString(), f2, "两次", "每日2次,每次1片");
        QCOMPARE(r.message, QStringLiteral("该处方用法已存在！"));
        QCOMPARE(r.field, F::Usage);
        QVERIFY(usages::saveUsage(t->fdm(), "001", u1, f2, "每日二次", "每日2次,每次1片").ok);
        QCOMPARE(usages::usagesOf(con, f2).value(0).name, QStringLiteral("每日二次"));
        QVERIFY(usages::usagesOf(con, f1).isEmpty());

        // Deletes: the root and a folder with usages are refused.
        QCOMPARE(usages::remove(con, "-1").message, QStringLiteral("系统默认的目录不能被删除！"));
        QCOMPARE(usages::remove(con, f2).message, QStringLiteral("当前目录下有具体用法,不能被删除！"));
        QVERIFY(usages::remove(con, f1).ok);
        QVERIFY(!usages::remove(con, f1).ok);

        // Calls and the usage cell.
        QString usage;
        // callUsage fills the out string; an unknown id returns the not-found message instead.
        QVERIFY(usages::callUsage(con, u1, &usage).ok);
        QCOMPARE(usage, QStringLiteral("每日2次,每次1片"));
        QCOMPARE(usages::callUsage(con, "99999", &usage).message, QStringLiteral("没有发现具体的用法信息！"));
        // appendUsage joins with a semicolon, except when the cell is empty.
        QCOMPARE(usages::appendUsage("", "饭后"), QStringLiteral("饭后"));
        QCOMPARE(usages::appendUsage("口服", "饭后"), QStringLiteral("口服;饭后"));
    }

    // The usage tree of the record editor and the usage window.
    void usagePanel_data() { testdb::addEngineRows(); }
    void usagePanel()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        ui::ScopedAnswerer ans;
        UsagePanel p;
        QSignalSpy calls(&p, &UsagePanel::usageCalled);
        QCOMPARE(p.Root()->text(0), QStringLiteral("处方用法汇总"));
        // With only the root and no folder, each of the three buttons shows 请添加用法目录.
        p.UsageTree->setCurrentItem(p.Root());
        for (QPushButton* b : {p.AddUsageButton, p.EditUsageButton, p.DeleteButton})
            b->click();
        QCOMPARE(ans->messages, QStringList({"请添加用法目录！", "请添加用法目录！", "请添加用法目录！"}));

        // A new folder, named in place; an empty name keeps "新目录".
        p.AddFolderButton->click();
        QTreeWidgetItem* folder = p.UsageTree->currentItem();
        QVERIFY(folder && folder->parent() == p.Root());
        // The first entry of an item's UserRole list is its id, and the second is its name.
        const QString fid = folder->data(0, Qt::UserRole).toStringList().value(0);
        // An empty caption reverts to 新目录. A real caption is written to the table and to the
        // item's data.
        folder->setText(0, "");
        QCOMPARE(folder->text(0), QStringLiteral("新目录"));
        folder->setText(0, "外用");
        QCOMPARE(usages::find(con, fid).name, QStringLiteral("外用"));
        QCOMPARE(folder->data(0, Qt::UserRole).toStringList().value(1), QStringLiteral("外用"));

        // Two usages through the window, which stays open after each new one.
        ans->onModal = [&](QDialog* d) {
            auto* e = qobject_cast<TFcfyfwh*>(d);
            if (!e || e->UsageFolderIds.value(e->RzComboBox1->currentIndex()) != fid)
                return 0;
            e->RzEdit1->setText("涂抹");
            e->RzEdit2->setText("外涂患处");
            bool ok = e->Save() && e->RzEdit1->text().isEmpty() && e->RzEdit2->text() == QStringLiteral("外涂患处");
            e->RzEdit1->setText("冲洗");
            ok = ok && !e->Save(); // the same text again
            e->RzEdit2->setText("冲洗患处");
            return ok && e->Save() ? 1 : 0;
        };
        p.AddUsageButton->click();
        folder = p.NodeOf(fid);
        // Usages appear in save order, and the third data entry holds the usage text.
        QCOMPARE(childNames(folder), QStringList({"涂抹", "冲洗"}));
        QTreeWidgetItem* usage = folder->child(0);
        QVERIFY(UsagePanel::IsUsage(usage));
        QCOMPARE(usage->data(0, Qt::UserRole).toStringList().value(2), QStringLiteral("外涂患处"));

        // Refusals of the tree.
        p.UsageTree->setCurrentItem(folder);
        p.EditUsageButton->click();
        QCOMPARE(ans->last(), QStringLiteral("请选择要修改的用法信息！"));
        p.DeleteButton->click();
        QCOMPARE(ans->last(), QStringLiteral("当前目录下有具体用法,不能被删除！"));
        p.UsageTree->setCurrentItem(p.Root());
        p.DeleteButton->click();
        QCOMPARE(ans->last(), QStringLiteral("系统默认的目录不能被删除！"));
        p.UsageTree->setCurrentItem(folder);
        p.CallButton->click();
        QCOMPARE(calls.size(), 0);

        // Change of a usage: the window closes; the tree shows the new name.
        const QString uid = usage->data(0, Qt::UserRole).toStringList().value(0);
        p.UsageTree->setCurrentItem(usage);
        ans->onModal = [&](QDialog* d) {
            auto* e = qobject_cast<TFcfyfwh*>(d);
            if (!e || e->smbm->text() != uid || e->RzEdit2->text() != QStringLiteral("外涂患处"))
                return 0;
            e->RzEdit1->setText("外涂");
            return e->Save() ? e->result() : 0;
        };
        p.EditUsageButton->click();
        usage = p.NodeOf(uid);
        QCOMPARE(usage->text(0), QStringLiteral("外涂"));
        // After the rebuild the renamed usage is selected again.
        QCOMPARE(p.UsageTree->currentItem(), usage);

        // Call: the text goes to the editor; a usage gone meanwhile says so.
        p.CallButton->click();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].value(0).toString(), QStringLiteral("外涂患处"));
        db::Sql(con, "DELETE FROM Emp_CFYf WHERE CFYfid=:id").bind(":id", uid.toLongLong()).exec();
        p.CallButton->click();
        QCOMPARE(ans->last(), QStringLiteral("没有发现具体的用法信息！"));
        QCOMPARE(calls.size(), 1);

        // Deleting a usage, then the emptied folder.
        QTreeWidgetItem* other = p.NodeOf(fid)->child(1);
        p.UsageTree->setCurrentItem(other);
        p.DeleteButton->click();
        QCOMPARE(childNames(p.NodeOf(fid)), QStringList({"外涂"})); // the row gone earlier stays shown
        p.LoadUsageTree();
        p.UsageTree->setCurrentItem(p.NodeOf(fid));
        // Both usages are gone, so the folder deletes and Emp_CFYf ends empty.
        p.DeleteButton->click();
        QVERIFY(!p.NodeOf(fid));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Emp_CFYf"), 0);
    }
};

// Builds the application object and runs every slot. The moc include supplies the Q_OBJECT code
// for a class defined in this .cpp.
QTEST_MAIN(TestTemplates)
#include "tst_templates.moc"
