// A database failure that no message of the window covers, under the program's own application
// object: the slot hands it to the global handler (GuardedCall), so it never unwinds through
// Qt's event delivery; when the operator's click or key set it off, the operator is told
// "操作失败！" and the reason; a timer's failure is only logged; the program goes on either way.
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "system/Pmain.h"
#include "platform/db/Failure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString kBusy = db::failureReason(db::FailureKind::Busy);

} // namespace

class TestUncaughtErrors : public QObject {
    Q_OBJECT
private slots:
    void failureOfWhatTheOperatorDid_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("told");
        for (const char* e : {"sqlite", "postgres"}) {
            QTest::addRow("%s click", e) << QString::fromLatin1(e) << "click" << true;
            QTest::addRow("%s key", e) << QString::fromLatin1(e) << "key" << true;
            QTest::addRow("%s timer", e) << QString::fromLatin1(e) << "timer" << false;
        }
    }
    void failureOfWhatTheOperatorDid()
    {
        QUVELA_TEST_DB(t);
        QFETCH(QString, trigger);
        QFETCH(bool, told);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        t->holdLock(QStringLiteral("zkfs"));   // another workstation in the middle of a save

        int tries = 0;
        const auto save = [&] {
            GuardedCall([&] {
                ++tries;
                db::exec(con, QStringLiteral("INSERT INTO zkfs(zkfsbm,zkfsmc) VALUES('X1','一')"));
                return true;
            });
        };
        ui::ScopedAnswerer ans;
        QPushButton button(QStringLiteral("保存"));
        QObject::connect(&button, &QPushButton::clicked, save);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        if (trigger == QLatin1String("click")) {
            QTest::mouseClick(&button, Qt::LeftButton);
        } else if (trigger == QLatin1String("key")) {
            button.setFocus();
            QTest::keyClick(&button, Qt::Key_Space);
        } else {
            QTimer::singleShot(0, save);
            QTRY_COMPARE(tries, 1);
        }
        QCOMPARE(tries, 1);
        QCOMPARE(ans->messages, told ? QStringList{QStringLiteral("操作失败！\n") + kBusy} : QStringList());
        QVERIFY(!ProgramEndRequested());
        t->releaseLock();
        QCOMPARE(db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM zkfs WHERE zkfsbm='X1'")).toInt(), 0);
    }
};

// The program's own application object, whose event delivery runs under the global handler.
int main(int argc, char** argv)
{
    QuvelaApplication app(argc, argv);
    TestUncaughtErrors test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uncaughterrors.moc"
