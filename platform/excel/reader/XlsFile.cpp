#include "platform/excel/reader/XlsFile.h"

#include "platform/excel/reader/CompoundFile.h"

#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace excel {

// The workbook stream of an .xls is a run of BIFF8 records (type, length, data). The globals
// come first (formats, cell styles, the shared strings, the sheets and where each starts); each
// sheet follows as its own run from BOF to EOF. Every read below is checked against the record
// it reads from: a damaged file ends a sheet or the workbook with a refusal, never out of bounds.

namespace {

enum Record : quint16 {
    Formula = 0x0006,
    Eof = 0x000A,
    FilePass = 0x002F,
    DateMode = 0x0022,
    Continue = 0x003C,
    BoundSheet = 0x0085,
    MulRk = 0x00BD,
    RString = 0x00D6,
    Xf = 0x00E0,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    Number = 0x0203,
    Label = 0x0204,
    BoolErr = 0x0205,
    String = 0x0207,
    Rk = 0x027E,
    Format = 0x041E,
    Bof = 0x0809,
};

struct RecordView {
    quint16 type = 0;
    QByteArrayView data;
};

// The records of a stream from an offset on.
class Records {
public:
    Records(const QByteArray& stream, qsizetype from) : m_stream(stream), m_pos(from) {}
    // The next record; false at the end of the stream or on a record that runs past it.
    bool next(RecordView* r)
    {
        if (m_pos < 0 || m_pos + 4 > m_stream.size())
            return false;
        const uchar* p = reinterpret_cast<const uchar*>(m_stream.constData()) + m_pos;
        const quint16 type = qFromLittleEndian<quint16>(p);
        const quint16 length = qFromLittleEndian<quint16>(p + 2);
        if (m_pos + 4 + length > m_stream.size())
            return false;
        r->type = type;
        r->data = QByteArrayView(m_stream.constData() + m_pos + 4, length);
        m_pos += 4 + length;
        return true;
    }
    qsizetype position() const { return m_pos; }
    // The type of the record that follows, without taking it; 0 at the end.
    quint16 peek() const
    {
        if (m_pos < 0 || m_pos + 4 > m_stream.size())
            return 0;
        return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(m_stream.constData()) + m_pos);
    }

private:
    const QByteArray& m_stream;
    qsizetype m_pos;
};

// Reads across a record and the CONTINUE records after it, as strings in BIFF8 run on.
class Input {
public:
    void add(QByteArrayView part) { m_parts << part; }

    bool u8(quint8* v) { return raw(v, 1); }
    bool u16(quint16* v)
    {
        uchar b[2];
        if (!raw(b, 2))
            return false;
        *v = qFromLittleEndian<quint16>(b);
        return true;
    }
    bool u32(quint32* v)
    {
        uchar b[4];
        if (!raw(b, 4))
            return false;
        *v = qFromLittleEndian<quint32>(b);
        return true;
    }
    bool f64(double* v)
    {
        uchar b[8];
        if (!raw(b, 8))
            return false;
        const quint64 bits = qFromLittleEndian<quint64>(b);
        std::memcpy(v, &bits, 8);
        return true;
    }
    bool skip(quint64 n)
    {
        while (n > 0) {
            if (!ensure())
                return false;
            const qsizetype step = qsizetype(std::min<quint64>(n, quint64(left())));
            m_pos += step;
            n -= quint64(step);
        }
        return true;
    }

    // A string of BIFF8: a character count (one or two bytes), option flags, then the characters,
    // one byte each or UTF-16; rich-text runs and phonetic data after them are skipped.
    bool unicodeString(QString* out, bool shortCount = false)
    {
        quint16 count = 0;
        if (shortCount) {
            quint8 c = 0;
            if (!u8(&c))
                return false;
            count = c;
        } else if (!u16(&count)) {
            return false;
        }
        quint8 flags = 0;
        if (!u8(&flags))
            return false;
        quint16 runs = 0;
        quint32 phonetic = 0;
        if ((flags & 0x08) && !u16(&runs))
            return false;
        if ((flags & 0x04) && !u32(&phonetic))
            return false;
        bool wide = flags & 0x01;
        out->clear();
        out->reserve(count);
        for (quint32 done = 0; done < count;) {
            if (left() == 0) {
                // Characters that run on into a CONTINUE record start it with their own flags.
                if (m_part + 1 >= m_parts.size())
                    return false;
                ++m_part;
                m_pos = 0;
                quint8 f = 0;
                if (!raw(&f, 1))
                    return false;
                wide = f & 0x01;
            }
            const qsizetype width = wide ? 2 : 1;
            const qsizetype fit = std::min<qsizetype>(qsizetype(count - done), left() / width);
            if (fit == 0)
                return false; // half a character at the end of a part
            const char* p = m_parts[m_part].data() + m_pos;
            if (wide) {
                for (qsizetype i = 0; i < fit; ++i)
                    out->append(QChar(qFromLittleEndian<quint16>(p + 2 * i)));
            } else {
                out->append(QString::fromLatin1(p, fit));
            }
            m_pos += fit * width;
            done += quint32(fit);
        }
        return skip(quint64(runs) * 4 + phonetic);
    }

private:
    qsizetype left() const { return m_parts[m_part].size() - m_pos; }
    // Moves on to the next part when this one is used up; false at the end of the last.
    bool ensure()
    {
        while (m_part < m_parts.size() && m_pos >= m_parts[m_part].size()) {
            if (m_part + 1 >= m_parts.size())
                return false;
            ++m_part;
            m_pos = 0;
        }
        return m_part < m_parts.size();
    }
    bool raw(void* out, qsizetype n)
    {
        uchar* o = static_cast<uchar*>(out);
        while (n > 0) {
            if (!ensure())
                return false;
            const qsizetype step = std::min(n, left());
            std::memcpy(o, m_parts[m_part].data() + m_pos, size_t(step));
            o += step;
            m_pos += step;
            n -= step;
        }
        return true;
    }

