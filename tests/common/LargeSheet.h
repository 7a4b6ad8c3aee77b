#pragma once
// Large honest workbooks for the tests of reading spreadsheets, written with libxlsxwriter in its
// constant-memory mode, a row at a time.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace testsheets {

// One sheet: the headers in row 1, then `rows` rows whose cells `cell(row, column)` gives (row 1
// is the first below the headers): a number is written as a number, text as text, a null variant
// leaves the cell out.
bool writeLargeSheet(const QString& path, const QString& sheet, const QStringList& headers, int rows,
                     const std::function<QVariant(int row, int column)>& cell);

} // namespace testsheets
