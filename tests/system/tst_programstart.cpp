// The workstation program's own start path (RunProgram, as main runs it): the password change
// on the login window opens and saves, and an operator-in-use port that cannot be bound is told
// at the login and logged. The endpoint listens on loopback and sends only there.

#include "common/Screens.h"
#include "common/TestDb.h"
#include "core/IniFile.h"
#include "system/PWxts.h"
#include "core/PasswordHash.h"
#include "system/Plogin.h"
#include "system/Pmmxg.h"
#include "system/ProgramStart.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

namespace {

// The start path on the test's program folder, its endpoint on loopback at `port`, its
// queries sent to loopback.
int runProgram(testdb::TestDatabase& t, quint16 port)
{
    IniFile(t.appDir() + QStringLiteral("System.ini")).writeString(cfg::Broadcast, QStringLiteral("127.0.0.1"));
    ProgramStart start;
    start.appDir = t.appDir();
    start.udpAddress = QHostAddress(QHostAddress::LocalHost);
    start.udpPort = port;
    // The message loop after a successful login ends at once.
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, qApp, [] { QCoreApplication::exit(0); });
    quit.start(50);
    return RunProgram(start);
}

quint16 freeLoopbackPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

int logRows(const QSqlDatabase& con, const QString& text)
{
    return db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM xtrz WHERE xtrz_nr=:nr AND xtrz_Czy='Admin'"),
                      {{":nr", text}})
        .toInt();
}

} // namespace

class TestProgramStart : public QObject {
    Q_OBJECT
private slots:
    // Admin of a new database sets a first password from the login window; the hint tells how
    // to get in until then.
    void passwordChangeFromTheLoginWindow_data() { testdb::addEngineRows(); }
    void passwordChangeFromTheLoginWindow()
    {
        QUVELA_TEST_DB(t);
        ui::ScopedAnswerer ans;
        QStringList hints;
        int changeWindows = 0;
        ans->onModal = [&](QDialog* d) -> int {
            if (auto* login = qobject_cast<TFlogin*>(d)) {
                hints << login->Label2->text();
                login->RzComboBox1->setEditText(QStringLiteral("Admin"));
                QTest::mouseClick(login->RzBitBtn1, Qt::LeftButton);
                hints << login->Label2->text();
                return QDialog::Rejected;
            }
            if (auto* change = qobject_cast<TFmmxg*>(d)) {
                ++changeWindows;
                if (change->RzEdit1->text() != QLatin1String("Admin"))
                    return QDialog::Rejected;
                change->RzEdit3->setText(QStringLiteral("n1"));
                change->RzEdit4->setText(QStringLiteral("n1"));
                QTest::keyClick(change->RzEdit4, Qt::Key_Return);
                return change->result();
            }
            return 0;
        };
        QCOMPARE(runProgram(*t, freeLoopbackPort()), 0);
        QCOMPARE(changeWindows, 1);
        QCOMPARE(ans->messages, QStringList{"密码修改成功，请牢记你的新密码！"});
        QCOMPARE(hints, (QStringList{"超级用户Admin，默认密码为空", "忘记密码请与系统管理员联系"}));
        const QString stored =
            db::scalar(t->con(), QStringLiteral("SELECT user_pass FROM Users WHERE user_bh='Admin'")).toString();
        QVERIFY(IsPasswordHash(stored));
        QVERIFY(VerifyPassword(QStringLiteral("n1"), stored));
    }

    // The login shows before the main window does: it opens on the middle of the screen, not
    // centred on the main window's geometry that is not on the screen yet.
    void loginOpensOnTheMiddleOfTheScreen()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        ui::ScopedAnswerer ans;
        QRect frame, area;
        bool mainShown = true;
        ans->onModal = [&](QDialog* d) -> int {
            if (qobject_cast<TFlogin*>(d)) {
                mainShown = d->parentWidget()->isVisible();
                d->show();
                if (QTest::qWaitForWindowExposed(d))
                    frame = d->frameGeometry();
                area = d->screen()->availableGeometry();
                d->hide();
            }
            return QDialog::Rejected;
        };
        QCOMPARE(runProgram(*t, freeLoopbackPort()), 0);
        QVERIFY(!mainShown);
        QVERIFY(!frame.isEmpty());
        const QPoint off = frame.center() - area.center();
        QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
                 qPrintable(QStringLiteral("frame at %1,%2 %3x%4, %5 px right and %6 px below the middle")
                                .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                .arg(off.x()).arg(off.y())));
    }

    void portInUseIsToldAtLogin_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("portTaken");
        QTest::newRow("sqlite, port taken") << QStringLiteral("sqlite") << true;
        QTest::newRow("postgres, port taken") << QStringLiteral("postgres") << true;
        QTest::newRow("sqlite, port free") << QStringLiteral("sqlite") << false;
    }
    void portInUseIsToldAtLogin()
    {
        QUVELA_TEST_DB(t);
        QFETCH(bool, portTaken);
        QUdpSocket other;
        quint16 port = freeLoopbackPort();
        if (portTaken) {
            QVERIFY(other.bind(QHostAddress::LocalHost, 0));
            port = other.localPort();
        }
        const QString warning =
            QStringLiteral("本机网络端口%1无法使用,登录时不能检查工号是否正在其它电脑上使用！").arg(port);
        ui::ScopedAnswerer ans;
        QStringList tips;
        bool loggedIn = false;
        ans->onModal = [&](QDialog* d) -> int {
            if (auto* tip = qobject_cast<TFWxts*>(d)) {
                tips << tip->labtip->text();
                return 0;
            }
            if (auto* login = qobject_cast<TFlogin*>(d)) {
                login->InUseWaitMs = 50;
                login->RzComboBox1->setEditText(QStringLiteral("Admin"));
                login->RzEdit1->clear();
                QTest::mouseClick(login->RzBitBtn2, Qt::LeftButton);
                loggedIn = login->LoggedIn();
                return login->result();
            }
            return 0;
        };
        QCOMPARE(runProgram(*t, port), 0);
        QVERIFY(loggedIn);
        QCOMPARE(tips, portTaken ? QStringList{warning} : QStringList());
        QCOMPARE(logRows(t->con(), warning), portTaken ? 1 : 0);
        QCOMPARE(logRows(t->con(), QStringLiteral("操作员Admin登录系统")), 1);
    }
};

// A screen as clinics have it, windows framed as under a window manager.
int main(int argc, char** argv)
{
    if (!testscreens::useOffscreenScreens({QSize(1366, 768)}, true))
        return 1;
    QApplication app(argc, argv);
    TestProgramStart tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_programstart.moc"
