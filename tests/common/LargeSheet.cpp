/*
 * Writes one worksheet through libxlsxwriter in constant-memory mode, which needs rows written top
 * to bottom. The headers go into the first spreadsheet row, then the caller's cell function is
 * asked for every row and column in order, and each value is written as it comes.
 */
#include "common/LargeSheet.h"

#include <QFile>

#include <xlsxwriter.h>

namespace testsheets {

bool writeLargeSheet(const QString& path, const QString& sheet, const QStringList& headers, int rows,
                     const std::function<QVariant(int row, int column)>& cell)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book)
        return false;
    lxw_worksheet* ws = workbook_add_worksheet(book, sheet.toUtf8().constData());
    for (int c = 0; c < headers.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), headers[c].toUtf8().constData(), nullptr);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < headers.size(); ++c) {
            const QVariant v = cell(r, c);
            if (v.isNull())
                continue;
            // Only Double and Int variants become numbers; any other type, such as a LongLong or a
            // bool, is written as its text.
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int)
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
        }
    }
    // The results of the individual writes are not checked, so the returned success rests on the
    // close alone.
    return workbook_close(book) == LXW_NO_ERROR;
}

} // namespace testsheets