    QList<QByteArrayView> m_parts;
    qsizetype m_part = 0;
    qsizetype m_pos = 0;
};

// A record and the CONTINUE records that follow it, as one input.
Input withContinues(const RecordView& first, Records* records)
{
    Input in;
    in.add(first.data);
    RecordView r;
    while (records->peek() == Continue && records->next(&r))
        in.add(r.data);
    return in;
}

Input single(QByteArrayView data)
{
    Input in;
    in.add(data);
    return in;
}

// An RK number: a 30-bit integer or the high 30 bits of a double, possibly hundredths.
double rkValue(quint32 rk)
{
    double v = 0;
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#N/A");
    }
}

struct Globals {
    bool date1904 = false;
    QList<int> xfKinds;           // per cell style: a StyleKind
    QStringList sharedStrings;
    struct Sheet {
        QString name;
        quint32 offset = 0;
    };
    QList<Sheet> sheets;
};

bool readGlobals(const QByteArray& stream, Globals* g, QString* refusal, const QString& shown)
{
    Records records(stream, 0);
    RecordView r;
    if (!records.next(&r) || r.type != Bof || r.data.size() < 4 || qFromLittleEndian<quint16>(r.data.data()) != 0x0600)
        return false; // only BIFF8 (Excel 97 and later) workbooks
    QHash<int, QString> formats;
    QList<int> xfFormats;
    qint64 chars = 0;
    while (records.next(&r) && r.type != Eof) {
        switch (r.type) {
        case FilePass:
            *refusal = QStringLiteral("Excel文件 %1 设有密码，请取消密码后再导入！").arg(shown);
            return false;
        case DateMode: {
            quint16 mode = 0;
            Input in = single(r.data);
            g->date1904 = in.u16(&mode) && mode == 1;
            break;
        }
        case Format: {
            Input in = single(r.data);
            quint16 id = 0;
            QString code;
            if (in.u16(&id) && in.unicodeString(&code))
                formats.insert(id, code);
            break;
        }
        case Xf: {
            Input in = single(r.data);
            quint16 font = 0, format = 0;
            if (in.u16(&font) && in.u16(&format))
                xfFormats << format;
            break;
        }
        case Sst: {
            Input in = withContinues(r, &records);
            quint32 total = 0, unique = 0;
            if (!in.u32(&total) || !in.u32(&unique))
                return false;
            for (quint32 i = 0; i < unique; ++i) {
                QString s;
                if (!in.unicodeString(&s))
                    break; // a count beyond the strings there: keep those read
                chars += s.size();
                if (chars > limits::kMaxTextChars) {
                    *refusal = tooMuchTextMessage(shown);
                    return false;
                }
                g->sharedStrings << s;
            }
            break;
        }
        case BoundSheet: {
            Input in = single(r.data);
            quint32 offset = 0;
            quint8 state = 0, kind = 0;
            QString name;
            if (!in.u32(&offset) || !in.u8(&state) || !in.u8(&kind) || !in.unicodeString(&name, true))
                return false;
            if (kind == 0) // worksheets only: chart and macro sheets have no cells to import
                g->sheets << Globals::Sheet{name, offset};
            break;
        }
        default:
            break;
        }
    }
    for (const int id : xfFormats)
        g->xfKinds << formatKind(id, formats.value(id));
    return true;
}

class SheetReader {
public:
    SheetReader(const Globals& g, CellCollector* out) : m_g(g), m_out(out) {}

    bool read(const QByteArray& stream, quint32 offset)
    {
        Records records(stream, qsizetype(offset));
        m_records = &records;
        const struct Forget {
            const Records** at;
            ~Forget() { *at = nullptr; }
        } forget{&m_records};
        RecordView r;
        if (!records.next(&r) || r.type != Bof)
            return false;
        int depth = 1; // a chart inside the sheet is a BOF..EOF run of its own
        while (depth > 0) {
            if (!records.next(&r))
                return false;
            if (r.type == Bof) {
                ++depth;
            } else if (r.type == Eof) {
                --depth;
            } else if (depth == 1 && !cell(r, &records)) {
                return false;
            }
        }
        return true;
    }

