/*
 * Writes the operation log, filters the item list, loads the operator's rights and parameters into
 * the session, kicks the cash drawer and makes database backups, all on Fdm's connection or
 * settings. A backup is written into a work folder and renamed to "BAK" plus its stamp only once
 * complete. Folders beyond the nineteen newest are then removed, and the newest finished one is
 * found by parsing those same folder names.
 */
#include "core/Services.h"

#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/ScratchName.h"
#include "platform/db/Sql.h"

#include <QSqlQuery>
#include <QSqlQueryModel>

void WriteLog(const QString& text, const QString& kind) { WriteLog(Fdm->ADOCon, Sess().OperatorCode, text, kind); }

void WriteLog(const QSqlDatabase& con, const QString& operatorCode, const QString& text, const QString& kind)
{
    // The server's current-time expression depends on the database dialect, so it is spliced into
    // the text; the operator, text and kind go through bound parameters.
    db::Sql q(con, QStringLiteral("INSERT INTO xtrz(xtrz_Czy,xtrz_sj,xtrz_nr,xtrz_lb) VALUES(:czy,%1,:nr,:lb)")
                       .arg(db::dialectFor(con).nowExpr()));
    q.bind(QStringLiteral(":czy"), operatorCode)
        .bind(QStringLiteral(":nr"), text)
        .bind(QStringLiteral(":lb"), kind)
        .exec();
}

double DaysBetween(const QDateTime& start, const QDateTime& end)
{
    // Milliseconds divided by one day's 86,400,000: two moments 36 hours apart give 1.5, and an
    // end before the start gives a negative value.
    return double(start.msecsTo(end)) / 86400000.0;
}

void SearchProducts(const QString& text, const QString& kind)
{
    // "1=1" lets each filter be appended with " AND" whether or not the other one was.
    QString sql = QStringLiteral("SELECT * FROM product WHERE 1=1");
    QVariantMap params;
    const QSqlDatabase& c = Fdm->ADOCon;
    if (!text.isEmpty()) {
        sql += QStringLiteral(" AND (%1 OR %2 OR %3 OR %4)")
                   .arg(db::likeCi(c, QStringLiteral("Proid"), QStringLiteral(":t1")),
                        db::likeCi(c, QStringLiteral("name"), QStringLiteral(":t2")),
                        db::likeCi(c, QStringLiteral("brife"), QStringLiteral(":t3")),
                        db::likeCi(c, QStringLiteral("BarCode"), QStringLiteral(":t4")));
        const QString pat = db::containsPattern(text);
        // Each of the four case-insensitive LIKE tests has its own placeholder, and all of them
        // are bound to the same contains-pattern of the text.
        for (const char* k : {":t1", ":t2", ":t3", ":t4"})
            params.insert(QString::fromLatin1(k), pat);
    }
    if (!kind.isEmpty()) {
        sql += QStringLiteral(" AND ") + db::likeCi(c, QStringLiteral("Skinid"), QStringLiteral(":kind"));
        params.insert(QStringLiteral(":kind"), db::containsPattern(kind));
    }
    Fdm->OpenQuery(Fdm->ADOQcpxm, sql, params);
}

// ===================================================================== rights, cash drawer, backup

#include "core/ProgramQuit.h"
#include "core/SettingsKeys.h"
#include "db/ClientSearch.h"
#include "platform/db/Backup.h"
#include "core/Tip.h"
#include "platform/print/RawPrint.h"
#include "platform/files/WorkFolder.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

