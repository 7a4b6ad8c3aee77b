/*
 * Turns a workbook file into WorkbookWriter records, choosing the format by its first bytes: a zip
 * package is read here as .xlsx, a compound file goes to readXlsFile, anything else is unreadable.
 * For .xlsx, openXlsx runs first: it finds the workbook part through the package relationships,
 * lists the worksheets and loads shared strings, style kinds and part sizes into Parser. read then
 * streams each worksheet through readXlsxSheet, turning valued cells into text with xlsxCellText
 * for a CellCollector that applies the bounds. Every zip read goes through zipEntry, which counts
 * unpacked bytes for the whole file and leaves its bound message in m_tooLarge.
 */
#include "platform/excel/reader/WorkbookParser.h"

#include "platform/excel/reader/CellText.h"
#include "platform/excel/reader/XlsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>

#include <minizip/unzip.h>

namespace excel {

namespace {

// Largest row number a reference may carry (row 1048576 is the last row of a worksheet).
constexpr qint64 kLastSheetRow = 1048576;

// ---------------------------------------------------------------- references

// A row number of a reference or a row element: digits only, 1 to the last sheet row; -1 otherwise.
int rowNumber(QStringView digits)
{
    // Seven digits cover 1048576, so longer text is refused before the loop; leading zeros pass,
    // "007" is row 7.
    if (digits.isEmpty() || digits.size() > 7)
        return -1;
    qint64 n = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    // Row 0 and rows past the last sheet row give -1.
    return n >= 1 && n <= kLastSheetRow ? int(n) : -1;
}

// "B12" -> column 1, row 11 (zero based); a reference without digits leaves the row alone.
// False unless it is one to three letters within column XFD and an optional row number.
bool parseReference(QStringView ref, int* column, int* row)
{
    int col = 0;
    qsizetype i = 0;
    // At most four letters are read, so a fourth makes i 4 and fails the check below. "AB" gives 1
    // * 26 + 2 = 28, column 27 zero based.
    for (; i < ref.size() && i < 4; ++i) {
        const char16_t u = ref[i].unicode();
        if (u >= u'A' && u <= u'Z')
            col = col * 26 + (u - u'A' + 1);
        else if (u >= u'a' && u <= u'z')
            col = col * 26 + (u - u'a' + 1);
        else
            break;
    }
    if (i == 0 || i > 3 || col > limits::kMaxColumns)
        return false;
    *column = col - 1;
    // A letters-only reference sets the column and leaves *row as it was, so the caller keeps the
    // row of its <row> element.
    if (i == ref.size())
        return true;
    const int r = rowNumber(ref.mid(i));
    if (r < 0)
        return false;
    *row = r - 1;
    return true;
}

// Joins a relationship target onto the folder of the part that names it.
QString resolvePart(const QString& baseDir, const QString& target)
{
    // A leading slash starts at the package root. ".." drops the last segment and is ignored at
    // the root, so a path never climbs above it: base "xl/" with "../docProps/a.xml" gives
    // "docProps/a.xml".
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : baseDir + target;
    QStringList out;
    for (const QString& seg : path.split(QLatin1Char('/'))) {
        if (seg == QLatin1String("..")) {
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

// Maps each relationship Id to its type and resolved part; external targets are no part of the
// package and are skipped. A repeated Id keeps the last one read.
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

// The text of the element just started, its children's text included. Read without recursion:
// a file may nest elements tens of thousands deep.
QString elementText(QXmlStreamReader& r)
{
    QString text;
    // depth counts open elements from the one just started; it reaches 0 at that element's end
    // tag, which is consumed, so the reader stands after it.
    int depth = 1;
    while (depth > 0 && !r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += r.text();
            break;
        default:
            break;
        }
    }
    return text;
}

// The text of a string item (<si> or <is>) just started: its runs' text, without the phonetic
// readings (<rPh>) that East Asian spreadsheets add.
QString stringItemText(QXmlStreamReader& r)
{
    QString text;
    // <t> is read through elementText, which consumes its own end tag, and <rPh> is skipped whole;
    // only other elements, such as runs, change depth, and a <t> inside them is still read.
    int depth = 1;
    while (depth > 0 && !r.atEnd()) {
        r.readNext();
        if (r.isEndElement()) {
            --depth;
        } else if (r.isStartElement()) {
            if (r.name() == QLatin1String("t"))
                text += elementText(r);
            else if (r.name() == QLatin1String("rPh"))
                r.skipCurrentElement();
            else
                ++depth;
        }
    }
    // _xHHHH_ escapes are decoded once the runs are joined.
    return decodeXmlEscapes(text);
}

// ---------------------------------------------------------------- the workbook

class Parser {
public:
    // m_shown, the file name without its folder, is what every message shows.
    explicit Parser(const QString& fileName) : m_fileName(fileName), m_shown(QFileInfo(fileName).fileName()) {}
    ~Parser()
    {
        // The minizip handle opened by openXlsx stays open for all sheet reads and is closed only
        // here.
        if (m_zip)
            unzClose(static_cast<unzFile>(m_zip));
    }

    void read(WorkbookWriter* out);

private:
    bool openXlsx();
    bool readXlsxSheet(int sheet, CellCollector* out);
    bool zipEntry(const QString& name, QByteArray* data);
    QString xlsxCellText(const QString& type, int style, const QString& raw) const;
    QString unreadable() const;

    QString m_fileName;
    QString m_shown;
    // Shared by every sheet's collector, so the bounds count the workbook as a whole.
    CellBudget m_budget;
    QString m_tooLarge;              // set when an unpacked part went beyond its bound
    // .xlsx
    void* m_zip = nullptr;
    // Bytes unpacked by zipEntry so far, all entries together, held against
    // limits::kMaxUnpackedBytes.
    qint64 m_unpacked = 0;
    QStringList m_sheetNames;
    QStringList m_sheetParts;        // zip entry of each sheet
    QList<qint64> m_partSizes;       // their unpacked sizes as the zip states them (for progress)
    QStringList m_sharedStrings;
    // Indexed by a cell's s attribute, in the order of the xf elements inside cellXfs.
    QList<int> m_styleKinds;         // per cell style: a StyleKind
    bool m_date1904 = false;
};

QString Parser::unreadable() const
{
    return QStringLiteral("无法读取Excel文件 %1 ，请确认它是完好的Excel表格(.xls或.xlsx)！").arg(m_shown);
}

void Parser::read(WorkbookWriter* out)
{
    QFile f(m_fileName);
    QByteArray magic;
    // A file that cannot be opened leaves magic empty and ends in the unreadable message; the size
    // bound is checked before anything is unpacked.
    if (f.open(QIODevice::ReadOnly)) {
        magic = f.read(8);
        if (f.size() > limits::kMaxFileBytes) {
            out->unreadable(QStringLiteral("Excel文件 %1 超过 %2 MB，不能导入！")
                                .arg(m_shown).arg(limits::kMaxFileBytes / (1024 * 1024)));
            return;
        }
    }
    f.close();
    if (magic.startsWith(QByteArray("PK\x03\x04", 4))) {
        if (!openXlsx()) {
            out->unreadable(m_tooLarge.isEmpty() ? unreadable() : m_tooLarge);
            return;
        }
        // Each worksheet gets its own collector on the shared budget; m_tooLarge is cleared first
        // so a bound message from openXlsx or an earlier sheet is not given to this one. A refused
        // sheet is reported and the loop goes on with the next.
        for (int i = 0; i < m_sheetNames.size(); ++i) {
            out->beginSheet(m_sheetNames[i]);
            CellCollector cells(out, &m_budget, m_shown, m_sheetNames[i]);
            m_tooLarge.clear();
            // The collector's own refusal comes first, then a zip bound message, and otherwise the
            // sheet is called damaged.
            if (!readXlsxSheet(i, &cells) && cells.refusal().isEmpty())
                cells.setRefusal(m_tooLarge.isEmpty() ? damagedSheetMessage(m_shown, m_sheetNames[i]) : m_tooLarge);
            if (!cells.refusal().isEmpty())
                out->refuseSheet(cells.refusal());
        }
        return;
    }
    if (magic.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
        QString refusal;
        // readXlsFile may give its own refusal; without one the unreadable message gets a further
        // hint appended.
        if (!readXlsFile(m_fileName, out, &m_budget, &refusal))
            out->unreadable(refusal.isEmpty() ? unreadable() + QStringLiteral("可将其另存为.xlsx格式后再导入。") : refusal);
        return;
    }
    out->unreadable(unreadable());
}

bool Parser::zipEntry(const QString& name, QByteArray* data)
{
    data->clear();
    auto zf = static_cast<unzFile>(m_zip);
    if (!zf)
        return false;
    const QByteArray entry = name.toUtf8();
    // Case sensitivity 2 makes minizip compare entry names without case.
    if (unzLocateFile(zf, entry.constData(), 2) != UNZ_OK)
        return false;
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    if (unzOpenCurrentFile(zf) != UNZ_OK)
        return false;
    // The sizes the zip states may lie: what is unpacked is counted as it comes.
    const qint64 allowed = std::min(limits::kMaxPartBytes, limits::kMaxUnpackedBytes - m_unpacked);
    // allowed is the smaller of the per-part bound and what is left of the whole-file bound, and
    // never below 0 since each entry stops at it. The stated size only sizes reserve, clamped to
    // allowed so a false large size takes no memory.
    data->reserve(qsizetype(std::clamp<qint64>(qint64(info.uncompressed_size), 0, allowed)));
    char buf[65536];
    bool ok = true;
    for (;;) {
        const int n = unzReadCurrentFile(zf, buf, sizeof buf);
        if (n <= 0) {
            // 0 is the end of the entry; a negative value is a minizip error.
            ok = n == 0;
            break;
        }
        if (data->size() + n > allowed) {
            // The message names whichever bound applied: the per-part one when it was the smaller.
            m_tooLarge = QStringLiteral("Excel文件 %1 解压后的数据超过 %2 MB，文件可能已损坏，不能导入！")
                             .arg(m_shown)
                             .arg(allowed == limits::kMaxPartBytes ? limits::kMaxPartBytes / (1024 * 1024)
                                                                   : limits::kMaxUnpackedBytes / (1024 * 1024));
            ok = false;
            break;
        }
        data->append(buf, n);
    }
    // Counted even when the read fails, since the bytes were unpacked.
    m_unpacked += data->size();
    // Closing checks the entry's CRC.
    if (unzCloseCurrentFile(zf) != UNZ_OK)
        ok = false;
    // A failed read leaves data empty, so callers never see part of an entry.
    if (!ok)
        data->clear();
    return ok;
}

bool Parser::openXlsx()
{
    const QByteArray path = QFile::encodeName(m_fileName);
    m_zip = unzOpen64(path.constData());
    if (!m_zip)
        return false;

    // The package names its workbook part; Excel and LibreOffice put it at xl/workbook.xml.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    QByteArray xml;
    // A missing or unreadable _rels/.rels is not fatal; the default part is kept.
    if (zipEntry(QStringLiteral("_rels/.rels"), &xml)) {
        for (const Relationship& rel : readRelationships(xml, QString())) {
            if (rel.type.endsWith(QLatin1String("/officeDocument")))
                workbookPart = rel.target;
        }
    }
    const int slash = int(workbookPart.lastIndexOf(QLatin1Char('/')));
    const QString baseDir = slash >= 0 ? workbookPart.left(slash + 1) : QString();
    // "xl/workbook.xml" gives base "xl/" and "xl/_rels/workbook.xml.rels"; a part without a slash
    // has slash -1, so mid(0) keeps the whole name and the base is empty.
    const QString relsPart = baseDir + QStringLiteral("_rels/") + workbookPart.mid(slash + 1) + QStringLiteral(".rels");

    if (!zipEntry(relsPart, &xml))
        return false;
    const QHash<QString, Relationship> rels = readRelationships(xml, baseDir);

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
                // The relationship id is matched by its local name, whatever namespace prefix it
                // carries.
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
    // The sheet count is bounded before any sheet is read.
    if (m_sheetNames.size() > limits::kMaxSheets) {
        m_tooLarge = tooManySheetsMessage(m_shown);
        return false;
    }
    for (const QString& part : std::as_const(m_sheetParts)) {
        unz_file_info64 info;
        const QByteArray entry = part.toUtf8();
        const bool found = unzLocateFile(static_cast<unzFile>(m_zip), entry.constData(), 2) == UNZ_OK
            && unzGetCurrentFileInfo64(static_cast<unzFile>(m_zip), &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
        // Sizes from the zip directory only weight the progress; clamping to 1..kMaxPartBytes
        // keeps every weight positive and a false size from taking over. A part that cannot be
        // found weighs 1.
        m_partSizes << (found ? std::clamp<qint64>(qint64(info.uncompressed_size), 1, limits::kMaxPartBytes) : 1);
    }

    for (const Relationship& rel : rels) {
        if (rel.type.endsWith(QLatin1String("/sharedStrings"))) {
            if (!zipEntry(rel.target, &xml))
                return false;
            QXmlStreamReader r(xml);
            qint64 chars = 0;
            while (!r.atEnd()) {
                r.readNext();
                if (r.isStartElement() && r.name() == QLatin1String("si")) {
                    // m_sharedStrings keeps the order of the <si> elements, which is what an s
                    // cell's index refers to; the text is counted as it grows, so a huge table
                    // stops early.
                    m_sharedStrings << stringItemText(r);
                    chars += m_sharedStrings.last().size();
                    if (chars > limits::kMaxTextChars) {
                        m_tooLarge = tooMuchTextMessage(m_shown);
                        return false;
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
                    // Custom format codes by id; only those read before an xf are known to
                    // formatKind for it. A missing or bad numFmtId reads as 0.
                    if (r.name() == QLatin1String("numFmt")) {
                        codes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                     a.value(QLatin1String("formatCode")).toString());
                    } else if (r.name() == QLatin1String("cellXfs")) {
                        // Only xf elements inside cellXfs are cell styles; inCellXfs keeps others,
                        // such as those of cellStyleXfs, out of m_styleKinds.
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

QString Parser::xlsxCellText(const QString& type, int style, const QString& raw) const
{
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int i = raw.trimmed().toInt(&ok);
        // An index that is no number or lies outside the table gives empty text, which the
        // collector leaves out.
        return ok && i >= 0 && i < m_sharedStrings.size() ? m_sharedStrings[i] : QString();
    }
    // Inline strings were already decoded by stringItemText.
    if (type == QLatin1String("inlineStr"))
        return raw;
    if (type == QLatin1String("str")) // a formula's text result
        return decodeXmlEscapes(raw);
    if (type == QLatin1String("e"))
        return raw;
    if (type == QLatin1String("b"))
        return raw.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == QLatin1String("d")) // ISO 8601 date cells
        return dateText(QDateTime::fromString(raw.trimmed(), Qt::ISODate), DateTime);
    bool ok = false;
    const double v = raw.trimmed().toDouble(&ok);
    // Text that is not a number is kept as it is.
    if (!ok)
        return raw;
    // A missing or unknown style reads as a plain number. With a date style the value is a serial
    // day number, so raw "1.5" in a DateTime style is day 1 plus half a day, shown through
    // serialDateTime and dateText.
    const int kind = style >= 0 && style < m_styleKinds.size() ? m_styleKinds[style] : int(Number);
    if (kind != Number)
        return dateText(serialDateTime(v, m_date1904), kind);
    return numberText(v);
}

bool Parser::readXlsxSheet(int sheet, CellCollector* out)
{
    QByteArray xml;
    if (!zipEntry(m_sheetParts[sheet], &xml))
        return false;
    // How far: the sheets before this one, and this one's text read so far, of all sheets' size.
    qint64 before = 0, all = 0;
    // Part sizes 100, 300 and 600: for the second sheet before is 100 and all 1000, and halfway
    // through it the progress is 1000 * (100 + 0.5 * 300) / 1000 = 250.
    for (int i = 0; i < m_partSizes.size(); ++i) {
        before += i < sheet ? m_partSizes[i] : 0;
        all += m_partSizes[i];
    }
    const qint64 size = std::max<qint64>(xml.size(), 1);
    QXmlStreamReader r(xml);
    xml.clear();
    out->setProgress([&] {
        // characterOffset counts characters while size counts bytes, so the share is capped at 1.
        const double inSheet = std::min(1.0, double(r.characterOffset()) / double(size));
        return int(1000.0 * (double(before) + inSheet * double(m_partSizes[sheet])) / double(std::max<qint64>(all, 1)));
    });
    // The progress lambda refers to r and other locals of this call; the guard clears it on every
    // return so the collector never calls it afterwards.
    const struct Unset {
        CellCollector* cells;
        ~Unset() { cells->setProgress({}); } // it asks this reader, which ends here
    } unset{out};
    int rowIndex = -1;
    int colIndex = -1;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == QLatin1String("row")) {
            const auto a = r.attributes();
            // A row with r sets the row; without it the row follows the previous one.
            if (a.hasAttribute(QLatin1String("r"))) {
                const int n = rowNumber(a.value(QLatin1String("r")));
                if (n < 0)
                    return false;
                rowIndex = n - 1;
            } else {
                ++rowIndex;
            }
            // Column -1 so a first cell without r lands in column 0.
            colIndex = -1;
        } else if (r.name() == QLatin1String("c")) {
            const auto a = r.attributes();
            if (a.hasAttribute(QLatin1String("r"))) {
                // A cell reference sets the column and, when it has digits, the row too; a bad
                // reference fails the whole sheet.
                if (!parseReference(a.value(QLatin1String("r")), &colIndex, &rowIndex))
                    return false;
            } else {
                ++colIndex;
            }
            const QString type = a.value(QLatin1String("t")).toString();
            bool styleOk = false;
            // A missing s attribute leaves styleOk false, and the cell is read with style -1, a
            // plain number.
            const int style = a.value(QLatin1String("s")).toInt(&styleOk);
            QString raw;
            bool haveValue = false;
            // The cell's children: <v> the value (a formula's last result), <is> an inline string,
            // <f> the formula itself (skipped).
            while (!r.atEnd()) {
                r.readNext();
                if (r.isEndElement() && r.name() == QLatin1String("c"))
                    break;
                if (!r.isStartElement())
                    continue;
                if (r.name() == QLatin1String("v")) {
                    raw = elementText(r);
                    haveValue = true;
                } else if (r.name() == QLatin1String("is")) {
                    raw = stringItemText(r);
                    haveValue = true;
                } else {
                    r.skipCurrentElement();
                }
            }
            // Cells with no <v> or <is>, such as ones that only carry a style, are not handed on.
            // A false from put carries the collector's refusal up to read.
            if (haveValue && !out->put(rowIndex, colIndex, xlsxCellText(type, styleOk ? style : -1, raw)))
                return false;
        }
    }
    // An XML error marks the sheet damaged, after the cells already handed on.
    return !r.hasError();
}

} // namespace

QString decodeXmlEscapes(const QString& text)
{
    // Text without "_x" is returned as it is, with no copy loop.
    if (!text.contains(QLatin1String("_x")))
        return text;
    auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return int(u - u'0');
        if (u >= u'a' && u <= u'f')
            return int(u - u'a' + 10);
        if (u >= u'A' && u <= u'F')
            return int(u - u'A' + 10);
        return -1;
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // An escape is seven characters, _xHHHH_: "_x0041_" becomes 'A'. i + 6 < size makes sure
        // the closing underscore is there.
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x')
            && text[i + 6] == QLatin1Char('_')) {
            int code = 0;
            for (int k = 2; k < 6 && code >= 0; ++k) {
                const int d = hex(text[i + k]);
                code = d < 0 ? -1 : code * 16 + d;
            }
            // If any of the four is no hex digit, the underscore is copied and the scan moves on
            // by one character.
            if (code >= 0) {
                out += QChar(char16_t(code));
                i += 7;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

void readWorkbookFile(const QString& fileName, WorkbookWriter* out)
{
    // A Parser for each call; its destructor closes the zip when read returns.
    Parser(fileName).read(out);
}

} // namespace excel
