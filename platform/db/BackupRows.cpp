#include "platform/db/BackupRows.h"

#include "platform/db/Backup.h"
#include "platform/db/BatchInsert.h"
#include "platform/db/Dialect.h"
#include "platform/db/ServerTools.h"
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
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <sys/stat.h>

#include <cstring>
#include <optional>

namespace db {

namespace {

// How long one batch of rows may take to read before the file counts as unreadable.
constexpr int kBatchReadMs = 5000;
constexpr int kBatchRows = 500;
// A file counts as sparse when it takes less than this share of its size on disk (real
// backups take all of it; a compressing file system gives back a few times at most).
constexpr qint64 kSparseRatio = 8;
constexpr qint64 kSparseSlack = 1 << 20;
// How far an archive's compressed rows may grow when read: far beyond what compression gives
// real rows, far below what a decompression bomb gives.
constexpr qint64 kArchiveGrowth = 200;
constexpr qint64 kArchiveGrowthSlack = qint64(256) << 20;

// Outside the rows, a line of pg_restore's output (a setting, a comment, a COPY header naming
// a table's columns) is short.
constexpr qint64 kArchiveLineBytes = qint64(1) << 20;
// A value of COPY's text form takes at most this many bytes per character (four of UTF-8, each
// possibly written as a two-character escape).
constexpr qint64 kCopyBytesPerChar = 8;
constexpr qint64 kCopyValueSlack = 64;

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
        const QSqlDatabase c = QSqlDatabase::database(m_conn.name, false);
        for (const QString& table : tables) {
            const QString actual = m_tables.value(table);
            if (actual.isEmpty())
                continue;
            m_deadline.setRemainingTime(kBatchReadMs);
            QStringList columns;
            {
                QSqlQuery info(c);
                info.setForwardOnly(true);
                if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(actual)))
                    throw unreadable(info.lastError());
                while (info.next()) {
                    const QString col = info.value(1).toString();
                    if (isSafeIdentifier(col))
                        columns << col.toLower();
                }
            }
            const QStringList wanted = start(table, columns);
            if (wanted.isEmpty())
                continue;
            for (const QString& w : wanted)
                if (!isSafeIdentifier(w))
                    throw DbError(QStringLiteral("bad identifier %1").arg(w), QSqlError(), false, false);
            QSqlQuery q(c);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT %1 FROM %2").arg(wanted.join(QLatin1Char(',')), actual)))
                throw unreadable(q.lastError());
            QList<QVariantList> batch;
            m_deadline.setRemainingTime(kBatchReadMs);
            while (q.next()) {
                QVariantList row;
                row.reserve(wanted.size());
                for (int i = 0; i < wanted.size(); ++i)
                    row << q.value(i);
                batch << row;
                if (batch.size() == kBatchRows) {
                    rows(table, batch);
                    batch.clear();
                    tick();
                    m_deadline.setRemainingTime(kBatchReadMs);
                }
            }
            if (q.lastError().isValid())
                throw unreadable(q.lastError());
            q.finish();
            if (!batch.isEmpty())
                rows(table, batch);
        }
    }

