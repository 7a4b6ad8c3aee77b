/*
 * Exercises the payment method settings: the payments functions nextCode, add, change, remove,
 * find and list on Fkfs, and the TFfkfsxx editor and TFfkfssz list windows built on them. Each
 * test runs per engine on a fresh database holding two built-in methods, codes 00 (现金) and 01,
 * which can be neither changed nor deleted. Refusals come back as SaveResult or DeleteResult
 * values, and in the windows as tip dialogs that Tips captures instead of showing. init makes
 * Admin the global operator, and each test resets Fdm before its database goes out of scope.
 */
#include "common/TestDb.h"
#include "system/PWxts.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/PfkfsMethods.h"
#include "frontdesk/Pfkfssz.h"
#include "frontdesk/Pfkfsxx.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace payments;

namespace {

// Builds a Method with only code and name set; every other field keeps its default.
Method method(const char* code, const char* name)
{
    Method m;
    m.Code = QString::fromUtf8(code);
    m.Name = QString::fromUtf8(name);
    return m;
}

// Records a 10.00 payment under a method name, since payments refer to their method by name, not
// by code.
void pay(const QSqlDatabase& con, const char* bill, const char* name)
{
    db::Sql(con, QStringLiteral("INSERT INTO Fkmx(fkZdh,fkmc,fkje) VALUES(:z,:m,:j)"))
        .bind(":z", bill).bind(":m", name).bind(":j", Money::fromString("10")).exec();
}

int count(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    return db::scalar(con, sql, p).toInt();
}

// Collects the text of each TFWxts tip and answers every modal dialog with 0 instead of showing
// it. The lambda holds this, so a Tips must not be copied or moved.
struct Tips {
    ui::ScopedAnswerer ans;
    QStringList tips;
    Tips()
    {
        ans->onModal = [this](QDialog* d) {
            if (auto* tip = qobject_cast<TFWxts*>(d))
                tips << tip->labtip->text();
            return 0;
        };
    }
};

} // namespace

class TestPaymentMethods : public QObject {
    Q_OBJECT
private slots:
    void init() { Sess().OperatorCode = QStringLiteral("Admin"); }

