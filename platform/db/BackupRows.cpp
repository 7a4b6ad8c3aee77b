#include "platform/db/BackupRows.h"

#include "platform/db/Backup.h"
#include "platform/db/BatchInsert.h"
#include "platform/db/CopyStream.h"
#include "platform/db/Dialect.h"
#include "platform/db/ServerTools.h"
#include "platform/db/SqliteHandle.h"
#include "platform/db/Sql.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QUrl>
#include <QUuid>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>

#include <optional>

namespace db {

namespace {

// How long one batch of rows (kBatchRows, kBatchBytes) may take to read before the file counts
// as unreadable.
constexpr int kBatchReadMs = 5000;
// The least bound of a value SQLite loads from a backup file (see EmbeddedRows).
constexpr qint64 kLoadedFloor = qint64(1) << 20;
// A file counts as sparse when it takes less than this share of its size on disk (real
// backups take all of it; a compressing file system gives back a few times at most).
constexpr qint64 kSparseRatio = 8;
constexpr qint64 kSparseSlack = 1 << 20;
// How far an archive's compressed rows may grow when read: far beyond what compression gives
// real rows, far below what a decompression bomb gives.
constexpr qint64 kArchiveGrowth = 200;
constexpr qint64 kArchiveGrowthSlack = qint64(256) << 20;

QString sizeText(qint64 bytes) { return QLocale::c().formattedDataSize(bytes); }

BackupRefusal refusal(BackupRefusal::Kind kind, const QString& reason, const QString& detail)
{
    return BackupRefusal{kind, reason, detail};
}

const QString& damaged()
{
    static const QString text = QStringLiteral("备份文件已损坏。");
    return text;
}

void checkFile(const QString& file, const QStringList& room)
{
    struct stat st;
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        throw refusal(BackupRefusal::Kind::NotABackup, QString(), QStringLiteral("no such file"));
    const qint64 size = st.st_size;
    for (const QString& folder : room) {
        const qint64 free = QStorageInfo(folder).bytesAvailable();
        if (free >= 0 && size > free)
            throw refusal(BackupRefusal::Kind::Failed,
                          QStringLiteral("备份文件（%1）大于文件夹%2的剩余空间（%3）。")
                              .arg(sizeText(size), QDir::toNativeSeparators(folder), sizeText(free)),
                          QStringLiteral("backup of %1 bytes, %2 free in %3").arg(size).arg(free).arg(folder));
    }
    const qint64 onDisk = qint64(st.st_blocks) * 512;
    if (size > kSparseSlack && onDisk < size / kSparseRatio)
        throw refusal(BackupRefusal::Kind::Damaged,
                      QStringLiteral("备份文件的大小（%1）远大于它在磁盘上所占的空间（%2），不是完整的备份文件。")
                          .arg(sizeText(size), sizeText(onDisk)),
                      QStringLiteral("sparse file: %1 bytes, %2 on disk").arg(size).arg(onDisk));
}

QByteArray fileStart(const QString& file, int n)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// ------------------------------------------------------------------ embedded engine

// The backup file opened read-only and immutable (no lock, no side file beside it, nothing
// written), its schema trusted for nothing: only table names and column names are read from it.
class EmbeddedRows : public BackupRows {
public:
    explicit EmbeddedRows(const QString& file)
    {
        if (fileStart(file, 16) != QByteArray("SQLite format 3\0", 16))
            throw refusal(BackupRefusal::Kind::NotABackup, QString(), QStringLiteral("not an SQLite database"));
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conn.name);
        c.setDatabaseName(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded)
                          + QStringLiteral("?immutable=1"));
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (!c.open())
            throw refusal(BackupRefusal::Kind::NotABackup, QString(), c.lastError().text());
        m_deadline.setRemainingTime(kBatchReadMs);
        setReadDeadline(c, &m_deadline);
        if (sqlite3* h = sqliteHandle(c))
            m_defaultLength = sqlite3_limit(h, SQLITE_LIMIT_LENGTH, -1);
        QSqlQuery q(c);
        for (const char* pragma : {"PRAGMA trusted_schema=OFF", "PRAGMA cell_size_check=ON"})
            q.exec(QString::fromLatin1(pragma));
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'")))
            throw unreadable(q.lastError());
        while (q.next()) {
            const QString name = q.value(0).toString();
            if (isSafeIdentifier(name) && !name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                m_tables.insert(name.toLower(), name);
        }
        if (q.lastError().isValid())
            throw unreadable(q.lastError());
    }


    QSet<QString> tables() const override
    {
        QSet<QString> out;
        for (auto it = m_tables.keyBegin(); it != m_tables.keyEnd(); ++it)
            out.insert(*it);
        return out;
    }

