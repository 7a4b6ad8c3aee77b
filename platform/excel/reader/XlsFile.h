#pragma once
// Reads every worksheet of an ".xls" workbook (BIFF) into the workbook's sheets.

#include "platform/excel/reader/CellText.h"

namespace excel {

// False when the file cannot be read as a workbook at all (book->refusal may say why); a sheet
// that cannot be read carries its own refusal.
bool readXlsFile(const QString& fileName, Workbook* book, CellBudget* budget);

} // namespace excel
