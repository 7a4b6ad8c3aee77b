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

// What the workbook has taken so far, all sheets together.
struct CellBudget {
    qint64 cells = 0;
    qint64 chars = 0;
};

class CellCollector {
public:
    CellCollector(WorkbookSheet* sheet, CellBudget* budget, const QString& shownFile)
        : m_sheet(sheet), m_budget(budget), m_shown(shownFile) {}
    // Keeps a cell with a value (empty text is left out). False when the cell lies outside a
    // worksheet, or when the sheet or the workbook goes beyond excel::limits: the sheet's refusal
    // then says which.
    bool put(int row, int column, const QString& text);

private:
    WorkbookSheet* m_sheet;
    CellBudget* m_budget;
    QString m_shown;
};

} // namespace excel