    void numberingAndAdd_data() { testdb::addEngineRows(); }
    void numberingAndAdd()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // On a fresh database the built-in codes 00 and 01 are taken.
        QCOMPARE(nextCode(con), QStringLiteral("02"));
        // Code and name are saved trimmed, and the new method gets order 3, after the two built-in
        // ones.
        Method m = method(" 02 ", " 扫码付 ");
        m.State = QStringLiteral("禁用");
        m.BankCard = true;
        QCOMPARE(add(con, m, QStringLiteral("Admin")), SaveResult::Saved);
        const Method s = *find(con, QStringLiteral("02"));
        QCOMPARE(s.Name, QStringLiteral("扫码付"));
        QCOMPARE(s.Order, 3);
        QCOMPARE(s.State, QStringLiteral("禁用"));
        QVERIFY(!s.BuiltIn && !s.SystemDefault && s.BankCard && !s.Voucher);
        // add records the creator and the creation time.
        QCOMPARE(count(con, QStringLiteral("SELECT COUNT(*) FROM Fkfs WHERE FKbm='02' AND cjr='Admin' AND cjsj IS NOT NULL")), 1);
        QCOMPARE(nextCode(con), QStringLiteral("03"));
        // Refusals of a new method leave the table as it was.
        const struct { const char *code, *name; SaveResult r; } refused[] = {
            {"02", "手机钱包", SaveResult::CodeExists}, {"03", "扫码付", SaveResult::NameExists},
            {"03", "现金", SaveResult::NameExists}, {" ", "手机钱包", SaveResult::EmptyCode},
            {"03", "  ", SaveResult::EmptyName}};
        // In order: a duplicate code, a duplicate name (one of them a built-in's), and a code or
        // name that is blank once trimmed.
        for (const auto& c : refused)
            QCOMPARE(add(con, method(c.code, c.name), QStringLiteral("Admin")), c.r);
        // Still the two built-in methods plus 02.
        QCOMPARE(list(con).size(), 3);
        // The first method of an empty table: code "00", order 1.
        db::exec(con, QStringLiteral("DELETE FROM Fkfs"));
        // On an empty table numbering starts at 00.
        QCOMPARE(nextCode(con), QStringLiteral("00"));
        QCOMPARE(add(con, method("00", "转账"), QStringLiteral("Admin")), SaveResult::Saved);
        QCOMPARE(find(con, QStringLiteral("00"))->Order, 1);
        // The test database is destroyed when this scope ends, so the global must not keep
        // pointing at it.
        Fdm = nullptr;
    }

    void refusals_data() { testdb::addEngineRows(); }
    void refusals()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        QCOMPARE(add(con, method("02", "扫码付"), QStringLiteral("Admin")), SaveResult::Saved);
        QCOMPARE(add(con, method("03", "手机钱包"), QStringLiteral("Admin")), SaveResult::Saved);
        QCOMPARE(add(con, method("04", "代金券"), QStringLiteral("Admin")), SaveResult::Saved);
        // The built-in rows: neither changed nor deleted.
        QCOMPARE(change(con, method("00", "现金二"), QStringLiteral("Admin")), SaveResult::SystemDefault);
        QCOMPARE(remove(con, QStringLiteral("01")), DeleteResult::SystemDefault);
        QCOMPARE(find(con, QStringLiteral("00"))->Name, QStringLiteral("现金"));
        // A change may not take the name of another method (their payments would merge).
        QCOMPARE(change(con, method("02", "手机钱包"), QStringLiteral("Admin")), SaveResult::NameExists);
        QCOMPARE(change(con, method("02", "储值卡"), QStringLiteral("Admin")), SaveResult::NameExists);
        // A code with no row is NotFound.
        QCOMPARE(change(con, method("99", "无此方式"), QStringLiteral("Admin")), SaveResult::NotFound);
        QCOMPARE(find(con, QStringLiteral("02"))->Name, QStringLiteral("扫码付"));
        // Used by a payment or by a top-up: kept.
        pay(con, "B1", "扫码付");
        db::exec(con, QStringLiteral("INSERT INTO EMP_Cz(Czdh,CZfs) VALUES('CZ1', '手机钱包')"));
        QCOMPARE(remove(con, QStringLiteral("02")), DeleteResult::InUse);
        QCOMPARE(remove(con, QStringLiteral("03")), DeleteResult::InUse);
        QCOMPARE(remove(con, QStringLiteral("04")), DeleteResult::Deleted);
        QCOMPARE(remove(con, QStringLiteral("04")), DeleteResult::NotFound);
        // Built-in 00 and 01 plus the kept 02 and 03.
        QCOMPARE(list(con).size(), 4);
        Fdm = nullptr;
    }

    // A rename carries the bill payments along and is logged, in one transaction; top-ups keep
    // the name they were made with.
    void renameMovesPaymentsAndLogs_data() { testdb::addEngineRows(); }
    void renameMovesPaymentsAndLogs()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        QCOMPARE(add(con, method("02", "扫码付"), QStringLiteral("Admin")), SaveResult::Saved);
        pay(con, "B1", "扫码付");
        pay(con, "B2", "扫码付");
        pay(con, "B2", "现金");
        db::exec(con, QStringLiteral("INSERT INTO EMP_Cz(Czdh,CZfs) VALUES('CZ1', '扫码付')"));
        Method m = method("02", "扫码支付");
        m.State = QStringLiteral("禁用");
        // The rename to 扫码支付 also disables the method.
        QCOMPARE(change(con, m, QStringLiteral("Admin")), SaveResult::Saved);
        // Both payments under the old name move to the new one; B2's cash payment and the top-up
        // keep their names.
        QCOMPARE(count(con, QStringLiteral("SELECT COUNT(*) FROM Fkmx WHERE fkmc=:m"), {{":m", QStringLiteral("扫码支付")}}), 2);
        QCOMPARE(count(con, QStringLiteral("SELECT COUNT(*) FROM Fkmx WHERE fkmc=:m"), {{":m", QStringLiteral("现金")}}), 1);
        QCOMPARE(count(con, QStringLiteral("SELECT COUNT(*) FROM EMP_Cz WHERE CZfs=:m"), {{":m", QStringLiteral("扫码付")}}), 1);
        QCOMPARE(find(con, QStringLiteral("02"))->State, QStringLiteral("禁用"));
        // The change records modifier and time, and writes one log line in category xgsc with the
        // old and new names.
        QCOMPARE(count(con, QStringLiteral("SELECT COUNT(*) FROM Fkfs WHERE FKbm='02' AND xgr='Admin' AND xgsj IS NOT NULL")), 1);
        QCOMPARE(count(con, QStringLiteral("SELECT COUNT(*) FROM xtrz WHERE xtrz_nr=:t AND xtrz_lb='xgsc' AND xtrz_Czy='Admin'"),
                       {{":t", QStringLiteral("把付款方式扫码付更换为扫码支付")}}),
                 1);
        // Keeping its own name is no clash.
        QCOMPARE(change(con, method("02", "扫码支付"), QStringLiteral("Admin")), SaveResult::Saved);
        Fdm = nullptr;
    }

    void windows_data() { testdb::addEngineRows(); }
    void windows()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        // Lives for the whole test, so tips from every window below are collected.
        Tips ui;
        {
            TFfkfsxx w;
            // A new editor offers the next free code and the enabled state.
            QCOMPARE(w.RzEdit1->text(), QStringLiteral("02"));
            QCOMPARE(w.RzComboBox1->currentText(), QStringLiteral("启用"));
            // The kinds exclude one another.
            w.RzCheckBox2->setChecked(true);
            // Each click handler runs right after its setChecked: ticking box 1 clears box 2, and
            // ticking box 4 clears box 1.
            w.RzCheckBox1->setChecked(true);
            w.RzCheckBox1Click();
            QVERIFY(!w.RzCheckBox2->isChecked());
            w.RzCheckBox4->setChecked(true);
            w.RzCheckBox4Click();
            QVERIFY(!w.RzCheckBox1->isChecked());
            w.RzEdit2->setText(QStringLiteral("现金"));
            // A name already in use is refused with a tip, and nothing is saved.
            QVERIFY(!w.SavePaymentMethod());
            QCOMPARE(ui.tips.takeLast(), QStringLiteral("该付款方式已经存在！"));
            w.RzEdit2->setText(QStringLiteral("储蓄卡"));
            QVERIFY(w.SavePaymentMethod());
            QCOMPARE(w.RzEdit1->text(), QStringLiteral("03"));  // stays open for the next one
            QVERIFY(w.RzEdit2->text().isEmpty());
            // Box 4, left ticked, is saved as the bank card kind.
            QVERIFY(find(t->con(), QStringLiteral("02"))->BankCard);
        }
        TFfkfssz list;
        // The built-in methods plus 02, with 现金 first. Change and delete on that selected row are
        // refused with tips.
        QCOMPARE(list.DBGridEh2->rowCount(), 3);
        QCOMPARE(list.DBGridEh2->item(0, 0)->text(), QStringLiteral("现金"));
        list.RzBitBtn6Click();
        QCOMPARE(ui.tips.takeLast(), QStringLiteral("系统默认不能被修改！"));
        list.RzBitBtn9Click();
        QCOMPARE(ui.tips.takeLast(), QStringLiteral("系统默认不能被删除！"));
        // The change window closes after saving.
        {
            // Opened on code 02, the editor changes that method: the code is locked and the old
            // name is kept for the rename.
            TFfkfsxx w(nullptr, QStringLiteral("02"));
            QVERIFY(!w.RzEdit1->isEnabled());
            QCOMPARE(w.OldName(), QStringLiteral("储蓄卡"));
            w.RzEdit2->setText(QStringLiteral("银行卡"));
            QVERIFY(w.SavePaymentMethod());
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        list.Refresh(QStringLiteral("02"));
        // The first delete is declined, the second confirmed.
        ui.ans->confirmAnswers << false << true;
        list.RzBitBtn9Click();
        QVERIFY(find(t->con(), QStringLiteral("02")).has_value());
        list.RzBitBtn9Click();
        QVERIFY(!find(t->con(), QStringLiteral("02")).has_value());
        QCOMPARE(list.DBGridEh2->rowCount(), 2);
        // "添加" from the list: each save shows in the list while the editor stays open.
        QStringList seen;
        // Replaces the handler, still collecting tips, so it can fill in the editor that 添加 opens
        // modally and save twice inside it.
        ui.ans->onModal = [&](QDialog* d) {
            if (auto* tip = qobject_cast<TFWxts*>(d))
                ui.tips << tip->labtip->text();
            if (auto* add = qobject_cast<TFfkfsxx*>(d)) {
                for (const char* name : {"手机钱包", "扫码付"}) {
                    add->RzEdit2->setText(QString::fromUtf8(name));
                    add->SavePaymentMethod();
                    seen << QStringLiteral("%1 %2").arg(list.DBGridEh2->rowCount()).arg(list.CurrentCode() == add->SavedCode);
                }
            }
            return 0;
        };
        list.RzBitBtn2Click();
        // Rows 3 then 4, each time with the saved code selected, which the comparison prints as 1.
        QCOMPARE(seen, (QStringList{QStringLiteral("3 1"), QStringLiteral("4 1")}));
        Fdm = nullptr;
    }
};

QTEST_MAIN(TestPaymentMethods)
#include "tst_paymentmethods.moc"
