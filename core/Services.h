#pragma once
// Services of the main window that other windows call: the operation log, the cash drawer,
// the item search, the operator's rights and parameters, the database backup.
// They work on Fdm's connection and the process's Session.

#include <QDateTime>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// Log kinds of xtrz.xtrz_lb.
namespace LogKind {
inline const QString Login = QStringLiteral("DL");
inline const QString Open = QStringLiteral("DK");
inline const QString RenameDelete = QStringLiteral("SCXG");
inline const QString Delete = QStringLiteral("XGSC");
inline const QString PaymentRename = QStringLiteral("xgsc");
inline const QString Void = QStringLiteral("SC");
inline const QString Boarding = QStringLiteral("GG");
inline const QString Reminder = QStringLiteral("TX");
}

// One row of the operation log with the operator, the server's time, the text and the kind.
// A database error goes to the caller.
void WriteLog(const QString& text, const QString& kind);
// The same on a given connection for a given operator, inside the caller's transaction.
void WriteLog(const QSqlDatabase& con, const QString& operatorCode, const QString& text, const QString& kind);

// Days from start to end, fractional.
double DaysBetween(const QDateTime& start, const QDateTime& end);

// Fills Fdm->ADOQcpxm with the items matching a text (code, name, pinyin initials, bar code)
// and a category branch; either may be empty.
void SearchProducts(const QString& text, const QString& kind);

// Loads the operator's rights and the parameters into the session; false (after telling the
// operator) when the operator has no single rights row.
bool LoadRights(const QString& operatorCode);

// The drawer-kick pulse to this station's printer (the default queue when it names none).
void OpenCashDrawer();

// Backs the database up into "BAK" + date-time under the backup folder and prunes old backups.
// 1 done, 2 the backup failed, 0 the folder could not be made.
int BackupDatabase();
// The backup folder ([Dbpth], by default the program folder + "autobak"), without a trailing
// separator.
QString BackupFolder();
// The folder of the newest finished backup in it; the backup folder itself while it holds none.
QString LatestBackupFolder();
