/*
 * Writes one worksheet to an .xlsx file with libxlsxwriter: a bold header row, then each row's
 * cells, numbers as number cells shown with two decimals and everything else as UTF-8 text;
 * nothing is known to have been written until the workbook is closed.
 */
#include "platform/excel/ExcelWriter.h"

#include <xlsxwriter.h>

namespace excel {

bool writeXlsx(const QString& fileName, const QString& sheetName, const QStringList& headers,
               const QList<QVariantList>& rows, QString* error)
{
    const QByteArray path = fileName.toLocal8Bit();
    lxw_workbook* wb = workbook_new(path.constData());
    if (!wb) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(fileName);
        return false;
    }
    const QByteArray sheet = (sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.constData());
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* twoDecimals = workbook_add_format(wb);
    format_set_num_format(twoDecimals, "0.00");
    for (int c = 0; c < headers.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), headers[c].toUtf8().constData(), bold);
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList& row = rows[r];
        for (int c = 0; c < row.size(); ++c) {
            const QVariant& v = row[c];
            // Data starts at sheet row 1 because row 0 holds the headers, even when there are
            // none; a null value leaves its cell empty.
            const lxw_row_t xr = lxw_row_t(r + 1);
            const lxw_col_t xc = lxw_col_t(c);
            if (v.isNull())
                continue;
            if (isNumber(v))
                worksheet_write_number(ws, xr, xc, v.toDouble(), twoDecimals);
            else
                worksheet_write_string(ws, xr, xc, v.toString().toUtf8().constData(), nullptr);
        }
    }
    // Closing writes the file and frees the workbook, so a write failure shows up only here,
    // turned into the caller's message by lxw_strerror.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(rc));
        return false;
    }
    return true;
}

} // namespace excel
