// The one path of a rule's work through the database: a refusal the rule finds and a step the
// database refuses both undo the whole transaction and come back as the text to show (the
// rule's own failure text with the reason the operator can act on); a lost connection goes on
// up to the program, which ends with its message.

#include "common/TestDb.h"
#include "core/DbFailure.h"
#include "platform/db/Failure.h"
#include "platform/db/Sql.h"

#include <QTest>

namespace {

enum class Box { None, Name, Phone };

const QString kFailed = QStringLiteral("保存失败！");

int staffRows(const QSqlDatabase& con) { return db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM ygzl")).toInt(); }

void addStaff(const QSqlDatabase& con, const QString& code)
{
    db::Sql(con, QStringLiteral("INSERT INTO ygzl(yggh,ygxm) VALUES(:c,'王五')")).bind(QStringLiteral(":c"), code).exec();
}

} // namespace

class TestDbFailure : public QObject {
    Q_OBJECT
private slots:
    // The work writes a row, then meets its end: a refusal, the database busy with another
    // desk's save, or a failure with no reason to give. Either way the row is gone and the
    // operator is told what the work ended on.
    void refusedWorkLeavesNothingAndSaysWhy_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("end");
        for (const char* e : {"sqlite", "postgres"})
            for (const char* end : {"refusal", "busy", "other"})
                QTest::addRow("%s %s", e, end) << QString::fromLatin1(e) << QString::fromLatin1(end);
    }
    void refusedWorkLeavesNothingAndSaysWhy()
    {
        QUVELA_TEST_DB(t);
        QFETCH(QString, end);
        const QSqlDatabase con = t->con();
        if (end == QLatin1String("busy"))
            t->holdLock(QStringLiteral("Emp_jbzl"));
        const std::optional<dbfailure::Refusal> refused = dbfailure::transact("staff save", kFailed, con, [&] {
            addStaff(con, QStringLiteral("S1"));
            if (end == QLatin1String("refusal"))
                throw dbfailure::Refusal(QStringLiteral("电话已经存在！"), Box::Phone);
            if (end == QLatin1String("busy"))
                db::exec(con, QStringLiteral("UPDATE Emp_jbzl SET Empjf=0"));
            else
                db::exec(con, QStringLiteral("SELECT nothing FROM nowhere"));
        });
        if (end == QLatin1String("busy"))
            t->releaseLock();
        QVERIFY(refused.has_value());
        if (end == QLatin1String("refusal")) {
            QCOMPARE(refused->message, QStringLiteral("电话已经存在！"));
            QCOMPARE(refused->fieldAs<Box>(), Box::Phone);
        } else {
            const QString reason = end == QLatin1String("busy") ? db::failureReason(db::FailureKind::Busy) : QString();
            QCOMPARE(refused->message, reason.isEmpty() ? kFailed : kFailed + QLatin1Char('\n') + reason);
            QCOMPARE(refused->fieldAs<Box>(), Box::None);
        }
        QCOMPARE(staffRows(con), 0);

        // The connection is left clean: the same work without its end goes through.
        QVERIFY(!dbfailure::transact("staff save", kFailed, con, [&] { addStaff(con, QStringLiteral("S1")); }));
        QCOMPARE(staffRows(con), 1);
    }

    // A lost connection is no failure of the save: it leaves the rule for the program's handler.
    void lostConnectionGoesUp_data() { testdb::addEngineRows(); }
    void lostConnectionGoesUp()
    {
        QUVELA_TEST_DB(t);
        QSqlDatabase con = t->con();
        if (t->isPostgres()) {
            const QVariant pid = db::scalar(con, QStringLiteral("SELECT pg_backend_pid()"));
            db::scalar(t->second(), QStringLiteral("SELECT pg_terminate_backend(:p)"), {{QStringLiteral(":p"), pid}});
        }
        bool lost = false;
        try {
            dbfailure::transact("staff save", kFailed, con, [&] {
                if (!t->isPostgres())
                    con.close();
                addStaff(con, QStringLiteral("S1"));
            });
        } catch (const db::DbError& e) {
            lost = e.isConnectionLost();
        }
        QVERIFY(lost);
    }
};

QTEST_MAIN(TestDbFailure)
#include "tst_dbfailure.moc"
