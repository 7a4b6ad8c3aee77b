#pragma once
// Writes a sheet of rows as an .xlsx workbook (libxlsxwriter).

#include <QString>
#include <QStringList>
#include <QVariant>

namespace excel {

// headers: the first row; rows: cells by column. Numbers stay numbers, everything else is text.
bool writeXlsx(const QString& fileName, const QString& sheetName, const QStringList& headers,
               const QList<QVariantList>& rows, QString* error = nullptr);

} // namespace excel
