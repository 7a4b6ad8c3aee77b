/*
 * Tests numbering, saving, deleting and searching of warehouses and suppliers, both through the
 * Warehouses and Suppliers functions and through their list and editor windows. Most tests run
 * once per database engine row from addEngineRows. Each test sets the global Fdm to the test data
 * module, so the windows use the same connection the assertions query. ui::ScopedAnswerer records
 * message boxes and supplies scripted answers to confirmations and modal dialogs; this is how the
 * tests confirm deletes and drive editors opened from the lists. nextCode takes a data module
 * while save and remove take a connection, and one test uses a second TFdm as another desk drawing
 * codes meanwhile.
 */
#include "common/TestDb.h"
#include "core/IMCode.h"
#include "core/Pdm.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "storeroom/Pkfsz.h"
#include "storeroom/Pkfxx.h"
#include "storeroom/Pzjghs.h"
#include "storeroom/Suppliers.h"
#include "storeroom/Warehouses.h"
#include "storeroom/pwldw.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

namespace {

// Reads a single scalar such as COUNT(*) as an int, to check how many rows a save or delete left.
int count(const QSqlDatabase& con, const QString& sql)
{
    return db::scalar(con, sql).toInt();
}

// Builds a supplier with fixed contact text. Every supplier gets the same phone starting 0571 and
// a remark containing % and _. The search test relies on both.
Supplier supplier(const QString& code, const QString& name)
{
    Supplier s;
    s.Ghscode = code;
    s.ghsname = name;
    s.kind = QStringLiteral("王五");
    s.Telphone = QStringLiteral("0571-1234");
    s.Remark = QStringLiteral("50%_off");
    return s;
}

} // namespace

class TestWarehousesSuppliers : public QObject {
    Q_OBJECT
private slots:
    // Codes are the greatest plus one as three digits; adding refuses a taken code or name,
    // renaming keeps the code and may repeat a name.
    void warehouseNumberingAndSave_data() { testdb::addEngineRows(); }
    void warehouseNumberingAndSave()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // An empty table yields 001 even though the default 000 exists. After 001 is saved the
        // next code is 002, the greatest code plus one in three digits.
        QCOMPARE(Warehouses::nextCode(t->fdm()), QStringLiteral("001"));
        QVERIFY(Warehouses::save(con, {"001", "药房"}, true).ok);
        QCOMPARE(Warehouses::nextCode(t->fdm()), QStringLiteral("002"));

