#pragma once
// The operator's words for a database failure the operator can do something about: the
// database busy (another program holds the write lock), held by a restore under way, read-only,
// on a full disk, or not readable. Windows add them to their own failure message; the full driver text goes to the log.

#include <QString>

class QSqlDatabase;
class QSqlError;

namespace db {

class DbError;

enum class FailureKind { Other, Busy, Restoring, ReadOnly, DiskFull, Unreadable };
FailureKind failureKind(const QSqlDatabase& con, const QSqlError& e);

// The reason as a sentence, empty for any other failure.
QString failureReason(FailureKind kind);
// `message` alone, or followed by the reason on a line of its own.
QString withReason(const QString& message, const QSqlDatabase& con, const DbError& e);

} // namespace db
