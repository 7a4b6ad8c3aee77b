#include "model/StockQuantity.h"

#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

namespace stock {

bool parseDecimal(const QString& text, int places, qint64* units, bool round)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (!t.isEmpty() && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))) {
        negative = t[0] == QLatin1Char('-');
        i = 1;
    }
    qint64 scale = 1;
    for (int k = 0; k < places; ++k)
        scale *= 10;
    qint64 whole = 0;
    int wholeDigits = 0;
    for (; i < t.size() && t[i].isDigit(); ++i, ++wholeDigits) {
        whole = whole * 10 + t[i].digitValue();
        if (whole > 9'000'000'000'000LL) // far beyond NUMERIC(18,5)
            return false;
    }
    qint64 frac = 0;
    int fracDigits = 0;
    bool up = false;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        for (++i; i < t.size() && t[i].isDigit(); ++i, ++fracDigits) {
            if (fracDigits < places)
                frac = frac * 10 + t[i].digitValue();
            else if (!round)
                return false;
            else if (fracDigits == places)
                up = t[i].digitValue() >= 5;
        }
    }
    if (i != t.size() || (wholeDigits == 0 && fracDigits == 0))
        return false;
    for (int k = std::min(fracDigits, places); k < places; ++k)
        frac *= 10;
    const qint64 v = whole * scale + frac + (up ? 1 : 0);
    *units = negative ? -v : v;
    return true;
}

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
    *units = 0;
    if (!v.isValid() || v.isNull())
        return true;
    // A double carries its binary error in the places beyond the fifth: printing it with eight
    // and rounding at the fifth gives the figure the column means.
    const QString text = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float
        ? QString::number(v.toDouble(), 'f', kQuantityPlaces + 3)
        : v.toString().trimmed();
    return parseDecimal(text, kQuantityPlaces, units, true);
}

qint64 quantityOf(const QVariant& v)
{
    qint64 units = 0;
    if (!quantityFrom(v, &units))
        throw db::DbError(QStringLiteral("quantity not readable: %1").arg(v.toString()), QSqlError(), false, false);
    return units;
}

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

qint64 unitsOf(double value) { return std::llround(value * double(kQuantityScale)); }

double roundQuantity(double value) { return quantityValue(unitsOf(value)); }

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
    if (db::engineOf(con) == db::Engine::Postgres)
        q.bind(name, quantityText(units));
    else
        q.bind(name, quantityValue(units));
}

void addToBatch(const QSqlDatabase& con, qlonglong kcid, qint64 units)
{
    db::Sql add(con, QStringLiteral("UPDATE kcmx SET kc=ROUND(COALESCE(kc,0)+:q,5) WHERE kcid=:id"));
    bindQuantity(con, add, QStringLiteral(":q"), units);
    add.bind(QStringLiteral(":id"), kcid).exec();
}

bool takeFromBatch(const QSqlDatabase& con, qlonglong kcid, qint64 units)
{
    db::Sql take(con, QStringLiteral("UPDATE kcmx SET kc=ROUND(kc-:q,5) WHERE kcid=:id AND ") + kBatchStock
                          + QStringLiteral(">=:q2"));
    bindQuantity(con, take, QStringLiteral(":q"), units);
    bindQuantity(con, take, QStringLiteral(":q2"), units);
    take.bind(QStringLiteral(":id"), kcid).exec();
    return take.rowsAffected() == 1;
}

} // namespace stock
