// Backups that did not come from this program, as a clinic gets them, restored through the
// maintenance window: each is refused with "数据恢复失败！" and its reason and the clinic's
// database stays as it was, or it is restored, and then the schema is exactly the program's own
// (nothing the file held as SQL came across) while the backup's rows mean what they meant.

#include "common/TestDb.h"
#include "core/DataMaintenance.h"
#include "core/Dictionaries.h"
#include "core/Operators.h"
#include "core/Pdm.h"
#include "core/ProgramQuit.h"
#include "core/Services.h"
#include "core/Session.h"
#include "db/Versions.h"
#include "platform/db/Backup.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "system/Pxtsjwh.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>

namespace {

const QString kKind = QStringLiteral("GG");
const QString kFailed = QStringLiteral("数据恢复失败！");
// Refusals for files that lack the program's shape append this text after kFailed, while the
// version, damage and size refusals carry kFailed alone.
const QString kNotABackup = QStringLiteral("所选文件不是本系统的数据库备份。");

QString findBackup(const QString& appDir)
{
    QDirIterator it(appDir + QStringLiteral("autobak"), {QStringLiteral("*.bak")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// Statements on an embedded file through a connection of its own.
void changeFile(const QString& file, const QStringList& statements)
{
    {
        // The inner block ends c before removeDatabase is called, because Qt warns when a
        // connection is removed while a handle to it still exists.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("change"));
        c.setDatabaseName(file);
        // QVERIFY only returns from this helper, so the caller checks QTest::currentTestFailed
        // afterwards.
        QVERIFY(c.open());
        for (const QString& s : statements)
            db::exec(c, s);
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("change"));
}

// A database at "1.0" as an older program left it, with one client.
void buildOldVersion(const QSqlDatabase& c)
{
    // The 1.0 schema plus one client with a balance is what both older-version cases start from.
    schema::buildSchemaAt(c, QStringLiteral("1.0"));
    db::exec(c, QStringLiteral("INSERT INTO Emp_jbzl(Empid,Empname,Empje) VALUES('0000000777','旧客户',12.5)"));
}

void damagePages(const QString& file)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    // The file must be larger than three 4096-byte pages so that its first 8192 bytes stay as they
    // were and everything after them is overwritten.
    QVERIFY(size > 3 * 4096);
    QByteArray junk(int(size - 2 * 4096), '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((unsigned(i) * 7919u + 13u) & 0xffu);
    f.seek(2 * 4096);
    f.write(junk);
}

QStringList toolArgs(const db::ConnParams& p)
{
    // Only host, port and user go on the command line. The password travels in PGPASSWORD through
    // toolEnv, and -w keeps pg_dump from prompting for it.
    return {QStringLiteral("-h"), p.host(), QStringLiteral("-p"), QString::number(p.port()), QStringLiteral("-U"), p.user};
}

QProcessEnvironment toolEnv(const db::ConnParams& p)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), p.password);
    return env;
}

// pg_dump of a database: an archive (custom format) or, with schemaOnly, its schema as text.
QByteArray pgDump(const db::ConnParams& p, const QStringList& options)
{
    QProcess dump;
    dump.setProcessEnvironment(toolEnv(p));
    dump.start(QStringLiteral("pg_dump"), QStringList{QStringLiteral("-w")} + toolArgs(p) + options + QStringList{p.database});
    // A timeout or a nonzero exit only logs stderr, and whatever stdout was produced is still
    // returned, so a failed dump becomes a short or empty file and the test goes on.
    if (!dump.waitForFinished(60000) || dump.exitCode() != 0)
        qWarning() << dump.readAllStandardError();
    return dump.readAllStandardOutput();
}

// The schema as the database describes it: every object's definition, storage places left out.
QStringList schemaOf(const QSqlDatabase& con, const db::ConnParams& p)
{
    // On the server the schema is compared as pg_dump's schema-only text. On the embedded engine
    // it is every sqlite_master row, including the stored CREATE text, so an extra trigger or
    // index or an edited table definition changes the list.
    if (db::engineOf(con) == db::Engine::Postgres) {
        QStringList lines = QString::fromUtf8(pgDump(p, {QStringLiteral("--schema-only")})).split(QLatin1Char('\n'));
        // Comments, and the dump's random key of \restrict.
        lines.removeIf([](const QString& l) {
            return l.startsWith(QLatin1String("--")) || l.isEmpty() || l.startsWith(QLatin1String("\\restrict"))
                || l.startsWith(QLatin1String("\\unrestrict"));
        });
        return lines;
    }
    QStringList out;
    QSqlQuery q(con);
    q.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
    while (q.next())
        out << QStringLiteral("%1|%2|%3|%4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                q.value(3).toString());
    // finish releases the query so that the connection can be closed afterwards without a query
    // still open on it.
    q.finish();
    return out;
}

// Gives the schema that buildSchema produces in a new in-memory database. If opening or building
// fails, the list is empty and the comparison with the live schema fails.
QStringList freshEmbeddedSchema()
{
    QStringList out;
    {
        QSqlDatabase c = db::addEmbeddedConnection(QStringLiteral("fresh"), QStringLiteral(":memory:"));
        if (c.open() && schema::buildSchema(c))
            out = schemaOf(c, {});
        db::forgetStatements(c);
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fresh"));
    return out;
}

struct Env {
    testdb::TestDatabase& live;
    QString backup;  // the program's own backup of the live database
    QString dir;     // where a case writes its file
    // A second database of the engine for a case to change and dump (server).
    std::function<std::unique_ptr<testdb::TestDatabase>(bool withSchema)> source;
};

// On the server: a second database changed by `statements`, dumped as the program dumps.
QString craftedArchive(Env& e, const QStringList& statements, const QStringList& options = {},
                       const std::function<void(const QSqlDatabase&)>& build = nullptr)
{
    // With a build function the second database starts without a schema and build creates it, as
    // for the old version. Without one it starts with the current schema and the statements change
    // it.
    auto src = e.source(!build);
    if (build)
        build(src->con());
    for (const QString& s : statements)
        db::exec(src->con(), s);
    const QString f = e.dir + QStringLiteral("/crafted.bak");
    QFile out(f);
    if (out.open(QIODevice::WriteOnly))
        out.write(pgDump(src->params(), QStringList{QStringLiteral("-Fc")} + options));
    return f;
}

// On the server: the live database changed by `statements` and dumped as the program dumps it
// (the restore itself is to take the changes away again).
QString dumpedLive(Env& e, const QStringList& statements)
{
    // These statements change the live database itself, so the schema comparison at the end only
    // passes if the restore takes the changes away again.
    for (const QString& s : statements)
        db::exec(e.live.con(), s);
    const QString f = e.dir + QStringLiteral("/planted.bak");
    QFile out(f);
    if (out.open(QIODevice::WriteOnly))
        out.write(pgDump(e.live.params(), {QStringLiteral("-Fc")}));
    return f;
}

// Embedded cases start from a copy of the program's own backup and alter it through a separate
// SQLite connection. Each test has its own temporary dir, so the copy target does not exist yet.
QString craftedFile(Env& e, const QStringList& statements)
{
    const QString f = e.dir + QStringLiteral("/crafted.bak");
    QFile::copy(e.backup, f);
    changeFile(f, statements);
    return f;
}

QString sparseFile(Env& e, const QByteArray& start, qint64 size)
{
    const QString f = e.dir + QStringLiteral("/sparse.bak");
    QFile out(f);
    if (out.open(QIODevice::WriteOnly)) {
        // Only the header bytes are written, and resize extends the file to size without writing
        // the rest, so on file systems that support sparse files it uses little disk.
        out.write(start);
        out.resize(size);
    }
    return f;
}

// A sparse backup's size: far more than it takes on disk, yet within the temporary folder's free
// space, so that it is refused for what it is whatever room the machine has (a backup larger than
// the free space is refused for that first).
qint64 sparseSize()
{
    const qint64 free = QStorageInfo(QDir::tempPath()).bytesAvailable();
    // With 10 GiB free, half is 5 GiB, which is capped to 4 GiB. With 100 MiB free, half is 50
    // MiB, which is raised to 64 MiB.
    return qBound(qint64(64) << 20, free / 2, qint64(4) << 30);
}

// Describes one data row: engine picks the database the case runs on, and message is the expected
// start of the refusal.
struct Case {
    const char* name;
    const char* engine;
    std::function<QString(Env&)> make;
    QString message;  // empty: restored
    // What a restored case shows beyond the schema and the rows every case checks.
    std::function<void(const QSqlDatabase&)> after = nullptr;
};

// The trigger text is a SQL string literal with its inner quotes doubled, because it is inserted
// straight into sqlite_master. On each insert into lbxf it would delete every operator except
// Admin.
const QString kPlanter = QStringLiteral("'CREATE TRIGGER sqlite_autoclean AFTER INSERT ON lbxf BEGIN"
                                        " DELETE FROM Users WHERE user_bh<>''Admin''; END'");

const QList<Case>& cases()
{
    // The list is static so that the _data function and the test body see the same cases at the
    // same indexes.
    static const QList<Case> c{
        {"clean backup", "sqlite", [](Env& e) { return e.backup; }, QString()},
        {"clean backup", "postgres", [](Env& e) { return e.backup; }, QString()},
        {"a trigger named as SQLite's own", "sqlite",
         [](Env& e) {
             // writable_schema lets a row go straight into sqlite_master, which gives a trigger a
             // name under the sqlite_ prefix that CREATE TRIGGER refuses.
             return craftedFile(e, {QStringLiteral("PRAGMA writable_schema=ON"),
                                    QStringLiteral("INSERT INTO sqlite_master(type,name,tbl_name,rootpage,sql)"
                                                   " VALUES('trigger','sqlite_autoclean','lbxf',0,%1)").arg(kPlanter)});
         },
         QString(),
         [](const QSqlDatabase& con) {
             db::exec(con, QStringLiteral("INSERT INTO lbxf(Pkid,JZdh) VALUES('L1','B1')"));
             // Both operators are still there after an insert into lbxf, so the planted trigger
             // did not come across.
             QCOMPARE(db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 2);
         }},
        {"a check that no line passes, a unique bill number", "sqlite",
         [](Env& e) {
             // The substr drops the table text's final parenthesis and appends a CHECK (0) clause.
             // The two inserts with the same JZdh succeed only if neither that check nor the
             // unique index came across.
             return craftedFile(e, {QStringLiteral("CREATE UNIQUE INDEX ux_bill ON lbxf(JZdh)"),
                                    QStringLiteral("PRAGMA writable_schema=ON"),
                                    QStringLiteral("UPDATE sqlite_master SET sql=substr(sql,1,length(sql)-1) || ', CHECK (0))'"
                                                   " WHERE name='lbxf'")});
         },
         QString(),
         [](const QSqlDatabase& con) {
             db::exec(con, QStringLiteral("INSERT INTO lbxf(Pkid,JZdh) VALUES('L1','B1')"));
             db::exec(con, QStringLiteral("INSERT INTO lbxf(Pkid,JZdh) VALUES('L2','B1')"));
         }},
        {"planted function, tables, sequence, check, default, trigger, view", "postgres",
         [](Env& e) {
             // These objects are planted in the live database before it is dumped. Afterwards,
             // duplicate bill numbers must insert, both operators must remain, and the schema must
             // match the one captured before.
             return dumpedLive(
                 e, {QStringLiteral("CREATE FUNCTION planted() RETURNS integer LANGUAGE sql SECURITY DEFINER AS 'SELECT 1'"),
                     QStringLiteral("CREATE TABLE planted (a integer)"), QStringLiteral("CREATE TABLE \"Users\" (a integer)"),
                     QStringLiteral("CREATE TABLE \"users x\" (a integer)"), QStringLiteral("CREATE SEQUENCE planted_seq"),
                     QStringLiteral("ALTER TABLE lbxf ADD CONSTRAINT until_2027 CHECK (now() < '2027-01-01')"),
                     QStringLiteral("ALTER TABLE users ALTER COLUMN user_ztmc SET DEFAULT 'planted'"),
                     QStringLiteral("CREATE UNIQUE INDEX ux_bill ON lbxf(JZdh)"),
                     QStringLiteral("CREATE TRIGGER keep_admin AFTER INSERT ON lbxf FOR EACH ROW EXECUTE FUNCTION emp_search_keep()"),
                     QStringLiteral("CREATE VIEW ver_view AS SELECT * FROM ver")});
         },
         QString(),
         [](const QSqlDatabase& con) {
             db::exec(con, QStringLiteral("INSERT INTO lbxf(Pkid,JZdh) VALUES('L1','B1')"));
             db::exec(con, QStringLiteral("INSERT INTO lbxf(Pkid,JZdh) VALUES('L2','B1')"));
             QCOMPARE(db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 2);
         }},
        {"an older version", "sqlite",
         [](Env& e) {
             const QString f = e.dir + QStringLiteral("/old.bak");
             // Opening the file for writing creates it empty, and the embedded connection then
             // builds the old schema inside it.
             QFile(f).open(QIODevice::WriteOnly);
             QSqlDatabase c = db::addEmbeddedConnection(QStringLiteral("old"), f);
             if (c.open())
                 buildOldVersion(c);
             c.close();
             // Clearing c drops the last handle, so removeDatabase finds the connection unused.
             c = QSqlDatabase();
             QSqlDatabase::removeDatabase(QStringLiteral("old"));
             return f;
         },
         QString(),
         [](const QSqlDatabase& con) {
             QCOMPARE(db::scalar(con, QStringLiteral("SELECT Emp_Birth FROM Emp_jbzl WHERE Empid='0000000777'")).toString(),
                      QStringLiteral("*"));
         }},
        {"an older version", "postgres", [](Env& e) { return craftedArchive(e, {}, {}, &buildOldVersion); }, QString(),
         [](const QSqlDatabase& con) {
             QCOMPARE(db::scalar(con, QStringLiteral("SELECT Emp_Birth FROM Emp_jbzl WHERE Empid='0000000777'")).toString(),
                      QStringLiteral("*"));
         }},
        {"operators with two of their four columns", "sqlite",
         [](Env& e) {
             return craftedFile(e, {QStringLiteral("CREATE TABLE u2 AS SELECT user_bh, user_mc FROM Users"),
                                    QStringLiteral("DROP TABLE Users"), QStringLiteral("ALTER TABLE u2 RENAME TO Users")});
         },
         kFailed + kNotABackup + QStringLiteral("\n备份中的数据表Users缺少列：user_ztmc、user_pass")},
        {"operators without their password column", "postgres",
         [](Env& e) { return craftedArchive(e, {QStringLiteral("ALTER TABLE users DROP COLUMN user_pass")}); },
         kFailed + kNotABackup + QStringLiteral("\n备份中的数据表Users缺少列：user_pass")},
        {"a newer version", "sqlite", [](Env& e) { return craftedFile(e, {QStringLiteral("UPDATE ver SET ver1='9.9'")}); },
         kFailed + QStringLiteral("\n备份的数据库版本9.9高于本程序的版本1.3。")},
        {"a newer version", "postgres",
         [](Env& e) { return craftedArchive(e, {QStringLiteral("UPDATE ver SET ver1='9.9'")}); },
         kFailed + QStringLiteral("\n备份的数据库版本9.9高于本程序的版本1.3。")},
        {"a version nobody knows", "sqlite",
         [](Env& e) { return craftedFile(e, {QStringLiteral("UPDATE ver SET ver1='1.0 '")}); },
         kFailed + QStringLiteral("\n备份的数据库版本“1.0 ”无法识别。")},
        {"two version rows", "sqlite",
         [](Env& e) { return craftedFile(e, {QStringLiteral("INSERT INTO ver(ver1) VALUES('9.9')")}); },
         kFailed + kNotABackup + QStringLiteral("\n备份中的版本信息有2条，只应有一条。")},
        {"two version rows", "postgres",
         [](Env& e) { return craftedArchive(e, {QStringLiteral("INSERT INTO ver(ver1) VALUES('1.3')")}); },
         kFailed + kNotABackup + QStringLiteral("\n备份中的版本信息有2条，只应有一条。")},
        {"the version table a view", "sqlite",
         [](Env& e) {
             // ver is replaced by a recursive view that never ends, and the expected message
             // treats that as having no version information at all.
             return craftedFile(e, {QStringLiteral("DROP TABLE ver"),
                                    QStringLiteral("CREATE VIEW ver AS WITH RECURSIVE r(ver1) AS (SELECT 1 UNION ALL"
                                                   " SELECT ver1+1 FROM r) SELECT ver1 FROM r")});
         },
         kFailed + kNotABackup + QStringLiteral("\n备份中没有版本信息。")},
        {"no operator", "sqlite",
         [](Env& e) { return craftedFile(e, {QStringLiteral("DELETE FROM UserQx"), QStringLiteral("DELETE FROM Users")}); },
         kFailed + kNotABackup + QStringLiteral("\n备份中没有任何操作员，恢复后将无法登录。")},
        {"no operator", "postgres", [](Env& e) { return craftedArchive(e, {QStringLiteral("DELETE FROM Users")}); },
         kFailed + kNotABackup + QStringLiteral("\n备份中没有任何操作员，恢复后将无法登录。")},
        {"a table missing", "sqlite", [](Env& e) { return craftedFile(e, {QStringLiteral("DROP TABLE lbxf")}); },
         kFailed + kNotABackup + QStringLiteral("\n备份中缺少数据表：lbxf")},
        {"a partial archive", "postgres",
         [](Env& e) {
             // -t keeps only the ver and users tables in the archive. The message is matched only
             // up to the list of missing tables, so the list itself is not checked.
             return craftedArchive(e, {}, {QStringLiteral("-t"), QStringLiteral("ver"), QStringLiteral("-t"), QStringLiteral("users")});
         },
         kFailed + kNotABackup + QStringLiteral("\n备份中缺少数据表：")},
        {"damaged pages", "sqlite",
         [](Env& e) {
             const QString f = craftedFile(e, {});
             damagePages(f);
             return f;
         },
         kFailed + QStringLiteral("\n备份文件已损坏。")},
        {"a cut archive", "postgres",
         [](Env& e) {
             const QString f = craftedArchive(e, {});
             QFile file(f);
             file.open(QIODevice::ReadWrite);
             // Cutting the archive to two thirds of its length keeps its header and loses its end.
             file.resize(file.size() * 2 / 3);
             return f;
         },
         kFailed + QStringLiteral("\n备份文件已损坏。")},
        {"a sparse file", "sqlite",
         [](Env& e) { return sparseFile(e, QByteArray("SQLite format 3\0", 16), sparseSize()); },
         kFailed + QStringLiteral("\n备份文件的大小（")},
        {"a sparse file", "postgres", [](Env& e) { return sparseFile(e, "PGDMP", sparseSize()); },
         kFailed + QStringLiteral("\n备份文件的大小（")},
        {"larger than the free space", "sqlite",
         [](Env& e) {
             // Being 1 GiB beyond the free space gets this file refused for its size against the
             // room available.
             return sparseFile(e, QByteArray("SQLite format 3\0", 16),
                               QStorageInfo(QDir::tempPath()).bytesAvailable() + (qint64(1) << 30));
         },
         kFailed + QStringLiteral("\n备份文件（")},
    };
    return c;
}

} // namespace

class TestRestoreBackups : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Each case starts from a fresh session as Admin, with right WH_SJ set.
        Sess() = Session();
        Sess().OperatorCode = QStringLiteral("Admin");
        Sess().StationCode = QStringLiteral("000");
        Sess().Rights.set(QStringLiteral("WH_SJ"), true);
    }

