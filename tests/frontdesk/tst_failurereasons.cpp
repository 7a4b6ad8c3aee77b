// A front-desk save, delete or query that the database refuses tells the operator the window's
// own failure message and why (another program holds the write lock, the database is read-only),
// and leaves nothing written and no figures shown as if they were true. Each case goes through
// the window the program opens and the button the operator presses.

#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Session.h"
#include "frontdesk/CardTopUpWindow.h"
#include "frontdesk/Pcwgl.h"
#include "frontdesk/Pfkfssz.h"
#include "frontdesk/PfkfsMethods.h"
#include "frontdesk/Phycz.h"
#include "frontdesk/Psfjz.h"
#include "frontdesk/Psrxm.h"
#include "frontdesk/Pwtd.h"
#include "frontdesk/Pzygl.h"
#include "frontdesk/Stays.h"
#include "platform/db/Failure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace {

// Used by the seeds and as the session's current patient in init.
const QString kClient = QStringLiteral("0000000301");

int count(const QSqlDatabase& con, const char* sql)
{
    return db::scalar(con, QString::fromUtf8(sql)).toInt();
}

// The balance of 10 is what the refused top-up case later expects to find unchanged, as "10.00".
void seedClient(const QSqlDatabase& con)
{
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,EmpPhone,Emptel,Emppym,Empje,Empjf) "
                 "VALUES(:k,'K301','301','王五','13900000301','','WW',10,0)")
        .bind(":k", kClient)
        .exec();
}

// A stay of the client with its pending charge line.
void seedStay(TFdm& dm)
{
    // The QVERIFY calls below only return from this function, so the test checks currentTestFailed
    // after seeding.
    const QSqlDatabase con = dm.ADOCon;
    seedClient(con);
    db::Sql(con, "INSERT INTO Emp_Pet(Petkey,Petname) VALUES(:k,'小白')").bind(":k", kClient).exec();
    stays::FeeStandard s;
    s.name = QStringLiteral("普通住院");
    s.price = QStringLiteral("30");
    // The standard must be saved first because the stay names it through s.name.
    QVERIFY(stays::saveStandard(dm, stays::Kind::Stay, s, true, QStringLiteral("001")).ok);
    stays::StayInput in;
    in.number = QStringLiteral("ZY001");
    in.clientId = kClient;
    in.pet = QStringLiteral("小白");
    in.standard = s.name;
    in.operatorCode = QStringLiteral("001");
    in.start = QDate::currentDate();
    in.leave = in.start.addDays(2);
    in.days = 2;
    const stays::SaveResult r = stays::saveStay(dm, stays::Kind::Stay, in, true);
    QVERIFY2(r.ok, qPrintable(r.message));
}

struct Case {
    const char* name;
    // Matched against the class name of the first modal dialog.
    const char* window;   // opened through its opener
    // What the other program holds on PostgreSQL: a write lock on the table for a save (reading
    // goes on, as on the embedded file), every access for a query.
    const char* table;
    bool query = false;        // a query: PostgreSQL only, the embedded file reads on meanwhile
    bool whileOpening = false; // the window reads as it opens
    // May be null for cases that need no data.
    std::function<void(TFdm&)> seed;
    // A QVERIFY inside these lambdas only returns from the lambda.
    std::function<void(QDialog*)> press;    // the operator's button
    // Answers every modal after the window itself, and its value becomes that dialog's result.
    // When it is null, those dialogs get 0.
    std::function<int(QDialog*)> inner;     // a window the button opens
    QString message;                        // the window's own failure message
    // Nothing written, no figures shown: checked once the lock is released.
    std::function<bool(QDialog*, const QSqlDatabase&)> untouched;
};

