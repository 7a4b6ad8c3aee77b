// The lock screen and the password change: only the logged-in operator's own password
// unlocks, the unlock is logged, the screen cannot be closed or minimised before; a new password is stored
// as a salted hash after the old one is verified.

#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Operators.h"
#include "system/PWxts.h"
#include "core/PasswordHash.h"
#include "core/Pdm.h"
#include "system/Plogin.h"
#include "system/Pmmxg.h"
#include "system/Pxtsp.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

// Called only in passwordChangeFromLogin, before the login window is built and its change button
// is pressed.
void RegisterOpeners_operators();

using namespace operators;

namespace {

// Inserts one Users row with the given status. A null password stores SQL NULL, which is how A2
// gets no password. Any other password is stored as HashPassword's output, so the tests never put
// plain text in user_pass.
void addOperator(const QSqlDatabase& con, const QString& code, const QString& state, const QString& password)
{
    db::Sql q(con, QStringLiteral("INSERT INTO Users(user_bh,user_mc,user_ztmc,user_pass) VALUES(:c,:n,:s,:p)"));
    q.bind(":c", code).bind(":n", QStringLiteral("操作员") + code).bind(":s", state);
    // Only a null QString gives NULL. An empty but non-null string would be hashed like any other
    // password.
    if (password.isNull())
        q.bindNull(":p");
    else
        q.bind(":p", HashPassword(password));
    q.exec();
}

// Reads user_pass for one code as text. A NULL column or a missing row comes back as an empty
// QString.
QString storedPassword(const QSqlDatabase& con, const QString& code)
{
    return db::scalar(con, QStringLiteral("SELECT user_pass FROM Users WHERE user_bh=:c"), {{":c", code}}).toString();
}

// Counts only log rows of kind 'DL' for this operator whose text is exactly unlockLogText(code).
// Other log rows written for the same code, such as a login, are not counted.
int unlockLogRows(const QSqlDatabase& con, const QString& code)
{
    return db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM xtrz WHERE xtrz_lb='DL' AND xtrz_Czy=:c AND xtrz_nr=:n"),
                      {{":c", code}, {":n", unlockLogText(code)}})
        .toInt();
}

} // namespace

// Each slot that has a _data twin runs once per engine row that testdb::addEngineRows adds, each
// time on the database that QUVELA_TEST_DB provides.
class TestLockScreen : public QObject {
    Q_OBJECT
private slots:
    void unlockChecksTheOwnPassword_data() { testdb::addEngineRows(); }
    void unlockChecksTheOwnPassword()
    {
        QUVELA_TEST_DB(t);
        // Points the global Fdm at this test database's module before any rule or window under
        // test runs.
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addOperator(con, "A1", "可用", "abc");
        addOperator(con, "A2", "可用", QString());   // no password yet
        // A3 carries the status that checkUnlock reports as Disabled, even with the right
        // password.
        addOperator(con, "A3", "停用", "abc");
        // A4's password is the one A1 types in the other-operator case, which shows the check is
        // tied to the code.
        addOperator(con, "A4", "可用", "xyz");
        // Each row holds an operator code, the typed text and the expected result. The rows show
        // four rules. "  abc " unlocks A1, so typed text is trimmed. "ABC" does not, so the
        // comparison keeps case. A2's NULL password accepts "" and "  " but not "abc". A3 is
        // refused as Disabled before its password counts.
        const struct {
            const char* code;
            const char* typed;
            UnlockResult result;
        } cases[] = {
            {"A1", "abc", UnlockResult::Unlocked},
            {"A1", "  abc ", UnlockResult::Unlocked},
            {"A1", "ABC", UnlockResult::WrongPassword},
            {"A1", "", UnlockResult::WrongPassword},
            {"A1", "xyz", UnlockResult::WrongPassword},   // another operator's password
            {"A2", "", UnlockResult::Unlocked},
            {"A2", "  ", UnlockResult::Unlocked},
            {"A2", "abc", UnlockResult::WrongPassword},
            {"A3", "abc", UnlockResult::Disabled},
            {"nobody", "", UnlockResult::NoSuchOperator},
        };
        // The failure message names the row as code / 'typed'.
        for (const auto& c : cases)
            QVERIFY2(checkUnlock(con, QString::fromLatin1(c.code), QString::fromLatin1(c.typed)) == c.result,
                     qPrintable(QStringLiteral("%1 / '%2'").arg(c.code, c.typed)));
    }

