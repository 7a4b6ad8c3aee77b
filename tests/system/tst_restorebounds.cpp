// What a restore holds at a time, on both engines: an honest server archive of many long notes,
// each within its column, is restored on a session of the restore's own with the desk's memory
// bounded, and the desk's connection never sees its work; an embedded backup holding a value past
// its column's bound is refused by table and column with the progress going on and without the
// value ever being loaded; a server backup leaves out the search text's rows, which the restore
// makes again, and an older backup that carries them is restored the same.

#include "common/TestDb.h"
#include "core/DataMaintenance.h"
#include "core/Pdm.h"
#include "core/Services.h"
#include "platform/db/Backup.h"
#include "platform/db/Sql.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// This process's memory now (VmRSS) or at its peak (VmHWM), in MB.
qint64 statusMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}

// Under AddressSanitizer freed blocks wait in its quarantine (up to 256 MB) before the memory
// is used again, so the process's peak there says more of the sanitizer than of the restore; the
// normal build holds the restore to the bounds themselves.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kSanitizerSlackMb = 256;
#else
constexpr qint64 kSanitizerSlackMb = 0;
#endif

// How far this process's memory rose above what it held before `work` (its peak is reset first),
// less what the sanitizer's quarantine may keep.
qint64 peakGrowthMb(const std::function<void()>& work)
{
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        qFatal("cannot reset the peak of this process's memory");
    reset.close();
    const qint64 before = statusMb("VmRSS:");
    work();
    return statusMb("VmHWM:") - before - kSanitizerSlackMb;
}

QProcessEnvironment toolEnv(const db::ConnParams& p)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), p.password);
    return env;
}

QStringList toolArgs(const db::ConnParams& p)
{
    return {QStringLiteral("-h"), p.host(), QStringLiteral("-p"), QString::number(p.port()), QStringLiteral("-U"), p.user};
}

// An ordinary pg_dump -Fc of the database, as an older program wrote its backups.
void plainDump(const db::ConnParams& p, const QString& file)
{
    QProcess dump;
    dump.setProcessEnvironment(toolEnv(p));
    dump.start(QStringLiteral("pg_dump"), QStringList{QStringLiteral("-w"), QStringLiteral("-Fc"), QStringLiteral("-f"), file}
                                              + toolArgs(p) + QStringList{p.database});
    QVERIFY(dump.waitForFinished(-1));
    QCOMPARE(dump.exitCode(), 0);
}

// The tables whose rows an archive holds.
QStringList tablesWithRows(const QString& archive)
{
    QProcess list;
    list.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), archive});
    list.waitForFinished(-1);
    QStringList out;
    for (const QString& line : QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.contains(QLatin1String(" TABLE DATA ")))
            out << line.section(QLatin1Char(' '), 6, 6);
    return out;
}

