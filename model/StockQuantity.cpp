/*
 * Converts quantities between text, database values, doubles and exact integer hundred-thousandths
 * (units). It also applies relative changes to a batch's kc inside the caller's transaction. Every
 * conversion uses kQuantityPlaces/kQuantityScale, so a value read, shown, bound or compared keeps
 * the same five places.
 */
#include "model/StockQuantity.h"

#include "platform/db/Decimal.h"
#include "platform/db/Sql.h"

#include <cmath>
#include <cstdlib>

namespace stock {

// *units is written only when the text parses; on failure the caller's value stays as it was.
bool parseQuantity(const QString& text, qint64* units)
{
    qint64 v = 0;
    if (!parseDecimal(text, kQuantityPlaces, &v, false))
        return false;
    *units = v;
    return true;
}

bool quantityFrom(const QVariant& v, qint64* units)
{
    return db::decimalFrom(v, kQuantityPlaces, units);
}

// Wraps quantityFrom for callers that cannot go on without a readable value.
qint64 quantityOf(const QVariant& v)
{
    qint64 units = 0;
    if (!quantityFrom(v, &units))
        throw db::DbError(QStringLiteral("quantity not readable: %1").arg(v.toString()), QSqlError(), false, false);
    return units;
}

// Works on the absolute value so the sign is added once at the end. Example: -250000 gives integer
// part 2 and fraction "50000", trimmed to "5", so the result is "-2.5".
QString quantityText(qint64 units)
{
    const qint64 a = std::llabs(units);
    QString s = QString::number(a / kQuantityScale);
    if (const qint64 frac = a % kQuantityScale) {
        QString f = QStringLiteral("%1").arg(frac, kQuantityPlaces, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return units < 0 ? QLatin1Char('-') + s : s;
}

double quantityValue(qint64 units) { return double(units) / double(kQuantityScale); }

// llround rounds halves away from zero, which is the rounding roundQuantity promises.
qint64 unitsOf(double value) { return std::llround(value * double(kQuantityScale)); }

double roundQuantity(double value) { return quantityValue(unitsOf(value)); }

// Example: ratio 0.0833 gives 1/0.0833 ≈ 12.0048, so n = 12; 1/12 ≈ 0.083333 is within 0.00005 of
// the ratio, so 12 is returned. Ratio 0.4 gives 2.5, n = 3, and 1/3 is 0.067 away, so 2.5 is
// returned.
double baseUnitsPerSaleUnit(double ratio)
{
    const double perUnit = 1.0 / ratio;
    const long long n = std::llround(perUnit);
    // Within half the fourth decimal of 1/n: the ratio was written for n whole base units.
    if (n >= 1 && std::abs(ratio - 1.0 / double(n)) <= 0.00005 + 1e-12)
        return double(n);
    return perUnit;
}

void bindQuantity(const QSqlDatabase& con, db::Sql& q, const QString& name, qint64 units)
{
    db::bindDecimal(con, q, name, units, kQuantityPlaces);
}

void addToBatch(const QSqlDatabase& con, qlonglong kcid, qint64 units)
{
    // COALESCE lets a NULL stock start from 0, and ROUND keeps the stored value on five places.
    db::Sql add(con, QStringLiteral("UPDATE kcmx SET kc=ROUND(COALESCE(kc,0)+:q,5) WHERE kcid=:id"));
    bindQuantity(con, add, QStringLiteral(":q"), units);
    add.bind(QStringLiteral(":id"), kcid).exec();
}

bool takeFromBatch(const QSqlDatabase& con, qlonglong kcid, qint64 units)
{
    // The check and the change happen in one statement, so stock cannot fall below the taken
    // quantity between them. :q and :q2 carry the same value because each placeholder is bound on
    // its own. A NULL kc fails the comparison, so nothing is taken and false is returned.
    db::Sql take(con, QStringLiteral("UPDATE kcmx SET kc=ROUND(kc-:q,5) WHERE kcid=:id AND ") + kBatchStock
                          + QStringLiteral(">=:q2"));
    bindQuantity(con, take, QStringLiteral(":q"), units);
    bindQuantity(con, take, QStringLiteral(":q2"), units);
    take.bind(QStringLiteral(":id"), kcid).exec();
    return take.rowsAffected() == 1;
}

} // namespace stock
