#include "clients/Addresses.h"
#include "clients/Pdzlbxz.h"
#include "clients/Pygzl.h"
#include "model/Staff.h"
#include "clients/pygzlxx.h"
#include "common/TestDb.h"
#include "core/IMCode.h"
#include "system/PWxts.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using testdb::TestDatabase;

namespace {

int count(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    return db::scalar(con, sql, p).toInt();
}

void addStaffRow(const QSqlDatabase& con, const QString& code, const QString& name, const QString& position,
                 const QString& pinyin = QString())
{
    db::Sql(con, "INSERT INTO ygzl(yggh,ygxm,ygzw,ygjp) VALUES(:g,:x,:z,:j)")
        .bind(":g", code).bind(":x", name).bind(":z", position).bind(":j", pinyin).exec();
}

QStringList codes(const QList<staff::Position>& ps)
{
    QStringList out;
    for (const staff::Position& p : ps)
        out << p.code;
    return out;
}

QStringList column(QSqlQueryModel* m, const QString& field)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->record(r).value(field).toString().trimmed();
    return out;
}

qlonglong maxPositionId(const QSqlDatabase& con) { return db::scalar(con, "SELECT MAX(id) FROM Zwjb").toLongLong(); }

QString code4(qlonglong n) { return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }

// Records the tips and confirmations; other modal windows go to `onWindow`.
struct Answers {
    ui::ScopedAnswerer ans;
    QStringList tips;
    std::function<int(QDialog*)> onWindow;
    Answers()
    {
        ans->onModal = [this](QDialog* d) {
            if (auto* tip = qobject_cast<TFWxts*>(d)) {
                tips << tip->labtip->text();
                return 0;
            }
            return onWindow ? onWindow(d) : 0;
        };
    }
};

QTreeWidgetItem* childNamed(QTreeWidgetItem* parent, const QString& name)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == name)
            return parent->child(i);
    return nullptr;
}

} // namespace