private:
    static BackupRefusal unreadable(const QSqlError& e)
    {
        switch (fileReadFailure(e)) {
        case FileReadFailure::TimedOut:
            return refusal(BackupRefusal::Kind::Damaged, QStringLiteral("备份文件不能在限定的时间内读完。"), e.text());
        case FileReadFailure::NotADatabase:
            return refusal(BackupRefusal::Kind::NotABackup, QString(), e.text());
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
    QHash<QString, QString> m_tables;  // lower case -> as the file spells it
};

// ------------------------------------------------------------------ server engine

// Splits "a.b" or "a, b" on `sep` outside double quotes; a quoted name loses its quotes.
QStringList identifiers(const QString& text, QChar sep)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('"')) {
            if (quoted && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                cur += ch;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (ch == sep && !quoted) {
            out << cur.trimmed();
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out << cur.trimmed();
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One field of COPY's text form: "\N" is NULL, backslash sequences as COPY writes them.
QVariant copyField(const QByteArray& field)
{
    if (field == "\\N")
        return QVariant();
    if (field.isEmpty())
        return QVariant(QStringLiteral(""));  // an empty text, not NULL
    if (!field.contains('\\'))
        return QString::fromUtf8(field.constData(), field.size());
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const char ch = field.at(i);
        if (ch != '\\' || i + 1 == field.size()) {
            out += ch;
            continue;
        }
        const char e = field.at(++i);
        switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            int v = 0, n = 0;
            while (n < 2 && i + 1 < field.size() && hexDigit(field.at(i + 1)) >= 0) {
                v = v * 16 + hexDigit(field.at(++i));
                ++n;
            }
            if (n == 0)
                out += 'x';
            else
                out += char(v);
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int v = e - '0';
                for (int n = 1; n < 3 && i + 1 < field.size() && field.at(i + 1) >= '0' && field.at(i + 1) <= '7'; ++n)
                    v = v * 8 + (field.at(++i) - '0');
                out += char(v & 0xff);
            } else {
                out += e;
            }
        }
    }
    return QString::fromUtf8(out);
}

