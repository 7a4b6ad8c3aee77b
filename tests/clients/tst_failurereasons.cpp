// A save, delete or search refused by the database says what failed: the window's own message,
// then the reason when another program holds the lock or the database is read-only; nothing of
// the refused change is written, and a refused list shows no rows.

#include "clients/Addresses.h"
#include "clients/Appointments.h"
#include "clients/Pdzlbxz.h"
#include "clients/Pkhjbxx.h"
#include "clients/Pkhjbxxgl.h"
#include "clients/pYydj.h"
#include "clients/pygzlxx.h"
#include "common/ShownLines.h"
#include "common/TestDb.h"
#include "system/PWxts.h"
#include "core/Session.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "model/Levels.h"
#include "platform/db/Failure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// Runs each refused change in a table of cases against a test database that another connection is
// locking, or that is read-only, on both SQLite and PostgreSQL. It then checks exactly what the
// operator was shown and that the data stayed as it was. Each Case's open function builds its
// fixtures and window while writes still go through, and returns the operator's click as a
// closure. The test function takes a count, starts the trouble, runs the click and then releases
// the lock. It compares the message-box texts, followed by any tip-window texts, with the window's
// message plus the reason for that kind of failure.
enum class Trouble { Busy, ReadOnly };

// What a case does: fixtures and the window are made before the trouble starts (their own
// reads must go through); the returned step is the operator's click.
using Opener = std::function<std::function<void()>(testdb::TestDatabase&)>;

// One row of the test table; the data function refers to it by its index in cases(), so the order
// of the list is part of each row's identity.
struct Case {
    const char* name;
    const char* table;      // the table another program holds on PostgreSQL
    const char* unchanged;  // a count that the refused change must leave as it was
    QString message;        // the window's own failure message
    // Called once per row, after the ScopedAnswerer is installed; anything it shows is cleared
    // before the click, so only the returned closure's messages are compared.
    Opener open;
    bool postgresOnly = false;  // a read: on the embedded file reading goes on while another writes
    QString asked = {};         // the question the window asks first, if any
};

// Binds the one id to Empid, EmpCard and Empcode alike, so the same value serves as the client's
// id, card and code.
void addClient(const QSqlDatabase& con, const QString& id)
{
    db::Sql(con, QStringLiteral("INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,EmpSex,Emppym,Empje,Empjf) "
                                "VALUES(:i,:i,:i,'王五','男','WW',0,0)"))
        .bind(QStringLiteral(":i"), id)
        .exec();
}

// The appointment window listing one open appointment; null when it does not.
std::shared_ptr<TFYydj> appointmentWindow(testdb::TestDatabase& t)
{
    // The client must exist before booking; the appointment is three days ahead and its reminder
    // is set to the same time.
    addClient(t.con(), QStringLiteral("C01"));
    appointments::Booking b;
    b.clientId = QStringLiteral("C01");
    b.content = QStringLiteral("复查");
    b.appointment = QDateTime::currentDateTime().addDays(3);
    b.reminder = b.appointment;
    // Booked now, as operator 001, through the appointments module rather than the window, so only
    // the list is exercised by the window.
    appointments::book(t.con(), b, QDateTime::currentDateTime(), QStringLiteral("001"));
    auto w = std::make_shared<TFYydj>();
    // A null result lets the callers turn a broken fixture into a message, which then cannot match
    // the expected list.
    return w->ListModel()->rowCount() == 1 ? w : nullptr;
}

