// A password kept as typed (a database filled by hand or by an older copy): accepted at the
// login, compared whole, and replaced there by its hash; the password change and the login hint
// read it the same way.

#include "common/TestDb.h"
#include "core/Operators.h"
#include "core/PasswordHash.h"
#include "system/Plogin.h"
#include "platform/db/Sql.h"

#include <QTest>

namespace {

void setStored(const QSqlDatabase& con, const QString& code, const QString& stored)
{
    db::Sql q(con, QStringLiteral("UPDATE Users SET user_pass=:p WHERE user_bh=:c"));
    q.bind(":p", stored).bind(":c", code).exec();
}

QString stored(const QSqlDatabase& con, const QString& code)
{
    return db::scalar(con, QStringLiteral("SELECT user_pass FROM Users WHERE user_bh=:c"), {{":c", code}}).toString();
}

} // namespace

class TestPasswordUpgrade : public QObject {
    Q_OBJECT
private slots:
    void typedTextIsComparedWhole()
    {
        const struct {
            const char* typed;
            const char* kept;
            bool match;
        } cases[] = {
            {"abc", "abc", true},
            {"abc", "abc  ", true},        // the kept text is compared trimmed
            {"ab", "abc", false},          // a prefix is not the password
            {"abcd", "abc", false},
            {"ABC", "abc", false},
            {"", "abc", false},
            {"密码1", "密码1", true},
            {"密码2", "密码1", false},
        };
        for (const auto& c : cases)
            QVERIFY2(VerifyPassword(QString::fromUtf8(c.typed), QString::fromUtf8(c.kept)) == c.match, c.typed);
    }

    void loginReplacesTheTypedTextByItsHash_data() { testdb::addEngineRows(); }
    void loginReplacesTheTypedTextByItsHash()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        setStored(con, "Admin", QStringLiteral("s3cret "));

        // A refused login leaves the text as it is.
        QCOMPARE(LoginRules::check(con, "Admin", "s3cre", {}), LoginRefusal::WrongPassword);
        QCOMPARE(stored(con, "Admin"), QStringLiteral("s3cret "));

        QCOMPARE(LoginRules::check(con, "Admin", " s3cret", {}), LoginRefusal::None);
        const QString hash = stored(con, "Admin");
        QVERIFY(IsPasswordHash(hash));
        QVERIFY(!hash.contains(QStringLiteral("s3cret")));
        QVERIFY(VerifyPassword(QStringLiteral("s3cret"), hash));
        // The hash is kept from then on: a second login verifies it and leaves it.
        QCOMPARE(LoginRules::check(con, "Admin", "s3cret", {}), LoginRefusal::None);
        QCOMPARE(stored(con, "Admin"), hash);
        QCOMPARE(LoginRules::check(con, "Admin", "", {}), LoginRefusal::WrongPassword);
    }

    // The password change takes a kept text as the old password; the hint reads Admin's
    // password as empty only while it is.
    void passwordChangeAndHintReadTheTypedText_data() { testdb::addEngineRows(); }
    void passwordChangeAndHintReadTheTypedText()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        const QString empty = QStringLiteral("超级用户Admin，默认密码为空");
        const QString neutral = QStringLiteral("忘记密码请与系统管理员联系");
        QCOMPARE(LoginRules::hintText(con), empty);   // the delivered database
        setStored(con, "Admin", QStringLiteral("old"));
        QCOMPARE(LoginRules::hintText(con), neutral);
        QCOMPARE(operators::changePassword(con, "Admin", "x", "new", "new"), operators::PasswordChange::WrongOld);
        QCOMPARE(stored(con, "Admin"), QStringLiteral("old"));
        QCOMPARE(operators::changePassword(con, "Admin", "old", "new", "new"), operators::PasswordChange::Changed);
        QVERIFY(IsPasswordHash(stored(con, "Admin")));
        QCOMPARE(LoginRules::check(con, "Admin", "new", {}), LoginRefusal::None);
        setStored(con, "Admin", QString());
        QCOMPARE(LoginRules::hintText(con), empty);
    }
};

QTEST_MAIN(TestPasswordUpgrade)
#include "tst_passwordupgrade.moc"
