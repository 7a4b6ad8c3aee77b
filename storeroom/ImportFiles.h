#pragma once
// The files the two Excel imports (items, opening stock) use beside the program: the error
// lists they write, the help files delivered with the program, the sheet list of a workbook,
// and opening a file with the desktop's program for it.

#include <QString>
#include <QStringList>

#include <functional>

namespace excel {
class ExcelReader;
class ReadWaiter;
}

namespace imports {

// Error lists, written (replaced) by each run.
inline const QString kDuplicateCodesFile = QStringLiteral("错误的药品编号.txt");
inline const QString kItemErrorsFile = QStringLiteral("导入错误的药品资料信息.txt");
inline const QString kMissingItemsFile = QStringLiteral("系统不存在的药品资料.txt");
inline const QString kStockErrorsFile = QStringLiteral("未导入库存信息.txt");
// Help files of the item import, delivered beside the program.
inline const QString kTemplateHelpFile = QStringLiteral("药物信息模板格式说明.txt");
inline const QString kTemplateSampleFile = QStringLiteral("药物信息导入格式事例.xls");

// Messages shared by both import windows.
inline const QString kChooseWorkbook = QStringLiteral("请选择要导入的电子表格！");
inline const QString kWorkbookMissing = QStringLiteral("选择要导入的电子表格不存在！");
inline const QString kWorkbookUnreadable = QStringLiteral("Execl文件不存在,请重新连接！");
// The file dialog's filter.
inline const QString kWorkbookFilter = QStringLiteral(" microsoft excel 文件(*.xls *.xlsx)");

// The path of a file in the program folder (Fdm->AppDir).
QString appFile(const QString& name);

// Writes the lines, one per line (UTF-8), replacing the file; false when it cannot be written.
bool writeLines(const QString& path, const QStringList& lines);

// Opens a file with the desktop's program for its kind. What stopped it, for the operator, or
// empty when it opened: the file is not there, or no program on this computer opens it. Tests
// install their own opener for files that exist (nullptr: the desktop again).
QString openFileFailure(const QString& path);
inline bool openFile(const QString& path) { return openFileFailure(path).isEmpty(); }
using FileOpener = std::function<bool(const QString& path)>;
void setFileOpener(FileOpener opener);

// Opens the workbook of an import; `reading`: how the window waits meanwhile (null: the caller
// just waits). False with the message for the operator when the file cannot be read as a
// workbook, or with no message when the operator cancelled its reading.
bool openWorkbook(excel::ExcelReader* x, const QString& fileName, excel::ReadWaiter* reading, QString* message);

// The worksheets of a workbook in order; false as openWorkbook.
bool sheetNames(const QString& fileName, QStringList* names, QString* message, excel::ReadWaiter* reading = nullptr);

} // namespace imports
