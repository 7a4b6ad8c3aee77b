/*
 * Turns raw spreadsheet values into the text the reader hands on, and passes cells out under the
 * import limits. Numbers become plain decimals, serial day counts become dates in the 1900 or 1904
 * system, and a number format's id or code decides between number, date, time or both.
 * CellCollector writes each non-empty cell to the workbook writer while counting it against a
 * budget, and leaves a message for the operator when a bound is crossed.
 */
#include "platform/excel/reader/CellText.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace excel {

QString numberText(double v)
{
    if (!std::isfinite(v))
        return QString();
    // Whole values under 1e15 fit a qint64 exactly and print without a decimal point: 12.0 gives
    // "12".
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    QString s = QString::number(v, 'g', 15);
    // When 15 significant digits need an exponent, fixed notation is used instead: 1.5e-7 has
    // exponent -7, so 21 decimals, trimmed to "0.00000015"; 1e20 gets 0 decimals and prints all
    // its digits.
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

QDateTime serialDateTime(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0) // 9999-12-31
        return QDateTime();
    double days = std::floor(serial);
    // Rounding the day's fraction to seconds can reach a whole day, as for 0.9999999, which then
    // becomes the next day at 00:00:00.
    qint64 seconds = qint64(std::llround((serial - days) * 86400.0));
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    // In the 1900 system, serials below 60 count from 1899-12-31, so 1 is 1900-01-01; from 60 on
    // they count from 1899-12-30, so 61 is 1900-03-01 and 60 lands on 28 February like 59.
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
    // A date-time cell at exactly midnight comes out as its date alone.
    if (kind == DateTime && dt.time() != QTime(0, 0))
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
}

int formatKind(int numFmtId, const QString& code)
{
    // Built-in format ids in these ranges count as dates, 22 as date and time, and the next ranges
    // as times; any other id is decided by its format code.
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
    // "m" is not looked at since it can be month or minute: "[Red]yyyy-mm-dd" gives Date, "[h]:mm"
    // gives Time through elapsed, and "0.00" gives Number.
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

QString damagedSheetMessage(const QString& shownFile, const QString& sheet)
{
    return QStringLiteral("无法读取Excel文件 %1 的工作表 %2 ！").arg(shownFile, sheet);
}

QString tooMuchTextMessage(const QString& shownFile)
{
    // The limit is shown divided by 10000, in integer division: 67108864 gives 6710.
    return QStringLiteral("Excel文件 %1 中的文字超过 %2 万字，数据太多，请分成几个文件再导入！")
        .arg(shownFile)
        .arg(limits::kMaxTextChars / 10000);
}

QString tooManySheetsMessage(const QString& shownFile)
{
    return QStringLiteral("Excel文件 %1 中的工作表超过 %2 个，不能导入！").arg(shownFile).arg(limits::kMaxSheets);
}

bool CellCollector::put(int row, int column, const QString& text)
{
    // A negative place or a column past the limit is refused with no message; an empty text is
    // skipped and never counted.
    if (row < 0 || column < 0 || column >= limits::kMaxColumns)
        return false;
    if (text.isEmpty())
        return true;
    // Rows are zero based, so the first row past the limit is named as row 100001.
    if (row >= limits::kMaxRows) {
        m_refusal = QStringLiteral("工作表 %1 的第 %2 行有数据，超过了可导入的 %3 行，请删除多余的行后再导入！")
                               .arg(m_sheet)
                               .arg(qint64(row) + 1)
                               .arg(limits::kMaxRows);
        return false;
    }
    // Cells and characters are counted in *m_budget before the cell is written, so the bounds hold
    // for everything sharing that budget; characters are UTF-16 units, as the decoder's byte bound
    // assumes.
    if (++m_budget->cells > limits::kMaxCells) {
        m_refusal = QStringLiteral("Excel文件 %1 中有数据的单元格超过 %2 个，数据太多，请分成几个文件再导入！")
                               .arg(m_shown)
                               .arg(limits::kMaxCells);
        return false;
    }
    m_budget->chars += text.size();
    if (m_budget->chars > limits::kMaxTextChars) {
        m_refusal = tooMuchTextMessage(m_shown);
        return false;
    }
    m_out->cell(row, column, text);
    // With a progress source set, progress is reported once for every 4096 cells written.
    if (m_permille && ++m_sinceProgress == 4096) {
        m_sinceProgress = 0;
        m_out->progress(m_permille());
    }
    return true;
}

} // namespace excel