// The first column of a statement's rows, as text.
QStringList firstColumn(const QSqlDatabase& con, const QString& sql)
{
    db::Sql q(con, sql);
    q.exec();
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// The backup BackupDatabase() just wrote.
QString latestBackup(const QString& appDir)
{
    QDirIterator it(appDir + QStringLiteral("autobak"), {QStringLiteral("*.bak")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

} // namespace

class TestRestoreBounds : public QObject {
    Q_OBJECT
private slots:
    void manyLongNotesAreRestoredWithMemoryBoundedOnTheRestoresOwnSession()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("postgres"));
        if (!t)
            QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
        // 48 records with four notes of 1,000,000 characters each, dumped by pg_dump (about 1.4 MB).
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("notes.bak"));
        QStringList expected;
        {
            auto src = testdb::TestDatabase::make(QStringLiteral("postgres"));
            // Each note a block of 1,024 characters of its own repeated: compressed about as
            // much as a clinic's long notes are.
            db::exec(src->con(), QStringLiteral(
                                     "INSERT INTO EMPBLZS(ZS_blid,Zs_ZS,Zs_xbs,Zs_Content,CF_yz)"
                                     " SELECT 'R'||lpad(i::text,4,'0'), left(repeat(b1,977),1000000),"
                                     " left(repeat(translate(b2,'abcdef','病史检查记录'),977),1000000),"
                                     " left(repeat(b3,977),1000000), left(repeat(b4,977),1000000)"
                                     " FROM generate_series(1,48) i, LATERAL (SELECT string_agg(md5(i||'a'||k),'') b1,"
                                     " string_agg(md5(i||'b'||k),'') b2, string_agg(md5(i||'c'||k),'') b3,"
                                     " string_agg(md5(i||'d'||k),'') b4 FROM generate_series(1,32) k) s"));
            expected = firstColumn(src->con(), QStringLiteral("SELECT md5(Zs_ZS||Zs_xbs||Zs_Content||CF_yz) FROM EMPBLZS"
                                                             " WHERE length(Zs_ZS)=1000000 AND length(Zs_xbs)=1000000"
                                                             " AND length(Zs_Content)=1000000 AND length(CF_yz)=1000000"
                                                             " ORDER BY ZS_blid"));
            QCOMPARE(expected.size(), 48);
            plainDump(src->params(), archive);
        }

        // The desk's connection, looked at whenever the restore lets the program's events run.
        const QSqlDatabase desk = t->con();
        db::exec(desk, QStringLiteral("INSERT INTO EMPBLZS(ZS_blid,Zs_ZS) VALUES('OLD1','恢复前')"));
        const QString schema = db::scalar(desk, QStringLiteral("SELECT current_schema()")).toString();
        int ticks = 0;
        QStringList seen;  // what the desk saw that it should not have
        const auto look = [&] {
            ++ticks;
            db::Sql q(desk, QStringLiteral("SELECT current_schema(), now()=statement_timestamp(),"
                                           " (SELECT COUNT(*) FROM EMPBLZS)"));
            q.exec();
            q.next();
            if (q.value(0).toString() != schema)
                seen << QStringLiteral("schema ") + q.value(0).toString();
            if (!q.value(1).toBool())
                seen << QStringLiteral("inside a transaction");
            if (q.value(2).toInt() != 1)
                seen << QStringLiteral("%1 records").arg(q.value(2).toInt());
        };
        QString detail, reason;
        maint::RestoreResult r = maint::RestoreResult::Failed;
        const qint64 grown = peakGrowthMb([&] { r = maint::restore(t->fdm(), archive, &detail, &reason, look); });
        QVERIFY2(r == maint::RestoreResult::Restored, qPrintable(reason + QLatin1Char(' ') + detail));
        QVERIFY(ticks > 10);
        seen.removeDuplicates();
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(QStringLiteral(", "))));
        // 192 million characters restored holding a batch of them at a time (all the records in
        // one batch of rows took several times the bound).
        QVERIFY2(grown < 160, qPrintable(QStringLiteral("%1 MB more memory").arg(grown)));

        QCOMPARE(firstColumn(desk, QStringLiteral("SELECT md5(Zs_ZS||Zs_xbs||Zs_Content||CF_yz) FROM EMPBLZS ORDER BY ZS_blid")),
                 expected);
    }

    // A value within its column is read; one past it is refused by its table and column before
    // it is loaded (the 200 MB note leaves the memory as it was), the progress going on until then.
    void embeddedValuesAreHeldToTheirColumns_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");  // SQL making the value
        QTest::addColumn<QString>("reason"); // empty: restored
        QTest::newRow("a long note at its bound") << QStringLiteral("Zs_ZS") << QStringLiteral("printf('%.*c',1048576,'x')")
                                                  << QString();
        QTest::newRow("a long note of Chinese at its bound")
            << QStringLiteral("Zs_xbs") << QStringLiteral("replace(printf('%.*c',1048576,'x'),'x','病')") << QString();
        QTest::newRow("a long note past its bound")
            << QStringLiteral("Zs_ZS") << QStringLiteral("printf('%.*c',200000000,'x')")
            << QStringLiteral("备份中数据表empblzs的列zs_zs有一个值长于数据库允许的1048576个字符。");
        QTest::newRow("a short column past its bound")
            << QStringLiteral("Zs_tw") << QStringLiteral("printf('%.*c',233,'x')")
            << QStringLiteral("备份中数据表empblzs的列zs_tw有一个值长于数据库允许的50个字符。");
    }
    void embeddedValuesAreHeldToTheirColumns()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        QTemporaryDir dir;
        const QString backup = dir.filePath(QStringLiteral("values.bak"));
        {
            auto src = testdb::TestDatabase::make(QStringLiteral("sqlite"));
            db::exec(src->con(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000)"
                                                " INSERT INTO Emp_jbzl(Empid,Empname) SELECT printf('%010d',i),'客户'||i FROM n"));
            db::exec(src->con(), QStringLiteral("INSERT INTO EMPBLZS(ZS_blid,%1) VALUES('B1',%2)").arg(column, value));
            QVERIFY(db::backupDatabase(src->con(), backup));
        }
        db::exec(t->con(), QStringLiteral("INSERT INTO EMPBLZS(ZS_blid,Zs_ZS) VALUES('OLD1','恢复前')"));
        int ticks = 0;
        QString detail, why;
        maint::RestoreResult r = maint::RestoreResult::Failed;
        const qint64 grown =
            peakGrowthMb([&] { r = maint::restore(t->fdm(), backup, &detail, &why, [&ticks] { ++ticks; }); });
        QVERIFY2(grown < 64, qPrintable(QStringLiteral("%1 MB more memory").arg(grown)));
        QVERIFY2(ticks > 5, qPrintable(QString::number(ticks)));
        if (reason.isEmpty()) {
            QVERIFY2(r == maint::RestoreResult::Restored, qPrintable(why + QLatin1Char(' ') + detail));
            QCOMPARE(db::scalar(t->con(), QStringLiteral("SELECT length(%1) FROM EMPBLZS WHERE ZS_blid='B1'").arg(column)).toInt(),
                     1048576);
        } else {
            QCOMPARE(r, maint::RestoreResult::Damaged);
            QCOMPARE(why, reason);
            QCOMPARE(firstColumn(t->con(), QStringLiteral("SELECT ZS_blid FROM EMPBLZS")), QStringList{QStringLiteral("OLD1")});
        }
    }

    // The program's server backup leaves out the search text's rows; an older one carries them.
    // Both restore with the search text made again from the restored clients.
    void serverBackupsLeaveOutTheSearchRows_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("the program's backup") << false;
        QTest::newRow("an older backup with the search rows") << true;
    }
    void serverBackupsLeaveOutTheSearchRows()
    {
        QFETCH(bool, older);
        auto t = testdb::TestDatabase::make(QStringLiteral("postgres"));
        if (!t)
            QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        db::exec(con, QStringLiteral("INSERT INTO Emp_jbzl(Empid,Empname,EmpPhone) VALUES"
                                     " ('0000000001','甄小满','13900000001'),('0000000002','柏青禾','13900000002')"));
        QTemporaryDir dir;
        QString backup;
        if (older) {
            backup = dir.filePath(QStringLiteral("older.bak"));
            plainDump(t->params(), backup);
        } else {
            QCOMPARE(BackupDatabase(), 1);
            backup = latestBackup(t->appDir());
        }
        const QStringList withRows = tablesWithRows(backup);
        QVERIFY(withRows.contains(QStringLiteral("emp_jbzl")));
        for (const QString& derived : {QStringLiteral("emp_search"), QStringLiteral("emp_sschar")})
            QCOMPARE(withRows.contains(derived), older);

        // Changed after the backup: the restore brings the backup's clients and their search text.
        db::exec(con, QStringLiteral("DELETE FROM Emp_jbzl WHERE Empid='0000000002'"));
        db::exec(con, QStringLiteral("INSERT INTO Emp_jbzl(Empid,Empname) VALUES('0000000003','戚晚舟')"));
        QString detail;
        QCOMPARE(maint::restore(t->fdm(), backup, &detail), maint::RestoreResult::Restored);
        QCOMPARE(firstColumn(con, QStringLiteral("SELECT Empid FROM Emp_search ORDER BY Empid")),
                 (QStringList{QStringLiteral("0000000001"), QStringLiteral("0000000002")}));
        QCOMPARE(firstColumn(con, QStringLiteral("SELECT DISTINCT Empid FROM Emp_sschar WHERE ch='青' ORDER BY Empid")),
                 QStringList{QStringLiteral("0000000002")});
    }
};

QTEST_MAIN(TestRestoreBounds)
#include "tst_restorebounds.moc"