bool LoadRights(const QString& operatorCode)
{
    Session& s = Sess();
    s.ScratchTable = db::scratchTableName(s.OperatorCode);
    s.LoggedIn = true;

    s.Rights.clear();
    int rows = 0;
    {
        db::Sql q(Fdm->ADOCon, QStringLiteral("SELECT * FROM UserQx WHERE Usercode=:code"));
        q.bind(QStringLiteral(":code"), operatorCode).exec();
        while (q.next()) {
            // Counting stops at a second row. Zero rows and more than one both fail below, and the
            // failure clears every flag read so far, so no partial rights remain.
            if (++rows > 1)
                break;
            // One flag per name of the rights table, read from the column of the same name.
            for (const QString& right : Rights::names())
                s.Rights.set(right, q.toBool(right));
        }
    }
    if (rows != 1) {
        s.Rights.clear();
        ShowTip(QStringLiteral("加载参数失败,请与系统管理员联系！"));
        RequestProgramEnd();
        return false;
    }

    // Defaults are set before xtcs is read, so a missing JY_HJSF or YUAN_JF row leaves
    // boarding-end off and the points rate at 1.
    s.ExpiryReminderDays = Fdm->SettingsFile->readInteger(cfg::YXQTX, -1);
    s.EndBoardingOnCheckout = false;
    s.PointsRate = 1;
    s.PointsOn = false;
    bool anyRow = false;
    db::Sql q(Fdm->ADOCon, QStringLiteral("SELECT code, Bitvalue, Intvalue FROM xtcs"));
    q.exec();
    while (q.next()) {
        anyRow = true;
        const QString code = q.trimmed(QStringLiteral("code"));
        if (code == QLatin1String("JY_HJSF"))
            s.EndBoardingOnCheckout = q.toBool(QStringLiteral("Bitvalue"));
        else if (code == QLatin1String("YUAN_JF"))
            s.PointsRate = q.toInt(QStringLiteral("Intvalue"));
    }
    // Points are switched on only when xtcs has at least one row and the rate is positive. YUAN_JF
    // 0 leaves them off, and an empty xtcs keeps them off despite the rate of 1.
    if (anyRow)
        s.PointsOn = s.PointsRate > 0;
    return true;
}

void OpenCashDrawer()
{
    db::Sql q(Fdm->ADOCon, QStringLiteral("SELECT SYD_DYJMC FROM Syd WHERE syd_bm=:bm"));
    q.bind(QStringLiteral(":bm"), Sess().StationCode).exec();
    // A station with no Syd row sends nothing and shows nothing.
    if (!q.next())
        return;
    const QString printer = q.trimmed(QStringLiteral("SYD_DYJMC"));
    // ESC p 0 60 255: pulse on connector pin 2, 120 ms on, 510 ms off.
    static const QByteArray kick("\x1B\x70\x00\x3C\xFF", 5);
    QString error;
    if (!print::sendRaw(printer, kick, QStringLiteral("pos print"), &error))
        ui::ShowInfo(QStringLiteral("不能启动打印机！"));
}

namespace {

// Backup folders this program makes: "BAK" + "yyyy_MM_dd HH_mm_ss".
const QString kBackupStampFormat = QStringLiteral("yyyy_MM_dd HH_mm_ss");
// The count of finished backups kept after each successful backup, the new one included.
constexpr int kBackupsKept = 19;

// A backup under way: the work folder "BAK<date-time>.part-<tag>", with its lock beside it.
const QString kPartMark = QStringLiteral(".part-");
const QRegularExpression& cutOffBackupName()
{
    // Matches only the work-folder names built in BackupDatabase; the eight characters taken from
    // a UUID's 128-bit hex form satisfy the letters-and-digits tag.
    static const QRegularExpression re(QStringLiteral("^BAK\\d{4}_\\d{2}_\\d{2} \\d{2}_\\d{2}_\\d{2}\\.part-[A-Za-z0-9]+$"));
    return re;
}

// The finished backups this program made in `folder`, oldest first.
struct BackupEntry {
    QDateTime stamp;
    QString name;
};
QList<BackupEntry> backupsIn(const QString& folder)
{
    static const QRegularExpression re(QStringLiteral("^BAK(\\d{4}_\\d{2}_\\d{2} \\d{2}_\\d{2}_\\d{2})$"));
    QList<BackupEntry> entries;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const auto m = re.match(name);
        if (!m.hasMatch())
            continue;
        const QDateTime stamp = QDateTime::fromString(m.captured(1), kBackupStampFormat);
        // A name that matches the pattern but is no real date-time, such as one with month 13, is
        // skipped.
        if (stamp.isValid())
            entries.append({stamp, name});
    }
    // Sorted oldest first by the parsed stamp, with the name breaking ties, so last() is the
    // newest.
    std::sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.name < b.name;
    });
    return entries;
}

