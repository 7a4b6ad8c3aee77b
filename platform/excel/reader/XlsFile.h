#pragma once
// Reads every worksheet of an ".xls" workbook (BIFF8, Excel 97 and later) and hands its cells to
// the writer as it goes: text, numbers, dates, booleans, errors and the last result of formulas.

#include "platform/excel/reader/CellText.h"

namespace excel {

// False, before any sheet is written, when the file cannot be read as a workbook at all
// (`refusal` may say why); a sheet that cannot be read is written with its own refusal.
bool readXlsFile(const QString& fileName, WorkbookWriter* out, CellBudget* budget, QString* refusal);

} // namespace excel
