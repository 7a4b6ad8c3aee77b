#include "platform/excel/reader/XlsFile.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>

namespace excel {

namespace {

struct Handle {
    const void* h = nullptr;
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
};

bool readSheet(const void* xls, unsigned short index, CellCollector* out)
{
    if (freexl_select_active_worksheet(xls, index) != FREEXL_OK)
        return false;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(xls, &rows, &columns) != FREEXL_OK)
        return false;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls, r, c, &v) != FREEXL_OK)
                return false;
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = numberText(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
                break;
            case FREEXL_CELL_DATETIME:
                text = QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
                if (text.endsWith(QLatin1String(" 00:00:00")))
                    text.chop(9);
                break;
            default:
                break;
            }
            if (!out->put(int(r), int(c), text))
                return false;
        }
    }
    return true;
}

} // namespace

bool readXlsFile(const QString& fileName, Workbook* book, CellBudget* budget)
{
    const QString shown = QFileInfo(fileName).fileName();
    const QByteArray path = QFile::encodeName(fileName);
    Handle xls;
    if (freexl_open(path.constData(), &xls.h) != FREEXL_OK || !xls.h)
        return false;
    unsigned int info = 0;
    if (freexl_get_info(xls.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return false;
    unsigned int count = 0;
    if (freexl_get_info(xls.h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return false;
    for (unsigned int i = 0; i < count && i < 65535; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(xls.h, static_cast<unsigned short>(i), &name) != FREEXL_OK)
            return false;
        WorkbookSheet s;
        s.name = QString::fromUtf8(name ? name : "");
        book->sheets << s;
    }
    for (int i = 0; i < book->sheets.size(); ++i) {
        WorkbookSheet& s = book->sheets[i];
        CellCollector cells(&s, budget, shown);
        if (!readSheet(xls.h, static_cast<unsigned short>(i), &cells) && s.refusal.isEmpty())
            s.refusal = damagedSheetMessage(shown, s.name);
        if (!s.refusal.isEmpty())
            s.cells.clear();
    }
    return true;
}

} // namespace excel
