#pragma once
// The one rule for stock quantities. Batch stock (kcmx.kc) and document quantities hold five
// decimals; the embedded engine keeps a fractional NUMERIC as a binary double, so 0.7 + 0.1
// would be stored as 0.7999999999999999 there. Every writer and every check goes through here:
// quantities are exact hundred-thousandths in C++, every relative change of a batch is rounded
// to five places in the statement itself, and every comparison compares the rounded stock.

#include "platform/db/Decimal.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace db {
class Sql;
}

namespace stock {

inline constexpr int kQuantityPlaces = 5;
inline constexpr qint64 kQuantityScale = 100000;

// A batch's stock as every statement compares it.
inline const QString kBatchStock = QStringLiteral("ROUND(kc,5)");

using db::parseDecimal;

// A quantity typed or read from a sheet: a plain decimal ("12", "-2.5", "+0.125") with at most
// five decimals. False for anything else.
bool parseQuantity(const QString& text, qint64* units);
// A quantity column as read back (a double on the embedded engine, decimal text or a double on
// the server), rounded to five places. NULL reads as 0; false when it cannot be read.
bool quantityFrom(const QVariant& value, qint64* units);
// As quantityFrom; throws db::DbError when the value cannot be read.
qint64 quantityOf(const QVariant& value);
// "12", "0.8", "-2.5": no trailing zeros.
QString quantityText(qint64 units);
double quantityValue(qint64 units);
// A floating quantity rounded to the five places (halves away from zero), for the callers that
// hold quantities as doubles.
double roundQuantity(double value);
qint64 unitsOf(double value);

// The base units one sale unit holds, from the unit's ratio (sale units per base unit, kept to
// four decimals). A ratio that is 1/n at four decimals (0.3333 for a box of 3, 0.0833 for a box
// of 12) holds exactly n base units, not 1/0.3333 = 3.0003; any other ratio holds 1/ratio. The
// ratio must be above zero.
double baseUnitsPerSaleUnit(double ratio);

// Binds a quantity exactly (db::bindDecimal).
void bindQuantity(const QSqlDatabase& con, db::Sql& q, const QString& name, qint64 units);

// Relative changes of one batch inside the caller's transaction. addToBatch adds (or, with a
// negative quantity, takes) without a check; takeFromBatch takes only while the batch holds the
// quantity, as stored when the statement runs, and says whether it did.
void addToBatch(const QSqlDatabase& con, qlonglong kcid, qint64 units);
bool takeFromBatch(const QSqlDatabase& con, qlonglong kcid, qint64 units);

} // namespace stock