    // How far into the workbook stream the sheet's reading is.
    qsizetype position() const { return m_records ? m_records->position() : 0; }

private:
    QString number(double v, quint16 xf) const
    {
        const int kind = xf < m_g.xfKinds.size() ? m_g.xfKinds[xf] : int(StyleKind::Number);
        return kind == StyleKind::Number ? numberText(v) : dateText(serialDateTime(v, m_g.date1904), kind);
    }

    bool cell(const RecordView& r, Records* records)
    {
        if (r.type == String) {
            // The text result of the formula just before.
            if (m_pendingRow < 0)
                return true;
            Input in = withContinues(r, records);
            QString s;
            if (!in.unicodeString(&s))
                return false;
            const int row = m_pendingRow;
            m_pendingRow = -1;
            return m_out->put(row, m_pendingColumn, s);
        }
        if (r.type != LabelSst && r.type != Label && r.type != RString && r.type != Number && r.type != Rk
            && r.type != MulRk && r.type != BoolErr && r.type != Formula)
            return true;
        m_pendingRow = -1;
        Input in = single(r.data);
        quint16 row = 0, col = 0, xf = 0;
        if (!in.u16(&row) || !in.u16(&col))
            return false;
        if (r.type == MulRk) {
            // Several RK cells of a row: (style, value) pairs, then the last column.
            const qsizetype pairs = (r.data.size() - 6) / 6;
            for (qsizetype i = 0; i < pairs; ++i) {
                quint32 rk = 0;
                if (!in.u16(&xf) || !in.u32(&rk) || !m_out->put(row, int(col) + int(i), number(rkValue(rk), xf)))
                    return false;
            }
            return true;
        }
        if (!in.u16(&xf))
            return false;
        QString text;
        switch (r.type) {
        case LabelSst: {
            quint32 index = 0;
            if (!in.u32(&index))
                return false;
            text = m_g.sharedStrings.value(qsizetype(index));
            break;
        }
        case Label:
        case RString:
            if (!in.unicodeString(&text))
                return false;
            break;
        case Number: {
            double v = 0;
            if (!in.f64(&v))
                return false;
            text = number(v, xf);
            break;
        }
        case Rk: {
            quint32 rk = 0;
            if (!in.u32(&rk))
                return false;
            text = number(rkValue(rk), xf);
            break;
        }
        case BoolErr: {
            quint8 value = 0, isError = 0;
            if (!in.u8(&value) || !in.u8(&isError))
                return false;
            text = isError ? errorText(value) : (value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            break;
        }
        case Formula: {
            // The formula's last result, as the spreadsheet showed it when it saved the file.
            quint32 low = 0, high = 0;
            if (!in.u32(&low) || !in.u32(&high))
                return false;
            const uchar result[3] = {uchar(low), uchar(low >> 8), uchar(low >> 16)};
            if ((high >> 16) != 0xFFFF) {
                const quint64 bits = (quint64(high) << 32) | low;
                double v = 0;
                std::memcpy(&v, &bits, 8);
                text = number(v, xf);
            } else if (result[0] == 0) { // text: it follows in a STRING record
                m_pendingRow = row;
                m_pendingColumn = col;
            } else if (result[0] == 1) {
                text = result[2] ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (result[0] == 2) {
                text = errorText(result[2]);
            }
            break;
        }
        default:
            break;
        }
        return m_out->put(row, col, text);
    }

    const Globals& m_g;
    CellCollector* m_out;
    int m_pendingRow = -1;
    int m_pendingColumn = -1;
    const Records* m_records = nullptr;
};

} // namespace

bool readXlsFile(const QString& fileName, WorkbookWriter* out, CellBudget* budget, QString* refusal)
{
    const QString shown = QFileInfo(fileName).fileName();
    QByteArray stream;
    if (!readCompoundStream(fileName, QStringLiteral("Workbook"), limits::kMaxFileBytes, &stream))
        return false;
    Globals g;
    if (!readGlobals(stream, &g, refusal, shown))
        return false;
    if (g.sheets.size() > limits::kMaxSheets) {
        *refusal = tooManySheetsMessage(shown);
        return false;
    }
    for (const Globals::Sheet& sheet : g.sheets) {
        out->beginSheet(sheet.name);
        CellCollector cells(out, budget, shown, sheet.name);
        SheetReader reader(g, &cells);
        cells.setProgress([&] { return int(reader.position() * 1000 / std::max<qsizetype>(stream.size(), 1)); });
        if (!reader.read(stream, sheet.offset) && cells.refusal().isEmpty())
            cells.setRefusal(damagedSheetMessage(shown, sheet.name));
        if (!cells.refusal().isEmpty())
            out->refuseSheet(cells.refusal());
    }
    return true;
}

} // namespace excel
