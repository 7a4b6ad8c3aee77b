#pragma once
// Exact decimals beside Money: a figure with a fixed number of places (stock quantities to five,
// prices and rates to four or five) held in C++ as whole units of 10^-places, read back from
// either engine and bound so that the server keeps every digit.

#include <QString>
#include <QVariant>

class QSqlDatabase;

namespace db {

class Sql;

// A plain decimal ("12", "-2.5", "+0.125") in units of 10^-places (at most five places). More
// decimals than that: refused, or rounded half away from zero when `round` (values read back
// from the database). A whole part beyond the largest amount's (9,999,999,999,999) is refused.
bool parseDecimal(const QString& text, int places, qint64* units, bool round);

// A decimal column as read back (a double on the embedded engine, decimal text or a double on
// the server), rounded to `places`. NULL reads as 0; false when it cannot be read.
bool decimalFrom(const QVariant& value, int places, qint64* units);

// The units as decimal text with all `places` decimals ("0.80000", "-2.50000").
QString decimalText(qint64 units, int places);

// Binds the units exactly, in the form the connection's engine keeps exact (see
// Dialect::exactDecimal): as Money is bound.
void bindDecimal(const QSqlDatabase& con, Sql& q, const QString& name, qint64 units, int places);

} // namespace db
