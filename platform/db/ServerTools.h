#pragma once
// The database server's client programs (pg_dump, pg_restore, psql) that backups and restores
// on the server engine run.

#include <QProcessEnvironment>
#include <QString>

class QSqlDatabase;

namespace db {

// The path of one of the server's client programs: on the PATH, else the newest of Debian's
// versioned folders (/usr/lib/postgresql/<version>/bin). Empty when there is none.
QString serverTool(const QString& name);

// The environment such a program runs in for the connection: the password goes through the
// environment only, never the command line, and a server that does not answer fails in seconds.
QProcessEnvironment serverToolEnvironment(const QSqlDatabase& con);

} // namespace db
