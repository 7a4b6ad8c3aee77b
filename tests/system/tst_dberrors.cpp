// Database failures are shown, never silence or zeros: the login on a database that cannot be
// written, a report grid whose query fails (empty, no totals, "查询失败！"), and the reason named
// when the database is busy or read-only.

#include "common/TestDb.h"
#include "system/PWxts.h"
#include "system/Plogin.h"
#include "core/Session.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "frontdesk/Pjzdtj.h"
#include "frontdesk/QueryGrid.h"
#include "frontdesk/Queries.h"
#include "platform/db/Failure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString kBusy = db::failureReason(db::FailureKind::Busy);
const QString kReadOnly = db::failureReason(db::FailureKind::ReadOnly);

} // namespace

class TestDbErrors : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        Sess() = Session();
        Sess().OperatorCode = QStringLiteral("001");
        Sess().StationCode = QStringLiteral("000");
        Sess().Rights.grantAll();
    }

    // The login writes its log row: on a database that cannot be written the operator is told
    // why and stays at the login, not logged in.
    void loginOnADatabaseThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("readOnly");
        for (const char* e : {"sqlite", "postgres"}) {
            QTest::addRow("%s read-only", e) << QString::fromLatin1(e) << true;
            QTest::addRow("%s busy", e) << QString::fromLatin1(e) << false;
        }
    }
    void loginOnADatabaseThatCannotBeWritten()
    {
        QUVELA_TEST_DB(t);
        QFETCH(bool, readOnly);
        Fdm = &t->fdm();
        Sess() = Session();
        if (readOnly)
            t->setReadOnly(true);
        else
            t->holdLock(QStringLiteral("xtrz"));
        ui::ScopedAnswerer ans;
        QStringList tips;
        ans->onModal = [&tips](QDialog* d) {
            if (auto* tip = qobject_cast<TFWxts*>(d))
                tips << tip->labtip->text();
            return 0;
        };
        TFlogin w;
        w.RzComboBox1->setEditText(QStringLiteral("Admin"));
        w.RzEdit1->clear();
        QTest::mouseClick(w.RzBitBtn2, Qt::LeftButton);
        if (!readOnly)
            t->releaseLock();
        QCOMPARE(tips, QStringList{QStringLiteral("登录失败！\n") + (readOnly ? kReadOnly : kBusy)});
        QCOMPARE(w.result(), 0);
        QVERIFY(!w.LoggedIn() && !Sess().LoggedIn);
        QVERIFY(w.RzBitBtn2->isEnabled());
    }

    // A save refused because another program holds the lock says so, and goes through once the
    // lock is released.
    void saveRefusedWhileBusySaysWhy_data() { testdb::addEngineRows(); }
    void saveRefusedWhileBusySaysWhy()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        db::exec(t->con(), QStringLiteral("INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,xmJC,Usesl) "
                                          "VALUES('S1','挂号','','0000SFXM','次',10,FALSE,FALSE,0)"));
        db::exec(t->con(), QStringLiteral("INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Empje,Empjf) "
                                          "VALUES('0000000201','K201','201','张三',0,0)"));
        NewChargeLine l;
        l.itemCode = QStringLiteral("S1");
        l.quantity = l.baseQuantity = l.unitRatio = QStringLiteral("1");
        l.kind = chargeline::kNormal;
        l.baseUnit = l.saleUnit = QStringLiteral("次");
        l.batchId = QStringLiteral("-1");
        l.unitPrice = QStringLiteral("10");
        l.clientId = QStringLiteral("0000000201");
        l.clientName = QStringLiteral("张三");
        l.operatorCode = QStringLiteral("001");

        t->holdLock(QStringLiteral("Tlbxf"));
        const ChargeLineResult refused = ChargeLines(DeskContext(t->fdm(), Sess())).addLine(l);
        t->releaseLock();
        QVERIFY(!refused.ok);
        QCOMPARE(refused.message, ChargeLines::msgAddFailed() + QLatin1Char('\n') + kBusy);
        const ChargeLineResult done = ChargeLines(DeskContext(t->fdm(), Sess())).addLine(l);
        QVERIFY2(done.ok, qPrintable(done.message));
    }

    // A report grid whose query fails shows "查询失败！" (with the reason when there is one),
    // no rows and no totals.
    void reportGridFailureIsShown_data() { testdb::addEngineRows(); }
    void reportGridFailureIsShown()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        ui::ScopedAnswerer ans;
        TFjzdtj w;
        QVERIFY(w.RzBitBtn1Click());
        QVERIFY(w.labBills->text().startsWith(QStringLiteral("合计 0条")));

        if (t->isPostgres()) {
            // (On the embedded file reading goes on while another program writes.)
            t->holdLock(QStringLiteral("Jzzd"));
            ans->messages.clear();
            QVERIFY(!w.RzBitBtn1Click());
            t->releaseLock();
            QCOMPARE(ans->messages, QStringList{QStringLiteral("查询失败！\n") + kBusy});
            QCOMPARE(w.bills()->rowCount(), 0);
            QCOMPARE(w.labBills->text(), QString());
            QVERIFY(w.RzBitBtn1Click());
        }

        // Any other failure: the message alone.
        db::exec(t->con(), QStringLiteral("DROP TABLE Jzzd"));
        ans->messages.clear();
        QVERIFY(!w.RzBitBtn1Click());
        QCOMPARE(ans->messages, QStringList{QStringLiteral("查询失败！")});
        QCOMPARE(w.labBills->text(), QString());
    }
};

QTEST_MAIN(TestDbErrors)
#include "tst_dberrors.moc"