class TestStaff : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Sess() = Session();
        Sess().OperatorCode = QStringLiteral("001");
    }

    // Position codes: greatest id as four digits + the parent's code; refusals of add, rename, delete.
    void positionTree_data() { testdb::addEngineRows(); }
    void positionTree()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QString doctor = QStringLiteral("JSZWJB");
        QCOMPARE(codes(staff::childPositions(con, staff::kRootCode)), (QStringList{doctor, "FWZWJB"}));

        // A child of the doctors' position carries its code as a suffix and counts as a doctor position.
        const qlonglong before = maxPositionId(con);
        const staff::Result child = staff::addPosition(con, doctor, 1, true);
        QVERIFY(child.ok);
        QCOMPARE(child.code, code4(before) + doctor);
        const QList<staff::Position> kids = staff::childPositions(con, doctor);
        QCOMPARE(kids.size(), 1);
        QCOMPARE(kids[0].name, staff::kNewPositionName);
        QCOMPARE(kids[0].sign, QStringLiteral("1"));
        QCOMPARE(kids[0].depth, 1);
        QVERIFY(!codes(staff::leafPositions(con)).contains(doctor));
        QVERIFY(codes(staff::leafPositions(con)).contains(child.code));

        // Staff on a position: no children below it; a sibling needs no such check.
        addStaffRow(con, "001", "张医生", child.code);
        addStaffRow(con, "002", "李护士", "FWZWJB");
        const staff::Result refused = staff::addPosition(con, child.code, 2, true);
        QVERIFY(!refused.ok);
        QCOMPARE(refused.message, QStringLiteral("当前目录已经存在员工资料,不能再添加子目录！"));
        const staff::Result sibling = staff::addPosition(con, doctor, 1, false);
        QVERIFY(sibling.ok);
        QVERIFY(sibling.code != child.code && sibling.code.endsWith(doctor));

        // Staff of a branch: a position shows the staff of every position below it.
        QSqlQueryModel m;
        staff::staffOfPosition(con, &m, doctor);
        QCOMPARE(column(&m, "yggh"), QStringList{"001"});
        staff::staffOfPosition(con, &m, staff::kRootCode);
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(staff::doctors(con).value(0).name, QStringLiteral("张医生"));
        QCOMPARE(staff::doctors(con).size(), 1);
        QCOMPARE(staff::serviceStaff(con).value(0).code, QStringLiteral("002"));

        // Rename: system defaults refuse, an empty name saves nothing.
        QCOMPARE(staff::renamePosition(con, doctor, "0", "X").message, QStringLiteral("系统默认的目录不能被修改！"));
        QVERIFY(!staff::renamePosition(con, child.code, "1", "  ").ok);
        QVERIFY(staff::renamePosition(con, child.code, "1", " 主治医师 ").ok);
        QCOMPARE(staff::childPositions(con, doctor).value(0).name, QStringLiteral("主治医师"));

        // Delete refusals in order, then a clean delete.
        const struct { QString code, sign, message; } cases[] = {
            {doctor, "0", "系统默认的目录不能被删除！"},
            {staff::kRootCode, "1", "系统默认的目录不能被删除！"},
            {child.code, "1", "请删除列表的员工信息后再删除此目录！"},
        };
        for (const auto& c : cases)
            QCOMPARE(staff::checkPositionDeletable(con, c.code, c.sign).message, c.message);
        const staff::Result grand = staff::addPosition(con, sibling.code, 2, true);
        QVERIFY(grand.ok);
        QCOMPARE(staff::checkPositionDeletable(con, sibling.code, "1").message, QStringLiteral("请删除当前目录下的分类！"));
        QVERIFY(staff::checkPositionDeletable(con, grand.code, "1").ok);
        QVERIFY(staff::deletePosition(con, grand.code));
        QVERIFY(!staff::positionHasChildren(con, sibling.code));

        // A row without a parent does not empty the list of leaves.
        db::exec(con, "INSERT INTO Zwjb(kinid,kindname,Parent,sign,leve) VALUES('LOOSE','散','ZWJB','1',0)");
        db::exec(con, "UPDATE Zwjb SET Parent=NULL WHERE kinid='LOOSE'");
        QVERIFY(codes(staff::leafPositions(con)).contains(child.code));

        // An empty table: the first position is "0000" + "ZWJB".
        db::exec(con, "DELETE FROM Zwjb");
        QCOMPARE(staff::nextPositionCode(con, staff::kRootCode), QStringLiteral("0000ZWJB"));
    }

    // Add and change with their refusals, trimmed texts, creation and change stamps; delete; search.
    void staffSaveAndSearch_data() { testdb::addEngineRows(); }
    void staffSaveAndSearch()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        QCOMPARE(t->fdm().NextCode("yggh", "ygzl", "", "000"), QStringLiteral("000"));

        staff::StaffMember m;
        m.code = " 000 ";
        m.name = " 王 小明 ";
        m.position = "JSZWJB";
        m.sex = "男";
        m.address = " 东区 ";
        m.pinyin = staff::namePinyin("王小明");
        m.education = "本科";
        const struct { const char* field; QString value; QString message; staff::Field focus; } refusals[] = {
            {"code", " ", "工号不能为空！", staff::Field::Code},
            {"name", "", "姓名不能为空！", staff::Field::Name},
            {"position", " ", "职务级别不能为空！", staff::Field::Position},
        };
        for (const auto& r : refusals) {
            staff::StaffMember bad = m;
            (QLatin1String(r.field) == QLatin1String("code") ? bad.code
             : QLatin1String(r.field) == QLatin1String("name") ? bad.name : bad.position) = r.value;
            const staff::Result res = staff::saveStaff(con, bad, true, "001");
            QCOMPARE(res.message, r.message);
            QCOMPARE(res.field, r.focus);
        }
        QCOMPARE(count(con, "SELECT COUNT(*) FROM ygzl"), 0);

        QVERIFY(staff::saveStaff(con, m, true, "001").ok);
        QCOMPARE(staff::saveStaff(con, m, true, "001").message, QStringLiteral("员工工号已存在！"));
        QCOMPARE(t->fdm().NextCode("yggh", "ygzl", "", "000"), QStringLiteral("001"));
        staff::StaffMember s;
        QVERIFY(staff::loadStaff(con, "000", &s));
        QCOMPARE(s.name, QStringLiteral("王 小明"));
        QCOMPARE(s.address, QStringLiteral("东区"));
        QCOMPARE(s.state, QStringLiteral("正常"));
        QVERIFY(!s.birth.isValid());
        QCOMPARE(count(con, "SELECT COUNT(*) FROM ygzl WHERE yggh='000' AND zjr='001' AND zjsj IS NOT NULL"
                            " AND ygStatus='闲' AND ygsr IS NULL AND xgr IS NULL"), 1);

        // Change: the stamps of the change, the creator kept, a birth date stored as a date.
        s.state = "离职";
        s.birth = QDate(1990, 5, 6);
        QVERIFY(staff::saveStaff(con, s, false, "002").ok);
        staff::StaffMember c;
        QVERIFY(staff::loadStaff(con, "000", &c));
        QCOMPARE(c.birth, QDate(1990, 5, 6));
        QCOMPARE(c.state, QStringLiteral("离职"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM ygzl WHERE zjr='001' AND xgr='002' AND xgsj IS NOT NULL"), 1);
        // A change of a staff member deleted meanwhile is a failure, not a silent nothing.
        staff::StaffMember gone = s;
        gone.code = "999";
        QCOMPARE(staff::saveStaff(con, gone, false, "002").message, QStringLiteral("保存失败！"));

        // Search: code, name or whole-syllable pinyin anywhere in the text, any case.
        addStaffRow(con, "017", "李%护士", "FWZWJB", "lihushi");
        QSqlQueryModel model;
        const struct { QString text; QStringList found; } searches[] = {
            {"", {"000", "017"}}, {"01", {"017"}}, {"小明", {"000"}}, {"HUSHI", {"017"}}, {"%", {"017"}}, {"wxm", {}},
        };
        for (const auto& q : searches) {
            staff::searchStaff(con, &model, q.text);
            QStringList found = column(&model, "yggh");
            found.sort();
            QCOMPARE(found, q.found);
        }

        QVERIFY(staff::deleteStaff(con, "017").ok);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM ygzl"), 1);
    }

    // The list window: refusals by tip, the editor adding staff and staying open, deleting on yes only.
    void staffWindow_data() { testdb::addEngineRows(); }
    void staffWindow()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        Answers a;
        int editors = 0;
        // What the editor showed: its code and positions first, then the state after the save.
        QStringList seen;
        a.onWindow = [&](QDialog* d) {
            auto* e = qobject_cast<TFygzlxx*>(d);
            if (!e)
                return 0;
            ++editors;
            if (!e->IsAdding())
                return 0;
            seen << e->RzEdit1->text() << e->PositionCodes().join(',');
            e->RzBitBtn1Click();   // nothing filled in
            e->RzEdit2->setText(QStringLiteral("赵医生"));
            seen << (e->RzEdit6->text() == staff::namePinyin(QStringLiteral("赵医生")) ? "pinyin" : "no pinyin");
            e->RzBitBtn1Click();   // no position
            e->RzComboBox1->setCurrentIndex(0);
            e->RzEdit4->setText("13800000000");
            e->RzBitBtn1Click();
            // Stays open for the next one: new code, name and mobile cleared, position and pinyin kept.
            seen << e->RzEdit1->text() << e->RzEdit2->text() + e->RzEdit4->text()
                 << QString::number(e->RzComboBox1->currentIndex()) << (e->RzEdit6->text().isEmpty() ? "" : "kept");
            return 0;
        };

        db::exec(con, "DELETE FROM Zwjb");
        {
            TFygzl w;
            QCOMPARE(w.Root()->childCount(), 0);
            w.AddStaff();
            QCOMPARE(a.tips, QStringList{"请添加职务分类！"});
            QCOMPARE(editors, 0);
            // "增加职务" on the root adds a top-level position, its caption open for editing.
            w.Tree()->setCurrentItem(w.Root());
            w.AddChildPosition();
            QCOMPARE(w.Root()->childCount(), 1);
            QCOMPARE(w.Root()->child(0)->data(0, Qt::UserRole).toStringList().value(0), QStringLiteral("0000ZWJB"));
        }
        db::exec(con, "DELETE FROM Zwjb");
        db::exec(con, "INSERT INTO Zwjb(kinid,kindname,Parent,sign,leve) VALUES('JSZWJB','医师','ZWJB','0',0)");
        db::exec(con, "INSERT INTO Zwjb(kinid,kindname,Parent,sign,leve) VALUES('FWZWJB','护士','ZWJB','0',0)");
        a.tips.clear();

        TFygzl w;
        QCOMPARE(w.Root()->childCount(), 2);
        w.ChangeStaff();
        w.RzBitBtn10Click();
        QCOMPARE(a.tips, (QStringList{"没有可操作的信息！", "没有可操作的信息！"}));
        a.tips.clear();
        w.AddStaff();
        QCOMPARE(editors, 1);
        QCOMPARE(seen, (QStringList{"000", "JSZWJB,FWZWJB", "pinyin", "001", "", "0", "kept"}));
        QCOMPARE(a.tips, (QStringList{"姓名不能为空！", "职务级别不能为空！"}));
        QCOMPARE(w.StaffModel()->rowCount(), 1);
        QCOMPARE(w.CurrentStaffCode(), QStringLiteral("000"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM ygzl WHERE ygxm='赵医生' AND ygzw='JSZWJB' AND ygphone='13800000000'"), 1);

        // Selecting a system position: its staff; renaming it is refused.
        QTreeWidgetItem* nurses = childNamed(w.Root(), QStringLiteral("护士"));
        w.Tree()->setCurrentItem(nurses);
        QCOMPARE(w.StaffModel()->rowCount(), 0);
        w.RenamePosition();
        QCOMPARE(a.ans->last(), QStringLiteral("系统默认的目录不能被修改！"));

        // Delete: no keeps the row, yes removes it.
        w.Tree()->setCurrentItem(w.Root());
        QCOMPARE(w.StaffModel()->rowCount(), 1);
        a.ans->confirmAnswers = {false, true};
        w.RzBitBtn10Click();
        QCOMPARE(count(con, "SELECT COUNT(*) FROM ygzl"), 1);
        w.RzBitBtn10Click();
        QCOMPARE(count(con, "SELECT COUNT(*) FROM ygzl"), 0);
        QCOMPARE(w.StaffModel()->rowCount(), 0);
    }

    // "添加员工资料" proposes one more than the greatest numeric staff code; a code with a letter
    // is no number and does not count, and a proposal that cannot be made leaves the box empty.
    void addStaffProposesNumericCode_data() { testdb::addEngineRows(); }
    void addStaffProposesNumericCode()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        struct Case {
            const char* added;     // the staff code added before
            const char* proposed;  // what the editor shows
        };
        const Case cases[] = {
            {"R01", "000"},                   // only a lettered code: the first number
            {"004", "005"},                   // "R01" sorts after "004" but is no number
            {"R99X", "005"},
            {"9999999999999999999", ""},      // beyond any number: no proposal
        };
        Answers a;
        QStringList proposed;
        a.onWindow = [&](QDialog* d) {
            if (auto* e = qobject_cast<TFygzlxx*>(d))
                proposed << e->RzEdit1->text();
            return 0;
        };
        TFygzl w;
        for (const Case& c : cases) {
            addStaffRow(con, QString::fromLatin1(c.added), QStringLiteral("员工"), "JSZWJB");
            proposed.clear();
            a.ans->messages.clear();
            w.AddStaff();
            QCOMPARE(proposed, QStringList{QString::fromLatin1(c.proposed)});
            QCOMPARE(a.ans->messages, QStringList());
        }
    }

    // A deleted staff member's code stays on the bills and records that name it: the next new
    // staff member never gets it. Twice in a row: add with the proposed code, delete, propose.
    void deletedStaffCodeIsNotProposedAgain_data() { testdb::addEngineRows(); }
    void deletedStaffCodeIsNotProposedAgain()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        auto propose = [&] { return t->fdm().ProposeCode("yggh", "ygzl", QString(), "000"); };
        QCOMPARE(propose(), QStringLiteral("000"));
        for (const auto& [code, next] : {std::pair{"000", "001"}, std::pair{"001", "002"}}) {
            staff::StaffMember m;
            m.code = propose();
            QCOMPARE(m.code, QString::fromLatin1(code));
            m.name = QStringLiteral("钱医生");
            m.position = "JSZWJB";
            QVERIFY(staff::saveStaff(con, m, true, "001").ok);
            QVERIFY(staff::deleteStaff(con, m.code).ok);
            QCOMPARE(propose(), QString::fromLatin1(next));
        }
    }

    // The editor keeps the code it proposed: when another desk drew it meanwhile (made a staff
    // member with it and deleted them again), the save says so, writes nothing and shows the next
    // code, which then saves.
    void editorProposesAgainWhenItsCodeWasDrawn_data() { testdb::addEngineRows(); }
    void editorProposesAgainWhenItsCodeWasDrawn()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        TFdm other(t->appDir());
        QVERIFY(other.DataModuleCreate());
        Answers a;
        TFygzlxx e;
        QCOMPARE(e.RzEdit1->text(), QStringLiteral("000"));
        staff::StaffMember m;
        m.code = staff::proposeStaffCode(other);
        m.name = QStringLiteral("钱医生");
        m.position = "JSZWJB";
        QVERIFY(staff::saveStaff(other.ADOCon, m, true, "001", m.code).ok);
        QVERIFY(staff::deleteStaff(other.ADOCon, m.code).ok);
        e.RzEdit2->setText(QStringLiteral("赵医生"));
        e.RzComboBox1->setCurrentIndex(0);
        e.RzBitBtn1Click();
        QCOMPARE(a.tips, QStringList{MsgCodeDrawnMeanwhile()});
        QCOMPARE(e.RzEdit1->text(), QStringLiteral("001"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM ygzl"), 0);
        e.RzBitBtn1Click();
        QCOMPARE(count(con, "SELECT COUNT(*) FROM ygzl WHERE yggh='001'"), 1);
    }

    // The address picker: day-prefixed codes, the picked path from the top down, the confirmation.
    void addressPicker_data() { testdb::addEngineRows(); }
    void addressPicker()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QString day = t->fdm().ServerNow().toString("yyMMdd");
        const QString a = addresses::addNode(t->fdm(), addresses::kRootCode);
        const QString b = addresses::addNode(t->fdm(), a);
        QCOMPARE(a, day + "0000");
        QCOMPARE(b, day + "0001");
        QVERIFY(addresses::renameNode(con, a, "东城区"));
        QVERIFY(addresses::renameNode(con, b, "和平路"));
        QVERIFY(!addresses::renameNode(con, b, "  "));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM PP_Addres WHERE pp_mc='和平路' AND PP_Parent=:p", {{":p", a}}), 1);
        QCOMPARE(db::scalar(con, "SELECT PP_jp FROM PP_Addres WHERE pp_code=:c", {{":c", a}}).toString(),
                 PinyinCode("东城区", 2, 255));

        Answers ans;
        TFdzlbxz w;
        QTreeWidgetItem* top = w.NodeOf(a);
        QVERIFY(top && top->parent() == w.Root());
        // The root: only a child can be added; choosing it is refused.
        w.Tree()->setCurrentItem(w.Root());
        QVERIFY(w.findChild<QPushButton*>("RzBitBtn2")->isEnabled());
        QVERIFY(!w.findChild<QPushButton*>("RzBitBtn1")->isEnabled());
        w.Choose();
        QCOMPARE(ans.tips.last(), QStringLiteral("请在下面选择要添加的地址！"));
        // A third level below 和平路, renamed in place.
        w.Tree()->setCurrentItem(w.NodeOf(b));
        w.AddChild();
        QTreeWidgetItem* leaf = w.Tree()->currentItem();
        QCOMPARE(leaf->parent(), w.NodeOf(b));
        leaf->setText(0, QStringLiteral("3号楼"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM PP_Addres WHERE pp_mc='3号楼'"), 1);
        // A sibling of a top-level part is a top-level part.
        w.Tree()->setCurrentItem(top);
        w.AddSibling();
        QCOMPARE(count(con, "SELECT COUNT(*) FROM PP_Addres WHERE PP_Parent='0000000000'"), 2);
        // A part with parts below it is not deleted.
        w.Tree()->setCurrentItem(top);
        w.DeleteNode();
        QCOMPARE(ans.tips.last(), QStringLiteral("请删除当前目录下的分类！"));

        // Choosing: "No" keeps the window open, the path stays picked; "Yes" closes.
        w.Tree()->setCurrentItem(leaf);
        ans.ans->confirmAnswers = {false, true};
        w.Choose();
        QCOMPARE(Sess().PickedAddressPath, QStringLiteral("东城区和平路3号楼"));
        QCOMPARE(ans.ans->last(), QStringLiteral("你确认要添加该地址 东城区和平路3号楼 吗？"));
        QCOMPARE(w.result(), int(QDialog::Rejected));
        w.Choose();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // With "不再进行提示" ticked the choice closes without asking, and the setting is kept.
        w.RzCheckBox1->click();
        QVERIFY(t->fdm().SettingsFile->readBool(cfg::dzlbxz, false));
        const int asked = ans.ans->messages.size();
        w.setResult(QDialog::Rejected);
        w.Tree()->setCurrentItem(w.NodeOf(b));
        w.Choose();
        QCOMPARE(ans.ans->messages.size(), asked);
        QCOMPARE(Sess().PickedAddressPath, QStringLiteral("东城区和平路"));
        QCOMPARE(w.result(), int(QDialog::Accepted));

        // The staff editor's "选择" takes the path chosen; closing the picker without a choice
        // leaves the address as it was, whatever was picked before.
        Answers closedAnswers;
        closedAnswers.onWindow = [](QDialog*) { return int(QDialog::Rejected); };
        TFygzlxx editor;
        editor.RzEdit3->setText(QStringLiteral("西城区"));
        editor.ChooseAddress();
        QCOMPARE(editor.RzEdit3->text(), QStringLiteral("西城区"));
        closedAnswers.onWindow = [](QDialog*) { return int(QDialog::Accepted); };
        editor.ChooseAddress();
        QCOMPARE(editor.RzEdit3->text(), QStringLiteral("东城区和平路"));
    }
};

QTEST_MAIN(TestStaff)
#include "tst_staff.moc"
