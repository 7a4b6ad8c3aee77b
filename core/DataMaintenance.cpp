#include "core/DataMaintenance.h"

#include "core/DbFailure.h"
#include "db/ClientSearch.h"
#include "db/Versions.h"
#include "core/Pdm.h"
#include "core/Services.h"
#include "platform/db/Backup.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/ServerTools.h"
#include "platform/db/Sql.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>

namespace maint {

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
        {QStringLiteral("客户资料"), {QStringLiteral("DELETE FROM Emp_jbzl"), QStringLiteral("DELETE FROM Emp_Pet")}},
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
        for (const QString& sql : groups[i].Statements) {
            db::Sql q(con, sql);
            if (sql.contains(QLatin1String(":aa")))
                q.bind(QStringLiteral(":aa"), true);
            q.exec();
        }
    }
    WriteLog(log, LogKind::Void);
    t.commit();
    return log;
}

// ===================================================================== restore

namespace {

// How long a read of a backup may take before the file counts as unreadable.
constexpr int kBackupReadMs = 5000;
// How long the restore on the server waits for the desks' saves: longer than a desk stalled
// inside its save keeps its session.
constexpr int kRestoreLockWaitMs = db::kIdleInTransactionMs + db::kLockWaitMs;
// One try at all the tables: shorter than the server's deadlock timeout (one second).
constexpr int kRestoreLockTryMs = 200;

// What the system's own database holds, made once in memory from the delivered schema and
// its update steps: the tables of the delivered version (every backup has them) and every
// table, index, trigger and view of any version (a backup holds nothing else).
struct ReferenceSchema {
    QSet<QString> required;             // lower-case table names
    QHash<QString, QString> objects;    // "type name" (lower case) -> its SQL, spaces folded
};

QString folded(const QString& sql) { return sql.simplified(); }

QString objectKey(const QString& type, const QString& name) { return type.toLower() + QLatin1Char(' ') + name.toLower(); }

const ReferenceSchema& referenceSchema()
{
    static const ReferenceSchema ref = [] {
        ReferenceSchema r;
        for (const bool delivered : {true, false}) {
            const QString name = QStringLiteral("reference_") + QUuid::createUuid().toString(QUuid::Id128);
            {
                QSqlDatabase c = db::addEmbeddedConnection(name, QStringLiteral(":memory:"));
                if (c.open()) {
                    try {
                        if (delivered)
                            schema::createSchema(c);
                        else
                            schema::buildSchema(c);
                        QSqlQuery q(c);
                        q.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master"));
                        while (q.next()) {
                            if (q.value(1).toString().startsWith(QLatin1String("sqlite_")))
                                continue;  // SQLite's own
                            if (delivered && q.value(0).toString() == QLatin1String("table"))
                                r.required.insert(q.value(1).toString().toLower());
                            else if (!delivered)
                                r.objects.insert(objectKey(q.value(0).toString(), q.value(1).toString()),
                                                 folded(q.value(2).toString()));
                        }
                    } catch (const db::DbError& e) {
                        dbfailure::log("reference schema", e);
                    }
                    c.close();
                }
            }
            QSqlDatabase::removeDatabase(name);
        }
        return r;
    }();
    return ref;
}

struct Verdict {
    RestoreResult result = RestoreResult::Restored;  // Restored: the file may be restored
    QString reason;
    QString detail;
};

Verdict refused(RestoreResult r, const QString& reason, const QString& detail)
{
    return Verdict{r, reason, detail};
}

// A failed read of the backup: what it says about the file.
Verdict unreadable(const db::DbError& e)
{
    const db::FileReadFailure failure = db::fileReadFailure(e.sqlError());
    if (failure == db::FileReadFailure::TimedOut)
        return refused(RestoreResult::Damaged, QStringLiteral("备份文件不能在限定的时间内读完。"), e.message());
    if (failure == db::FileReadFailure::NotADatabase)
        return refused(RestoreResult::NotABackup, QString(), e.message());
    return refused(RestoreResult::Damaged, QStringLiteral("备份文件已损坏。"), e.message());
}

// Checks a database file (a private copy of the chosen backup) before anything of it is
// restored: a database that passes SQLite's integrity check, holds the tables of the system
// and nothing foreign (tables, indexes, triggers, views), has its version row and at least
// one operator (the restore is behind the login). Every read runs under a time limit.
Verdict checkBackup(const QString& file)
{
    const ReferenceSchema& ref = referenceSchema();
    const QString name = QStringLiteral("restorecheck_") + QUuid::createUuid().toString(QUuid::Id128);
    Verdict v;
    {
        QSqlDatabase c = db::addEmbeddedConnection(name, file, true);
        QDeadlineTimer deadline(kBackupReadMs);
        if (!c.open() || !db::setReadDeadline(c, &deadline)) {
            v = refused(RestoreResult::NotABackup, QString(), c.lastError().text());
        } else {
            try {
                QStringList missing(ref.required.begin(), ref.required.end());
                QString foreign;
                QSqlQuery q(c);
                if (!q.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master")))
                    throw db::DbError(q.lastError().text(), q.lastError(), false, false);
                while (q.next()) {
                    const QString type = q.value(0).toString();
                    const QString obj = q.value(1).toString();
                    const QString key = objectKey(type, obj);
                    missing.removeAll(obj.toLower());
                    if (obj.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                        continue;  // SQLite's own: automatic indexes, statistics, sequences
                    // Tables and indexes of the system may differ between versions. Its triggers
                    // and its virtual table (the clients' search text) are made again by the
                    // system before the restore (remakeClientSearch); a view it has none of.
                    const bool known = ref.objects.contains(key);
                    const bool view = type == QLatin1String("view");
                    if (!known || (view && ref.objects.value(key) != folded(q.value(2).toString()))) {
                        foreign = type + QLatin1Char(' ') + obj;
                        break;
                    }
                }
                q.finish();
                if (!foreign.isEmpty()) {
                    v = refused(RestoreResult::NotABackup, QStringLiteral("备份中含有本系统以外的内容：%1").arg(foreign),
                                QStringLiteral("foreign object ") + foreign);
                } else if (!missing.isEmpty()) {
                    missing.sort();
                    v = refused(RestoreResult::NotABackup,
                                missing.size() == int(ref.required.size()) ? QString()
                                    : QStringLiteral("备份中缺少数据表：%1").arg(missing.mid(0, 5).join(QStringLiteral("、"))),
                                QStringLiteral("missing tables ") + missing.join(QLatin1Char(' ')));
                } else {
                    // The integrity check reads every page: its time grows with the file.
                    deadline.setRemainingTime(kBackupReadMs + QFileInfo(file).size() / (4 * 1024));
                    const QString integrity = db::scalar(c, QStringLiteral("PRAGMA integrity_check(1)")).toString();
                    if (integrity != QLatin1String("ok")) {
                        v = refused(RestoreResult::Damaged, QStringLiteral("备份文件已损坏。"), integrity);
                    } else {
                        deadline.setRemainingTime(kBackupReadMs);
                        if (!db::scalar(c, QStringLiteral("SELECT ver1 FROM ver")).isValid())
                            v = refused(RestoreResult::NotABackup, QStringLiteral("备份中没有版本信息。"),
                                        QStringLiteral("no version row"));
                        else if (db::scalar(c, QStringLiteral("SELECT COUNT(*) FROM Users")).toInt() == 0)
                            v = refused(RestoreResult::NotABackup,
                                        QStringLiteral("备份中没有任何操作员，恢复后将无法登录。"),
                                        QStringLiteral("no operator"));
                    }
                }
            } catch (const db::DbError& e) {
                v = unreadable(e);
            }
            db::setReadDeadline(c, nullptr);
        }
        db::forgetStatements(c);
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return v;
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

// The clients' search text of a backup (its tables, triggers and virtual table) is the
// system's own derived data: on the private copy it is dropped and made again by the system
// (at the current version; an older one gets it from the updater after the restore), so no
// trigger body of the file ever reaches the clinic's database.
bool remakeClientSearch(const QString& copy, QString* detail)
{
    const QString name = QStringLiteral("restoresearch_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase c = db::addEmbeddedConnection(name, copy);
        if (!c.open()) {
            *detail = c.lastError().text();
        } else {
            try {
                {
                    db::Transaction t(c);
                    for (auto it = referenceSchema().objects.keyBegin(); it != referenceSchema().objects.keyEnd(); ++it) {
                        if (!it->startsWith(QLatin1String("trigger ")))
                            continue;
                        const QString trigger = it->mid(8);
                        if (db::isSafeIdentifier(trigger))
                            db::exec(c, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(trigger));
                    }
                    db::exec(c, QStringLiteral("DROP TABLE IF EXISTS Emp_sstri"));
                    db::exec(c, QStringLiteral("DROP TABLE IF EXISTS Emp_search"));
                    t.commit();
                }
                clientsearch::ensure(c);
                ok = true;
            } catch (const db::DbError& e) {
                *detail = e.message();
            }
            db::forgetStatements(c);
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The backup is copied page by page into the live file by SQLite's online backup, in one
// write transaction that holds the database's write lock from the first page to the last.
// Every connection, in this program and in the others on the file, reads the restored data
// from its next statement on; a transaction another program began before the restore cannot
// commit over it (SQLite refuses it as busy) instead of being written into a file that is gone.
RestoreResult restoreEmbedded(TFdm& fdm, const QString& backup, QString* detail, QString* reason)
{
    const QFileInfo src(backup);
    if (!src.isFile()) {
        *detail = QStringLiteral("no such file");
        return RestoreResult::NotABackup;
    }
    // Only SQLite opens the database in use and its side files (a copy would drop its locks).
    if (db::isOpenDatabaseFile(backup)) {
        *detail = QStringLiteral("the chosen file is the database in use");
        *reason = QStringLiteral("所选文件是正在使用的数据库。");
        return RestoreResult::Failed;
    }
    // The backup is read from a private copy, so that neither the check nor the copy changes it.
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("restore.db"));
    if (!work.isValid() || !QFile::copy(backup, copy)
        || !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *detail = QStringLiteral("cannot copy the backup to a temporary folder");
        return RestoreResult::Failed;
    }
    const Verdict verdict = checkBackup(copy);
    if (verdict.result != RestoreResult::Restored) {
        *detail = verdict.detail;
        *reason = verdict.reason;
        return verdict.result;
    }
    if (!remakeClientSearch(copy, detail)) {
        *reason = QStringLiteral("备份文件已损坏。");
        return RestoreResult::Damaged;
    }
    releaseStatements(fdm);
    switch (db::copyDatabaseFile(fdm.ADOCon, copy, detail)) {
    case db::FileCopy::Done:
        return RestoreResult::Restored;
    case db::FileCopy::Busy:
        return RestoreResult::Busy;
    case db::FileCopy::Failed:
        break;
    }
    return RestoreResult::Failed;
}

struct ToolRun {
    bool ok = false;
    QByteArray out;
    QString err;
};

ToolRun runTool(const QString& program, const QStringList& args, const QSqlDatabase& con)
{
    ToolRun r;
    QProcess p;
    p.setProcessEnvironment(db::serverToolEnvironment(con));
    p.start(program, args);
    if (!p.waitForStarted()) {
        r.err = p.errorString();
        return r;
    }
    p.waitForFinished(-1);
    r.out = p.readAllStandardOutput();
    r.err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

// What a pg_dump archive may hold: the system's own tables with their data, indexes,
// constraints, sequences and column defaults, in the database's schema. The system's function,
// trigger and extension (those the database in use has) are passed over and made again by the
// system. Anything else (another function, trigger, view, rule, role, schema, ...) refuses the
// archive, and so does one that lacks a table of the system.
struct ArchivePlan {
    RestoreResult result = RestoreResult::Restored;
    QString reason;
    QString detail;
    QStringList list;  // the archive's list with the entries passed over commented out
};

QSet<QString> namesOf(const QSqlDatabase& con, const QString& sql)
{
    QSet<QString> out;
    db::Sql q(con, sql);
    q.exec();
    while (q.next())
        out.insert(q.value(0).toString().toLower());
    return out;
}

ArchivePlan planArchive(const QSqlDatabase& con, const QString& toc)
{
    const QString schema = db::scalar(con, QStringLiteral("SELECT current_schema()")).toString();
    QSet<QString> tables = namesOf(con, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname=current_schema()"));
    const ReferenceSchema& ref = referenceSchema();
    for (auto it = ref.objects.keyBegin(); it != ref.objects.keyEnd(); ++it)
        if (it->startsWith(QLatin1String("table ")))
            tables.insert(it->mid(6));
    // As the archive's list names them: name and argument types, no argument names.
    const QSet<QString> ownFunctions = namesOf(
        con, QStringLiteral("SELECT p.proname || '(' || oidvectortypes(p.proargtypes) || ')' FROM pg_proc p"
                            " JOIN pg_namespace n ON n.oid=p.pronamespace WHERE n.nspname=current_schema()"));
    const QSet<QString> ownTriggers = namesOf(
        con, QStringLiteral("SELECT c.relname || ' ' || t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid=t.tgrelid"
                            " JOIN pg_namespace n ON n.oid=c.relnamespace WHERE NOT t.tgisinternal"
                            " AND n.nspname=current_schema()"));
    const QSet<QString> ownExtensions = namesOf(con, QStringLiteral("SELECT extname FROM pg_extension"));

    // Entry kinds, longest first so that "TABLE DATA" is not read as "TABLE".
    static const QStringList kept{QStringLiteral("SEQUENCE OWNED BY"), QStringLiteral("FK CONSTRAINT"),
                                  QStringLiteral("TABLE DATA"),        QStringLiteral("SEQUENCE SET"),
                                  QStringLiteral("CONSTRAINT"),        QStringLiteral("SEQUENCE"),
                                  QStringLiteral("DEFAULT"),           QStringLiteral("INDEX"),
                                  QStringLiteral("TABLE")};
    static const QRegularExpression entry(QStringLiteral("^\\d+;\\s+\\d+\\s+\\d+\\s+(.*)$"));
    ArchivePlan plan;
    QSet<QString> withTable, withData;
    auto foreign = [&plan](const QString& what) {
        plan.result = RestoreResult::NotABackup;
        plan.reason = QStringLiteral("备份中含有本系统以外的内容：%1").arg(what.left(80));
        plan.detail = QStringLiteral("foreign archive entry: ") + what;
        return plan;
    };
    for (const QString& line : toc.split(QLatin1Char('\n'))) {
        const auto m = entry.match(line.trimmed());
        if (!m.hasMatch()) {
            plan.list << line;  // comments and blank lines
            continue;
        }
        const QString rest = m.captured(1).trimmed();
        QString kind;
        for (const QString& k : kept)
            if (rest.startsWith(k + QLatin1Char(' '))) {
                kind = k;
                break;
            }
        const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!kind.isEmpty()) {
            const QStringList after = rest.mid(kind.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (after.size() < 2 || after[0] != schema)
                return foreign(rest);
            if (kind == QLatin1String("TABLE") || kind == QLatin1String("TABLE DATA")) {
                const QString table = after[1].toLower();
                if (!tables.contains(table))
                    return foreign(rest);
                (kind == QLatin1String("TABLE") ? withTable : withData).insert(table);
            }
            plan.list << line;
            continue;
        }
        // The system's own pieces that the system makes itself: passed over.
        bool own = false;
        if (words.size() >= 3 && words[0] == QLatin1String("FUNCTION") && words[1] == schema) {
            // Name and argument types up to the closing parenthesis: the types hold spaces
            // ("character varying, numeric"), and the owner follows.
            const QString signature = rest.mid(rest.indexOf(words[2]));
            own = ownFunctions.contains(signature.left(signature.lastIndexOf(QLatin1Char(')')) + 1).toLower());
        }
        else if (words.size() >= 4 && words[0] == QLatin1String("TRIGGER") && words[1] == schema)
            own = ownTriggers.contains(words[2].toLower() + QLatin1Char(' ') + words[3].toLower());
        else if (words.size() >= 3 && words[0] == QLatin1String("EXTENSION") && words[1] == QLatin1String("-"))
            own = ownExtensions.contains(words[2].toLower());
        else if (words.size() >= 4 && words[0] == QLatin1String("COMMENT") && words[1] == QLatin1String("-")
                 && words[2] == QLatin1String("EXTENSION"))
            own = ownExtensions.contains(words[3].toLower());
        if (!own)
            return foreign(rest);
        plan.list << QLatin1Char(';') + line;
    }
    QStringList missing;
    for (const QString& t : ref.required)
        if (!withTable.contains(t) || !withData.contains(t))
            missing << t;
    if (!missing.isEmpty()) {
        missing.sort();
        plan.result = RestoreResult::NotABackup;
        plan.reason = missing.size() == int(ref.required.size())
            ? QString()
            : QStringLiteral("备份中缺少数据表：%1").arg(missing.mid(0, 5).join(QStringLiteral("、")));
        plan.detail = QStringLiteral("missing tables ") + missing.join(QLatin1Char(' '));
    }
    return plan;
}

// Whether the archive's operators table holds a row (the restore is behind the login).
bool holdsAnOperator(const QString& program, const QString& file, const QSqlDatabase& con)
{
    const ToolRun rows = runTool(program, {QStringLiteral("--data-only"), QStringLiteral("--table=users"),
                                           QStringLiteral("--file=-"), file}, con);
    if (!rows.ok)
        return false;
    bool inCopy = false;
    for (const QByteArray& line : rows.out.split('\n')) {
        if (inCopy)
            return line != "\\.";
        inCopy = line.startsWith("COPY ");
    }
    return false;
}

RestoreResult restoreServer(TFdm& fdm, const QString& backup, QString* detail, QString* reason)
{
    const QSqlDatabase& con = fdm.ADOCon;
    const QFileInfo src(backup);
    if (!src.isFile()) {
        *detail = QStringLiteral("no such file");
        return RestoreResult::NotABackup;
    }
    // An absolute path never reads as an option of the tool.
    const QString file = src.absoluteFilePath();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.read(5) != QByteArrayLiteral("PGDMP")) {
        *detail = QStringLiteral("not a pg_dump archive");
        return RestoreResult::NotABackup;
    }
    f.close();
    const QString program = db::serverTool(QStringLiteral("pg_restore"));
    if (program.isEmpty()) {
        *detail = QStringLiteral("pg_restore not found");
        return RestoreResult::Failed;
    }
    // What the archive holds, before anything runs.
    const ToolRun list = runTool(program, {QStringLiteral("--list"), file}, con);
    if (!list.ok) {
        *detail = list.err;
        return RestoreResult::NotABackup;
    }
    ArchivePlan plan;
    try {
        plan = planArchive(con, QString::fromUtf8(list.out));
    } catch (const db::DbError& e) {
        if (e.isConnectionLost())
            throw;
        *detail = e.message();
        return RestoreResult::Failed;
    }
    if (plan.result != RestoreResult::Restored) {
        *detail = plan.detail;
        *reason = plan.reason;
        return plan.result;
    }
    if (!holdsAnOperator(program, file, con)) {
        *detail = QStringLiteral("no operator");
        *reason = QStringLiteral("备份中没有任何操作员，恢复后将无法登录。");
        return RestoreResult::NotABackup;
    }
    QTemporaryDir work;
    const QString listFile = work.filePath(QStringLiteral("restore.list"));
    {
        QFile l(listFile);
        if (!work.isValid() || !l.open(QIODevice::WriteOnly)) {
            *detail = QStringLiteral("cannot write the restore list");
            return RestoreResult::Failed;
        }
        l.write(plan.list.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    const QString dbname = con.databaseName();
    if (!db::isSafeIdentifier(dbname)) {
        *detail = QStringLiteral("database name not accepted");
        return RestoreResult::Failed;
    }
    // The archive as statements (no connection): the system's tables dropped and made again.
    const QString script = work.filePath(QStringLiteral("restore.sql"));
    const ToolRun made = runTool(program,
                                 {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
                                  QStringLiteral("--no-privileges"), QStringLiteral("--use-list=") + listFile,
                                  QStringLiteral("--file=") + script, file},
                                 con);
    if (!made.ok) {
        *detail = made.err;
        return RestoreResult::Failed;
    }
    // One transaction that first takes every table of the database at once, so that no desk
    // can hold one table that the restore needs while it waits for another (a deadlock half-way
    // through). Desks in the middle of a save are waited for; a desk stalled inside its save
    // loses its session to the server meanwhile. Past the wait the restore gives up as busy and
    // nothing has changed; desks that come later wait until it is over.
    QStringList tables;
    try {
        db::Sql q(con, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname=current_schema() ORDER BY tablename"));
        q.exec();
        while (q.next())
            tables << q.value(0).toString();
    } catch (const db::DbError& e) {
        if (e.isConnectionLost())
            throw;
        *detail = e.message();
        return RestoreResult::Failed;
    }
    for (const QString& t : std::as_const(tables))
        if (!db::isSafeIdentifier(t)) {
            *detail = QStringLiteral("table name not accepted: ") + t;
            return RestoreResult::Failed;
        }
    const QString lockFile = work.filePath(QStringLiteral("lock.sql"));
    {
        QFile l(lockFile);
        if (!l.open(QIODevice::WriteOnly)) {
            *detail = QStringLiteral("cannot write the lock statement");
            return RestoreResult::Failed;
        }
        // Each try waits a moment in the queue (so that desks coming later wait behind it) but
        // gives up before the server would look for a deadlock, leaving the desk it crossed to
        // finish; tries go on until the wait is over, then the restore fails as busy (55P03).
        QString sql = QStringLiteral("SET lock_timeout = %1;\n").arg(kRestoreLockTryMs);
        if (!tables.isEmpty())
            sql += QStringLiteral("DO $$ DECLARE until timestamptz := clock_timestamp() + interval '%1 milliseconds';"
                                  " BEGIN LOOP BEGIN LOCK TABLE %2 IN ACCESS EXCLUSIVE MODE; RETURN;"
                                  " EXCEPTION WHEN lock_not_available OR deadlock_detected THEN"
                                  " IF clock_timestamp() > until THEN RAISE; END IF; END; END LOOP; END $$;\n")
                       .arg(kRestoreLockWaitMs)
                       .arg(tables.join(QStringLiteral(", ")));
        sql += QStringLiteral("SET lock_timeout = %1;\n").arg(kRestoreLockWaitMs);
        l.write(sql.toUtf8());
    }
    const QString psql = db::serverTool(QStringLiteral("psql"));
    if (psql.isEmpty()) {
        *detail = QStringLiteral("psql not found");
        return RestoreResult::Failed;
    }
    QStringList args{QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"), QStringLiteral("--single-transaction"),
                     QStringLiteral("--set=ON_ERROR_STOP=1"), QStringLiteral("--set=VERBOSITY=verbose"),
                     QStringLiteral("--no-password")};
    if (!con.hostName().isEmpty())
        args << QStringLiteral("--host=") + con.hostName();
    if (con.port() > 0)
        args << QStringLiteral("--port=") + QString::number(con.port());
    if (!con.userName().isEmpty())
        args << QStringLiteral("--username=") + con.userName();
    args << QStringLiteral("--dbname=") + dbname << QStringLiteral("--file=") + lockFile
         << QStringLiteral("--file=") + script;
    const ToolRun run = runTool(psql, args, con);
    if (!run.ok) {
        *detail = run.err;
        // Lock not available, deadlock: another desk's work; nothing of the restore remains.
        static const QRegularExpression busy(QStringLiteral("ERROR:\\s+(55P03|40P01)"));
        return busy.match(run.err).hasMatch() ? RestoreResult::Busy : RestoreResult::Failed;
    }
    // The clients' search text, its function and trigger are the system's own: made again by the
    // system rather than taken from the archive (the updater does it after a restore of an older
    // version).
    dbfailure::done("client search text after the restore", [&] {
        db::exec(con, QStringLiteral("DROP TABLE IF EXISTS Emp_search"));
        clientsearch::ensure(con);
    });
    return RestoreResult::Restored;
}

} // namespace

bool isEmbeddedBackup(const QString& file)
{
    if (!QFileInfo(file).isFile() || db::isOpenDatabaseFile(file))
        return false;
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("check.db"));
    return dir.isValid() && QFile::copy(file, copy)
        && QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && checkBackup(copy).result == RestoreResult::Restored;
}

RestoreResult restore(TFdm& fdm, const QString& backupFile, QString* detail, QString* reason)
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
    return db::dialectFor(fdm.ADOCon).backupForm() == db::BackupForm::DumpArchive
        ? restoreServer(fdm, backupFile, &d, &why)
        : restoreEmbedded(fdm, backupFile, &d, &why);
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
