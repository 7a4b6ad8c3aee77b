#include "core/DataMaintenance.h"

#include "core/DbFailure.h"
#include "db/ClientSearch.h"
#include "db/Versions.h"
#include "core/Pdm.h"
#include "core/Services.h"
#include "platform/db/Backup.h"
#include "platform/db/BackupRows.h"
#include "platform/db/BatchInsert.h"
#include "platform/db/Failure.h"
#include "platform/db/Schema.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/RestoreSession.h"
#include "platform/db/SoleWriter.h"
#include "platform/db/Sql.h"
#include "platform/files/WorkFolder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QUuid>

#include <unistd.h>

#include <memory>
#include <optional>

namespace maint {

namespace {
// Emptying the client table: its search text is cleared at once with it.
const QString kDeleteClients = QStringLiteral("DELETE FROM Emp_jbzl");
} // namespace

const QList<InitGroup>& initGroups()
{
    static const QList<InitGroup> g{
        {QStringLiteral("站点信息"), {QStringLiteral("DELETE FROM Syd WHERE SYD_XTMR IS NULL OR SYD_XTMR<>:aa")}},
        {QStringLiteral("用户信息"),
         {QStringLiteral("DELETE FROM Users WHERE user_bh<>'Admin'"),
          QStringLiteral("DELETE FROM UserQx WHERE Usercode<>'Admin'")}},
        {QStringLiteral("付款方式"), {QStringLiteral("DELETE FROM Fkfs WHERE Status IS NULL OR Status<>:aa")}},
        {QStringLiteral("员工信息"), {QStringLiteral("DELETE FROM ygzl")}},
        {QStringLiteral("项目资料"), {QStringLiteral("DELETE FROM product"), QStringLiteral("DELETE FROM zkmx")}},
        {QStringLiteral("客户资料"), {kDeleteClients, QStringLiteral("DELETE FROM Emp_Pet")}},
        {QStringLiteral("营业数据"),
         {QStringLiteral("DELETE FROM lbxf"), QStringLiteral("DELETE FROM Tlbxf"), QStringLiteral("DELETE FROM Fkmx"),
          QStringLiteral("DELETE FROM Jzzd")}},
        {QStringLiteral("充值历史"), {}},
        {QStringLiteral("积分明细"), {QStringLiteral("DELETE FROM jfmx")}},
        {QStringLiteral("库存清零"), {QStringLiteral("DELETE FROM kcmx")}},
        {QStringLiteral("进货单据"),
         {QStringLiteral("DELETE FROM Hd WHERE hdlx='JH'"), QStringLiteral("DELETE FROM Hdmx WHERE hdmxzl=1")}},
        {QStringLiteral("盘点单据"),
         {QStringLiteral("DELETE FROM Hd WHERE hdlx='PD'"), QStringLiteral("DELETE FROM Hdmx WHERE hdmxzl=4")}},
        {QStringLiteral("调拨单据"),
         {QStringLiteral("DELETE FROM Hd WHERE hdlx='DB'"), QStringLiteral("DELETE FROM Hdmx WHERE hdmxzl=2")}},
        {QStringLiteral("报损单据"),
         {QStringLiteral("DELETE FROM Hd WHERE hdlx='BS'"), QStringLiteral("DELETE FROM Hdmx WHERE hdmxzl=3")}},
        {QStringLiteral("客户病历及处方"),
         {QStringLiteral("DELETE FROM EMpBLJB"), QStringLiteral("DELETE FROM EMPCF_Book"),
          QStringLiteral("DELETE FROM EMPBLZS"), QStringLiteral("DELETE FROM Emp_CF_KC")}},
    };
    return g;
}

QString initLogText(const QString& operatorCode, const QDateTime& serverNow, const QString& stationCode)
{
    return operatorCode + QStringLiteral("于") + serverNow.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + QStringLiteral(";收银点") + stationCode + QStringLiteral("清理 ");
}

QString initialise(const QSqlDatabase& con, const QList<int>& ticked, const QString& logText)
{
    const QList<InitGroup>& groups = initGroups();
    QString log = logText;
    db::Transaction t(con);
    for (int i = 0; i < groups.size(); ++i) {
        if (!ticked.contains(i))
            continue;
        log += groups[i].Caption.trimmed();
        const auto run = [&con, &group = groups[i]] {
            for (const QString& sql : group.Statements) {
                db::Sql q(con, sql);
                if (sql.contains(QLatin1String(":aa")))
                    q.bind(QStringLiteral(":aa"), true);
                q.exec();
            }
        };
        if (groups[i].Statements.contains(kDeleteClients))
            clientsearch::clearClients(con, run);
        else
            run();
    }
    WriteLog(log, LogKind::Void);
    t.commit();
    return log;
}

// ===================================================================== restore

namespace {

// How long the restore on the server waits for the desks' saves: longer than a desk stalled
// inside its save keeps its session.
constexpr int kRestoreLockWaitMs = db::kIdleInTransactionMs + db::kLockWaitMs;
// One try at all the tables: shorter than the server's deadlock timeout (one second).
constexpr int kRestoreLockTryMs = 200;

// A refusal of the backup or a failure of the restore: thrown, caught once in restore().
struct Stop {
    RestoreResult result;
    QString reason;
    QString detail;
};

// A table of the system as the program builds it at one version: its columns as the schema
// spells them, and those (lower case) a backup of that version must hold.
struct TableLayout {
    QString name;
    QStringList columns;
    QSet<QString> required;
    QHash<QString, qint64> widths;  // lower case column -> the most characters a value holds
};

// The most characters of a value of the schema's long texts (a clinical record's notes): far
// beyond what an operator types.
constexpr qint64 kLongTextChars = qint64(1) << 20;
// Numbers, dates and yes/no take a few characters.
constexpr qint64 kScalarChars = 64;

// The most characters a column of `type` (as the embedded schema declares it) holds.
qint64 widthOf(const QString& type)
{
    static const QRegularExpression sized(QStringLiteral("^\\s*(?:VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (const auto m = sized.match(type); m.hasMatch())
        return m.captured(1).toLongLong();
    if (type.contains(QLatin1String("TEXT"), Qt::CaseInsensitive) || type.contains(QLatin1String("CHAR"), Qt::CaseInsensitive))
        return kLongTextChars;
    return kScalarChars;
}

// The system's tables at `version`, read from the program's own schema built at that version in
// memory. The unversioned columns are taken from a backup that has them, never required.
const QList<TableLayout>& layoutAt(const QString& version)
{
    static QHash<QString, QList<TableLayout>> cache;
    if (const auto it = cache.constFind(version); it != cache.constEnd())
        return *it;
    QSet<QString> optional;
    for (const auto& [table, columns] : schema::unversionedColumns())
        for (const auto& column : columns)
            optional.insert(table.toLower() + QLatin1Char('.') + column.first.toLower());
    QList<TableLayout> layout;
    const QString name = QStringLiteral("layout_") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase c = db::addEmbeddedConnection(name, QStringLiteral(":memory:"));
        if (!c.open())
            throw Stop{RestoreResult::Failed, QString(), c.lastError().text()};
        try {
            schema::buildSchemaAt(c, version);
            QStringList tables;
            {
                db::Sql q(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite!_%' ESCAPE '!' ORDER BY name"));
                q.exec();
                while (q.next())
                    tables << q.value(0).toString();
            }
            for (const QString& t : std::as_const(tables)) {
                TableLayout l{t, {}, {}, {}};
                QSqlQuery info(c);
                info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(t));
                while (info.next()) {
                    const QString col = info.value(1).toString();
                    l.columns << col;
                    l.widths.insert(col.toLower(), widthOf(info.value(2).toString()));
                    if (!optional.contains(t.toLower() + QLatin1Char('.') + col.toLower()))
                        l.required.insert(col.toLower());
                }
                layout << l;
            }
        } catch (const db::DbError& e) {
            db::forgetStatements(c);
            c.close();
            QSqlDatabase::removeDatabase(name);
            throw Stop{RestoreResult::Failed, QString(), e.message()};
        }
        db::forgetStatements(c);
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return *cache.insert(version, layout);
}

Stop refusedBy(const db::BackupRefusal& r)
{
    switch (r.kind) {
    case db::BackupRefusal::Kind::NotABackup:
        return Stop{RestoreResult::NotABackup, r.reason, r.detail};
    case db::BackupRefusal::Kind::Damaged:
        return Stop{RestoreResult::Damaged, r.reason, r.detail};
    case db::BackupRefusal::Kind::Failed:
        break;
    }
    return Stop{RestoreResult::Failed, r.reason, r.detail};
}

// The backup's version: one this program knows, not newer than its own.
QString backupVersion(db::BackupRows& rows)
{
    QString version;
    int found = 0;
    rows.read({QStringLiteral("ver")},
              [](const QString&, const QStringList& columns) {
                  return columns.contains(QLatin1String("ver1")) ? QStringList{QStringLiteral("ver1")} : QStringList();
              },
              [&](const QString&, const QList<QVariantList>& batch) {
                  found += int(batch.size());
                  if (!batch.isEmpty())
                      version = batch.first().value(0).toString();
              });
    if (found == 0)
        throw Stop{RestoreResult::NotABackup, QStringLiteral("备份中没有版本信息。"), QStringLiteral("no version row")};
    // The program's database holds exactly one version row: a backup with more is not one.
    if (found > 1)
        throw Stop{RestoreResult::NotABackup, QStringLiteral("备份中的版本信息有%1条，只应有一条。").arg(found),
                   QStringLiteral("%1 version rows").arg(found)};
    const QString current = QLatin1String(schema::kCurrentSchemaVersion);
    if (db::isNewerVersion(version, current))
        throw Stop{RestoreResult::Failed, QStringLiteral("备份的数据库版本%1高于本程序的版本%2。").arg(version, current),
                   QStringLiteral("backup version ") + version};
    if (!schema::knownSchemaVersions().contains(version))
        throw Stop{RestoreResult::Failed, QStringLiteral("备份的数据库版本“%1”无法识别。").arg(version.left(40)),
                   QStringLiteral("backup version ") + version};
    return version;
}

// Each column's bound as the program's schema at `version` declares it; a column the schema does
// not know takes the widest.
db::BackupRows::Widths widthsAt(const QString& version)
{
    QHash<QString, QHash<QString, qint64>> widths;
    for (const TableLayout& l : layoutAt(version))
        widths.insert(l.name.toLower(), l.widths);
    return [widths](const QString& table, const QString& column) {
        return widths.value(table.toLower()).value(column.toLower(), kLongTextChars);
    };
}

// The backup's version, read once the rows are bounded (by the program's current schema, as no
// version is known yet) and the progress goes on; then the rows are bounded by the schema at that
// version.
QString boundedVersion(db::BackupRows& rows, const std::function<void()>& progress)
{
    rows.onProgress(progress);
    rows.limitValues(widthsAt(QLatin1String(schema::kCurrentSchemaVersion)));
    const QString version = backupVersion(rows);
    rows.limitValues(widthsAt(version));
    return version;
}

// Every table of the version is in the backup.
void checkTables(const db::BackupRows& rows, const QList<TableLayout>& layout)
{
    const QSet<QString> have = rows.tables();
    QStringList missing;
    for (const TableLayout& l : layout)
        if (!have.contains(l.name.toLower()))
            missing << l.name.toLower();
    if (missing.isEmpty())
        return;
    throw Stop{RestoreResult::NotABackup,
               missing.size() == layout.size()
                   ? QString()
                   : QStringLiteral("备份中缺少数据表：%1").arg(missing.mid(0, 5).join(QStringLiteral("、"))),
               QStringLiteral("missing tables ") + missing.join(QLatin1Char(' '))};
}

// The backup's rows into `target`, whose schema the program has just built at the backup's
// version: each table's seed rows give way to the backup's, column by column as the program
// knows them, through its own INSERT with bound values.
void copyRows(db::BackupRows& rows, const QList<TableLayout>& layout, const QSqlDatabase& target)
{
    QHash<QString, const TableLayout*> byName;
    QStringList order;
    for (const TableLayout& l : layout) {
        byName.insert(l.name.toLower(), &l);
        order << l.name.toLower();
    }
    QHash<QString, QStringList> taken;  // table -> the columns read, as the schema spells them
    QSet<QString> seen;
    rows.read(
        order,
        [&](const QString& table, const QStringList& columns) {
            const TableLayout& l = *byName.value(table);
            QStringList missing;
            QStringList wanted;
            QStringList ours;
            for (const QString& c : l.columns) {
                if (columns.contains(c.toLower())) {
                    wanted << c.toLower();
                    ours << c;
                } else if (l.required.contains(c.toLower())) {
                    missing << c;
                }
            }
            if (!missing.isEmpty())
                throw Stop{RestoreResult::NotABackup,
                           QStringLiteral("备份中的数据表%1缺少列：%2").arg(l.name, missing.mid(0, 5).join(QStringLiteral("、"))),
                           QStringLiteral("missing columns of %1: %2").arg(l.name, missing.join(QLatin1Char(' ')))};
            db::exec(target, QStringLiteral("DELETE FROM %1").arg(l.name));
            taken.insert(table, ours);
            seen.insert(table);
            return wanted;
        },
        [&](const QString& table, const QList<QVariantList>& batch) {
            try {
                db::insertRows(target, byName.value(table)->name, taken.value(table), batch);
            } catch (const db::DbError& e) {
                if (e.isConnectionLost())
                    throw;
                throw Stop{RestoreResult::Damaged,
                           QStringLiteral("备份中数据表%1的数据不能读入。").arg(byName.value(table)->name), e.message()};
            }
        });
    QStringList missing;
    for (const QString& t : std::as_const(order))
        if (!seen.contains(t))
            missing << t;
    if (!missing.isEmpty())
        throw Stop{RestoreResult::NotABackup, QStringLiteral("备份中缺少数据表：%1").arg(missing.mid(0, 5).join(QStringLiteral("、"))),
                   QStringLiteral("no data of ") + missing.join(QLatin1Char(' '))};
}

// What the database must hold before it replaces the clinic's: an operator (the restore is
// behind the login), and the program's schema at its current version.
void finish(const QSqlDatabase& target)
{
    if (db::scalar(target, QStringLiteral("SELECT COUNT(*) FROM Users")).toInt() == 0)
        throw Stop{RestoreResult::NotABackup, QStringLiteral("备份中没有任何操作员，恢复后将无法登录。"),
                   QStringLiteral("no operator")};
    db::continueIdentities(target);
    const db::UpgradeResult r = schema::upgradeSchema(target);
    if (!r.ok)
        throw Stop{RestoreResult::Failed, QString(), r.message + QLatin1Char(' ') + r.detail};
}

// Ends every statement of the program's connection: SQLite will not copy into a database
// while this connection still reads it.
void releaseStatements(TFdm& fdm)
{
    for (QSqlQueryModel* m : {fdm.ADOQcxfx, fdm.ADOQcxfx1, fdm.ADOQcxfx2, fdm.ADOQcxfx3, fdm.ADOQcxfx4, fdm.ADOQcpxm,
                              fdm.ADOQjldw})
        if (m)
            m->clear();
    fdm.ADOQpub = QSqlQuery(fdm.ADOCon);
    db::forgetStatements(fdm.ADOCon);
}

// The work folders of restores in the temporary folder: "quvela-restore-<tag>", the lock beside.
const QRegularExpression& restoreWorkName()
{
    static const QRegularExpression re(QStringLiteral("^quvela-restore-[A-Za-z0-9]+$"));
    return re;
}

// A work folder for this restore, once what killed restores left is gone.
std::unique_ptr<files::WorkFolder> restoreWorkFolder()
{
    removeRestoreLeftovers();
    auto work = std::make_unique<files::WorkFolder>(
        QDir::tempPath(), QStringLiteral("quvela-restore-") + QUuid::createUuid().toString(QUuid::Id128).left(12));
    if (!work->isValid())
        throw Stop{RestoreResult::Failed, QString(), QStringLiteral("no temporary folder")};
    return work;
}

// The restore becomes the database's only writer through `con`, the connection it writes on;
// saves already writing are waited for, then it gives up as busy.
std::unique_ptr<db::SoleWriter> holdWriters(const QSqlDatabase& con)
{
    try {
        return std::make_unique<db::SoleWriter>(con, kRestoreLockWaitMs);
    } catch (const db::DbError& e) {
        // On the server `con` is the restore's own session: lost, it ends the restore only.
        throw Stop{e.isConnectionLost() ? RestoreResult::Failed : RestoreResult::Busy, QString(),
                   QStringLiteral("saves under way: ") + e.message()};
    }
}

// Embedded engine: a new database file is built in a private folder and filled; then it is
// copied page by page into the live file by SQLite's online backup, in one write transaction
// that holds the database's write lock from the first page to the last. Every connection, in
// this program and in the others on the file, reads the restored data from its next statement
// on; from the restore's start to its end every other connection's commit is refused with the
// reason (db::SoleWriter), and a transaction another program began before the restore cannot
// commit over it (SQLite refuses it as busy) instead of being written into a file that is gone.
RestoreResult restoreEmbedded(TFdm& fdm, const QString& backup, QString* detail, const std::function<void()>& progress)
{
    // Only SQLite opens the database in use and its side files.
    if (db::isOpenDatabaseFile(backup))
        throw Stop{RestoreResult::Failed, QStringLiteral("所选文件是正在使用的数据库。"),
                   QStringLiteral("the chosen file is the database in use")};
    const auto sole = holdWriters(fdm.ADOCon);
    const auto work = restoreWorkFolder();
    const QString live = QFileInfo(fdm.ADOCon.databaseName()).absolutePath();
    const auto rows = db::BackupRows::open(fdm.ADOCon, backup, work->path(), {live});
    const QString version = boundedVersion(*rows, progress);
    const QList<TableLayout> layout = layoutAt(version);
    checkTables(*rows, layout);

    const QString made = work->filePath(QStringLiteral("restore.db"));
    const QString name = QStringLiteral("restorebuild_") + QUuid::createUuid().toString(QUuid::Id128);
    std::optional<Stop> stop;
    {
        QSqlDatabase c = db::addEmbeddedConnection(name, made);
        if (!c.open()) {
            stop = Stop{RestoreResult::Failed, QString(), c.lastError().text()};
        } else {
            try {
                schema::buildSchemaAt(c, version);
                {
                    db::Transaction t(c);
                    copyRows(*rows, layout, c);
                    t.commit();
                }
                finish(c);
            } catch (const Stop& s) {
                stop = s;
            } catch (const db::DbError& e) {
                stop = Stop{RestoreResult::Failed, QString(), e.message()};
            }
            db::forgetStatements(c);
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (stop)
        throw *stop;
    releaseStatements(fdm);
    switch (db::copyDatabaseFile(fdm.ADOCon, made, detail)) {
    case db::FileCopy::Done:
        return RestoreResult::Restored;
    case db::FileCopy::Busy:
        return RestoreResult::Busy;
    case db::FileCopy::Failed:
        break;
    }
    return RestoreResult::Failed;
}

// The schema a failed server restore built in, if its build was committed: the next restore
// drops it when this cannot.
void dropSide(const QSqlDatabase& con, const QString& side)
{
    if (side.isEmpty())
        return;
    try {
        db::dropSideSchemas(con, side);
    } catch (const db::DbError& e) {
        qWarning() << "the restore's schema" << side << "stays until the next restore:" << e.message();
    }
}

// Server engine: from its start to its end the restore is the only writer (db::SoleWriter):
// desks in the middle of a save are waited for first (a desk stalled inside its save loses its
// session to the server meanwhile; past the wait the restore gives up as busy and nothing has
// changed); then other desks read on and their saves are refused with the reason. The restored
// database is built beside the live one, in a schema of the restore's own: made by the program
// at the backup's version, filled with the archive's rows and brought to the current version, in
// one transaction that holds no lock of the live tables, so the desks' reads go on meanwhile;
// any failure there rolls all of it back. Then the swap, one short transaction that first takes
// every table at once (readers are waited for), so that no desk can hold one table that the
// restore needs while it waits for another (a deadlock half-way through): the live schema is
// dropped and the built one moved in its place. Desks that read meanwhile wait until the swap
// is over. All of it runs in a session of the restore's own (db::RestoreSession), never on the
// program's connection, its transaction or its schema; that session is the one writer.
RestoreResult restoreServer(TFdm& fdm, const QString& backup, const std::function<void()>& progress)
{
    const db::RestoreSession session(fdm.ADOCon);
    if (!session.isOpen())
        throw Stop{RestoreResult::Failed, QString(), QStringLiteral("no session of the restore's own: ") + session.error()};
    const QSqlDatabase& con = session.con();
    const auto sole = holdWriters(con);
    const auto work = restoreWorkFolder();
    const auto archive = db::BackupRows::open(con, backup, work->path());
    const QString version = boundedVersion(*archive, progress);
    const QList<TableLayout> layout = layoutAt(version);
    checkTables(*archive, layout);
    // The whole archive is read and checked before any desk's reads are held: its rows, each
    // value bounded by what the schema allows, go into a file of the work folder.
    QStringList tables;
    for (const TableLayout& l : layout)
        tables << l.name.toLower();
    const auto rows = db::BackupRows::stage(*archive, tables, work->filePath(QStringLiteral("rows.db")));
    rows->onProgress(progress);
    const auto build = [&] {
        schema::buildSchemaAt(con, version);
        copyRows(*rows, layout, con);
        finish(con);
    };
    const auto holdDesks = [&con] {
        db::lockAllTables(con, kRestoreLockWaitMs, kRestoreLockTryMs);
        db::clearSchema(con);
    };
    QString side;
    try {
        // What a restore killed between its build and its swap left.
        db::dropSideSchemas(con);
        {
            db::Transaction t(con);
            side = db::beginSideSchema(con);
            // A login that may not create a schema rebuilds the live one in place, holding the
            // desks throughout.
            if (side.isEmpty())
                holdDesks();
            build();
            t.commit();
        }
        if (!side.isEmpty()) {
            db::Transaction t(con);
            holdDesks();
            db::swapInSideSchema(con, side);
            t.commit();
        }
    } catch (const db::DbError& e) {
        // The restore's own session: lost, it ends the restore, not the program.
        if (!e.isConnectionLost())
            dropSide(con, side);
        // Busy (the desks' locks not had in time) says what held it up as its detail.
        throw Stop{db::failureKind(con, e.sqlError()) == db::FailureKind::Busy ? RestoreResult::Busy : RestoreResult::Failed,
                   QString(), e.message()};
    } catch (...) {
        dropSide(con, side);
        throw;
    }
    return RestoreResult::Restored;
}

} // namespace

void removeRestoreLeftovers()
{
    files::removeAbandonedWorkFolders(QDir::tempPath(), restoreWorkName());
    // Older builds wrote the archive's list into a temporary folder of its own
    // ("<program>-XXXXXX" holding data.list alone), which a killed restore left behind.
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("qt_temp");
    const QRegularExpression listFolder(QLatin1Char('^') + QRegularExpression::escape(program)
                                        + QStringLiteral("-[A-Za-z0-9]{6}$"));
    const QDir temp(QDir::tempPath());
    for (const QFileInfo& fi : temp.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        if (!listFolder.match(fi.fileName()).hasMatch() || fi.ownerId() != ::getuid())
            continue;
        QDir folder(fi.filePath());
        const QFileInfoList held =
            folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        if (held.size() != 1 || held.first().fileName() != QLatin1String("data.list") || !held.first().isFile()
            || held.first().isSymLink())
            continue;
        if (folder.remove(QStringLiteral("data.list")))
            temp.rmdir(fi.fileName());
    }
}

RestoreResult restore(TFdm& fdm, const QString& backupFile, QString* detail, QString* reason,
                      const std::function<void()>& progress)
{
    QString ignored, ignoredReason;
    QString& d = detail ? *detail : ignored;
    QString& why = reason ? *reason : ignoredReason;
    if (backupFile.trimmed().isEmpty()) {
        d = QStringLiteral("no file");
        return RestoreResult::NotABackup;
    }
    if (!fdm.ADOCon.isOpen()) {
        d = QStringLiteral("no connection");
        return RestoreResult::Failed;
    }
    try {
        return db::dialectFor(fdm.ADOCon).backupForm() == db::BackupForm::DumpArchive
            ? restoreServer(fdm, backupFile, progress)
            : restoreEmbedded(fdm, backupFile, &d, progress);
    } catch (const Stop& s) {
        d = s.detail;
        why = s.reason;
        return s.result;
    } catch (const db::BackupRefusal& r) {
        const Stop s = refusedBy(r);
        d = s.detail;
        why = s.reason;
        return s.result;
    }
}

QString updaterPath(const QString& appDir)
{
    return QDir(appDir).filePath(QStringLiteral("update"));
}

UpdaterStart startUpdater(const QString& appDir)
{
    const QString program = updaterPath(appDir);
    const QFileInfo fi(program);
    if (!fi.isFile() || !fi.isExecutable())
        return UpdaterStart::Missing;
    return QProcess::startDetached(program, {}, QDir(appDir).absolutePath()) ? UpdaterStart::Started
                                                                             : UpdaterStart::Failed;
}

} // namespace maint
