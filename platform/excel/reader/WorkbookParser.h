#pragma once
// Reads a whole workbook from its file and writes it as it goes: ".xls" (BIFF8 records in a compound file, read by our own
// code: formula results and empty text cells as the spreadsheet shows them) and ".xlsx" (Office
// Open XML, unzipped with minizip and parsed with QXmlStreamReader), the format told by the
// file's first bytes. Runs only inside the sheet reader program (quvela-sheetread), never in the
// desk: a file from outside may make the reading code crash, and that must not end the program.
//
// Every cell goes out as text, as ExcelReader.h describes, and only cells that hold something.
// A sheet beyond the bounds of excel::limits, or one that is damaged, is followed by its refusal.

#include "platform/excel/Workbook.h"

namespace excel {

void readWorkbookFile(const QString& fileName, WorkbookWriter* out);

// Text with the "_xHHHH_" escapes of Office Open XML turned back into the characters they stand for.
QString decodeXmlEscapes(const QString& text);

} // namespace excel
