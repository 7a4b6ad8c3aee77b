#include "platform/excel/Workbook.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace excel {

// The stream: "QSR2", then records, each a tag byte and its fields; numbers are 32-bit little
// endian (the thousandths 16-bit), a text is its UTF-8 length and bytes.
//   'U' refusal         the file is no workbook we can read (only first, only the end follows)
//   'S' name            a sheet begins
//   'C' row column text a cell of the sheet begun last
//   'R' refusal         that sheet cannot be read: its cells are dropped
//   'P' thousandths     how far the reading is
//   'E'                 the end: the whole workbook was written

namespace {

const char kMagic[4] = {'Q', 'S', 'R', '2'};
constexpr qsizetype kBlockBytes = 64 * 1024;
// A sheet's name and a refusal are short; a longer one is damage.
constexpr quint32 kMaxNameBytes = 64 * 1024;
// UTF-8 takes at most three bytes for each UTF-16 unit the reader counts.
constexpr qint64 kMaxTextBytes = 3 * limits::kMaxTextChars;

bool blankText(const char* p, quint32 n)
{
    bool ascii = true;
    for (quint32 i = 0; i < n; ++i) {
        const uchar b = uchar(p[i]);
        if (b >= 0x80) {
            ascii = false;
            break;
        }
        if (b != ' ' && (b < '\t' || b > '\r'))
            return false;
    }
    return ascii || QString::fromUtf8(p, qsizetype(n)).trimmed().isEmpty();
}

} // namespace

bool SheetData::isBlank(const Cell& c) const
{
    return blankText(text.constData() + c.offset, c.length);
}

// ---------------------------------------------------------------- writer

WorkbookWriter::WorkbookWriter(std::function<bool(const QByteArray&)> flush) : m_flush(std::move(flush))
{
    m_block.reserve(kBlockBytes + 1024);
    m_block.append(kMagic, 4);
}

void WorkbookWriter::put(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    m_block.append(b, 4);
}

void WorkbookWriter::put(const QString& s)
{
    const QByteArray u = s.toUtf8();
    put(quint32(u.size()));
    m_block.append(u);
}

void WorkbookWriter::flushIfFull()
{
    if (m_block.size() < kBlockBytes)
        return;
    m_ok = m_ok && m_flush(m_block);
    m_block.clear();
}

void WorkbookWriter::unreadable(const QString& refusal)
{
    m_block.append('U');
    put(refusal.left(int(kMaxNameBytes / 4)));
    flushIfFull();
}

void WorkbookWriter::beginSheet(const QString& name)
{
    m_block.append('S');
    put(name.left(int(kMaxNameBytes / 4)));
    flushIfFull();
}

void WorkbookWriter::cell(int row, int column, const QString& text)
{
    m_block.append('C');
    put(quint32(row));
    put(quint32(column));
    put(text);
    flushIfFull();
}

void WorkbookWriter::refuseSheet(const QString& refusal)
{
    m_block.append('R');
    put(refusal.left(int(kMaxNameBytes / 4)));
    flushIfFull();
}

void WorkbookWriter::progress(int permille)
{
    permille = std::clamp(permille, 0, 1000);
    if (permille == m_permille)
        return;
    m_permille = permille;
    char b[2];
    qToLittleEndian(quint16(permille), b);
    m_block.append('P');
    m_block.append(b, 2);
    flushIfFull();
}

bool WorkbookWriter::finish()
{
    m_block.append('E');
    m_ok = m_ok && m_flush(m_block);
    m_block.clear();
    return m_ok;
}

// ---------------------------------------------------------------- decoder

WorkbookDecoder::WorkbookDecoder() = default;

quint32 WorkbookDecoder::number(qsizetype at) const
{
    return qFromLittleEndian<quint32>(m_pending.constData() + m_pos + at);
}

bool WorkbookDecoder::fail()
{
    m_state = State::Damaged;
    m_pending.clear();
    m_pos = 0;
    m_book = Workbook();
    return false;
}

bool WorkbookDecoder::feed(const char* data, qsizetype size)
{
    if (m_state == State::Damaged)
        return false;
    if (size <= 0)
        return true;
    if (m_state == State::Ended)
        return fail(); // nothing may follow the end
    // What was taken goes; what is left of a record waits for the rest.
    if (m_pos > 0) {
        m_pending.remove(0, m_pos);
        m_pos = 0;
    }
    m_pending.append(data, size);
    if (m_state == State::Magic) {
        if (!need(4))
            return true;
        if (std::memcmp(m_pending.constData(), kMagic, 4) != 0)
            return fail();
        m_pos = 4;
        m_state = State::Records;
    }
    while (m_state != State::Damaged && m_state != State::Ended && need(1) && record()) {
    }
    if (m_state == State::Damaged)
        return false;
    if (m_state == State::Ended && m_pos != m_pending.size())
        return fail();
    return true;
}

