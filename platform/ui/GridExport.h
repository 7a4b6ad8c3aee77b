#pragma once
// Exporting a grid: what it shows (every row, the visible columns in their shown order with
// their titles, see ShownColumns) as an Excel workbook or as tab-separated text.

#include <QString>

class QAbstractItemModel;
class QTableView;

namespace ui {

// The kinds of export.
enum ExportKind { ExcelExport = 0, TextExport = 1 };

// Asks for a file in a save dialog over the grid's window and writes the export to it: kind 0
// an Excel workbook (".xlsx"), kind 1 tab-separated text (".txt"); then says "导出成功！" or
// "导出失败！". An empty grid exports nothing and asks nothing.
void ExportGrid(QTableView* grid, int kind);

// Writes the model's rows under its horizontal titles without asking for a file; false on failure.
bool WriteExport(QAbstractItemModel* model, int kind, const QString& fileName);

} // namespace ui
