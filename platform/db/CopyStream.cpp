/*
 * Parses the plain text that pg_restore writes, fed in chunks of any size. Outside a data block it
 * splits the text into lines; inside one it splits it into tab-separated fields and newline-ended
 * rows. An unfinished piece waits in m_piece for the next feed. A "COPY ... FROM stdin;" line
 * opens a block: endLine asks m_start which columns to read and sets a byte cap for each field.
 * Each row is decoded by copyField and gathered into batches that go to m_rows, and a lone "\."
 * closes the block. finish must follow the last feed so that output ending inside a block is
 * refused.
 */
#include "platform/db/CopyStream.h"

#include "platform/db/Dialect.h"

#include <QRegularExpression>

#include <cstring>

namespace db {

namespace {

const QString& damaged()
{
    static const QString text = QStringLiteral("备份文件已损坏。");
    return text;
}

// Splits "a.b" or "a, b" on `sep` outside double quotes; a quoted name loses its quotes.
QStringList identifiers(const QString& text, QChar sep)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('"')) {
            // Inside quotes a doubled quote stands for one quote character, not for the end of the
            // quoted name.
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

// What a value takes a few characters of when the rows are counted by their bytes.
constexpr qint64 kValueOverhead = 16;

} // namespace

QVariant copyField(const QByteArray& field)
{
    // The text form of COPY writes NULL as \N, so an empty field is an empty string, not NULL.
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
        // A backslash that is the last byte of the field is kept as it stands.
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
            // A "\x" with no hex digit after it yields a plain 'x'.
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
                // Up to three octal digits are read and masked to one byte: "\777" is 511, which
                // becomes 255.
                out += char(v & 0xff);
            } else {
                out += e;
            }
        }
    }
    // The escapes are undone on bytes, and the result is decoded as UTF-8 only at the end, so
    // escaped bytes can join into multi-byte characters.
    return QString::fromUtf8(out);
}

// A width counts characters: at up to 4 UTF-8 bytes each, plus 32, a width of 100 gives 432 bytes.
// copyValueCap doubles that to 864, which leaves room for escaping.
qint64 storedValueCap(qint64 width) { return width * 4 + 32; }

qint64 copyValueCap(qint64 width) { return storedValueCap(width) * 2; }

BackupRefusal valueTooLong(const QString& table, const QString& column, qint64 width, const QString& detail)
{
    return BackupRefusal{BackupRefusal::Kind::Damaged,
                         QStringLiteral("备份中数据表%1的列%2有一个值长于数据库允许的%3个字符。").arg(table, column).arg(width),
                         detail};
}

CopyStream::CopyStream(QStringList tables, BackupRows::Start start, BackupRows::Rows rows, BackupRows::Widths widths,
                       qint64 totalLimit)
    : m_tables(std::move(tables)), m_start(std::move(start)), m_rows(std::move(rows)), m_widths(std::move(widths)),
      m_totalLimit(totalLimit)
{
}

void CopyStream::feed(const char* data, qint64 n)
{
    m_total += n;
    // The running total is checked before anything of the chunk is parsed.
    if (m_total > m_totalLimit)
        throw BackupRefusal{BackupRefusal::Kind::Damaged, damaged(), QStringLiteral("archive data beyond its size")};
    qint64 i = 0;
    while (i < n) {
        // The piece runs to the next tab or newline in a block, to the next newline outside one.
        qint64 j = i;
        if (inBlock()) {
            while (j < n && data[j] != '\t' && data[j] != '\n')
                ++j;
        } else {
            const void* nl = std::memchr(data + i, '\n', size_t(n - i));
            j = nl ? static_cast<const char*>(nl) - data : n;
        }
        // The cap is checked before the append, so m_piece never grows past the cap of the field
        // it holds.
        if (m_piece.size() + (j - i) > pieceCap())
            refuseLongPiece();
        m_piece.append(data + i, j - i);
        // The chunk ended inside a piece; that piece stays in m_piece until the next feed.
        if (j == n)
            return;
        if (!inBlock())
            endLine();
        else if (data[j] == '\t')
            endField();
        else
            endRow();
        m_piece.clear();
        i = j + 1;
    }
}