    void lockScreenWindow_data() { testdb::addEngineRows(); }
    void lockScreenWindow()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addOperator(con, "A1", "可用", "abc");
        addOperator(con, "A4", "可用", "xyz");
        // The lock screen checks the password of this session operator, so A4's "xyz" typed below
        // is refused.
        Sess().OperatorCode = QStringLiteral("A1");
        // While it lives, message boxes are recorded in ans->messages instead of being shown.
        ui::ScopedAnswerer ans;

        TFxtsp w;
        w.show();
        // Waits until the window is really exposed, so the key clicks and the minimise below reach
        // a live window.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Neither Esc nor a close request ends it while locked.
        QTest::keyClick(w.RzEdit1, Qt::Key_Escape);
        QVERIFY(!w.close());
        w.reject();
        QVERIFY(w.isVisible());
        // Nor can it be minimised out of sight.
        w.showMinimized();
        // Restoring from minimised is asynchronous, so the state is polled rather than read once.
        QTRY_VERIFY(!w.isMinimized());
        QVERIFY(w.isVisible());

        w.RzEdit1->setText(QStringLiteral("xyz"));
        w.RzBitBtn1Click();
        // The refusal yields exactly one message, and it is the wrong-password text.
        QCOMPARE(ans->messages, QStringList{"用户密码错误！"});
        QVERIFY(w.isVisible() && !w.Unlocked());
        // After a refusal the wrong text is left selected, so the next typing replaces it.
        QCOMPARE(w.RzEdit1->selectedText(), QStringLiteral("xyz"));
        // A refused unlock writes no log row.
        QCOMPARE(unlockLogRows(con, "A1"), 0);

        // Enter in the password box unlocks with the own password, and the unlock is logged.
        w.RzEdit1->setText(QStringLiteral("abc"));
        // Return in the password box takes the same path as the button.
        QTest::keyClick(w.RzEdit1, Qt::Key_Return);
        QVERIFY(w.Unlocked());
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(unlockLogRows(con, "A1"), 1);
        // A successful unlock adds no message, so the count stays at the one from the refusal.
        QCOMPARE(ans->messages.size(), 1);

