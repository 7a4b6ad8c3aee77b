#pragma once
// Data maintenance: emptying chosen groups of tables ("系统数据初始化") and restoring the
// database from a backup file. The backup itself is BackupDatabase (core/Services.h).
// Plain rules behind the maintenance window; nothing here opens a window.

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class TFdm;

namespace maint {

// One check box of "系统数据初始化": its caption and the tables it empties, in order.
struct InitGroup {
    QString Caption;
    QStringList Statements;  // ":aa" is bound to true where it appears
};
// The fifteen groups in the order of the window. Kept by every group: the default station,
// the operator "Admin" and its rights, the built-in payment methods; never touched:
// requisitions, top-ups, tooth charts, templates, dictionaries, levels, warehouses,
// suppliers, the line counter and the log.
const QList<InitGroup>& initGroups();

// The start of the log text: operator + "于" + server time + ";收银点" + station + "清理 ".
QString initLogText(const QString& operatorCode, const QDateTime& serverNow, const QString& stationCode);

// Empties the ticked groups (indices into initGroups(), run in the order of the groups) and
// writes the log row (kind "SC": logText followed by the ticked captions) in one transaction;
// returns the log text. A database error reaches the caller and nothing of it remains. The
// log row goes through WriteLog, so `con` is the program's connection.
QString initialise(const QSqlDatabase& con, const QList<int>& ticked, const QString& logText);

enum class RestoreResult {
    Restored,
    NotABackup,  // the file is missing or is not a backup of this system's database; nothing changed
    Failed,      // the restore itself failed; the database is as it was
    Busy,        // another program kept the database's write lock past the wait; nothing changed
    Damaged,     // the backup is damaged or cannot be read in time; nothing changed
};
// Restores the program's database (fdm's connection) from a backup file. A backup brings rows
// only: the database that results is built by the program's own schema (at the backup's
// version, then the update steps to the current one), and of the backup only the rows of the
// system's tables are taken, column by column as the program knows them, through the program's
// own statements with bound values; nothing the backup holds as SQL is run or kept.
// Before anything is copied the file is checked (size against the free space where it is
// written, not far larger than it is on disk); a backup without the system's tables or their
// columns, without a version this program knows (or with a newer one), without an operator,
// or whose rows cannot be read is refused, and the live database stays as it was. *reason then
// gets the operator's words (empty when there is nothing to add); *detail a reason for the log.
// embedded engine: the backup is opened read-only; a new file is built and filled, then copied
// into the live database file in place, by SQLite's online backup under the database's write
// lock, so that every connection to the file, this program's and other programs', goes on with
// the restored data; the connection stays open.
// server engine: the pg_dump archive's table data is read through pg_restore --data-only, whole,
// into a file of the restore's work folder; a value longer than its column allows (a long text:
// kLongTextChars) refuses it as soon as that much has arrived. Then the schema is built again
// beside the live one, filled from that file, then swapped in by one transaction that first
// takes every table at once; all of it on a session of the restore's own, opened with the
// program's connection settings: the program's connection stays as it was.
// Both engines: from its start to its end the restore is the database's only writer; desks in
// the middle of a save are waited for (past the wait the restore gives up as Busy with nothing
// changed), then every other save, in this program and in the others, is refused with the reason
// (db::FailureKind::Restoring) while reads go on.
// Both engines hold every value of the backup to its column's bound as the program's schema
// declares it (a long text: kLongTextChars), and read the rows in batches bounded by their bytes.
// `progress` is called now and then from the first read of the backup to the last (the window
// keeps its progress dialog responsive).
RestoreResult restore(TFdm& fdm, const QString& backupFile, QString* detail = nullptr, QString* reason = nullptr,
                      const std::function<void()>& progress = nullptr);

// Removes the work folders that restores killed half-way left in the temporary folder (this
// user's, whose restore has ended), and the folders holding nothing but an archive's list that
// older builds' killed restores left there; a restore under way in another program keeps its
// own. Each restore does it first; so does the program's start.
void removeRestoreLeftovers();

// The schema updater beside the program, started after a restore (not awaited).
QString updaterPath(const QString& appDir);
enum class UpdaterStart { Started, Missing, Failed };
UpdaterStart startUpdater(const QString& appDir);

} // namespace maint
