#pragma once
// A restore is the database's only writer while it runs: whatever another connection saved
// meanwhile would be replaced by the backup's rows, so every other save is refused with the
// reason instead of being confirmed and then lost. Reads go on.
//
// server: the restoring session holds an advisory lock of the database exclusively for the
// restore's whole length; every table of the program's schema carries a statement trigger that
// takes the same lock shared for its transaction, or refuses the statement (kRestoreSqlState). A
// save that wrote before the restore began keeps its shared lock until it ends, and the restore
// waits for it; a save that writes later is refused at its first write. No round trip is added:
// the check runs on the server inside the statement.
// embedded: a marker file beside the database file ("<file>-restore"), made and locked by the
// restore (a lock of its open file description, which goes with the restoring process) for its
// whole length and removed at its end; every connection the program opens checks it when it commits and turns the commit into
// a rollback while another holds it. The restore's own copy into the live file is SQLite's
// online backup, which commits without that check.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

class QSqlError;

namespace db {

// The SQLSTATE of a server statement refused because a restore is under way.
inline constexpr const char* kRestoreSqlState = "QVR01";

// Puts the rule on a connection as the program opens it (embedded: the commit check; the
// server's rule lives in the schema).
void guardWrites(const QSqlDatabase& con);
// Puts the trigger on every table of the connection's schema that lacks it, the routine it runs
// made or replaced (server; nothing on the embedded engine).
void installWriteGuards(const QSqlDatabase& con);
// Whether `e`, a failure of a step on `con`, is a save refused, or held up, by a restore under way.
bool refusedByRestore(const QSqlDatabase& con, const QSqlError& e);

// Makes the restore's connection `con` the database's only writer until the hold ends. Saves
// already writing are waited for up to `waitMs`; past that, or while another restore holds the
// database, throws DbError (busy) and nothing is held.
class SoleWriter {
public:
    SoleWriter(const QSqlDatabase& con, int waitMs);
    ~SoleWriter();
    SoleWriter(const SoleWriter&) = delete;
    SoleWriter& operator=(const SoleWriter&) = delete;

private:
    QSqlDatabase m_con;
    QByteArray m_path;
    int m_marker = -1;
};

} // namespace db