// Built once. Data rows refer to cases by index, and the first two (cash book income, prepaid
// top-up) also get read-only rows, so inserting a case ahead of them changes which cases run
// read-only.
const std::vector<Case>& cases()
{
    static const std::vector<Case> all{
        {"cash book income", "TFcwgl", "IODetail", false, false,
         [](TFdm& dm) { db::exec(dm.ADOCon, QStringLiteral("INSERT INTO Info_ZD(ZD_Kind,ZD_name) VALUES('SRXM','房租')")); },
         [](QDialog* d) { qobject_cast<TFcwgl*>(d)->RzBitBtn5Click(); },
         [](QDialog* d) {
             auto* f = qobject_cast<TFsrxm*>(d);
             f->RzComboBox1->setCurrentText(QStringLiteral("房租"));
             f->RzEdit1->setText(QStringLiteral("88.8"));
             f->RzBitBtn1Click();
             return f->result();
         },
         QStringLiteral("操作失败！"),
         [](QDialog*, const QSqlDatabase& con) { return count(con, "SELECT COUNT(*) FROM IODetail") == 0; }},

        {"prepaid top-up", "TFhycz", "EMP_Cz", false, false, [](TFdm& dm) { seedClient(dm.ADOCon); },
         [](QDialog* d) {
             auto* w = qobject_cast<TFhycz*>(d);
             w->hybh_ed->setText(QStringLiteral("K301"));
             QVERIFY(w->LookUpCardClient());
             w->RzEdit1->setText(QStringLiteral("100"));
             w->RzBitBtn1->click();
         },
         nullptr, QStringLiteral("储值失败！"),
         [](QDialog*, const QSqlDatabase& con) {
             // Neither a top-up row nor a changed balance may be left behind.
             return count(con, "SELECT COUNT(*) FROM EMP_Cz") == 0
                    && Money::fromVariant(db::scalar(con, QStringLiteral("SELECT Empje FROM Emp_jbzl"))).toString()
                           == QStringLiteral("10.00");
         }},

        {"payment method delete", "TFfkfssz", "Fkfs", false, false,
         [](TFdm& dm) {
             payments::Method m;
             m.Code = QStringLiteral("77");
             m.Name = QStringLiteral("支票");
             QCOMPARE(payments::add(dm.ADOCon, m, QStringLiteral("001")), payments::SaveResult::Saved);
         },
         [](QDialog* d) {
             auto* w = qobject_cast<TFfkfssz*>(d);
             const auto found = w->DBGridEh2->findItems(QStringLiteral("支票"), Qt::MatchExactly);
             QVERIFY(!found.isEmpty());
             w->DBGridEh2->setCurrentCell(found.first()->row(), 0);
             w->RzBitBtn9Click();
         },
         nullptr, QStringLiteral("删除失败！"),
         [](QDialog*, const QSqlDatabase& con) { return count(con, "SELECT COUNT(*) FROM Fkfs WHERE FKbm='77'") == 1; }},

        {"stay delete", "TFzygl", "EMP_ZY", false, false, [](TFdm& dm) { seedStay(dm); },
         [](QDialog* d) {
             auto* w = qobject_cast<TFzygl*>(d);
             QVERIFY(w->CurrentId() > 0);
             w->RzBitBtn3Click();
         },
         nullptr, stays::kMsgFailed,
         [](QDialog*, const QSqlDatabase& con) {
             // Both the stay and its pending charge line must remain.
             return count(con, "SELECT COUNT(*) FROM EMP_ZY") == 1 && count(con, "SELECT COUNT(*) FROM Tlbxf") == 1;
         }},

        {"business statistics", "TFcwgl", "product", true, false, nullptr,
         [](QDialog* d) { qobject_cast<TFcwgl*>(d)->RzBitBtn2Click(); }, nullptr, QStringLiteral("查询失败！"),
         [](QDialog* d, const QSqlDatabase&) {
             auto* w = qobject_cast<TFcwgl*>(d);
             return w->statModel()->rowCount() == 0 && w->labStatFooter->text().isEmpty();
         }},

        {"bill list of the void window", "TFwtd", "Jzzd", true, false, nullptr,
         [](QDialog* d) { qobject_cast<TFwtd*>(d)->FindBills(); }, nullptr, QStringLiteral("查询失败！"),
         [](QDialog* d, const QSqlDatabase&) { return qobject_cast<TFwtd*>(d)->labSum->text().isEmpty(); }},

        {"checkout opening", "TFsfjz", "Tlbxf", true, true, [](TFdm& dm) { seedClient(dm.ADOCon); }, nullptr, nullptr,
         QStringLiteral("读取结账信息失败！"),
         [](QDialog* d, const QSqlDatabase&) { return !qobject_cast<TFsfjz*>(d)->RzBitBtn2->isEnabled(); }},
    };
    return all;
}

} // namespace