// Takes one whole record; false when it is not all there yet (or it is damaged: m_state says).
bool WorkbookDecoder::record()
{
    const char tag = m_pending.at(m_pos);
    // A text after `at` bytes of fields: its length, checked against `most` before it is awaited.
    auto text = [&](qsizetype at, quint32 most, quint32* length) {
        if (!need(at + 4))
            return false;
        *length = number(at);
        if (*length > most) {
            fail();
            return false;
        }
        return need(at + 4 + qsizetype(*length));
    };
    auto textAt = [&](qsizetype at, quint32 length) {
        return QString::fromUtf8(m_pending.constData() + m_pos + at, qsizetype(length));
    };
    quint32 length = 0;
    if (m_state == State::AfterUnreadable && tag != 'E')
        return fail();
    switch (tag) {
    case 'C': {
        if (!m_sheetOpen || m_cells >= limits::kMaxCells)
            return fail();
        if (!text(9, quint32(std::min<qint64>(kMaxTextBytes - m_textBytes, 0xFFFFFFFF)), &length))
            return false;
        const quint32 row = number(1), column = number(5);
        if (row >= quint32(limits::kMaxRows) || column >= quint32(limits::kMaxColumns))
            return fail();
        SheetData& s = m_book.sheets.last();
        s.cells.append({row << SheetData::kColumnBits | column, quint32(s.text.size()), length});
        s.text.append(m_pending.constData() + m_pos + 13, qsizetype(length));
        ++m_cells;
        m_textBytes += length;
        m_pos += 13 + qsizetype(length);
        return true;
    }
    case 'S': {
        if (m_book.sheets.size() >= limits::kMaxSheets)
            return fail();
        if (!text(1, kMaxNameBytes, &length))
            return false;
        SheetData s;
        s.name = textAt(5, length);
        m_book.sheets.append(std::move(s));
        m_sheetOpen = true;
        m_pos += 5 + qsizetype(length);
        return true;
    }
    case 'R': {
        if (!m_sheetOpen)
            return fail();
        if (!text(1, kMaxNameBytes, &length))
            return false;
        SheetData& s = m_book.sheets.last();
        s.refusal = textAt(5, length);
        s.cells = {};
        s.text = {};
        m_sheetOpen = false;
        m_pos += 5 + qsizetype(length);
        return true;
    }
    case 'U': {
        if (!m_book.sheets.isEmpty())
            return fail();
        if (!text(1, kMaxNameBytes, &length))
            return false;
        m_book.unreadable = true;
        m_book.refusal = textAt(5, length);
        m_state = State::AfterUnreadable;
        m_pos += 5 + qsizetype(length);
        return true;
    }
    case 'P': {
        if (!need(3))
            return false;
        const quint16 p = qFromLittleEndian<quint16>(m_pending.constData() + m_pos + 1);
        if (p > 1000)
            return fail();
        m_permille = p;
        m_pos += 3;
        return true;
    }
    case 'E':
        m_state = State::Ended;
        m_pos += 1;
        return true;
    default:
        return fail();
    }
}

Workbook WorkbookDecoder::take()
{
    if (!complete())
        return {};
    Workbook book = std::move(m_book);
    m_book = Workbook();
    m_pending = QByteArray();
    m_pos = 0;
    for (SheetData& s : book.sheets) {
        // In place order; of two cells in one place the later one (its text further on) stays.
        std::sort(s.cells.begin(), s.cells.end(), [](const SheetData::Cell& a, const SheetData::Cell& b) {
            return a.place != b.place ? a.place < b.place : a.offset < b.offset;
        });
        qsizetype kept = 0;
        for (qsizetype i = 0; i < s.cells.size(); ++i) {
            if (i + 1 < s.cells.size() && s.cells[i + 1].place == s.cells[i].place)
                continue;
            s.cells[kept++] = s.cells[i];
        }
        s.cells.resize(kept);
        s.cells.squeeze();
        s.text.squeeze();
        for (const SheetData::Cell& c : std::as_const(s.cells)) {
            if (s.isBlank(c))
                continue;
            if (s.firstRow < 0)
                s.firstRow = c.row();
            s.lastRow = c.row();
        }
    }
    return book;
}

} // namespace excel
