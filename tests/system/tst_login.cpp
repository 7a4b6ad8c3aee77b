// The login: the rules table on both engines, and the window's wiring (success writes the log
// row, refusals keep it open, cancel and Esc reject, a code in use elsewhere is refused).

#include "common/InFront.h"
#include "common/TestDb.h"
#include "core/OperatorInUse.h"
#include "system/PWxts.h"
#include "core/PasswordHash.h"
#include "system/Plogin.h"
#include "system/Pmmxg.h"
#include "system/ProgramStart.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <functional>

namespace {

using testui::whenInFront;

void addOperator(const QSqlDatabase& con, const QString& code, const QString& status, const QVariant& pass)
{
    db::Sql q(con, QStringLiteral("INSERT INTO Users(user_bh, user_mc, user_ztmc, user_pass) VALUES(:bh, :mc, :zt, :pw)"));
    q.bind(":bh", code).bind(":mc", QStringLiteral("操作员") + code).bind(":zt", status);
    if (pass.isNull())
        q.bindNull(":pw");
    else
        q.bind(":pw", pass);
    q.exec();
}

// Records the tips the login shows (the tip window goes through the modal seam).
void captureTips(ui::ScopedAnswerer& ans, QStringList* tips)
{
    ans->onModal = [tips](QDialog* d) {
        if (auto* tip = qobject_cast<TFWxts*>(d))
            *tips << tip->labtip->text();
        return 0;
    };
}

int logRows(const QSqlDatabase& con, const QString& text)
{
    return db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM xtrz WHERE xtrz_nr=:nr AND xtrz_lb='DL'"),
                      {{":nr", text}})
        .toInt();
}