class TestFailureReasons : public QObject {
    Q_OBJECT
private slots:
    // Lets OpenWindow find each window by its class name.
    void initTestCase() { RegisterAllOpeners(); }

    void init()
    {
        // A fresh session per row keeps state from the previous row out. Granting all rights keeps
        // a rights refusal from hiding the database failure.
        Sess() = Session();
        Sess().OperatorCode = QStringLiteral("001");
        Sess().StationCode = QStringLiteral("000");
        Sess().Rights.grantAll();
        Sess().CurrentPatient.ClientId = kClient;
    }

    void refusedWorkSaysWhyAndLeavesNothing_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("readOnly");
        // With seven cases this gives 15 rows: on sqlite the three query cases are skipped,
        // leaving 4 busy plus 2 read-only; on postgres there are 7 busy plus 2 read-only.
        for (const char* e : {"sqlite", "postgres"}) {
            const bool embedded = QByteArray(e) == "sqlite";
            for (int i = 0; i < int(cases().size()); ++i) {
                const Case& c = cases()[size_t(i)];
                if (c.query && embedded)
                    continue;
                QTest::addRow("%s %s busy", e, c.name) << QString::fromLatin1(e) << i << false;
                // Read-only for two of the saves.
                if (i < 2)
                    QTest::addRow("%s %s read-only", e, c.name) << QString::fromLatin1(e) << i << true;
            }
        }
    }
    void refusedWorkSaysWhyAndLeavesNothing()
    {
        QUVELA_TEST_DB(t);
        QFETCH(int, index);
        QFETCH(bool, readOnly);
        const Case& c = cases()[size_t(index)];
        Fdm = &t->fdm();
        if (c.seed)
            c.seed(t->fdm());
        // A failed QVERIFY inside the seed only leaves the seed lambda, so the row stops here
        // instead.
        if (QTest::currentTestFailed())
            return;

        const QSqlDatabase con = t->con();
        auto refuse = [&] {
            if (readOnly)
                t->setReadOnly(true);
            else
                t->holdLock(QString::fromLatin1(c.table), c.query);
        };
        auto release = [&] {
            if (readOnly)
                t->setReadOnly(false);
            else
                t->releaseLock();
        };

        ui::ScopedAnswerer ans;
        bool opened = false;
        bool untouched = false;
        // The first modal is the window that OpenWindow opened; every later modal is a window the
        // pressed button opened. Returning 0 ends each modal. If the first dialog is not the
        // expected class, untouched stays false and the row fails.
        ans->onModal = [&](QDialog* d) {
            if (opened)
                return c.inner ? c.inner(d) : 0;
            opened = true;
            if (QString::fromLatin1(d->metaObject()->className()) != QLatin1String(c.window))
                return 0;
            if (!c.whileOpening) {
                // Messages shown while the window opened are dropped, so last() can only be the
                // refusal caused by the press.
                ans->messages.clear();
                refuse();
                c.press(d);
            }
            // Released before the check because reads made while holding the lock would be refused
            // too.
            release();
            untouched = c.untouched(d, con);
            return 0;
        };
        // The window reads as it opens, so the refusal must be in place before OpenWindow.
        if (c.whileOpening)
            refuse();
        QVERIFY(OpenWindow(QString::fromLatin1(c.window)));
        QVERIFY(opened);
        const QString reason = db::failureReason(readOnly ? db::FailureKind::ReadOnly : db::FailureKind::Busy);
        // The expected text is the window's own message, a newline, then the shared reason for
        // this kind of failure.
        QCOMPARE(ans->last(), c.message + QLatin1Char('\n') + reason);
        QVERIFY(untouched);
    }
};

QTEST_MAIN(TestFailureReasons)
#include "tst_failurereasons.moc"