// Keeps the newest backups this program made in `folder`; nothing else there is touched.
void pruneBackups(const QString& folder)
{
    const QList<BackupEntry> entries = backupsIn(folder);
    const QDir dir(folder);
    // The bound goes negative when there are fewer than 19 entries, and then the loop does
    // nothing. With 25 entries it removes indices 0 to 5, the six oldest.
    for (qsizetype i = 0; i < entries.size() - kBackupsKept; ++i)
        QDir(dir.filePath(entries[i].name)).removeRecursively();
}

} // namespace

QString BackupFolder()
{
    QString folder = Fdm->SettingsFile->readString(cfg::Dbpth, QString()).trimmed();
    if (folder.isEmpty())
        folder = Fdm->AppDir + QStringLiteral("autobak");
    folder = QDir::fromNativeSeparators(folder);
    // Trailing slashes are chopped but a lone "/" is kept, so "/data/bak//" becomes "/data/bak"
    // and the root stays the root.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString LatestBackupFolder()
{
    const QString folder = BackupFolder();
    const QList<BackupEntry> made = backupsIn(folder);
    return made.isEmpty() ? folder : QDir(folder).filePath(made.last().name);
}

int BackupDatabase()
{
    const QString folder = BackupFolder();
    // This is checked before mkpath, so only a folder this call creates is restricted to its
    // owner; an existing folder keeps its permissions.
    const bool madeFolder = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        return 0;
    // Backups hold every client's data: a folder this program makes for them is its owner's only.
    if (madeFolder)
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString name = QStringLiteral("BAK") + QDateTime::currentDateTime().toString(kBackupStampFormat);
    // fileName() drops any directory part of the setting, so the ".bak" file always lands inside
    // the work folder; an empty result falls back to the default name.
    QString dbname = QFileInfo(Fdm->SettingsFile->readString(cfg::Dbname, cfg::kDefaultDbname).trimmed()).fileName();
    if (dbname.isEmpty())
        dbname = cfg::kDefaultDbname;
    const QString fileName = dbname + QStringLiteral(".bak");

    // Written into a folder of its own (owner-only) under a name that is never counted among the
    // backups kept, and given its final name only when complete: a backup cut off half-way never
    // passes for one and never pushes a good one out. The folder's lock file, beside it, stays
    // held while the backup is under way; one whose program is gone marks a backup cut off.
    const QDir backupRoot(folder);
    // The final name plus ".part-" plus eight UUID characters: cutOffBackupName matches this name
    // and backupsIn does not.
    const QString partName = name + kPartMark + QUuid::createUuid().toString(QUuid::Id128).left(8);
    files::removeAbandonedWorkFolders(folder, cutOffBackupName());
    files::WorkFolder partFolder(folder, partName);
    if (!partFolder.isValid())
        return 0;
    const QString part = partFolder.filePath(fileName);
    const QSqlDatabase& con = Fdm->ADOCon;
    // A closed connection counts as a failed backup and returns 2 without attempting the backup.
    const bool ok = con.isOpen()
        && db::backupDatabase(con, part, db::searchTextTables(clientsearch::definition()));
    if (!ok)
        return 2;
    QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const QString target = backupRoot.filePath(name);
    if (QDir().rename(partFolder.path(), target)) {
        partFolder.keep();
    } else {
        // A backup made within the same second is replaced (rename(2) swaps the file in one step).
        const QString file = target + QLatin1Char('/') + fileName;
        // The fallback applies only when a folder with the final name already exists. Otherwise,
        // or when the file cannot be moved into that folder, the result is 2.
        if (!QFileInfo(target).isDir()
            || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0)
            return 2;
    }
    // Pruning runs only after a success, so a failed backup never removes an older one.
    pruneBackups(folder);
    return 1;
}