    void read(const QStringList& tables, const Start& start, const Rows& rows) override
    {
        for (const QString& table : tables) {
            const QString actual = m_tables.value(table);
            if (actual.isEmpty())
                continue;
            const QStringList wanted = start(table, columnsOf(actual));
            if (wanted.isEmpty())
                continue;
            for (const QString& w : wanted)
                if (!isSafeIdentifier(w))
                    throw DbError(QStringLiteral("bad identifier %1").arg(w), QSqlError(), false, false);
            readRows(table, actual, wanted, rows);
            tick();
        }
    }

private:
    QSqlDatabase connection() const { return QSqlDatabase::database(m_conn.name, false); }

    // The file's column names of a table (lower case), those that can be named.
    QStringList columnsOf(const QString& actual)
    {
        m_deadline.setRemainingTime(kBatchReadMs);
        QStringList columns;
        QSqlQuery info(connection());
        info.setForwardOnly(true);
        if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(actual)))
            throw unreadable(info.lastError());
        while (info.next()) {
            const QString col = info.value(1).toString();
            if (isSafeIdentifier(col))
                columns << col.toLower();
        }
        return columns;
    }

    // Each wanted column's bound in bytes as stored (-1: none), and the widths in characters.
    QList<qint64> capsOf(const QString& table, const QStringList& wanted, QList<qint64>* widths) const
    {
        QList<qint64> caps;
        for (const QString& w : wanted) {
            const qint64 width = m_widths ? m_widths(table, w) : -1;
            *widths << width;
            caps << (width < 0 ? -1 : storedValueCap(width));
        }
        return caps;
    }

    // SQLite refuses to load a value longer than this (SQLITE_TOOBIG) before it takes the memory
    // for it: the largest bound of the columns read, or SQLite's own when one is unbounded. Never
    // below kLoadedFloor: the bound holds the statement's own text too (a shorter one leaves
    // SQLite without a statement); a value below it is loaded and held to its column here.
    void limitLoadedValues(const QList<qint64>& caps)
    {
        sqlite3* h = sqliteHandle(connection());
        if (!h)
            return;
        qint64 most = kLoadedFloor;
        for (const qint64 c : caps)
            most = (c < 0 || most < 0) ? -1 : std::max(most, c);
        sqlite3_limit(h, SQLITE_LIMIT_LENGTH, most < 0 || most > m_defaultLength ? m_defaultLength : int(most));
    }

    // The rows of a table, in batches bounded by their rows and bytes, each value held to its
    // column's bound.
    void readRows(const QString& table, const QString& actual, const QStringList& wanted, const Rows& rows)
    {
        QList<qint64> widths;
        const QList<qint64> caps = capsOf(table, wanted, &widths);
        limitLoadedValues(caps);
        QSqlQuery q(connection());
        q.setForwardOnly(true);
        m_deadline.setRemainingTime(kBatchReadMs);
        if (!q.exec(QStringLiteral("SELECT %1 FROM %2").arg(wanted.join(QLatin1Char(',')), actual)))
            throw unreadable(q.lastError(), table, actual, wanted, widths);
        QList<QVariantList> batch;
        qint64 bytes = 0;
        while (q.next()) {
            QVariantList row;
            row.reserve(wanted.size());
            for (int i = 0; i < wanted.size(); ++i) {
                QVariant v = q.value(i);
                const qint64 size = storedBytes(v);
                if (caps.at(i) >= 0 && size > caps.at(i))
                    throw valueTooLong(table, wanted.at(i), widths.at(i),
                                       QStringLiteral("a value of %1.%2 of %3 bytes").arg(table, wanted.at(i)).arg(size));
                bytes += size;
                row << std::move(v);
            }
            batch << row;
            if (batch.size() >= kBatchRows || bytes >= kBatchBytes) {
                rows(table, batch);
                batch.clear();
                bytes = 0;
                tick();
                m_deadline.setRemainingTime(kBatchReadMs);
            }
        }
        if (q.lastError().isValid())
            throw unreadable(q.lastError(), table, actual, wanted, widths);
        q.finish();
        if (!batch.isEmpty())
            rows(table, batch);
    }

    // The bytes a value takes as stored (text as UTF-8).
    static qint64 storedBytes(const QVariant& v)
    {
        if (v.isNull())
            return 0;
        if (v.typeId() == QMetaType::QByteArray)
            return v.toByteArray().size();
        if (v.typeId() != QMetaType::QString)
            return 8;
        const QString s = v.toString();
        qint64 n = 0;
        for (const QChar ch : s)
            n += ch.unicode() < 0x80 ? 1 : ch.unicode() < 0x800 || ch.isSurrogate() ? 2 : 3;
        return n;
    }

    // A value SQLite would not load (past every bound of the table's columns) names its table
    // and column: each column is read alone, under the same bound, until the one that holds it
    // is found.
    BackupRefusal unreadable(const QSqlError& e, const QString& table, const QString& actual, const QStringList& wanted,
                             const QList<qint64>& widths)
    {
        if (fileReadFailure(e) != FileReadFailure::TooBig)
            return unreadable(e);
        for (int i = 0; i < wanted.size(); ++i) {
            m_deadline.setRemainingTime(kBatchReadMs);
            QSqlQuery q(connection());
            q.setForwardOnly(true);
            if (q.exec(QStringLiteral("SELECT %1 FROM %2").arg(wanted.at(i), actual)))
                while (q.next()) {
                }
            const QSqlError alone = q.lastError();
            tick();
            if (alone.isValid() && fileReadFailure(alone) == FileReadFailure::TooBig && widths.at(i) >= 0)
                return valueTooLong(table, wanted.at(i), widths.at(i),
                                    QStringLiteral("a value of %1.%2 SQLite would not load").arg(table, wanted.at(i)));
        }
        return unreadable(e);
    }

    static BackupRefusal unreadable(const QSqlError& e)
    {
        switch (fileReadFailure(e)) {
        case FileReadFailure::TimedOut:
            return refusal(BackupRefusal::Kind::Damaged, QStringLiteral("备份文件不能在限定的时间内读完。"), e.text());
        case FileReadFailure::NotADatabase:
            return refusal(BackupRefusal::Kind::NotABackup, QString(), e.text());
        case FileReadFailure::TooBig:
        case FileReadFailure::Damaged:
            break;
        }
        return refusal(BackupRefusal::Kind::Damaged, damaged(), e.text());
    }

    // The connection, closed and removed however the reading ends (a constructor that throws
    // included).
    struct Connection {
        QString name = QStringLiteral("backuprows_") + QUuid::createUuid().toString(QUuid::Id128);
        ~Connection()
        {
            if (!QSqlDatabase::contains(name))
                return;
            {
                QSqlDatabase c = QSqlDatabase::database(name, false);
                setReadDeadline(c, nullptr);
                c.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    };
    Connection m_conn;
    QDeadlineTimer m_deadline;
    int m_defaultLength = 0;  // SQLite's own bound of a value on this connection
    QHash<QString, QString> m_tables;  // lower case -> as the file spells it
};

// ------------------------------------------------------------------ server engine

// A pg_dump archive (custom format). Its list says which table entries hold data; pg_restore
// writes the data of those entries alone, as COPY blocks, which are parsed here and never run.
class ArchiveRows : public BackupRows {
public:
    ArchiveRows(const QSqlDatabase& con, const QString& file, const QString& work)
        : m_con(con), m_file(QFileInfo(file).absoluteFilePath()), m_work(work), m_size(QFileInfo(file).size())
    {
        if (fileStart(m_file, 5) != QByteArrayLiteral("PGDMP"))
            throw refusal(BackupRefusal::Kind::NotABackup, QString(), QStringLiteral("not a pg_dump archive"));
        m_program = serverTool(QStringLiteral("pg_restore"));
        if (m_program.isEmpty())
            throw refusal(BackupRefusal::Kind::Failed, QString(), QStringLiteral("pg_restore not found"));
        QProcess p;
        p.setProcessEnvironment(serverToolEnvironment(m_con));
        // An absolute path never reads as an option of the tool.
        p.start(m_program, {QStringLiteral("--list"), m_file});
        if (!p.waitForStarted() || !p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit
            || p.exitCode() != 0)
            throw refusal(BackupRefusal::Kind::Damaged, damaged(),
                          QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        // "<id>; <oid> <oid> TABLE DATA <schema> <table> <owner>": a table name that is not one
        // word of lower-case letters, digits and underscores is none of the system's.
        static const QRegularExpression entry(
            QStringLiteral("^\\d+; \\d+ \\d+ TABLE DATA (\\S+) ([a-z0-9_]+) (\\S+)$"));
        QSet<QString> twice;
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const auto m = entry.match(line.trimmed());
            if (!m.hasMatch())
                continue;
            if (m_entries.contains(m.captured(2)))
                twice.insert(m.captured(2));
            m_entries.insert(m.captured(2), line.trimmed());
        }
        if (!twice.isEmpty())
            throw refusal(BackupRefusal::Kind::NotABackup,
                          QStringLiteral("备份中的数据表重复：%1").arg(QStringList(twice.begin(), twice.end()).join(QStringLiteral("、"))),
                          QStringLiteral("table data entries twice"));
    }

    QSet<QString> tables() const override
    {
        QSet<QString> out;
        for (auto it = m_entries.keyBegin(); it != m_entries.keyEnd(); ++it)
            out.insert(*it);
        return out;
    }

    void read(const QStringList& tables, const Start& start, const Rows& rows) override
    {
        const QString list = writeList(tables);
        if (list.isEmpty())
            return;
        QProcess tool;
        startTool(tool, list);
        // Refused half-way: the rest of the archive is not read.
        const auto endTool = qScopeGuard([&tool] {
            if (tool.state() != QProcess::NotRunning) {
                tool.kill();
                tool.waitForFinished();
            }
        });
        CopyStream stream(tables, start, rows, m_widths, m_size * kArchiveGrowth + kArchiveGrowthSlack);
        readOutput(tool, stream);
        if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            throw refusal(BackupRefusal::Kind::Damaged, damaged(),
                          QString::fromLocal8Bit(tool.readAllStandardError()).trimmed());
        stream.finish();
    }

private:
    // The archive's list with the data entries of those of `tables` it holds, written into the
    // work folder; empty when it holds none of them.
    QString writeList(const QStringList& tables) const
    {
        QStringList lines;
        for (const QString& t : tables)
            if (m_entries.contains(t))
                lines << m_entries.value(t);
        if (lines.isEmpty())
            return QString();
        const QString file = QDir(m_work).filePath(QStringLiteral("data.list"));
        QFile l(file);
        if (m_work.isEmpty() || !l.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || l.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n') < 0 || !l.flush())
            throw refusal(BackupRefusal::Kind::Failed, QString(), QStringLiteral("cannot write the list"));
        return file;
    }

    // pg_restore writing the data of the list's entries to its standard output.
    void startTool(QProcess& tool, const QString& list) const
    {
        tool.setProcessEnvironment(serverToolEnvironment(m_con));
        tool.start(m_program, {QStringLiteral("--data-only"), QStringLiteral("--use-list=") + list,
                               QStringLiteral("--file=-"), m_file});
        if (!tool.waitForStarted())
            throw refusal(BackupRefusal::Kind::Failed, QString(), tool.errorString());
    }

    // The tool's output into `stream` as it arrives, a piece at a time, until the tool has ended.
    void readOutput(QProcess& tool, CopyStream& stream) const
    {
        char buffer[1 << 16];
        const auto drain = [&] {
            qint64 n = 0;
            while ((n = tool.read(buffer, sizeof buffer)) > 0) {
                stream.feed(buffer, n);
                tick();
            }
        };
        for (;;) {
            drain();
            if (tool.state() == QProcess::NotRunning)
                break;
            tool.waitForReadyRead(1000);
            tick();
        }
        drain();
    }

    QSqlDatabase m_con;
    QString m_file;
    QString m_work;  // the restore's work folder: the list goes there
    qint64 m_size = 0;
    QString m_program;
    QHash<QString, QString> m_entries;  // table -> its data entry's line of the archive's list
};

} // namespace

std::unique_ptr<BackupRows> BackupRows::stage(BackupRows& source, const QStringList& tables, const QString& file)
{
    const QString name = QStringLiteral("backupstage_") + QUuid::createUuid().toString(QUuid::Id128);
    std::optional<BackupRefusal> refused;
    {
        QSqlDatabase c = addEmbeddedConnection(name, file);
        if (!c.open()) {
            refused = refusal(BackupRefusal::Kind::Failed, QString(), c.lastError().text());
        } else {
            QHash<QString, QStringList> kept;
            try {
                exec(c, QStringLiteral("PRAGMA journal_mode=OFF"));
                exec(c, QStringLiteral("PRAGMA synchronous=OFF"));
                Transaction t(c);
                source.read(
                    tables,
                    [&](const QString& table, const QStringList& columns) {
                        QStringList safe;
                        for (const QString& col : columns)
                            if (isSafeIdentifier(col) && !safe.contains(col))
                                safe << col;
                        if (!isSafeIdentifier(table) || safe.isEmpty())
                            return QStringList();
                        exec(c, QStringLiteral("CREATE TABLE %1 (%2)").arg(table, safe.join(QLatin1Char(','))));
                        kept.insert(table, safe);
                        return safe;
                    },
                    [&](const QString& table, const QList<QVariantList>& batch) {
                        insertRows(c, table, kept.value(table), batch);
                    });
                t.commit();
            } catch (const DbError& e) {
                refused = refusal(BackupRefusal::Kind::Failed, QString(), e.message());
            } catch (...) {
                forgetStatements(c);
                c.close();
                c = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                throw;
            }
            forgetStatements(c);
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (refused)
        throw *refused;
    return std::make_unique<EmbeddedRows>(file);
}

std::unique_ptr<BackupRows> BackupRows::open(const QSqlDatabase& con, const QString& file, const QString& work,
                                             const QStringList& room)
{
    checkFile(file, QStringList{work} + room);
    if (dialectFor(con).backupForm() == BackupForm::DumpArchive)
        return std::make_unique<ArchiveRows>(con, file, work);
    return std::make_unique<EmbeddedRows>(file);
}

} // namespace db
