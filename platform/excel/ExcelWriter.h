#pragma once
// Writes a sheet of rows as an .xlsx workbook (libxlsxwriter).

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace excel {

// The value a grid cell goes out as: a model answers this role with a number for amounts and
// quantities and with the shown text for codes, phone numbers and dates; a model that does not
// answer it goes out with its display value.
inline constexpr int kExportRole = Qt::UserRole + 0x584c;

// Whether a cell value goes out as a number cell.
inline bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// headers: the first row; rows: cells by column. Numbers are number cells shown with two
// decimals, everything else is text.
bool writeXlsx(const QString& fileName, const QString& sheetName, const QStringList& headers,
               const QList<QVariantList>& rows, QString* error = nullptr);

} // namespace excel