// A function-local static, so the list is built once and the indexes stored by the data function
// stay valid in the test function.
const QList<Case>& cases()
{
    static const QList<Case> all{
        {"client save", "Emp_jbzl", "SELECT COUNT(*) FROM Emp_jbzl", QStringLiteral("保存失败！"),
         [](testdb::TestDatabase& t) -> std::function<void()> {
             // Written before the window is built, while the database still accepts writes.
             db::exec(t.con(), QStringLiteral("INSERT INTO zkfs(zkfsbm,zkfsmc,djLb) VALUES('VIP1','金卡','VIP')"));
             auto w = std::make_shared<TFkhjbxx>();
             w->RzEdit1->setText(QStringLiteral("C900"));
             w->RzEdit3->setText(QStringLiteral("赵六"));
             // The closure holds the shared_ptr, keeping the window alive until the click runs.
             return [w] { w->RzBitBtn2->click(); };
         }},
        {"appointment", "CUs_Meet", "SELECT COUNT(*) FROM CUs_Meet", QStringLiteral("添加预约失败！"),
         [](testdb::TestDatabase& t) -> std::function<void()> {
             addClient(t.con(), QStringLiteral("C01"));
             auto w = std::make_shared<TFYydj>();
             w->RzDateTimeEdit1->setDateTime(QDateTime::currentDateTime().addDays(3));
             w->RzMemo1->setPlainText(QStringLiteral("复查"));
             // Calls the slot directly rather than clicking a button.
             return [w] { w->RzBitBtn1Click(); };
         }},
        {"staff save", "ygzl", "SELECT COUNT(*) FROM ygzl", QStringLiteral("保存失败！"),
         [](testdb::TestDatabase&) -> std::function<void()> {
             auto w = std::make_shared<TFygzlxx>();
             w->RzEdit2->setText(QStringLiteral("赵医生"));
             // Picks the first entry of the combo box, so the save has a value to store there.
             w->RzComboBox1->setCurrentIndex(0);
             return [w] { w->RzBitBtn1Click(); };
         }},
        {"level add", "zkfs", "SELECT COUNT(*) FROM zkfs", QStringLiteral("操作失败！"),
         [](testdb::TestDatabase& t) -> std::function<void()> {
             // The connection is copied into the closure; there is no window, so the rule class's
             // message is passed to ui::ShowInfo and reaches the answerer's messages like a
             // window's message would.
             const QSqlDatabase con = t.con();
             return [con] {
                 const levels::Result r = levels::addLevel(con, QStringLiteral("0009"), QStringLiteral("银卡"),
                                                           QStringLiteral("0.9"));
                 ui::ShowInfo(r.message);
             };
         }},
        {"charge line delete", "Tlbxf", "SELECT COUNT(*) FROM Tlbxf", QStringLiteral("操作失败！"),
         [](testdb::TestDatabase& t) -> std::function<void()> {
             // A charge item under the root category, priced 10, for the line below to refer to.
             db::exec(t.con(), QStringLiteral("INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,xmJC,Usesl) "
                                              "VALUES('S1','挂号','','0000SFXM','次',10,FALSE,FALSE,0)"));
             addClient(t.con(), QStringLiteral("C01"));
             NewChargeLine l;
             l.itemCode = QStringLiteral("S1");
             l.quantity = l.baseQuantity = l.unitRatio = QStringLiteral("1");
             l.kind = chargeline::kNormal;
             l.baseUnit = l.saleUnit = QStringLiteral("次");
             l.batchId = QStringLiteral("-1");
             l.unitPrice = QStringLiteral("10");
             l.clientId = QStringLiteral("C01");
             l.clientName = QStringLiteral("王五");
             l.operatorCode = QStringLiteral("001");
             // The line is added before the lock; if this fails, the returned closure shows a
             // fixture message, so the row fails at the comparison instead of crashing.
             const ChargeLineResult added = ChargeLines(DeskContext(t.fdm(), Sess())).addLine(l);
             if (!added.ok)
                 return [] { ui::ShowInfo(QStringLiteral("fixture: line not added")); };
             // The closure keeps a pointer to the test database's fdm and a copy of the shown
             // line, and builds a fresh ChargeLines at click time.
             TFdm* dm = &t.fdm();
             ShownLine shown;
             // Fills the ShownLine for the new line's pkid the way the desk list shows it, because
             // deleteLine takes the shown line.
             testlines::shown(ChargeLines(DeskContext(*dm, Sess())), l.clientId, added.pkid, &shown);
             return [dm, shown] { ui::ShowInfo(ChargeLines(DeskContext(*dm, Sess())).deleteLine(shown).message); };
         }},
        {"client search", "Emp_jbzl", "SELECT COUNT(*) FROM Emp_jbzl", QStringLiteral("查询失败！"),
         [](testdb::TestDatabase& t) -> std::function<void()> {
             addClient(t.con(), QStringLiteral("C01"));
             auto w = std::make_shared<TFkhjbxxgl>();
             // The first search runs before the trouble and must list the one client, proving that
             // the later empty list comes from the refusal.
             w->RzBitBtn4->click();
             if (w->rowCount() != 1)
                 return [] { ui::ShowInfo(QStringLiteral("fixture: client not listed")); };
             return [w] {
                 // The same search under the lock; this case is marked PostgreSQL-only because on
                 // the embedded file the read would still go through.
                 w->RzBitBtn4->click();
                 // Refused: no rows and no count that look like a result.
                 if (w->rowCount() != 0 || !w->labCount->text().isEmpty())
                     ui::ShowInfo(QStringLiteral("list still shows ") + w->labCount->text());
             };
         },
         true},
        {"appointment list", "CUs_Meet", "SELECT COUNT(*) FROM CUs_Meet", QStringLiteral("查询失败！"),
         [](testdb::TestDatabase& t) -> std::function<void()> {
             auto w = appointmentWindow(t);
             if (!w)
                 return [] { ui::ShowInfo(QStringLiteral("fixture: appointment not listed")); };
             return [w] {
                 // Under the lock, the refused reload must leave no rows from the earlier listing.
                 w->RzBitBtn2->click();
                 if (w->ListModel()->rowCount() != 0)
                     ui::ShowInfo(QStringLiteral("list still shows rows"));
             };
         },
         true},
        {"address delete", "PP_Addres", "SELECT COUNT(*) FROM PP_Addres", QStringLiteral("删除失败！"),
         [](testdb::TestDatabase& t) -> std::function<void()> {
             // One node under the root, which the window's tree must show as the only child of its
             // first top-level item.
             addresses::addNode(t.fdm(), addresses::kRootCode);
             auto w = std::make_shared<TFdzlbxz>();
             QTreeWidgetItem* root = w->Tree()->topLevelItem(0);
             if (!root || root->childCount() != 1)
                 return [] { ui::ShowInfo(QStringLiteral("fixture: address not listed")); };
             // Selects the node so that DeleteNode acts on it; this case expects the confirmation
             // question ahead of the failure message.
             w->Tree()->setCurrentItem(root->child(0));
             return [w] { w->DeleteNode(); };
         },
         false, QStringLiteral("真的要删除 新地址 吗？")},
        {"appointment end", "CUs_Meet", "SELECT COUNT(*) FROM CUs_Meet WHERE Mestate=TRUE", QStringLiteral("操作失败！"),
         [](testdb::TestDatabase& t) -> std::function<void()> {
             auto w = appointmentWindow(t);
             if (!w)
                 return [] { ui::ShowInfo(QStringLiteral("fixture: appointment not listed")); };
             return [w] { w->RzBitBtn3->click(); };
         }},
    };
    return all;
}

} // namespace

