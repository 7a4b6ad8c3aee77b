#include "platform/db/Decimal.h"

#include "platform/db/Dialect.h"
#include "platform/db/Money.h"
#include "platform/db/Sql.h"

#include <algorithm>

namespace db {

namespace {

qint64 scaleOf(int places)
{
    qint64 scale = 1;
    for (int k = 0; k < places; ++k)
        scale *= 10;
    return scale;
}

// The largest whole part of any decimal: the one of the largest amount (Money::kMaxCents), which
// a NUMERIC(18,5) holds as well, so that a figure typed anywhere has one limit.
constexpr qint64 kMaxWhole = Money::kMaxCents / 100;

} // namespace

bool parseDecimal(const QString& text, int places, qint64* units, bool round)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (!t.isEmpty() && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))) {
        negative = t[0] == QLatin1Char('-');
        i = 1;
    }
    const qint64 scale = scaleOf(places);
    qint64 whole = 0;
    int wholeDigits = 0;
    for (; i < t.size() && t[i].isDigit(); ++i, ++wholeDigits) {
        whole = whole * 10 + t[i].digitValue();
        if (whole > kMaxWhole)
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
    if (v / scale > kMaxWhole) // rounded up past the limit
        return false;
    *units = negative ? -v : v;
    return true;
}

bool decimalFrom(const QVariant& v, int places, qint64* units)
{
    *units = 0;
    if (!v.isValid() || v.isNull())
        return true;
    // A double carries its binary error in the places beyond the last: printing it with three
    // more and rounding at the last gives the figure the column means.
    const QString text = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float
        ? QString::number(v.toDouble(), 'f', places + 3)
        : v.toString().trimmed();
    return parseDecimal(text, places, units, true);
}

QString decimalText(qint64 units, int places)
{
    const qint64 scale = scaleOf(places);
    const qint64 a = units < 0 ? -units : units;
    QString s = QString::number(a / scale);
    if (places > 0)
        s += QLatin1Char('.') + QStringLiteral("%1").arg(a % scale, places, 10, QLatin1Char('0'));
    return units < 0 ? QLatin1Char('-') + s : s;
}

void bindDecimal(const QSqlDatabase& con, Sql& q, const QString& name, qint64 units, int places)
{
    q.bind(name, dialectFor(con).exactDecimal(decimalText(units, places)));
}

} // namespace db
