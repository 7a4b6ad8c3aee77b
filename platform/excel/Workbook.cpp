#include "platform/excel/Workbook.h"

#include <QtEndian>

#include <cstring>

namespace excel {

// Layout: "QSR1", a flag byte (1 unreadable), the refusal, the sheet count; per sheet its name,
// its refusal and its cell count; per cell row, column and text. Numbers are 32-bit little
// endian; a text is its UTF-8 length and bytes.

namespace {

const char kMagic[4] = {'Q', 'S', 'R', '1'};

void putNumber(QByteArray* out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out->append(b, 4);
}

void putText(QByteArray* out, const QString& s)
{
    const QByteArray u = s.toUtf8();
    putNumber(out, quint32(u.size()));
    out->append(u);
}

class Input {
public:
    explicit Input(const QByteArray& b) : m_data(b.constData()), m_left(b.size()) {}
    bool number(quint32* v)
    {
        if (m_left < 4)
            return false;
        *v = qFromLittleEndian<quint32>(m_data);
        skip(4);
        return true;
    }
    bool text(QString* s)
    {
        quint32 n = 0;
        if (!number(&n) || n > quint64(m_left))
            return false;
        *s = QString::fromUtf8(m_data, qsizetype(n));
        skip(n);
        return true;
    }
    bool bytes(char* out, qsizetype n)
    {
        if (m_left < n)
            return false;
        std::memcpy(out, m_data, size_t(n));
        skip(n);
        return true;
    }
    qsizetype left() const { return m_left; }

private:
    void skip(qsizetype n)
    {
        m_data += n;
        m_left -= n;
    }
    const char* m_data;
    qsizetype m_left;
};

} // namespace

QByteArray encodeWorkbook(const Workbook& book)
{
    QByteArray out(kMagic, 4);
    out.append(char(book.unreadable ? 1 : 0));
    putText(&out, book.refusal);
    putNumber(&out, quint32(book.sheets.size()));
    for (const WorkbookSheet& s : book.sheets) {
        putText(&out, s.name);
        putText(&out, s.refusal);
        putNumber(&out, quint32(s.cells.size()));
        for (const SheetCell& c : s.cells) {
            putNumber(&out, quint32(c.row));
            putNumber(&out, quint32(c.column));
            putText(&out, c.text);
        }
    }
    return out;
}

bool decodeWorkbook(const QByteArray& bytes, Workbook* book)
{
    *book = Workbook();
    Input in(bytes);
    char head[5];
    if (!in.bytes(head, 5) || std::memcmp(head, kMagic, 4) != 0)
        return false;
    book->unreadable = head[4] != 0;
    quint32 sheets = 0;
    if (!in.text(&book->refusal) || !in.number(&sheets))
        return false;
    // Every sheet takes at least 12 bytes and every cell 12: a count beyond what is left is a lie.
    if (sheets > quint64(in.left()) / 12)
        return false;
    for (quint32 i = 0; i < sheets; ++i) {
        WorkbookSheet s;
        quint32 cells = 0;
        if (!in.text(&s.name) || !in.text(&s.refusal) || !in.number(&cells) || cells > quint64(in.left()) / 12)
            return false;
        s.cells.reserve(qsizetype(cells));
        for (quint32 k = 0; k < cells; ++k) {
            quint32 row = 0, column = 0;
            SheetCell c;
            if (!in.number(&row) || !in.number(&column) || !in.text(&c.text))
                return false;
            if (row >= quint32(limits::kMaxRows) || column >= quint32(limits::kMaxColumns))
                return false;
            c.row = int(row);
            c.column = int(column);
            s.cells.append(std::move(c));
        }
        book->sheets.append(std::move(s));
    }
    return in.left() == 0;
}

} // namespace excel
