#pragma once
// A database step that failed: the driver's text goes to the log, the
// operator sees the window's own failure message and, on a line of its own, the reason when it
// is one they can act on (the database busy, read-only, on a full disk or unreadable).

#include <QString>

#include <functional>

class QSqlDatabase;
class QSqlQueryModel;

namespace db {
class DbError;
}

namespace dbfailure {

// The message of a list or figures the operator asked for that could not be read.
inline const QString kQueryFailed = QStringLiteral("查询失败！");

// Logs the failure under `context` and returns `message` with the reason.
QString message(const char* context, const QString& message, const QSqlDatabase& con, const db::DbError& e);
// The same, shown to the operator.
void show(const char* context, const QString& message, const QSqlDatabase& con, const db::DbError& e);
// Logs a failure passed over on purpose (a best-effort step, a list filled at start-up).
void log(const char* context, const db::DbError& e);

// Runs a step. Refused by the database: false, and *failure (when given) holds `message` with
// the reason. A lost connection goes on up.
bool done(const char* context, const QString& message, const QSqlDatabase& con, const std::function<void()>& work,
          QString* failure);

// Runs a step the operator asked for. Refused by the database: `message` is shown with the
// reason and false comes back. A lost connection goes on up.
bool doneOrShown(const char* context, const QString& message, const QSqlDatabase& con,
                 const std::function<void()>& work);

// Runs a read whose rows or figures the operator asked to see. Refused by the database: `shown`
// (when given) is emptied rather than left looking found, "查询失败！" is shown with the reason,
// and false comes back. A lost connection goes on up.
bool readShown(const char* context, const QSqlDatabase& con, QSqlQueryModel* shown, const std::function<void()>& read);

} // namespace dbfailure