// The control that has the keyboard, by its name (an editable combo box for its line edit).
QString focusedName()
{
    QWidget* w = QApplication::focusWidget();
    while (w && w->objectName().isEmpty())
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

void resetSession()
{
    Sess().OperatorCode.clear();
    Sess().LoggedIn = false;
    Sess().Rights.clear();
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void passwordHashes()
    {
        const QString h1 = HashPassword(QStringLiteral("秘密 pw"));
        const QString h2 = HashPassword(QStringLiteral("秘密 pw"));
        QVERIFY(h1.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(h1 != h2);                                   // salted
        // The password's letters never show in the stored text (a two-letter run could turn up in
        // the random base64 by chance, so check one that cannot: a space never appears there).
        QVERIFY(!h1.contains(QLatin1String(" pw")) && !h1.contains(QStringLiteral("秘密")));
        QVERIFY(h1.size() <= 128);                           // fits Users.user_pass
        QVERIFY(VerifyPassword(QStringLiteral("秘密 pw"), h1));
        QVERIFY(VerifyPassword(QStringLiteral("秘密 pw"), h2));
        QVERIFY(!VerifyPassword(QStringLiteral("秘密 PW"), h1));
        QVERIFY(!VerifyPassword(QString(), h1));
        QVERIFY(VerifyPassword(QString(), QString()));       // nothing stored: the empty password
        QVERIFY(!VerifyPassword(QStringLiteral("x"), QString()));
        QVERIFY(!IsPasswordHash(QStringLiteral("plain")) && IsPasswordHash(h1));
    }

    void rules_data() { testdb::addEngineRows(); }
    void rules()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        addOperator(con, "001", QStringLiteral("可用"), HashPassword("pw1"));
        addOperator(con, "002", QStringLiteral("可用"), QVariant());          // NULL: the empty password
        addOperator(con, "003", QStringLiteral("可用 "), HashPassword(""));   // status with a blank
        addOperator(con, "004", QStringLiteral("停用"), HashPassword(""));

        struct Case {
            const char* code;
            const char* password;
            LoginRefusal want;
        };
        const Case cases[] = {
            {"", "", LoginRefusal::EmptyCode},
            {"   ", "pw1", LoginRefusal::EmptyCode},
            {"Admin", "", LoginRefusal::None},             // the delivered hash of the empty password
            {"Admin", "x", LoginRefusal::WrongPassword},
            {"001", "pw1", LoginRefusal::None},
            {" 001 ", " pw1 ", LoginRefusal::None},        // code and password compared trimmed
            {"001", "PW1", LoginRefusal::WrongPassword},
            {"001", "", LoginRefusal::WrongPassword},
            {"002", "", LoginRefusal::None},
            {"002", "x", LoginRefusal::WrongPassword},
            {"003", "", LoginRefusal::Disabled},
            {"004", "", LoginRefusal::Disabled},
            {"999", "", LoginRefusal::NoSuchOperator},
            {"admin", "", LoginRefusal::NoSuchOperator},   // codes are exact
            {"busy", "", LoginRefusal::InUse},             // asked before the Users row
            {"001 ", "wrong", LoginRefusal::WrongPassword},
        };
        QStringList asked;
        const auto inUse = [&](const QString& c) {
            asked << c;
            return c == QLatin1String("busy");
        };
        for (const Case& c : cases) {
            const LoginRefusal got = LoginRules::check(con, c.code, c.password, inUse);
            QVERIFY2(got == c.want, qPrintable(QStringLiteral("%1/%2").arg(c.code, c.password)));
        }
        // The in-use question goes out for every given code, trimmed, and never for an empty one.
        QCOMPARE(asked.size(), int(std::size(cases)) - 2);
        QVERIFY(asked.contains(QStringLiteral("001")) && !asked.contains(QStringLiteral(" 001 ")));

        QCOMPARE(LoginRules::refusalText(LoginRefusal::InUse, " 001 "), QStringLiteral("001正在使用,请更换其它工号登录！"));
        QCOMPARE(LoginRules::refusalText(LoginRefusal::WrongPassword, "x"), QStringLiteral("用户密码错误！"));
    }

    // The program's own start, real windows, the keyboard alone: the login has the keyboard on
    // its code box though its parent (the main window) is not shown; Tab, Tab and Enter open the
    // password change; after "密码修改成功" is answered with Enter the login has the keyboard
    // back, on the password box, with nothing of what was typed there before the change.
    void loginKeepsTheKeyboardAfterThePasswordChange()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        QVERIFY(t);
        QString firstFocus, message, afterWindow, afterFocus, typedAfter;
        bool boxReady = false;
        whenInFront<TFlogin>([&](TFlogin* login) {
            firstFocus = focusedName();
            login->RzComboBox1->setEditText(QStringLiteral("Admin"));
            login->RzEdit1->setText(QStringLiteral("wrong"));   // refused before the change
            whenInFront<TFmmxg>([&](TFmmxg* change) {
                change->RzEdit3->setText(QStringLiteral("n1"));
                change->RzEdit4->setText(QStringLiteral("n1"));
                whenInFront<QMessageBox>([&](QMessageBox* box) {
                    message = box->text();
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                });
                QTest::keyClick(change->RzEdit4, Qt::Key_Return);
            });
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Activation goes through the window system: a moment later.
            (void)QTest::qWaitFor([login] { return QApplication::activeWindow() == login; }, 60000);
            afterWindow = QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QString();
            afterFocus = focusedName();
            // The old text is gone or selected: the new password typed now stands alone.
            boxReady = login->RzEdit1->text().isEmpty() || login->RzEdit1->selectedText() == login->RzEdit1->text();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("n1"));
            typedAfter = login->RzEdit1->text();
            login->reject();
        });
        ProgramStart start;
        start.appDir = t->appDir();
        start.udpAddress = QHostAddress(QHostAddress::LocalHost);
        QUdpSocket probe;   // a free loopback port for the endpoint
        probe.bind(QHostAddress::LocalHost, 0);
        start.udpPort = probe.localPort();
        probe.close();
        QCOMPARE(RunProgram(start), 0);
        QCOMPARE(firstFocus, QStringLiteral("RzComboBox1"));
        QCOMPARE(message, QStringLiteral("密码修改成功，请牢记你的新密码！"));
        QCOMPARE(afterWindow, QStringLiteral("Flogin"));
        QCOMPARE(afterFocus, QStringLiteral("RzEdit1"));
        QVERIFY(boxReady);
        QCOMPARE(typedAfter, QStringLiteral("n1"));
        resetSession();
    }

    // A tip whose text wraps (the in-use port tip at the login) shows every line whole.
    void tipShowsEveryLine()
    {
        ui::ScopedAnswerer ans;
        bool whole = false;
        ans->onModal = [&](QDialog* d) {
            auto* tip = qobject_cast<TFWxts*>(d);
            if (!tip)
                return 0;
            tip->show();
            if (!QTest::qWaitForWindowExposed(tip))
                return 0;
            const QLabel* text = tip->labtip;
            whole = text->height() >= text->heightForWidth(text->width())
                && tip->rect().contains(text->geometry());
            return 0;
        };
        ShowTip(QStringLiteral("本机的端口7771已被其他程序占用，其他工作站将无法得知本机已登录的操作员，请关闭占用端口的程序后再登录！"));
        QVERIFY(whole);
    }

    void windowLogsIn_data() { testdb::addEngineRows(); }
    void windowLogsIn()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        resetSession();
        ui::ScopedAnswerer ans;
        QStringList tips;
        captureTips(ans, &tips);

        TFlogin w;
        QCOMPARE(w.windowTitle(), QStringLiteral("用户登陆"));
        QCOMPARE(w.Label2->text(), QStringLiteral("超级用户Admin，默认密码为空"));   // true while it is
        QCOMPARE(w.RzEdit1->echoMode(), QLineEdit::Password);
        QVERIFY(w.RzComboBox1->findText("Admin") >= 0);
        w.RzComboBox1->setEditText("Admin");
        QCOMPARE(w.RzEdit2->text(), QStringLiteral("超级用户"));

        // A wrong password is refused and the window stays open.
        w.RzEdit1->setText("guess");
        QTest::mouseClick(w.RzBitBtn2, Qt::LeftButton);
        QCOMPARE(tips, QStringList{QStringLiteral("用户密码错误！")});
        QCOMPARE(w.result(), 0);
        QVERIFY(!w.LoggedIn() && !Sess().LoggedIn);

        // The empty password: logged in, rights loaded, the log row written.
        w.RzEdit1->clear();
        QTest::mouseClick(w.RzBitBtn2, Qt::LeftButton);
        QCOMPARE(tips.size(), 1);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(w.LoggedIn() && Sess().LoggedIn);
        QCOMPARE(Sess().OperatorCode, QStringLiteral("Admin"));
        QVERIFY(Sess().Rights.has("JC_YHSZ"));
        QCOMPARE(logRows(t->con(), QStringLiteral("操作员Admin登录系统")), 1);

        resetSession();
        Fdm = nullptr;
    }

    void windowRefusesAndCloses_data() { testdb::addEngineRows(); }
    void windowRefusesAndCloses()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        resetSession();
        ui::ScopedAnswerer ans;
        QStringList tips;
        captureTips(ans, &tips);
        addOperator(t->con(), "004", QStringLiteral("停用"), QVariant());
        {
            TFlogin w;
            w.show();
            struct Case {
                const char* code;
                QString tip;
            };
            const Case cases[] = {
                {"", QStringLiteral("用户名不能为空！")},
                {"nobody", QStringLiteral("当前用户不存在！")},
                {"004", QStringLiteral("当前用户已被停用！")},
            };
            for (const Case& c : cases) {
                w.RzComboBox1->setEditText(c.code);
                w.RzEdit1->clear();
                QTest::keyClick(w.RzEdit1, Qt::Key_Return);   // Enter in the password box logs in
                QCOMPARE(tips.last(), c.tip);
                QVERIFY(w.isVisible());
            }
            QCOMPARE(tips.size(), 3);
            // "更改密码" wants a code first.
            w.RzComboBox1->setEditText("");
            QTest::mouseClick(w.RzBitBtn1, Qt::LeftButton);
            QCOMPARE(tips.last(), QStringLiteral("请输入用户工号！"));

            QTest::mouseClick(w.RzBitBtn3, Qt::LeftButton);
            QCOMPARE(w.result(), int(QDialog::Rejected));
            QVERIFY(!w.isVisible());
        }
        {
            TFlogin w;
            w.show();
            w.setResult(-1);
            QTest::keyClick(w.RzEdit1, Qt::Key_Escape);
            QCOMPARE(w.result(), int(QDialog::Rejected));
        }
        QCOMPARE(logRows(t->con(), QStringLiteral("操作员004登录系统")), 0);
        QVERIFY(!Sess().LoggedIn);
        Fdm = nullptr;
    }

    void windowRefusesCodeInUseElsewhere_data() { testdb::addEngineRows(); }
    void windowRefusesCodeInUseElsewhere()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        resetSession();
        ui::ScopedAnswerer ans;
        QStringList tips;
        captureTips(ans, &tips);

        quint16 port = 0;
        {
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
            port = probe.localPort();
        }
        // This station at 127.0.0.2; another at 127.0.0.3 where Admin is logged in.
        OperatorInUse here(nullptr);
        here.setPort(port);
        here.setBindAddress(QHostAddress(QStringLiteral("127.0.0.2")));
        here.setBroadcastAddress(QHostAddress(QStringLiteral("127.0.0.3")));
        QVERIFY(here.start());
        QCOMPARE(OperatorInUse::current(), &here);
        OperatorInUse other(nullptr);
        other.setPort(port);
        other.setBindAddress(QHostAddress(QStringLiteral("127.0.0.3")));
        other.setBroadcastAddress(QHostAddress(QStringLiteral("127.0.0.2")));
        QString otherCode = QStringLiteral("Admin");
        other.setActiveCodeSource([&] { return otherCode; });
        QVERIFY(other.start());

        TFlogin w;
        w.InUseWaitMs = 120000;   // the answer ends the wait
        w.RzComboBox1->setEditText("Admin");
        QTest::mouseClick(w.RzBitBtn2, Qt::LeftButton);
        QCOMPARE(tips, QStringList{QStringLiteral("Admin正在使用,请更换其它工号登录！")});
        QCOMPARE(w.result(), 0);
        QCOMPARE(logRows(t->con(), QStringLiteral("操作员Admin登录系统")), 0);

        // Once the other station has logged out, no answer comes and the login goes through.
        otherCode.clear();
        w.InUseWaitMs = 300;
        QTest::mouseClick(w.RzBitBtn2, Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(logRows(t->con(), QStringLiteral("操作员Admin登录系统")), 1);

        resetSession();
        Fdm = nullptr;
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
