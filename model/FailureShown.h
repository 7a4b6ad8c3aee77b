#pragma once
// A save, delete or read that the database refused: the driver's text goes to the log under a
// short context, and the operator's own message comes back with the reason when the database is
// busy, read-only, on a full disk or unreadable.

#include <QString>

class QSqlDatabase;

namespace db {
class DbError;
}

QString failureShown(const char* context, const QString& message, const QSqlDatabase& con, const db::DbError& e);
