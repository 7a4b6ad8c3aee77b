#include "platform/excel/ExcelReader.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QXmlStreamReader>

#include <freexl.h>
#include <minizip/unzip.h>

#include <cmath>

namespace excel {

// ---------------------------------------------------------------- SheetTable

int SheetTable::columnOf(const QString& header) const
{
    const QString h = header.trimmed();
    if (h.isEmpty())
        return -1;
    for (int i = 0; i < headers.size(); ++i) {
        if (headers[i].compare(h, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString SheetTable::firstMissing(const QStringList& required) const
{
    for (const QString& h : required) {
        if (!hasHeader(h))
            return h;
    }
    return QString();
}

QString SheetTable::value(int row, const QString& header) const
{
    const int c = columnOf(header);
    if (c < 0 || row < 0 || row >= rows.size())
        return QString();
    const QStringList& r = rows[row];
    return c < r.size() ? r[c] : QString();
}

bool SheetTable::isBlankRow(int row) const
{
    if (row < 0 || row >= rows.size())
        return true;
    for (const QString& cell : rows[row]) {
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- cell values

namespace {

// Largest part of a workbook we unpack; a real clinic sheet is a few hundred kilobytes.
constexpr qint64 kMaxPartSize = 256LL * 1024 * 1024;
// Largest sheet we lay out as a grid.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

enum StyleKind { Number = 0, Date = 1, DateTime = 2, Time = 3 };

// A number as the operator would type it: its value, no grouping, no exponent for ordinary sizes,
// and no binary noise (15 significant digits, as the spreadsheet itself shows).
QString numberText(double v)
{
    if (!std::isfinite(v))
        return QString();
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    QString s = QString::number(v, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        const int exponent = int(std::floor(std::log10(std::fabs(v))));
        const int decimals = std::clamp(14 - exponent, 0, 30);
        s = QString::number(v, 'f', decimals);
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
    }
    return s;
}

// A serial day number of the workbook as a date and time; invalid when out of range.
QDateTime serialDateTime(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0) // 9999-12-31
        return QDateTime();
    double days = std::floor(serial);
    qint64 seconds = qint64(std::llround((serial - days) * 86400.0));
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    QDate d;
    if (date1904)
        d = QDate(1904, 1, 1).addDays(qint64(days));
    else if (days < 60) // the 1900 system counts a 29 February 1900 that never was
        d = QDate(1899, 12, 31).addDays(qint64(days));
    else
        d = QDate(1899, 12, 30).addDays(qint64(days));
    return QDateTime(d, QTime(0, 0).addSecs(int(seconds)));
}

QString dateText(const QDateTime& dt, int kind)
{
    if (!dt.isValid())
        return QString();
    if (kind == Time)
        return dt.time().toString(QStringLiteral("HH:mm:ss"));
    if (kind == DateTime && dt.time() != QTime(0, 0))
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Whether a number format shows a date, a time, both or neither.
int formatKind(int numFmtId, const QString& code)
{
    if ((numFmtId >= 14 && numFmtId <= 17) || (numFmtId >= 27 && numFmtId <= 31) || (numFmtId >= 34 && numFmtId <= 36)
        || (numFmtId >= 50 && numFmtId <= 58))
        return Date;
    if (numFmtId == 22)
        return DateTime;
    if ((numFmtId >= 18 && numFmtId <= 21) || (numFmtId >= 32 && numFmtId <= 33) || (numFmtId >= 45 && numFmtId <= 47))
        return Time;
    if (code.isEmpty())
        return Number;
    // Look at the first section only, without quoted text, escaped characters and [..] parts
    // (colours, locales, currency); elapsed time "[h]" still counts as time.
    QString plain;
    bool elapsed = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('"')) {
            const int end = int(code.indexOf(QLatin1Char('"'), i + 1));
            if (end < 0)
                break;
            i = end;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const int end = int(code.indexOf(QLatin1Char(']'), i + 1));
            if (end < 0)
                break;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (inner == QLatin1String("h") || inner == QLatin1String("hh") || inner == QLatin1String("m")
                || inner == QLatin1String("mm") || inner == QLatin1String("s") || inner == QLatin1String("ss"))
                elapsed = true;
            i = end;
        } else {
            plain += c.toLower();
        }
    }
    const bool hasDate = plain.contains(QLatin1Char('y')) || plain.contains(QLatin1Char('d'));
    const bool hasTime = elapsed || plain.contains(QLatin1Char('h')) || plain.contains(QLatin1Char('s'));
    if (hasDate && hasTime)
        return DateTime;
    if (hasDate)
        return Date;
    if (hasTime)
        return Time;
    return Number;
}

// "B12" -> column 1 (zero based); -1 when the reference has no letters.
int columnFromRef(const QString& ref)
{
    int col = 0;
    int letters = 0;
    for (const QChar c : ref) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            col = col * 26 + (u - u'A' + 1);
        else if (u >= u'a' && u <= u'z')
            col = col * 26 + (u - u'a' + 1);
        else
            break;
        if (++letters > 3)
            return -1;
    }
    return letters ? col - 1 : -1;
}

int rowFromRef(const QString& ref)
{
    int i = 0;
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    return ok ? r - 1 : -1;
}

// Joins a relationship target onto the folder of the part that names it.
QString resolvePart(const QString& baseDir, const QString& target)
{
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : baseDir + target;
    QStringList out;
    for (const QString& seg : path.split(QLatin1Char('/'))) {
        if (seg == QLatin1String(".."))
        {
            if (!out.isEmpty())
                out.removeLast();
        } else if (!seg.isEmpty() && seg != QLatin1String(".")) {
            out << seg;
        }
    }
    return out.join(QLatin1Char('/'));
}

struct Relationship {
    QString type;
    QString target;
};

QHash<QString, Relationship> readRelationships(const QByteArray& xml, const QString& baseDir)
{
    QHash<QString, Relationship> rels;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("Relationship")) {
            const auto a = r.attributes();
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            rels.insert(a.value(QLatin1String("Id")).toString(),
                        {a.value(QLatin1String("Type")).toString(),
                         resolvePart(baseDir, a.value(QLatin1String("Target")).toString())});
        }
    }
    return rels;
}

// Drops blank rows at the end of a sheet.
void tidyGrid(QList<QStringList>* cells)
{
    auto blank = [](const QStringList& row) {
        for (const QString& c : row) {
            if (!c.trimmed().isEmpty())
                return false;
        }
        return true;
    };
    while (!cells->isEmpty() && blank(cells->last()))
        cells->removeLast();
}

} // namespace

// ---------------------------------------------------------------- ExcelReader

ExcelReader::~ExcelReader() { close(); }

void ExcelReader::close()
{
    if (m_xls) {
        freexl_close(m_xls);
        m_xls = nullptr;
    }
    if (m_zip) {
        unzClose(static_cast<unzFile>(m_zip));
        m_zip = nullptr;
    }
    m_open = false;
    m_format = Format::None;
    m_sheetNames.clear();
    m_sheetParts.clear();
    m_sharedStrings.clear();
    m_styleKinds.clear();
    m_date1904 = false;
}

bool ExcelReader::fail(Error e, const QString& missing, const QString& message)
{
    m_error = e;
    m_missing = missing;
    m_errorString = message;
    return false;
}

QString ExcelReader::missingHeaderMessage(const QString& header)
{
    return QStringLiteral("Execl文件缺少表头 %1 ,请到Excel文件增加该表头！").arg(header);
}

bool ExcelReader::open(const QString& fileName)
{
    close();
    m_fileName = fileName;
    m_error = Error::None;
    m_missing.clear();
    m_errorString.clear();
    const QString shown = QFileInfo(fileName).fileName();
    QFile f(fileName);
    if (fileName.trimmed().isEmpty() || !QFileInfo(fileName).isFile())
        return fail(Error::FileMissing, fileName, QStringLiteral("找不到Excel文件 %1 ！").arg(fileName));
    QByteArray magic;
    if (f.open(QIODevice::ReadOnly))
        magic = f.read(8);
    f.close();
    const QString unreadable = QStringLiteral("无法读取Excel文件 %1 ，请确认它是完好的Excel表格(.xls或.xlsx)！").arg(shown);
    bool ok = false;
    if (magic.startsWith(QByteArray("PK\x03\x04", 4))) {
        m_format = Format::Xlsx;
        ok = openXlsx();
    } else if (magic.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
        m_format = Format::Xls;
        ok = openXls();
    }
    if (!ok) {
        close();
        // freexl cannot read every .xls (one with empty text cells among them); .xlsx always works.
        return fail(Error::Unreadable, fileName,
                    m_format == Format::Xls ? unreadable + QStringLiteral("可将其另存为.xlsx格式后再导入。") : unreadable);
    }
    m_open = true;
    return true;
}

int ExcelReader::sheetIndex(const QString& name) const
{
    const QString n = name.trimmed();
    for (int i = 0; i < m_sheetNames.size(); ++i) {
        if (m_sheetNames[i].compare(n, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool ExcelReader::readSheet(const QString& name, SheetTable* out, const QStringList& required)
{
    m_error = Error::None;
    m_missing.clear();
    m_errorString.clear();
    *out = SheetTable();
    if (!m_open)
        return fail(Error::Unreadable, m_fileName, QStringLiteral("无法读取Excel文件 %1 ！").arg(m_fileName));
    const int index = sheetIndex(name);
    if (index < 0)
        return fail(Error::SheetMissing, name,
                    QStringLiteral("Excel文件中没有名为 %1 的工作表！").arg(name.trimmed()));
    QList<QStringList> cells;
    const bool ok = m_format == Format::Xls ? readXlsSheet(index, &cells) : readXlsxSheet(index, &cells);
    if (!ok)
        return fail(Error::Unreadable, m_sheetNames[index],
                    QStringLiteral("无法读取Excel文件 %1 的工作表 %2 ！")
                        .arg(QFileInfo(m_fileName).fileName(), m_sheetNames[index]));
    tidyGrid(&cells);
    out->sheetName = m_sheetNames[index];
    int first = 0;
    while (first < cells.size()) {
        bool blank = true;
        for (const QString& c : cells[first])
            blank = blank && c.trimmed().isEmpty();
        if (!blank)
            break;
        ++first;
    }
    if (first < cells.size()) {
        out->headerRow = first;
        for (const QString& h : cells[first])
            out->headers << h.trimmed();
        out->rows = cells.mid(first + 1);
    }
    const QString missing = out->firstMissing(required);
    if (!missing.isEmpty())
        return fail(Error::HeaderMissing, missing, missingHeaderMessage(missing));
    return true;
}

// ---------------------------------------------------------------- .xls

bool ExcelReader::openXls()
{
    const QByteArray path = QFile::encodeName(m_fileName);
    const void* handle = nullptr;
    if (freexl_open(path.constData(), &handle) != FREEXL_OK || !handle) {
        if (handle)
            freexl_close(handle);
        return false;
    }
    m_xls = handle;
    unsigned int info = 0;
    if (freexl_get_info(m_xls, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return false;
    unsigned int count = 0;
    if (freexl_get_info(m_xls, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return false;
    for (unsigned int i = 0; i < count && i < 65535; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(m_xls, static_cast<unsigned short>(i), &name) != FREEXL_OK)
            return false;
        m_sheetNames << QString::fromUtf8(name ? name : "");
    }
    return true;
}

bool ExcelReader::readXlsSheet(int index, QList<QStringList>* cells)
{
    if (freexl_select_active_worksheet(m_xls, static_cast<unsigned short>(index)) != FREEXL_OK)
        return false;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(m_xls, &rows, &columns) != FREEXL_OK)
        return false;
    if (rows > unsigned(kMaxRows) || columns > kMaxColumns)
        return false;
    cells->reserve(int(rows));
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList row;
        row.reserve(columns);
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(m_xls, r, c, &v) != FREEXL_OK)
                return false;
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = numberText(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                text = QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
                break;
            case FREEXL_CELL_DATETIME:
                text = QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
                if (text.endsWith(QLatin1String(" 00:00:00")))
                    text.chop(9);
                break;
            default:
                break;
            }
            row << text;
        }
        cells->append(row);
    }
    return true;
}

// ---------------------------------------------------------------- .xlsx

bool ExcelReader::zipEntry(const QString& name, QByteArray* data) const
{
    data->clear();
    auto zf = static_cast<unzFile>(m_zip);
    if (!zf)
        return false;
    const QByteArray entry = name.toUtf8();
    if (unzLocateFile(zf, entry.constData(), 2) != UNZ_OK)
        return false;
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    if (qint64(info.uncompressed_size) > kMaxPartSize)
        return false;
    if (unzOpenCurrentFile(zf) != UNZ_OK)
        return false;
    data->reserve(qsizetype(info.uncompressed_size));
    char buf[65536];
    bool ok = true;
    for (;;) {
        const int n = unzReadCurrentFile(zf, buf, sizeof buf);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        data->append(buf, n);
        if (data->size() > kMaxPartSize) {
            ok = false;
            break;
        }
    }
    // Closing checks the entry's CRC.
    if (unzCloseCurrentFile(zf) != UNZ_OK)
        ok = false;
    return ok;
}

bool ExcelReader::openXlsx()
{
    const QByteArray path = QFile::encodeName(m_fileName);
    m_zip = unzOpen64(path.constData());
    if (!m_zip)
        return false;

    // The package names its workbook part; Excel and LibreOffice put it at xl/workbook.xml.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    QByteArray xml;
    if (zipEntry(QStringLiteral("_rels/.rels"), &xml)) {
        for (const Relationship& rel : readRelationships(xml, QString())) {
            if (rel.type.endsWith(QLatin1String("/officeDocument")))
                workbookPart = rel.target;
        }
    }
    const int slash = int(workbookPart.lastIndexOf(QLatin1Char('/')));
    const QString baseDir = slash >= 0 ? workbookPart.left(slash + 1) : QString();
    const QString relsPart = baseDir + QStringLiteral("_rels/") + workbookPart.mid(slash + 1) + QStringLiteral(".rels");

    QHash<QString, Relationship> rels;
    if (!zipEntry(relsPart, &xml))
        return false;
    rels = readRelationships(xml, baseDir);

    if (!zipEntry(workbookPart, &xml))
        return false;
    {
        QXmlStreamReader r(xml);
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            const auto a = r.attributes();
            if (r.name() == QLatin1String("workbookPr")) {
                const auto v = a.value(QLatin1String("date1904"));
                m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (r.name() == QLatin1String("sheet")) {
                QString rid;
                for (const QXmlStreamAttribute& at : a) {
                    if (at.name() == QLatin1String("id"))
                        rid = at.value().toString();
                }
                const auto it = rels.constFind(rid);
                // Chart sheets and dialog sheets have no cells to read; only worksheets are listed.
                if (it == rels.constEnd() || !it->type.endsWith(QLatin1String("/worksheet")))
                    continue;
                m_sheetNames << a.value(QLatin1String("name")).toString();
                m_sheetParts << it->target;
            }
        }
        if (r.hasError())
            return false;
    }

    for (const Relationship& rel : rels) {
        if (rel.type.endsWith(QLatin1String("/sharedStrings"))) {
            if (!zipEntry(rel.target, &xml))
                return false;
            QXmlStreamReader r(xml);
            QString current;
            bool inItem = false;
            int phonetic = 0;
            while (!r.atEnd()) {
                r.readNext();
                if (r.isStartElement()) {
                    if (r.name() == QLatin1String("si")) {
                        inItem = true;
                        current.clear();
                    } else if (r.name() == QLatin1String("rPh")) {
                        ++phonetic;
                    } else if (r.name() == QLatin1String("t") && inItem && phonetic == 0) {
                        current += r.readElementText(QXmlStreamReader::IncludeChildElements);
                    }
                } else if (r.isEndElement()) {
                    if (r.name() == QLatin1String("si")) {
                        m_sharedStrings << current;
                        inItem = false;
                    } else if (r.name() == QLatin1String("rPh")) {
                        --phonetic;
                    }
                }
            }
            if (r.hasError())
                return false;
        } else if (rel.type.endsWith(QLatin1String("/styles"))) {
            if (!zipEntry(rel.target, &xml))
                return false;
            QXmlStreamReader r(xml);
            QHash<int, QString> codes;
            bool inCellXfs = false;
            while (!r.atEnd()) {
                r.readNext();
                if (r.isStartElement()) {
                    const auto a = r.attributes();
                    if (r.name() == QLatin1String("numFmt")) {
                        codes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                     a.value(QLatin1String("formatCode")).toString());
                    } else if (r.name() == QLatin1String("cellXfs")) {
                        inCellXfs = true;
                    } else if (r.name() == QLatin1String("xf") && inCellXfs) {
                        const int id = a.value(QLatin1String("numFmtId")).toInt();
                        m_styleKinds << formatKind(id, codes.value(id));
                    }
                } else if (r.isEndElement() && r.name() == QLatin1String("cellXfs")) {
                    inCellXfs = false;
                }
            }
            if (r.hasError())
                return false;
        }
    }
    return true;
}

QString ExcelReader::xlsxCellText(const QString& type, int style, const QString& raw) const
{
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int i = raw.trimmed().toInt(&ok);
        return ok && i >= 0 && i < m_sharedStrings.size() ? m_sharedStrings[i] : QString();
    }
    if (type == QLatin1String("str") || type == QLatin1String("inlineStr") || type == QLatin1String("e"))
        return raw;
    if (type == QLatin1String("b"))
        return raw.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == QLatin1String("d")) // ISO 8601 date cells
        return dateText(QDateTime::fromString(raw.trimmed(), Qt::ISODate), DateTime);
    bool ok = false;
    const double v = raw.trimmed().toDouble(&ok);
    if (!ok)
        return raw;
    const int kind = style >= 0 && style < m_styleKinds.size() ? m_styleKinds[style] : int(Number);
    if (kind != Number)
        return dateText(serialDateTime(v, m_date1904), kind);
    return numberText(v);
}

bool ExcelReader::readXlsxSheet(int index, QList<QStringList>* cells)
{
    QByteArray xml;
    if (!zipEntry(m_sheetParts.value(index), &xml))
        return false;
    QXmlStreamReader r(xml);
    int rowIndex = -1;
    int colIndex = -1;
    auto put = [&](int row, int col, const QString& text) {
        if (row < 0 || col < 0 || row >= kMaxRows || col >= kMaxColumns)
            return false;
        if (text.isEmpty())
            return true;
        while (cells->size() <= row)
            cells->append(QStringList());
        QStringList& line = (*cells)[row];
        while (line.size() <= col)
            line << QString();
        line[col] = text;
        return true;
    };
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == QLatin1String("row")) {
            const auto v = r.attributes().value(QLatin1String("r"));
            bool ok = false;
            const int n = v.toInt(&ok);
            rowIndex = ok ? n - 1 : rowIndex + 1;
            colIndex = -1;
        } else if (r.name() == QLatin1String("c")) {
            const auto a = r.attributes();
            const QString ref = a.value(QLatin1String("r")).toString();
            if (!ref.isEmpty()) {
                colIndex = columnFromRef(ref);
                const int rr = rowFromRef(ref);
                if (rr >= 0)
                    rowIndex = rr;
            } else {
                ++colIndex;
            }
            const QString type = a.value(QLatin1String("t")).toString();
            bool styleOk = false;
            const int style = a.value(QLatin1String("s")).toInt(&styleOk);
            QString raw;
            bool haveValue = false;
            // Read the cell's children: <v> the value, <is> an inline string, <f> a formula (skipped).
            while (!r.atEnd()) {
                r.readNext();
                if (r.isEndElement() && r.name() == QLatin1String("c"))
                    break;
                if (!r.isStartElement())
                    continue;
                if (r.name() == QLatin1String("v")) {
                    raw = r.readElementText();
                    haveValue = true;
                } else if (r.name() == QLatin1String("is")) {
                    QString text;
                    int phonetic = 0;
                    while (!r.atEnd()) {
                        r.readNext();
                        if (r.isEndElement() && r.name() == QLatin1String("is"))
                            break;
                        if (r.isStartElement() && r.name() == QLatin1String("rPh"))
                            ++phonetic;
                        else if (r.isEndElement() && r.name() == QLatin1String("rPh"))
                            --phonetic;
                        else if (r.isStartElement() && r.name() == QLatin1String("t") && phonetic == 0)
                            text += r.readElementText(QXmlStreamReader::IncludeChildElements);
                    }
                    raw = text;
                    haveValue = true;
                } else {
                    r.skipCurrentElement();
                }
            }
            if (haveValue && !put(rowIndex, colIndex, xlsxCellText(type, styleOk ? style : -1, raw)))
                return false;
        }
    }
    if (r.hasError())
        return false;
    int width = 0;
    for (const QStringList& row : *cells)
        width = std::max(width, int(row.size()));
    for (QStringList& row : *cells) {
        while (row.size() < width)
            row << QString();
    }
    return true;
}

} // namespace excel