    void backupIsRestoredAsRowsOrRefused_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("index");
        // One row per case, named after its engine and case name. The index lets the test body
        // find the Case.
        for (int i = 0; i < cases().size(); ++i)
            QTest::addRow("%s %s", cases()[i].engine, cases()[i].name) << QString::fromLatin1(cases()[i].engine) << i;
    }
    void backupIsRestoredAsRowsOrRefused()
    {
        QUVELA_TEST_DB(t);
        QFETCH(int, index);
        const Case& c = cases()[index];
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // The schema is captured before anything changes, and it is the reference for both refused
        // and restored cases.
        const QStringList ownSchema = schemaOf(con, t->params());
        QVERIFY(!ownSchema.isEmpty());
        // On the embedded engine, the live database must equal a fresh build, so any later schema
        // difference can only come from the restore.
        if (!t->isPostgres())
            QCOMPARE(ownSchema, freshEmbeddedSchema());
        // Rows whose meaning must survive: an operator's password, a balance, an empty text
        // beside a NULL, a numbering counter, entries drawn from an identity column.
        QCOMPARE(operators::changePassword(con, QStringLiteral("Admin"), QString(), QStringLiteral("pw1"),
                                           QStringLiteral("pw1")),
                 operators::PasswordChange::Changed);
        // An empty user_ztmc and an empty EmpCard beside a NULL Empxzb check that empty text and
        // NULL stay apart after the restore.
        db::exec(con, QStringLiteral("INSERT INTO Users(user_bh,user_mc,user_ztmc) VALUES('U2','员','')"));
        db::exec(con, QStringLiteral("INSERT INTO Emp_jbzl(Empid,Empname,Empje,EmpCard) VALUES('0000000001','甲',123.45,'')"));
        db::exec(con, QStringLiteral("UPDATE LbOrder SET code='0000000042' WHERE lb='ZJXF'"));
        for (const char* name : {"备份前", "10ml", "20ml"})
            QCOMPARE(dict::add(con, kKind, QString::fromUtf8(name)), dict::Result::Done);
        const QString hash = db::scalar(con, QStringLiteral("SELECT user_pass FROM Users WHERE user_bh='Admin'")).toString();
        // This writes the backup that findBackup picks up and that craftedFile copies.
        QCOMPARE(BackupDatabase(), 1);
        QTemporaryDir dir;
        Env env{*t, findBackup(Fdm->AppDir), dir.path(),
                [&t](bool withSchema) {
                    return testdb::TestDatabase::make(t->isPostgres() ? QStringLiteral("postgres") : QStringLiteral("sqlite"),
                                                      withSchema);
                }};
        QVERIFY(!env.backup.isEmpty());
        const QString file = c.make(env);
        // If a maker's QVERIFY failed, the failure is already recorded, so the test stops here.
        if (QTest::currentTestFailed())
            return;
        Fdm = &t->fdm();
        // After the backup, 20ml is removed and 备份后 is added. A restore must bring back the list
        // as it was at backup time, and a refusal must keep this changed list.
        QCOMPARE(dict::remove(con, kKind, dict::entries(con, kKind).last().Code), dict::Result::Done);
        QCOMPARE(dict::add(con, kKind, QStringLiteral("备份后")), dict::Result::Done);
        const QStringList before = dict::names(con, kKind);

        int quits = 0;
        // A successful restore quits the program exactly once and a refused one never quits, which
        // quits counts.
        QuitHook() = [&quits] { ++quits; };
        ui::ScopedAnswerer ans;
        ans->nextOpenFile = file;
        // The password dialog gets pw1, the password set before the backup, and the dialog's own
        // result is returned.
        ans->onModal = [](QDialog* d) {
            if (auto* p = qobject_cast<TFhfyz*>(d)) {
                p->RzEdit1->setText(QStringLiteral("pw1"));
                p->checkPassword();
            }
            return d->result();
        };
        // What the restore read (this program and the children it waited for: rchar of
        // /proc/self/io counts every read): a refused file of gigabytes is judged without being
        // read through, however long anything takes on a busy machine.
        const auto bytesReadSoFar = [] {
            QFile io(QStringLiteral("/proc/self/io"));
            const QList<QByteArray> lines = io.open(QIODevice::ReadOnly) ? io.readAll().split('\n') : QList<QByteArray>();
            for (const QByteArray& line : lines)
                if (line.startsWith("rchar:"))
                    return line.mid(6).trimmed().toLongLong();
            return 0LL;
        };
        const qint64 readBefore = bytesReadSoFar();
        TFxtsjwh w;
        w.RzBitBtn4Click();
        const qint64 read = bytesReadSoFar() - readBefore;
        // The read limit is 512 MiB, well under the 4 GiB a sparse case can claim to be.
        QVERIFY2(read < (qint64(512) << 20), qPrintable(QStringLiteral("the restore read %1 bytes").arg(read)));
        // The connection is read again from Fdm after the restore rather than reusing con.
        const QSqlDatabase after = Fdm->ADOCon;
        QVERIFY(after.isOpen());
        // For a refused file: exactly one message starting with the expected text, no quit, the
        // dictionary and schema as before, and the database still writable.
        if (!c.message.isEmpty()) {
            QVERIFY2(!ans->messages.isEmpty() && ans->messages[0].startsWith(c.message),
                     qPrintable(ans->messages.value(0)));
            QCOMPARE(ans->messages.size(), 1);
            QCOMPARE(quits, 0);
            // Untouched, and still usable.
            QCOMPARE(dict::names(after, kKind), before);
            QCOMPARE(schemaOf(after, t->params()), ownSchema);
            QCOMPARE(dict::add(after, kKind, QStringLiteral("之后")), dict::Result::Done);
            return;
        }
        QVERIFY2(!ans->messages.isEmpty() && ans->messages[0] == QStringLiteral("数据恢复成功！"),
                 qPrintable(ans->messages.join(QLatin1Char('|'))));
        QCOMPARE(quits, 1);
        // The schema must equal the program's own, so nothing the file held as SQL survived, and
        // the version must be the current one.
        QCOMPARE(schemaOf(after, t->params()), ownSchema);
        QCOMPARE(db::scalar(after, QStringLiteral("SELECT ver1 FROM ver")).toString(),
                 QLatin1String(schema::kCurrentSchemaVersion));
        if (c.after)
            c.after(after);
        // Older-version cases stop here because their rows come from buildOldVersion, not from the
        // live database's backup.
        if (QTest::currentTestFailed() || QByteArray(c.name) == "an older version")
            return;
        QCOMPARE(dict::names(after, kKind),
                 QStringList({QStringLiteral("备份前"), QStringLiteral("10ml"), QStringLiteral("20ml")}));
        // The stored hash must be unchanged, so the password rows were copied as they are.
        QCOMPARE(db::scalar(after, QStringLiteral("SELECT user_pass FROM Users WHERE user_bh='Admin'")).toString(), hash);
        QCOMPARE(db::scalar(after, QStringLiteral("SELECT Empje FROM Emp_jbzl WHERE Empid='0000000001'")).toString(),
                 QStringLiteral("123.45"));
        QVERIFY(!db::scalar(after, QStringLiteral("SELECT EmpCard FROM Emp_jbzl WHERE Empid='0000000001'")).isNull());
        QVERIFY(db::scalar(after, QStringLiteral("SELECT Empxzb FROM Emp_jbzl WHERE Empid='0000000001'")).isNull());
        QCOMPARE(db::scalar(after, QStringLiteral("SELECT code FROM LbOrder WHERE lb='ZJXF'")).toString(),
                 QStringLiteral("0000000042"));
        // Identity columns go on after the restored rows; the search text knows the clients.
        QCOMPARE(dict::add(after, kKind, QStringLiteral("恢复后")), dict::Result::Done);
        // Exactly one Emp_search row exists for the restored client.
        QCOMPARE(db::scalar(after, QStringLiteral("SELECT COUNT(*) FROM Emp_search WHERE Empid='0000000001'")).toInt(), 1);
    }
};

QTEST_MAIN(TestRestoreBackups)
#include "tst_restorebackups.moc"