class TestFailureReasons : public QObject {
    Q_OBJECT
private slots:
    // Resets the session for every row and grants all rights, so refusals can only come from the
    // database.
    void init()
    {
        Sess() = Session();
        Sess().OperatorCode = QStringLiteral("001");
        Sess().StationCode = QStringLiteral("000");
        Sess().Rights.grantAll();
    }

    // Busy rows cover every case on each engine, except that PostgreSQL-only cases are skipped on
    // SQLite; read-only rows are added only for the two save cases named below.
    void refusedChangeSaysWhy_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("readOnly");
        for (const char* e : {"sqlite", "postgres"}) {
            for (int i = 0; i < cases().size(); ++i) {
                const Case& c = cases().at(i);
                if (c.postgresOnly && QLatin1String(e) == QLatin1String("sqlite"))
                    continue;
                QTest::addRow("%s %s busy", e, c.name) << QString::fromLatin1(e) << i << false;
            }
            // Read-only for a window's save and a rule class's.
            for (int i = 0; i < cases().size(); ++i) {
                const QLatin1String name(cases().at(i).name);
                if (name == QLatin1String("client save") || name == QLatin1String("level add"))
                    QTest::addRow("%s %s read-only", e, cases().at(i).name) << QString::fromLatin1(e) << i << true;
            }
        }
    }
    void refusedChangeSaysWhy()
    {
        // Gives each row its own test database; the global Fdm is then pointed at it so the
        // windows use it.
        QUVELA_TEST_DB(t);
        QFETCH(int, index);
        QFETCH(bool, readOnly);
        const Case& c = cases().at(index);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();

        // Every modal dialog is answered with 0; a tip window's label text is recorded in the
        // order it appeared.
        ui::ScopedAnswerer ans;
        QStringList shown;  // message boxes and tip windows, in order
        ans->onModal = [&shown](QDialog* d) {
            if (auto* tip = qobject_cast<TFWxts*>(d))
                shown << tip->labtip->text();
            return 0;
        };
        const std::function<void()> click = c.open(*t);
        // Drops whatever opening the window showed, so only the click's messages are compared.
        ans->messages.clear();
        const QString unchanged = QString::fromLatin1(c.unchanged);
        // Counted before the trouble starts, while reads still go through.
        const int before = db::scalar(con, unchanged).toInt();

        // Read-only, or another program in the middle of a save (reading goes on but for the
        // read cases).
        if (readOnly)
            t->setReadOnly(true);
        else
            t->holdLock(QString::fromLatin1(c.table), c.postgresOnly);
        // The operator's action runs while the lock or read-only mode is in force.
        click();
        // The lock is released before the count below, so that the count query is not itself
        // blocked.
        if (!readOnly)
            t->releaseLock();

        // Message-box texts come first, then the tip-window texts.
        shown = ans->messages + shown;
        const QString reason = db::failureReason(readOnly ? db::FailureKind::ReadOnly : db::FailureKind::Busy);
        // A single expected entry: the window's own message, a newline, then the reason text for
        // Busy or ReadOnly.
        QStringList expected{c.message + QLatin1Char('\n') + reason};
        // Cases that ask a question first expect its text ahead of the failure message.
        if (!c.asked.isEmpty())
            expected.prepend(c.asked);
        QCOMPARE(shown, expected);
        // The refused change wrote nothing: the case's count matches the count taken before the
        // click.
        QCOMPARE(db::scalar(con, unchanged).toInt(), before);
    }
};

QTEST_MAIN(TestFailureReasons)
#include "tst_failurereasons.moc"
