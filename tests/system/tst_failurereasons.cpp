// A save, delete or query that the database refuses because another program holds the lock, or
// because the database is read-only, shows the window's own message with the reason under it,
// and leaves the stored rows as they were.

#include "common/TestDb.h"
#include "system/PWxts.h"
#include "system/Pczysz.h"
#include "system/Pczyxx.h"
#include "core/PsydStations.h"
#include "system/Psydsz.h"
#include "core/Session.h"
#include "platform/db/Failure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "storeroom/ItemImport.h"
#include "storeroom/Pdqkc.h"
#include "storeroom/StockFixtures.h"
#include "storeroom/StockImport.h"
#include "storeroom/StockAlerts.h"
#include "storeroom/Suppliers.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace {

// Selects how a case's step is refused. Busy and Reading both expect the busy reason; only
// ReadOnly expects the read-only one.
enum class Hold {
    Busy,      // another program is in the middle of a save on the same rows
    ReadOnly,  // the database takes no writes
    Reading,   // another program holds the table against reading too (PostgreSQL)
};

// Everything `sql` returns, as one text: a save that failed must leave it unchanged.
QString rowsText(const QSqlDatabase& con, const QString& sql)
{
    // Joins each row's columns with '|' and rows with newlines. Two calls on unchanged rows
    // therefore give equal text.
    db::Sql q(con, sql);
    q.exec();
    QStringList out;
    while (q.next()) {
        QStringList row;
        // The column count is read from the query's record, so the helper serves any select
        // without knowing its columns.
        for (int i = 0; i < q.query().record().count(); ++i)
            row << q.value(i).toString();
        out << row.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n'));
}

// One operator step to be refused. It names the table to lock, the holds it is tried under, the
// message it must show, optional setup, the step itself, and the select whose rows must survive.
struct Case {
    const char* name;
    const char* table;     // the table the other program holds (PostgreSQL)
    QList<Hold> holds;
    QString message;       // the window's own failure message
    // May be null when the step needs no rows of its own. The test checks for this before calling
    // it.
    std::function<void(testdb::TestDatabase&)> arrange;
    // Runs the operator's step and returns what the operator was shown last.
    std::function<QString(testdb::TestDatabase&, ui::ScriptedAnswerer&, QStringList& tips)> act;
    // Empty for the query cases, which store nothing. For those the before-and-after comparison is
    // skipped.
    QString stored;        // rows that must come out of the refused step unchanged
};

// Adds product W and one stock batch of 10 in store 001. It returns the highest kcid, which is the
// new batch's id on an otherwise empty kcmx.
qlonglong addBatch(const QSqlDatabase& con)
{
    db::exec(con, QStringLiteral("INSERT INTO product(Proid,name,brife,Skinid,kinid,degree,cxj,xsj,xmkc)"
                                 " VALUES('W','品W','w','0000XHP','0000XHP','盒',2.5,4,TRUE)"));
    db::exec(con, QStringLiteral("INSERT INTO kcmx(bh,ph,CkNum,kc,Kcbszt) VALUES('W','W-1','001',10,FALSE)"));
    return db::scalar(con, QStringLiteral("SELECT MAX(kcid) FROM kcmx")).toLongLong();
}

const QList<Case>& cases()
{
    // Built once and kept. The data rows store a case's index into this list, so the order must
    // not change between building the rows and running them.
    static const QList<Case> c{
        {"station delete", "Syd", {Hold::Busy}, QStringLiteral("删除失败！"),
         [](testdb::TestDatabase& t) { QCOMPARE(stations::add(t.con(), "001", "二号前台"), stations::SaveResult::Saved); },
         [](testdb::TestDatabase&, ui::ScriptedAnswerer& ans, QStringList&) {
             TFsydsz w;
             w.Refresh(QStringLiteral("001"));
             // Answers yes to the delete's confirmation, so the refusal comes from the database
             // and not from the operator.
             ans.confirmAnswers << true;
             w.RzBitBtn9Click();
             // The last message the answerer recorded is what the operator saw.
             return ans.last();
         },
         QStringLiteral("SELECT syd_bm FROM Syd ORDER BY syd_bm")},
        {"station receipt settings", "Syd", {Hold::Busy, Hold::ReadOnly}, QStringLiteral("保存失败！"),
         [](testdb::TestDatabase& t) { QCOMPARE(stations::add(t.con(), "001", "二号前台"), stations::SaveResult::Saved); },
         [](testdb::TestDatabase&, ui::ScriptedAnswerer& ans, QStringList&) {
             TFsydsz w;
             w.Refresh(QStringLiteral("001"));
             w.edtBT1->setText(QStringLiteral("新标题"));
             w.RzBitBtn5Click();
             return ans.last();
         },
         QStringLiteral("SELECT * FROM Syd WHERE syd_bm='001'")},
        {"operator add", "Users", {Hold::Busy}, QStringLiteral("操作失败！"), nullptr,
         [](testdb::TestDatabase&, ui::ScriptedAnswerer&, QStringList& tips) {
             TFczyxx w;
             // This window reports through the tip dialog rather than a message box, so the step
             // returns the last collected tip.
             w.RzEdit1->setText(QStringLiteral("101"));
             w.RzEdit2->setText(QStringLiteral("李四"));
             w.RzBitBtn2Click();
             return tips.isEmpty() ? QString() : tips.last();
         },
         QStringLiteral("SELECT user_bh FROM Users ORDER BY user_bh")},
        {"operator list", "Users", {Hold::Reading}, QStringLiteral("查询失败！"), nullptr,
         [](testdb::TestDatabase&, ui::ScriptedAnswerer& ans, QStringList&) {
             // The window queries as it is made. Rows in the grid mean the read was not held off,
             // and "rows shown" can never match the expected text.
             TFczysz w;
             // No rows pass for the answer.
             return w.DBGridEh1->rowCount() == 0 ? ans.last() : QStringLiteral("rows shown");
         },
         QString()},
        {"current stock batches", "kcmx", {Hold::Reading}, QStringLiteral("查询失败！"),
         [](testdb::TestDatabase& t) { addBatch(t.con()); },
         [](testdb::TestDatabase&, ui::ScriptedAnswerer& ans, QStringList&) {
             TFdqkc w;
             w.RzBitBtn3Click();
             return w.batches()->rowCount() == 0 ? ans.last() : QStringLiteral("rows shown");
         },
         QString()},
        {"item import", "product", {Hold::Busy, Hold::ReadOnly}, QStringLiteral("导入失败！"), nullptr,
         [](testdb::TestDatabase& t, ui::ScriptedAnswerer&, QStringList&) {
             // The import runs straight against the database, and its result message is what gets
             // compared.
             const ItemImport::Options o{stockfixtures::fixture(QStringLiteral("import_items.xlsx")), QStringLiteral("药品"),
                                         QStringLiteral("A"), QStringLiteral("0000XHP")};
             return ItemImport::Run(t.fdm(), o).message;
         },
         QStringLiteral("SELECT COUNT(*) FROM product")},
        {"stock import", "kcmx", {Hold::Busy, Hold::ReadOnly},
         QStringLiteral("导入失败，原因可能是信息有误，请检查日至文件！"),
         [](testdb::TestDatabase& t) {
             // Products 001, 002 and 003, which the stock rows of the fixture file refer to.
             for (const char* code : {"001", "002", "003"})
                 db::Sql(t.con(), QStringLiteral("INSERT INTO product(Proid,name,brife,Skinid,kinid,degree,cxj,xsj,xmkc)"
                                                 " VALUES(:id,:id,:id,'0000XHP','0000XHP','盒',2.5,4,TRUE)"))
                     .bind(QStringLiteral(":id"), QString::fromLatin1(code))
                     .exec();
         },
         [](testdb::TestDatabase& t, ui::ScriptedAnswerer&, QStringList&) {
             StockImport::Options o;
             o.fileName = stockfixtures::fixture(QStringLiteral("import_stock.xlsx"));
             o.sheet = QStringLiteral("库存");
             return StockImport::Run(t.fdm(), o).message;
         },
         QStringLiteral("SELECT COUNT(*) FROM kcmx")},
        {"supplier save", "ghs", {Hold::Busy}, QStringLiteral("保存失败！"), nullptr,
         [](testdb::TestDatabase& t, ui::ScriptedAnswerer&, QStringList&) {
             Supplier s;
             s.Ghscode = QStringLiteral("001");
             s.ghsname = QStringLiteral("甲公司");
             return Suppliers::save(t.con(), s, true).message;
         },
         QStringLiteral("SELECT Ghscode FROM ghs ORDER BY Ghscode")},
        {"batch write-off", "kcmx", {Hold::Busy, Hold::ReadOnly}, QStringLiteral("操作失败！"),
         [](testdb::TestDatabase& t) { addBatch(t.con()); },
         [](testdb::TestDatabase& t, ui::ScriptedAnswerer&, QStringList&) {
             // The batch addBatch made during setup.
             const qlonglong kcid = db::scalar(t.con(), QStringLiteral("SELECT MAX(kcid) FROM kcmx")).toLongLong();
             QString reason;
             // The failure detail is written into reason, and Message combines it with the result
             // into the shown text.
             const auto r = StockAlerts::WriteOffBatch(t.fdm(), kcid, QStringLiteral("1"), QStringLiteral("001"),
                                                       QDate::currentDate(), &reason);
             return StockAlerts::Message(r, reason);
         },
         QStringLiteral("SELECT kcid, kc, (SELECT COUNT(*) FROM kcbs), (SELECT COUNT(*) FROM xtrz) FROM kcmx")},
    };
    return c;
}

// Puts `hold` on.
void holdOn(testdb::TestDatabase& t, Hold hold, const QString& table)
{
    // Read-only applies to the whole database, so the table is ignored for it.
    if (hold == Hold::ReadOnly)
        t.setReadOnly(true);
    else
        t.holdLock(table, hold == Hold::Reading);
}

void holdOff(testdb::TestDatabase& t, Hold hold)
{
    if (hold == Hold::ReadOnly)
        t.setReadOnly(false);
    else
        t.releaseLock();
}

} // namespace