        // Each refused add names the message and the field the save points back at. Blank code and
        // blank name are caught after trimming. A name already in use is reported with the same
        // message as a taken code, but on the Name field.
        const struct {
            const char* code;
            const char* name;
            const char* message;
            Warehouses::Field field;
        } refused[] = {
            {" ", "x", "编号不能为空！", Warehouses::Field::Code},
            {"002", "  ", "名称不能为空！", Warehouses::Field::Name},
            {"001", "新库", "编号已经存在！", Warehouses::Field::Code},
            {"002", "药房", "编号已经存在！", Warehouses::Field::Name},
        };
        for (const auto& r : refused) {
            const Warehouses::Result res =
                Warehouses::save(con, {QString::fromUtf8(r.code), QString::fromUtf8(r.name)}, true);
            QVERIFY(!res.ok);
            QCOMPARE(res.message, QString::fromUtf8(r.message));
            QCOMPARE(res.field, r.field);
        }
        QVERIFY(Warehouses::save(con, {"001", "默认库房"}, false).ok); // a rename may repeat a name
        // Saving with false edits 001 in place. base then holds two rows: the seeded default 000
        // and 001.
        QCOMPARE(Warehouses::name(con, "001"), QStringLiteral("默认库房"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM base"), 2);
        // Editing a code that does not exist reports the save failure instead of inserting a row.
        QCOMPARE(Warehouses::save(con, {"009", "无"}, false).message, QStringLiteral("保存失败！"));
    }

    // The default warehouse and one that still holds stock are kept.
    void warehouseDeleteRefusals_data() { testdb::addEngineRows(); }
    void warehouseDeleteRefusals()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        db::exec(con, "INSERT INTO base(code,mc) VALUES('001','药房')");
        db::exec(con, "INSERT INTO kcmx(bh,CkNum,kc) VALUES('00001','001',1)");
        // The default 000 is never removed. 001 is refused while its stock row holds 1, and it
        // goes once the balance is 0.
        QCOMPARE(Warehouses::remove(con, "000"), QStringLiteral("系统默认不能被删除！"));
        QCOMPARE(Warehouses::remove(con, "001"), QStringLiteral("当前库房还有库存,不能删除！"));
        db::exec(con, "UPDATE kcmx SET kc=0");
        // An empty string means the delete went through, leaving only 000 in base.
        QCOMPARE(Warehouses::remove(con, "001"), QString());
        QCOMPARE(count(con, "SELECT COUNT(*) FROM base"), 1);

        // The list window asks before deleting and says why it refuses.
        db::exec(con, "INSERT INTO base(code,mc) VALUES('002','诊室')");
        db::exec(con, "INSERT INTO kcmx(bh,CkNum,kc) VALUES('00001','002',3)");
        ui::ScopedAnswerer ans;
        TFkfsz w;
        // The list opens on the default 000, so the first delete click is refused with its
        // message.
        QCOMPARE(w.CurrentCode(), QStringLiteral("000"));
        w.RzBitBtn1->click();
        QCOMPARE(ans->last(), QStringLiteral("系统默认不能被删除！"));
        // Reload selects 002, which still holds 3 in stock, so the second click adds the stock
        // refusal to the messages.
        w.Reload(QStringLiteral("002"));
        QCOMPARE(w.CurrentName(), QStringLiteral("诊室"));
        w.RzBitBtn1->click();
        QCOMPARE(ans->messages, QStringList({"系统默认不能被删除！", "当前库房还有库存,不能删除！"}));
        db::exec(con, "DELETE FROM kcmx");
        // There are two scripted confirmations. The first click is answered no, and its prompt is
        // recorded while nothing is deleted. The second click is answered yes and removes 002.
        ans->confirmAnswers << false << true;
        w.RzBitBtn1->click();
        QCOMPARE(ans->last(), QStringLiteral("真的要删除诊室"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM base"), 2);
        w.RzBitBtn1->click();
        QCOMPARE(count(con, "SELECT COUNT(*) FROM base"), 1);
    }

    // A deleted warehouse's or supplier's code is never proposed again: its batches, receipts and
    // documents still name it. A warehouse with a batch below zero is not deleted either.
    void deletedCodesNeverProposedAgain_data() { testdb::addEngineRows(); }
    void deletedCodesNeverProposedAgain()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // The saved warehouse takes 001. A negative balance blocks its delete just as a positive
        // one does.
        QVERIFY(Warehouses::save(con, {Warehouses::nextCode(t->fdm()), "药房"}, true).ok);
        db::exec(con, "INSERT INTO kcmx(bh,CkNum,kc) VALUES('00001','001',-2)");
        QCOMPARE(Warehouses::remove(con, "001"), QStringLiteral("当前库房还有库存,不能删除！"));
        // Even 0.00001 left in a batch blocks the delete. Only a balance of 0 lets it through.
        db::exec(con, "UPDATE kcmx SET kc=0.00001");
        QCOMPARE(Warehouses::remove(con, "001"), QStringLiteral("当前库房还有库存,不能删除！"));
        db::exec(con, "UPDATE kcmx SET kc=0");
        QCOMPARE(Warehouses::remove(con, "001"), QString());
        // After 001 is gone the next code is still 002, so nextCode is not simply the greatest
        // code now in the table.
        QCOMPARE(Warehouses::nextCode(t->fdm()), QStringLiteral("002"));
        {
            TFkfxx editor; // the editor in add mode proposes the same
            QCOMPARE(editor.dwbh_ed->text(), QStringLiteral("002"));
        }

        // The supplier of a receipt, deleted from its list window (the list may delete it).
        QVERIFY(Suppliers::save(con, supplier(Suppliers::nextCode(t->fdm()), "东禾医药"), true).ok);
        db::exec(con, "INSERT INTO Hd(hddjh,hdghsgm,hdghsmc) VALUES('JH0001','000','东禾医药')");
        ui::ScopedAnswerer ans;
        ans->confirmAnswers << true;
        {
            // The list is destroyed with its scope before the row count is checked. The single
            // scripted yes confirms the delete.
            TFwldw list;
            QCOMPARE(list.CurrentCode(), QStringLiteral("000"));
            list.RzBitBtn1->click();
        }
        // The receipt still names 000 but the supplier row is gone, and the new editor proposes
        // 001, not 000 again.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM ghs"), 0);
        TFzjghs editor;
        QCOMPARE(editor.Ghscode_ed->text(), QStringLiteral("001"));
        // A lower code deleted leaves the highest drawn where it was.
        QVERIFY(Suppliers::save(con, supplier("001", "西禾医药"), true).ok);
        QVERIFY(Suppliers::save(con, supplier("002", "南禾医药"), true).ok);
        Suppliers::remove(con, "001");
        QCOMPARE(Suppliers::nextCode(t->fdm()), QStringLiteral("003"));
    }

    // Supplier codes: "000" first, then the greatest plus one ("010" after "009").
    void supplierNumberingSaveAndSearch_data() { testdb::addEngineRows(); }
    void supplierNumberingSaveAndSearch()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // With no supplier the first code is 000. Ten suppliers 000 to 009 are then saved so that
        // the next code must carry into the tens digit.
        QCOMPARE(Suppliers::nextCode(t->fdm()), QStringLiteral("000"));
        for (int i = 0; i <= 9; ++i)
            QVERIFY(Suppliers::save(con, supplier(QStringLiteral("00%1").arg(i), QStringLiteral("供货%1").arg(i)), true).ok);
        QCOMPARE(Suppliers::nextCode(t->fdm()), QStringLiteral("010"));

        // The code is given with spaces around it yet loads as 010, and a name containing an
        // apostrophe is stored and read back unchanged. jp must equal what PinyinCode gives for
        // the name.
        QVERIFY(Suppliers::save(con, supplier(" 010 ", "O'Neil 宠物医院"), true).ok);
        auto s = Suppliers::load(con, "010");
        QVERIFY(s);
        QCOMPARE(s->ghsname, QStringLiteral("O'Neil 宠物医院"));
        QCOMPARE(s->kind, QStringLiteral("王五"));
        QCOMPARE(db::scalar(con, "SELECT jp FROM ghs WHERE Ghscode='010'").toString(),
                 PinyinCode(QStringLiteral("O'Neil 宠物医院"), 2, 255));

        // Adding 010 again fails with the generic save message. An empty code and a blank name
        // each have their own message.
        QCOMPARE(Suppliers::save(con, supplier("010", "重复"), true).message, QStringLiteral("保存失败！"));
        QCOMPARE(Suppliers::save(con, supplier("", "x"), true).message, QStringLiteral("单位编号不能为空！"));
        QCOMPARE(Suppliers::save(con, supplier("011", " "), true).message, QStringLiteral("单位编号名称不能为空！"));

        // An edit changes the texts and the initials, and keeps what it was given.
        Supplier e = *s;
        e.ghsname = QStringLiteral("猫狗之家");
        QVERIFY(Suppliers::save(con, e, false).ok);
        QCOMPARE(db::scalar(con, "SELECT jp FROM ghs WHERE Ghscode='010'").toString(), QStringLiteral("MGZJ"));
        QCOMPARE(Suppliers::load(con, "010")->kind, QStringLiteral("王五"));

        // searchSql returns the SQL text and fills params. Each param is bound by name before
        // exec, and the lambda returns the list of trimmed codes.
        auto search = [&](const QString& text) {
            QVariantMap params;
            db::Sql q(con, Suppliers::searchSql(con, text, &params));
            for (auto it = params.begin(); it != params.end(); ++it)
                q.bind(it.key(), it.value());
            q.exec();
            QStringList codes;
            while (q.next())
                codes << q.trimmed("Ghscode");
            return codes;
        };
        QCOMPARE(search("mgzj"), QStringList{"010"});          // initials, any case
        // Every supplier here has a phone starting 0571, so all 11 match.
        QCOMPARE(search("0571").size(), 11);
        // %_ matches all 11 because each remark holds those characters literally. 5_% matches none
        // because no field has them in that order, though as wildcards it would match the remark
        // and the phone.
        QCOMPARE(search("%_").size(), 11);                      // typed wildcards are literal
        QCOMPARE(search("5_%").size(), 0);
        // An empty text lists every supplier, and after 010 is removed it lists one fewer.
        QCOMPARE(search(QString()).size(), 11);
        Suppliers::remove(con, "010");
        QCOMPARE(search(QString()).size(), 10);
    }

