/*
 * Exports a table model's rows either as an xlsx workbook or as tab-separated text. WriteExport
 * does the writing for any model. ExportGrid drives it for a grid: it loads every row, wraps the
 * grid in ShownColumns so that only the visible columns are written, in their shown order, then
 * asks for a file name, writes under a wait cursor and reports the result.
 */
#include "platform/ui/GridExport.h"

#include "platform/excel/ExcelWriter.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ShownColumns.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QStringList>
#include <QTableView>
#include <QTextStream>

namespace ui {

bool WriteExport(QAbstractItemModel* model, int kind, const QString& fileName)
{
    // A model that fetches lazily reports only the rows loaded so far, so every row is fetched
    // before rowCount is read.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    const int cols = model->columnCount();
    QStringList headers;
    for (int c = 0; c < cols; ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    if (kind == ExcelExport) {
        QList<QVariantList> rows;
        rows.reserve(model->rowCount());
        for (int r = 0; r < model->rowCount(); ++r) {
            QVariantList row;
            for (int c = 0; c < cols; ++c) {
                const QModelIndex i = model->index(r, c);
                // Number columns answer the export role with a number; any other column gives an
                // invalid value, and the cell falls back to its display text.
                const QVariant v = model->data(i, excel::kExportRole);
                row << (v.isValid() ? v : model->data(i));
            }
            rows << row;
        }
        return excel::writeXlsx(fileName, QStringLiteral("Sheet1"), headers, rows);
    }
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&f);
    // Tabs and newlines inside a cell become spaces, so a cell cannot split a column or start a
    // new row.
    auto clean = [](QString s) { return s.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')); };
    QStringList line;
    for (const QString& h : headers)
        line << clean(h);
    out << line.join(QLatin1Char('\t')) << '\n';
    for (int r = 0; r < model->rowCount(); ++r) {
        line.clear();
        for (int c = 0; c < cols; ++c)
            line << clean(model->data(model->index(r, c)).toString());
        out << line.join(QLatin1Char('\t')) << '\n';
    }
    out.flush();
    // A failed write shows up only as the file's error after the flush, so the error is checked
    // here.
    return f.error() == QFile::NoError;
}

void ExportGrid(QTableView* grid, int kind)
{
    QAbstractItemModel* rows = grid ? grid->model() : nullptr;
    if (!rows)
        return;
    while (rows->canFetchMore(QModelIndex()))
        rows->fetchMore(QModelIndex());
    ShownColumns shown(grid);
    if (shown.rowCount() == 0)
        return;
    const QString ext = kind == ExcelExport ? QStringLiteral(".xlsx") : QStringLiteral(".txt");
    QString name = GetSaveFileName(grid->window(), QString(), QStringLiteral("*") + ext).trimmed();
    if (name.isEmpty())
        return;
    // "report" becomes "report.xlsx", while "a.XLSX" is kept as it is.
    if (!name.endsWith(ext, Qt::CaseInsensitive))
        name += ext;
    bool ok = false;
    {
        // The scope ends the wait cursor before the message box appears.
        const WaitCursor wait;
        ok = WriteExport(&shown, kind, name);
    }
    ShowInfo(ok ? QStringLiteral("导出成功！") : QStringLiteral("导出失败！"));
}

} // namespace ui
