#pragma once
// The pieces both workbook formats share: cell values as the operator sees them (numbers, dates)
// and the collector that keeps the cells that hold something within the reader's bounds.

#include "platform/excel/Workbook.h"

#include <QDateTime>
#include <QString>

namespace excel {

enum StyleKind { Number = 0, Date = 1, DateTime = 2, Time = 3 };

// A number as the operator would type it: its value, no grouping, no exponent for ordinary sizes,
// and no binary noise (15 significant digits, as the spreadsheet itself shows).
QString numberText(double v);
// A serial day number of the workbook as a date and time; invalid when out of range.
QDateTime serialDateTime(double serial, bool date1904);
// "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" (a date and time with a time of day) or "HH:mm:ss".
QString dateText(const QDateTime& dt, int kind);
// Whether a number format shows a date, a time, both or neither (a StyleKind).
int formatKind(int numFmtId, const QString& code);

QString damagedSheetMessage(const QString& shownFile, const QString& sheet);
QString tooMuchTextMessage(const QString& shownFile);
QString tooManySheetsMessage(const QString& shownFile);

// What the workbook has taken so far, all sheets together.
struct CellBudget {
    qint64 cells = 0;
    qint64 chars = 0;
};

// Hands the cells of one sheet that hold something to the writer, within the reader's bounds,
// and says now and then how far the reading is.
class CellCollector {
public:
    CellCollector(WorkbookWriter* out, CellBudget* budget, const QString& shownFile, const QString& sheetName)
        : m_out(out), m_budget(budget), m_shown(shownFile), m_sheet(sheetName) {}
    // Keeps a cell with a value (empty text is left out). False when the cell lies outside a
    // worksheet, or when the sheet or the workbook goes beyond excel::limits: refusal() then says
    // which.
    bool put(int row, int column, const QString& text);
    QString refusal() const { return m_refusal; }
    void setRefusal(const QString& refusal) { m_refusal = refusal; }
    // Asked every few thousand cells for how far the reading is, in thousandths.
    void setProgress(std::function<int()> permille) { m_permille = std::move(permille); }

private:
    WorkbookWriter* m_out;
    CellBudget* m_budget;
    QString m_shown;
    QString m_sheet;
    QString m_refusal;
    std::function<int()> m_permille;
    int m_sinceProgress = 0;
};

} // namespace excel
