#pragma once
// A database failure that a window or a rule class reports: the driver's text goes to the log
// under a short context, and the operator reads the window's own message with the reason they
// can act on (busy, read-only, disk full, unreadable) on a line of its own.

#include <QString>

class QSqlDatabase;

namespace db {
class DbError;
}

// Writes the failure to the log.
void logDbFailure(const char* context, const db::DbError& e);
// Logs the failure and returns `message`, followed by the reason when there is one.
QString dbFailureText(const char* context, const QString& message, const QSqlDatabase& con, const db::DbError& e);
