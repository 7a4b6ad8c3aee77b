#pragma once
// The login window "用户登陆" and the rules it applies: the operator code must not be in use at
// another station, the Users row must exist with status "可用", and the password must match
// the stored hash. A successful login loads the operator's rights and writes the log row.

#include <QDialog>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Why a login is refused (None: accepted).
enum class LoginRefusal { None, EmptyCode, InUse, NoSuchOperator, Disabled, WrongPassword };

class LoginRules {
public:
    using InUseCheck = std::function<bool(const QString& code)>;

    // Code and name of every operator, by code.
    static QList<QPair<QString, QString>> operators(const QSqlDatabase& con);
    // The checks of a login, in order: code given, not in use elsewhere (inUse may be empty:
    // no check), the Users row exists, its status is exactly "可用", the password matches.
    // Code and password are compared trimmed. A password still kept as typed is replaced by
    // its hash when it matches. A database error goes to the caller.
    static LoginRefusal check(const QSqlDatabase& con, const QString& code, const QString& password,
                              const InUseCheck& inUse);
    // The tip the window shows for a refusal.
    static QString refusalText(LoginRefusal refusal, const QString& code);
    // The hint under the boxes: how to get in while Admin has no password yet, else where to
    // turn for a forgotten one.
    static QString hintText(const QSqlDatabase& con);
};

class TFlogin : public QDialog {
    Q_OBJECT
public:
    explicit TFlogin(QWidget* parent = nullptr);

    // How long the login waits for another station to answer that the code is in use.
    int InUseWaitMs = 2000;

    QComboBox* RzComboBox1 = nullptr;   // 用户工号
    QLineEdit* RzEdit2 = nullptr;       // 用户姓名
    QLineEdit* RzEdit1 = nullptr;       // 用户密码
    QLabel* Label2 = nullptr;
    QLabel* labcjsj = nullptr;
    QProgressBar* RzProgressStatus1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr;   // 更改密码
    QPushButton* RzBitBtn2 = nullptr;   // 登录
    QPushButton* RzBitBtn3 = nullptr;   // 取消

    bool LoggedIn() const { return m_loggedIn; }
    // A warning the operator gets (a tip) and the log keeps when the login succeeds.
    void warnAtLogin(const QString& text) { m_warning = text; }

public slots:
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn3Click();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadOperators();
    void showNameFor(const QString& code);
    void refuse(const QString& text, QWidget* focus);
    void login();

    QStringList m_codes;
    QStringList m_names;
    bool m_loggedIn = false;
    bool m_busy = false;
    QString m_warning;
};