        // A disabled operator stays locked out.
        db::exec(con, QStringLiteral("UPDATE Users SET user_ztmc='停用' WHERE user_bh='A1'"));
        // A new window reads the status at check time. The session is still A1, which is now
        // disabled.
        TFxtsp again;
        again.RzEdit1->setText(QStringLiteral("abc"));
        again.RzBitBtn1Click();
        QCOMPARE(ans->last(), QStringLiteral("当前用户已被停用！"));
        QVERIFY(!again.Unlocked());
    }

    void passwordChangeRules_data() { testdb::addEngineRows(); }
    void passwordChangeRules()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addOperator(con, "A1", "可用", "old");
        addOperator(con, "A2", "可用", QString());
        // This snapshot of A1's hash lets the test prove that no refused change touched the stored
        // value.
        const QString before = storedPassword(con, "A1");
        // The rows show the order of checks. A new password " " is refused as EmptyNew, so it is
        // trimmed before the emptiness test. "OLD" fails because the old password keeps case. An
        // empty old password fails for an operator who has one.
        const struct {
            const char* code;
            const char* oldPw;
            const char* newPw;
            const char* confirm;
            PasswordChange result;
        } refused[] = {
            {"A1", "old", " ", "", PasswordChange::EmptyNew},
            {"A1", "old", "new1", "new2", PasswordChange::Mismatch},
            {"A1", "OLD", "new", "new", PasswordChange::WrongOld},
            {"A1", "", "new", "new", PasswordChange::WrongOld},
            {"nobody", "", "new", "new", PasswordChange::NoSuchOperator},
        };
        // Every refused case must return its specific reason. The failure message is the new
        // password of the row.
        for (const auto& r : refused)
            QVERIFY2(changePassword(con, r.code, r.oldPw, r.newPw, r.confirm) == r.result, r.newPw);
        // After all refused attempts, A1's stored hash is unchanged.
        QCOMPARE(storedPassword(con, "A1"), before);

        // Blanks around the new password only: both are trimmed, the hash of the trimmed text is kept.
        QCOMPARE(changePassword(con, " A1 ", " old ", "  s3cret ", "s3cret"), PasswordChange::Changed);
        const QString stored = storedPassword(con, "A1");
        // The stored value is an argon2id string and never contains the typed text.
        QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(!stored.contains(QStringLiteral("s3cret")));
        QVERIFY(VerifyPassword(QStringLiteral("s3cret"), stored));
        QVERIFY(!VerifyPassword(QStringLiteral("old"), stored));
        // Login (with an empty in-use check) and unlock both read the same new hash, so the new
        // password logs in and the old one no longer unlocks.
        QCOMPARE(LoginRules::check(con, "A1", "s3cret", {}), LoginRefusal::None);
        QCOMPARE(checkUnlock(con, "A1", "old"), UnlockResult::WrongPassword);

        // No password yet: the old one is empty.
        QCOMPARE(changePassword(con, "A2", "", "p", "p"), PasswordChange::Changed);
        // A2's NULL password counted as empty, and its first password is now stored hashed.
        QVERIFY(VerifyPassword(QStringLiteral("p"), storedPassword(con, "A2")));
    }

    void passwordChangeFromLogin_data() { testdb::addEngineRows(); }
    void passwordChangeFromLogin()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addOperator(con, "A1", "可用", "old");
        RegisterOpeners_operators();
        ui::ScopedAnswerer ans;
        int opened = 0;
        QString shownCode;
        bool codeEnabled = true;
        bool clearedAfterRefusal = false;
        // Intercepts every modal dialog. Only the password change window is driven; any other
        // dialog is answered with 0. It first submits the wrong old password "bad", then the right
        // one.
        ans->onModal = [&](QDialog* d) -> int {
            auto* w = qobject_cast<TFmmxg*>(d);
            if (!w)
                return 0;
            ++opened;
            // Records what the login handed over: the code shown and whether it can still be
            // edited.
            shownCode = w->RzEdit1->text();
            codeEnabled = w->RzEdit1->isEnabled();
            w->RzEdit2->setText(QStringLiteral("bad"));
            w->RzEdit3->setText(QStringLiteral("n1"));
            w->RzEdit4->setText(QStringLiteral("n1"));
            // This refused attempt produces the first of the two expected messages.
            w->RzBitBtn1Click();
            // Every box is cleared, the operator tries again.
            clearedAfterRefusal =
                w->RzEdit2->text().isEmpty() && w->RzEdit3->text().isEmpty() && w->RzEdit4->text().isEmpty();
            w->RzEdit2->setText(QStringLiteral("old"));
            w->RzEdit3->setText(QStringLiteral("n1"));
            w->RzEdit4->setText(QStringLiteral("n1"));
            // Return in the confirm box submits, just as the button would.
            QTest::keyClick(w->RzEdit4, Qt::Key_Return);
            // The window's own result becomes the modal's return value seen by the login.
            return w->result();
        };
        TFlogin login;
        // The blanks around the code show that the login trims it before passing it to the change
        // window (shownCode is "A1").
        login.RzComboBox1->setEditText(QStringLiteral(" A1 "));
        login.RzBitBtn1Click();
        QCOMPARE(opened, 1);
        QCOMPARE(shownCode, QStringLiteral("A1"));
        QVERIFY(!codeEnabled);
        QVERIFY(clearedAfterRefusal);
        // The two messages appear in order: first the refusal of the wrong old password, then the
        // success.
        QCOMPARE(ans->messages, (QStringList{"你输入的旧密码不正确，请重新输入！", "密码修改成功，请牢记你的新密码！"}));
        QVERIFY(VerifyPassword(QStringLiteral("n1"), storedPassword(con, "A1")));
    }
};

// Builds the application and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestLockScreen)
#include "tst_lockscreen.moc"