class TestFailureReasons : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Sess() = Session();
        Sess().OperatorCode = QStringLiteral("001");
        Sess().StationCode = QStringLiteral("000");
        Sess().Rights.grantAll();
    }

    // One row per engine, case and hold. With 13 case-and-hold pairs, two of them Reading, SQLite
    // gets 11 rows and PostgreSQL 13, 24 in all. Reading rows are named "busy" because they expect
    // the busy reason.
    void refusedStepSaysWhyAndLeavesNothing_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("hold");
        for (const char* e : {"sqlite", "postgres"}) {
            for (int i = 0; i < cases().size(); ++i) {
                for (Hold h : cases()[i].holds) {
                    // On the embedded file reading goes on while another program writes.
                    if (h == Hold::Reading && qstrcmp(e, "sqlite") == 0)
                        continue;
                    QTest::addRow("%s %s %s", e, cases()[i].name,
                                  h == Hold::ReadOnly ? "read-only" : "busy")
                        << QString::fromLatin1(e) << i << int(h);
                }
            }
        }
    }
    void refusedStepSaysWhyAndLeavesNothing()
    {
        QUVELA_TEST_DB(t);
        QFETCH(int, index);
        QFETCH(int, hold);
        const Case& c = cases()[index];
        const Hold h = Hold(hold);
        Fdm = &t->fdm();
        // Setup runs before the hold is put on, so its own writes succeed.
        if (c.arrange)
            c.arrange(*t);
        // Captured before the hold, to compare with the same select once the hold is off.
        const QString before = c.stored.isEmpty() ? QString() : rowsText(t->con(), c.stored);

        ui::ScopedAnswerer ans;
        QStringList tips;
        ans->onModal = [&tips](QDialog* d) {
            if (auto* tip = qobject_cast<TFWxts*>(d))
                tips << tip->labtip->text();
            return 0;
        };
        // The hold covers only the operator's step. It is taken off before the checks, so that
        // rowsText can read the rows again.
        holdOn(*t, h, QString::fromLatin1(c.table));
        const QString shown = c.act(*t, ans.get(), tips);
        holdOff(*t, h);

        // Every hold other than ReadOnly expects the busy reason.
        const QString reason = db::failureReason(h == Hold::ReadOnly ? db::FailureKind::ReadOnly : db::FailureKind::Busy);
        QCOMPARE(shown, c.message + QLatin1Char('\n') + reason);
        if (!c.stored.isEmpty())
            QCOMPARE(rowsText(t->con(), c.stored), before);
        // Clears the global before the test's database goes away at the end of the scope.
        Fdm = nullptr;
    }
};

QTEST_MAIN(TestFailureReasons)
#include "tst_failurereasons.moc"
