#pragma once
// A save, delete or read that the database refused: the driver's text goes to the log under a
// short context, and the operator's own message comes back with the reason when the database is
// busy, read-only, on a full disk or unreadable.

#include <QString>

#include <functional>

class QSqlDatabase;
class QSqlQueryModel;

namespace db {
class DbError;
}

QString failureShown(const char* context, const QString& message, const QSqlDatabase& con, const db::DbError& e);

// Runs a step the operator asked for. Refused by the database: `message` is shown with the
// reason and false comes back. A lost connection goes on up.
bool doneOrShown(const char* context, const QString& message, const QSqlDatabase& con,
                 const std::function<void()>& work);

// Runs a read whose rows or figures the operator asked to see. Refused by the database: `shown`
// (when given) is emptied rather than left looking found, "查询失败！" is shown with the reason,
// and false comes back. A lost connection goes on up.
bool readShown(const char* context, const QSqlDatabase& con, QSqlQueryModel* shown, const std::function<void()>& read);