    // The editors keep the code they proposed: when another desk drew it meanwhile (made a row
    // with it and deleted it again), the save says so, writes nothing and shows the next code,
    // which then saves.
    void editorsProposeAgainWhenTheirCodeWasDrawn_data() { testdb::addEngineRows(); }
    void editorsProposeAgainWhenTheirCodeWasDrawn()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // A second data module on the same folder acts as another desk. It draws 001 and deletes
        // it again, so this editor's proposed 001 has been used although no row holds it.
        TFdm other(t->appDir());
        QVERIFY(other.DataModuleCreate());
        ui::ScopedAnswerer ans;
        {
            TFkfxx w;
            QCOMPARE(w.dwbh_ed->text(), QStringLiteral("001"));
            QVERIFY(Warehouses::save(other.ADOCon, {"001", "别家库房"}, true, Warehouses::nextCode(other)).ok);
            QCOMPARE(Warehouses::remove(other.ADOCon, "001"), QString());
            w.dwmc_ed->setText(QStringLiteral("药房"));
            w.Rzbitbtn1->click();
            // The save is refused with the drawn-meanwhile message and writes nothing. The editor
            // then shows 002, and the second click saves under that code.
            QCOMPARE(ans->last(), MsgCodeDrawnMeanwhile());
            QCOMPARE(w.dwbh_ed->text(), QStringLiteral("002"));
            QCOMPARE(count(con, "SELECT COUNT(*) FROM base"), 1);
            w.Rzbitbtn1->click();
            QCOMPARE(Warehouses::name(con, "002"), QStringLiteral("药房"));
        }
        {
            TFzjghs w;
            // The supplier editor proposes 000 in the same way. After the other desk draws and
            // removes 000, the editor must move on to 001.
            QCOMPARE(w.Ghscode_ed->text(), QStringLiteral("000"));
            QVERIFY(Suppliers::save(other.ADOCon, supplier("000", "别家"), true, Suppliers::nextCode(other)).ok);
            Suppliers::remove(other.ADOCon, "000");
            w.ghsname_ed->setText(QStringLiteral("宠物"));
            w.bc_but->click();
            QCOMPARE(ans->last(), MsgCodeDrawnMeanwhile());
            QCOMPARE(w.Ghscode_ed->text(), QStringLiteral("001"));
            QCOMPARE(count(con, "SELECT COUNT(*) FROM ghs"), 0);
            w.bc_but->click();
            QCOMPARE(Suppliers::load(con, "001")->ghsname, QStringLiteral("宠物"));
        }
    }

    // The editor saves on its button and on Ctrl+S, never on a letter typed; a code another
    // workstation took meanwhile fails with "保存失败！" and the next free code is proposed.
    void supplierEditorSavesOnButtonAndShortcutOnly_data() { testdb::addEngineRows(); }
    void supplierEditorSavesOnButtonAndShortcutOnly()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        ui::ScopedAnswerer ans;
        TFzjghs w;
        // A new editor opens in add mode with 000 proposed.
        QVERIFY(w.IsAdding());
        QCOMPARE(w.Ghscode_ed->text(), QStringLiteral("000"));
        w.ghsname_ed->setText(QStringLiteral("宠物"));
        // Plain S and s keys only edit text, even in the address field, so the table stays empty.
        QTest::keyClicks(w.ghsname_ed, "Ss");
        QTest::keyClick(w.Address_ed, Qt::Key_S);
        QCOMPARE(w.ghsname_ed->text(), QStringLiteral("宠物Ss"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM ghs"), 0);

        // Ctrl+S in a field saves: one row under 000, and no message box.
        QTest::keyClick(w.Address_ed, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM ghs"), 1);
        QCOMPARE(w.SavedCode(), QStringLiteral("000"));
        QVERIFY(ans->messages.isEmpty());

        // Another workstation takes "001" while this one proposes it.
        w.Ghscode_ed->setText(Suppliers::nextCode(t->fdm()));
        QVERIFY(Suppliers::save(con, supplier("001", "别家"), true).ok);
        w.bc_but->click();
        QCOMPARE(ans->last(), QStringLiteral("保存失败！"));
        QCOMPARE(w.Ghscode_ed->text(), QStringLiteral("002"));
        w.bc_but->click();
        QCOMPARE(count(con, "SELECT COUNT(*) FROM ghs"), 3);

        // Edit mode closes after the save; Enter in the remark saves too.
        TFzjghs e(nullptr, QStringLiteral("002"));
        QVERIFY(!e.IsAdding());
        QCOMPARE(e.ghsname_ed->text(), QStringLiteral("宠物Ss"));
        e.Remark_me->setPlainText(QStringLiteral("月结"));
        QTest::keyClick(e.Remark_me, Qt::Key_Return);
        QCOMPARE(e.result(), int(QDialog::Accepted));
        QCOMPARE(Suppliers::load(con, "002")->Remark, QStringLiteral("月结"));
    }

    // The list opens the editor and positions on the supplier saved.
    void supplierListPositionsOnSaved()
    {
        // This test runs on sqlite only, without engine rows.
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        for (const char* c : {"000", "001", "002"})
            QVERIFY(Suppliers::save(t->con(), supplier(QString::fromLatin1(c), "甲"), true).ok);
        ui::ScopedAnswerer ans;
        // onModal stands in for the editor's own event loop. It renames the supplier, saves and
        // reports the dialog as accepted.
        ans->onModal = [](QDialog* d) {
            auto* editor = qobject_cast<TFzjghs*>(d);
            editor->ghsname_ed->setText(QStringLiteral("乙"));
            editor->bc_but->click();
            return int(QDialog::Accepted);
        };
        TFwldw w;
        // Reload positions the list on 001 and RzBitBtn6 opens the editor on it. After the save
        // the list must still sit on 001 and show the new name.
        w.Reload(QStringLiteral("001"));
        w.RzBitBtn6->click();
        QCOMPARE(w.CurrentCode(), QStringLiteral("001"));
        QCOMPARE(w.CurrentName(), QStringLiteral("乙"));
        w.RzBitBtn2->click(); // add mode proposes "003"
        QCOMPARE(w.CurrentCode(), QStringLiteral("003"));
        // Four rows: 000 to 002, plus 003 from add mode.
        QCOMPARE(w.Model()->rowCount(), 4);
    }

    // An editor left open for the next entry: the list behind it shows each save at once,
    // positioned on the row just saved, warehouses and suppliers alike.
    void listsShowEachSaveWhileTheEditorStaysOpen_data() { testdb::addEngineRows(); }
    void listsShowEachSaveWhileTheEditorStaysOpen()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        ui::ScopedAnswerer ans;
        const int warehousesBefore = count(t->con(), "SELECT COUNT(*) FROM base");
        TFkfsz warehouses;
        QStringList seen;
        // The editor saves twice with Return and stays open. After each save the list's current
        // code is paired with the code just saved, and the pairs must match. The next code is
        // typed into the editor by hand before the second entry.
        ans->onModal = [&](QDialog* d) {
            auto* e = qobject_cast<TFkfxx*>(d);
            for (const char* name : {"一号库", "二号库"}) {
                const QString code = e->dwbh_ed->text();
                e->dwmc_ed->setText(QString::fromUtf8(name));
                QTest::keyClick(e->dwmc_ed, Qt::Key_Return);
                seen << warehouses.CurrentCode() + "=" + code;
                e->dwbh_ed->setText(Warehouses::nextCode(*Fdm));
            }
            // Rejected only closes the editor; both saves are already written.
            return int(QDialog::Rejected);
        };
        warehouses.RzBitBtn2->click();
        QCOMPARE(seen.size(), 2);
        for (const QString& s : seen)
            QCOMPARE(s.section('=', 0, 0), s.section('=', 1, 1));
        QCOMPARE(count(t->con(), "SELECT COUNT(*) FROM base"), warehousesBefore + 2);

        TFwldw suppliers;
        // The filter text matches no supplier. After each save the list must still show the saved
        // rows, 1 and then 2, positioned on the row just saved.
        suppliers.RzEdit1->setText(QStringLiteral("无此单位"));
        seen.clear();
        ans->onModal = [&](QDialog* d) {
            auto* e = qobject_cast<TFzjghs*>(d);
            for (const char* name : {"东禾医药", "西禾医药"}) {
                e->ghsname_ed->setText(QString::fromUtf8(name));
                e->bc_but->click();
                seen << QString::number(suppliers.Model()->rowCount()) + "/" + suppliers.CurrentName();
                e->Ghscode_ed->setText(Suppliers::nextCode(*Fdm));
            }
            return int(QDialog::Rejected);
        };
        suppliers.RzBitBtn2->click();
        QCOMPARE(seen, QStringList({"1/东禾医药", "2/西禾医药"}));
    }
};

QTEST_MAIN(TestWarehousesSuppliers)
#include "tst_warehouses_suppliers.moc"
