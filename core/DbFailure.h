#pragma once
// A database step that failed: the driver's text goes to the log, the
// operator sees the window's own failure message and, on a line of its own, the reason when it
// is one they can act on (the database busy, read-only, on a full disk or unreadable).

#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QSqlDatabase;
class QSqlQueryModel;

namespace db {
class DbError;
}

namespace dbfailure {

// A refusal a rule finds while it works (a code already taken, too little stock, no right):
// thrown from the rule's work, it ends the work, rolls its transaction back whole and is shown
// as it is. `field`, a value of the rule's own list of input boxes, says where the caret goes
// (0, the first of the list, when nowhere in particular).
struct Refusal {
    Refusal(QString message) : message(std::move(message)) {}
    template <class Field>
    Refusal(QString message, Field field) : message(std::move(message)), field(static_cast<int>(field))
    {
    }
    template <class Field>
    Field fieldAs() const
    {
        return static_cast<Field>(field);
    }

    QString message;
    int field = 0;
    bool byDatabase = false; // a step the database refused: `message` is the failure text and its reason
};

// Runs a rule's work. A Refusal thrown there comes back as it is; a step the database refused
// comes back as `failed` with the reason (the driver's text logged under `context`). Nothing
// comes back when the work went through. A lost connection goes on up.
std::optional<Refusal> attempt(const char* context, const QString& failed, const QSqlDatabase& con,
                               const std::function<void()>& work);
// The same for a rule's transaction body: `work` runs in one transaction on `con`, committed when
// it ends and rolled back whole when refused; when another desk took the same code or number
// meanwhile, the work runs again (db::transact).
std::optional<Refusal> transact(const char* context, const QString& failed, const QSqlDatabase& con,
                                const std::function<void()>& work);
// The same for work that is one call of a server routine, a transaction by itself
// (db::transactStatement).
std::optional<Refusal> transactStatement(const char* context, const QString& failed, const QSqlDatabase& con,
                                         const std::function<void()>& work);

// Runs one row of a longer save (an import) under a savepoint. The database refusing the row
// itself (a value it will not take) rolls the row back and false comes back. A database that
// refuses every row (busy, read-only, full), a lost connection and what `passUp` names (a
// collision the whole save runs again for) go on up.
bool rowAccepted(const QSqlDatabase& con, const std::function<void()>& work,
                 const std::function<bool(const db::DbError&)>& passUp = {});

// What to tell the operator: the refusal's message, empty when the work went through.
inline QString messageOf(const std::optional<Refusal>& refused) { return refused ? refused->message : QString(); }

// The message of a list or figures the operator asked for that could not be read.
inline const QString kQueryFailed = QStringLiteral("查询失败！");

// Logs the failure under `context` and returns `message` with the reason.
QString message(const char* context, const QString& message, const QSqlDatabase& con, const db::DbError& e);
// Logs a failure passed over on purpose (a best-effort step, a list filled at start-up).
void log(const char* context, const db::DbError& e);

// Runs a step (attempt). Refused: false, and *failure (when given) holds the refusal's message,
// or `message` with the reason when the database refused it. A lost connection goes on up.
bool done(const char* context, const QString& message, const QSqlDatabase& con, const std::function<void()>& work,
          QString* failure);

// Runs a best-effort step: refused by the database, it is logged and false comes back. A lost
// connection goes on up.
bool done(const char* context, const std::function<void()>& work);

// Runs a step the operator asked for. Refused: the refusal's message, or `message` with the
// reason when the database refused it, is shown and false comes back. A lost connection goes on up.
bool doneOrShown(const char* context, const QString& message, const QSqlDatabase& con,
                 const std::function<void()>& work);

// Runs a print the operator asked for and returns what `print` returns. Refused by the database
// while it reads what it prints: "打印失败：" and the driver's words are shown with the reason,
// and false comes back. A lost connection goes on up.
bool printedOrShown(const char* context, const QSqlDatabase& con, const std::function<bool()>& print);

// Runs a read whose rows or figures the operator asked to see. Refused by the database: `shown`
// (when given) is emptied rather than left looking found, "查询失败！" is shown with the reason,
// and false comes back. A lost connection goes on up.
bool readShown(const char* context, const QSqlDatabase& con, QSqlQueryModel* shown, const std::function<void()>& read);

} // namespace dbfailure
