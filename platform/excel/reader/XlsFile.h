#pragma once
// Reads every worksheet of an ".xls" workbook (BIFF8, Excel 97 and later) into the workbook's
// sheets: text, numbers, dates, booleans, errors and the last result of formulas.

#include "platform/excel/reader/CellText.h"

namespace excel {

// False when the file cannot be read as a workbook at all (book->refusal may say why); a sheet
// that cannot be read carries its own refusal.
bool readXlsFile(const QString& fileName, Workbook* book, CellBudget* budget);

} // namespace excel