void CopyStream::finish() const
{
    if (inBlock())
        throw BackupRefusal{BackupRefusal::Kind::Damaged, damaged(),
                            QStringLiteral("the output ends inside the rows of %1").arg(m_table)};
}

qint64 CopyStream::pieceCap() const
{
    if (!inBlock())
        return kLineBytes;
    // A field past the last column gets a cap of 0, so any bytes in it are refused.
    return m_values.size() < m_caps.size() ? m_caps.at(m_values.size()) : 0;
}

void CopyStream::refuseLongPiece() const
{
    if (!inBlock())
        throw BackupRefusal{BackupRefusal::Kind::Damaged, damaged(), QStringLiteral("a line of the archive too long")};
    const qsizetype field = m_values.size();
    // A field past the last column is refused as a wrong field count rather than as a value that
    // is too long.
    if (field >= m_columns.size())
        throw wrongFields(field + 1);
    throw valueTooLong(m_table, m_columns.at(field), m_widthsOf.at(field),
                       QStringLiteral("a value of %1.%2 beyond %3 bytes").arg(m_table, m_columns.at(field)).arg(m_caps.at(field)));
}

void CopyStream::endLine()
{
    static const QRegularExpression header(QStringLiteral("^COPY (.+) \\((.*)\\) FROM stdin;$"));
    const auto m = header.match(QString::fromUtf8(m_piece));
    if (!m.hasMatch())
        return;  // settings and comments of the output: not read
    const QString name = identifiers(m.captured(1), QLatin1Char('.')).last();
    // A block for a table that was not asked for, or a second block for the same table, refuses
    // the whole file.
    if (!m_tables.contains(name) || m_seen.contains(name))
        throw BackupRefusal{BackupRefusal::Kind::NotABackup, QString(), QStringLiteral("unexpected data block ") + m.captured(1)};
    m_seen.insert(name);
    m_columns = identifiers(m.captured(2), QLatin1Char(','));
    m_caps.clear();
    m_widthsOf.clear();
    for (QString& c : m_columns) {
        // Names that pass isSafeIdentifier are lower-cased to match the names Start and the widths
        // use; other names keep their case.
        if (isSafeIdentifier(c))
            c = c.toLower();
        const qint64 width = m_widths ? m_widths(name, c) : -1;
        m_widthsOf << width;
        // A column with no width is bounded only by the whole output's limit.
        m_caps << (width < 0 ? m_totalLimit : copyValueCap(width));
    }
    m_picked.clear();
    for (const QString& w : m_start(name, m_columns))
        m_picked << int(m_columns.indexOf(w));
    m_table = name;
}

void CopyStream::endField()
{
    m_values << m_piece;
    if (m_values.size() >= m_columns.size())
        throw wrongFields(m_values.size() + 1);
}

void CopyStream::endRow()
{
    // "\." alone as the first piece of a row ends the block: what is left of the batch goes on,
    // and the block is closed.
    if (m_values.isEmpty() && m_piece == "\\.") {
        handOnBatch();
        m_table.clear();
        return;
    }
    m_values << m_piece;
    if (m_values.size() != m_columns.size())
        throw wrongFields(m_values.size());
    QVariantList row;
    row.reserve(m_picked.size());
    for (const int i : std::as_const(m_picked)) {
        row << (i < 0 ? QVariant() : copyField(m_values.at(i)));
        // The batch is measured by the escaped field bytes plus 16 per value read: three values of
        // 10 bytes count 78.
        m_batchBytes += (i < 0 ? 0 : m_values.at(i).size()) + kValueOverhead;
    }
    m_values.clear();
    m_batch << row;
    if (m_batch.size() >= kBatchRows || m_batchBytes >= kBatchBytes)
        handOnBatch();
}

void CopyStream::handOnBatch()
{
    // An empty batch is never handed to m_rows, so a block without rows produces no call.
    if (!m_batch.isEmpty())
        m_rows(m_table, m_batch);
    m_batch.clear();
    m_batchBytes = 0;
}

BackupRefusal CopyStream::wrongFields(qsizetype n) const
{
    return BackupRefusal{BackupRefusal::Kind::Damaged, damaged(),
                         QStringLiteral("a row of %1 with %2 fields for %3 columns").arg(m_table).arg(n).arg(m_columns.size())};
}

} // namespace db