// A pg_dump archive (custom format). Its list says which table entries hold data; pg_restore
// writes the data of those entries alone, as COPY blocks, which are parsed here and never run.
class ArchiveRows : public BackupRows {
public:
    ArchiveRows(const QSqlDatabase& con, const QString& file)
        : m_con(con), m_file(QFileInfo(file).absoluteFilePath()), m_size(QFileInfo(file).size())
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
        QTemporaryDir work;
        const QString listFile = work.filePath(QStringLiteral("data.list"));
        QStringList lines;
        for (const QString& t : tables)
            if (m_entries.contains(t))
                lines << m_entries.value(t);
        if (lines.isEmpty())
            return;
        {
            QFile l(listFile);
            if (!work.isValid() || !l.open(QIODevice::WriteOnly))
                throw refusal(BackupRefusal::Kind::Failed, QString(), QStringLiteral("cannot write the list"));
            l.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        }
        QProcess p;
        p.setProcessEnvironment(serverToolEnvironment(m_con));
        p.start(m_program, {QStringLiteral("--data-only"), QStringLiteral("--use-list=") + listFile,
                            QStringLiteral("--file=-"), m_file});
        if (!p.waitForStarted())
            throw refusal(BackupRefusal::Kind::Failed, QString(), p.errorString());
        // Refused half-way: the rest of the archive is not read.
        const auto endTool = qScopeGuard([&p] {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished();
            }
        });

        static const QRegularExpression header(QStringLiteral("^COPY (.+) \\((.*)\\) FROM stdin;$"));
        const qint64 limit = m_size * kArchiveGrowth + kArchiveGrowthSlack;
        qint64 total = 0;
        QSet<QString> seen;
        QString table;           // the COPY block being read; empty outside one
        QStringList columns;     // its columns
        QList<qint64> caps;      // the most bytes each of its fields may take
        QList<int> picked;       // the block's fields to keep, in the order asked for
        QList<QByteArray> values;  // the fields of the row under way
        QByteArray cur;          // the field (or, outside a block, the line) under way
        QList<QVariantList> batch;
        auto wrongFields = [&](qsizetype n) {
            return refusal(BackupRefusal::Kind::Damaged, damaged(),
                           QStringLiteral("a row of %1 with %2 fields for %3 columns").arg(table).arg(n).arg(columns.size()));
        };
        auto startBlock = [&] {
            const auto m = header.match(QString::fromUtf8(cur));
            if (!m.hasMatch())
                return;  // settings and comments of the output: not read
            const QString name = identifiers(m.captured(1), QLatin1Char('.')).last();
            if (!tables.contains(name) || seen.contains(name))
                throw refusal(BackupRefusal::Kind::NotABackup, QString(),
                              QStringLiteral("unexpected data block ") + m.captured(1));
            seen.insert(name);
            columns = identifiers(m.captured(2), QLatin1Char(','));
            caps.clear();
            for (QString& c : columns) {
                if (isSafeIdentifier(c))
                    c = c.toLower();
                const qint64 width = m_widths ? m_widths(name, c) : -1;
                caps << (width < 0 ? limit : width * kCopyBytesPerChar + kCopyValueSlack);
            }
            picked.clear();
            for (const QString& w : start(name, columns))
                picked << int(columns.indexOf(w));
            table = name;
        };
        auto endRow = [&] {
            if (values.isEmpty() && cur == "\\.") {
                if (!batch.isEmpty())
                    rows(table, batch);
                batch.clear();
                table.clear();
                return;
            }
            values << cur;
            if (values.size() != columns.size())
                throw wrongFields(values.size());
            QVariantList row;
            row.reserve(picked.size());
            for (const int i : std::as_const(picked))
                row << (i < 0 ? QVariant() : copyField(values.at(i)));
            values.clear();
            batch << row;
            if (batch.size() == kBatchRows) {
                rows(table, batch);
                batch.clear();
            }
        };
        // The output as it streams: each field is bounded while it grows, so that one huge value
        // is refused once its bound has arrived; every byte is looked at once.
        auto feed = [&](const char* data, qint64 n) {
            total += n;
            if (total > limit)
                throw refusal(BackupRefusal::Kind::Damaged, damaged(), QStringLiteral("archive data beyond its size"));
            qint64 i = 0;
            while (i < n) {
                const bool inBlock = !table.isEmpty();
                qint64 j = i;
                if (inBlock) {
                    while (j < n && data[j] != '\t' && data[j] != '\n')
                        ++j;
                } else {
                    const void* nl = std::memchr(data + i, '\n', size_t(n - i));
                    j = nl ? static_cast<const char*>(nl) - data : n;
                }
                const qint64 cap = !inBlock ? kArchiveLineBytes
                    : values.size() < caps.size() ? caps.at(values.size()) : 0;
                if (cur.size() + (j - i) > cap) {
                    if (!inBlock)
                        throw refusal(BackupRefusal::Kind::Damaged, damaged(), QStringLiteral("a line of the archive too long"));
                    if (values.size() >= columns.size())
                        throw wrongFields(values.size() + 1);
                    throw refusal(BackupRefusal::Kind::Damaged,
                                  QStringLiteral("备份中数据表%1的列%2有一个值长于数据库允许的%3个字符。")
                                      .arg(table, columns.at(values.size()))
                                      .arg((caps.at(values.size()) - kCopyValueSlack) / kCopyBytesPerChar),
                                  QStringLiteral("a value of %1.%2 beyond %3 bytes").arg(table, columns.at(values.size())).arg(cap));
                }
                cur.append(data + i, j - i);
                if (j == n)
                    return;
                if (data[j] == '\t') {
                    values << cur;
                    if (values.size() >= columns.size())
                        throw wrongFields(values.size() + 1);
                } else if (inBlock) {
                    endRow();
                } else {
                    startBlock();
                }
                cur.clear();
                i = j + 1;
            }
        };
        char buffer[1 << 16];
        auto drain = [&] {
            qint64 n = 0;
            while ((n = p.read(buffer, sizeof buffer)) > 0) {
                feed(buffer, n);
                tick();
            }
        };
        for (;;) {
            drain();
            if (p.state() == QProcess::NotRunning)
                break;
            p.waitForReadyRead(1000);
            tick();
        }
        drain();
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !table.isEmpty())
            throw refusal(BackupRefusal::Kind::Damaged, damaged(),
                          QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
    }

private:
    QSqlDatabase m_con;
    QString m_file;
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

std::unique_ptr<BackupRows> BackupRows::open(const QSqlDatabase& con, const QString& file, const QStringList& room)
{
    checkFile(file, room);
    if (dialectFor(con).backupForm() == BackupForm::DumpArchive)
        return std::make_unique<ArchiveRows>(con, file);
    return std::make_unique<EmbeddedRows>(file);
}

} // namespace db
