#include "platform/db/Money.h"

#include <cmath>

Money Money::fromString(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    bool good = !t.isEmpty();
    int i = 0;
    bool negative = false;
    if (good && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+'))) {
        negative = t[0] == QLatin1Char('-');
        i = 1;
    }
    std::int64_t whole = 0;
    int wholeDigits = 0;
    for (; good && i < t.size() && t[i].isDigit(); ++i, ++wholeDigits) {
        whole = whole * 10 + t[i].digitValue();
        if (whole > 90'000'000'000'000'000LL / 100)
            good = false;
    }
    std::int64_t frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (good && i < t.size() && t[i] == QLatin1Char('.')) {
        for (++i; i < t.size() && t[i].isDigit(); ++i, ++fracDigits) {
            if (fracDigits < 2)
                frac = frac * 10 + t[i].digitValue();
            else if (fracDigits == 2)
                roundUp = t[i].digitValue() >= 5;
        }
    }
    if (fracDigits == 1)
        frac *= 10;
    if (i != t.size() || (wholeDigits == 0 && fracDigits == 0))
        good = false;
    if (ok)
        *ok = good;
    if (!good)
        return Money();
    std::int64_t cents = whole * 100 + frac + (roundUp ? 1 : 0);
    return fromCents(negative ? -cents : cents);
}

Money Money::fromDouble(double value)
{
    if (!std::isfinite(value))
        return Money();
    // Nine decimals are enough to undo binary representation error for any amount a clinic handles.
    return fromString(QString::number(value, 'f', 9));
}

Money Money::fromVariant(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return Money();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromCents(v.toLongLong() * 100);
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    default:
        break;
    }
    if (v.canConvert<Money>() && v.typeId() == qMetaTypeId<Money>())
        return v.value<Money>();
    return fromString(v.toString());
}

QString Money::toString() const
{
    const std::int64_t a = m_cents < 0 ? -m_cents : m_cents;
    return QStringLiteral("%1%2.%3")
        .arg(m_cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(int(a % 100), 2, 10, QLatin1Char('0'));
}

Money Money::times(double factor) const
{
    // Scale in long double and round the cents half away from zero, again through text so that
    // 0.1 * 3 style products land on the cent they are written as.
    const long double product = static_cast<long double>(m_cents) * static_cast<long double>(factor);
    const QString txt = QString::number(double(product), 'f', 6);
    bool ok = false;
    const Money asCents = fromString(txt, &ok); // value is in cents; reuse the parser for rounding
    // asCents holds product cents * 100 (two decimals of a cent); round to whole cents.
    std::int64_t hundredths = asCents.cents();
    std::int64_t q = hundredths / 100;
    std::int64_t r = hundredths % 100;
    if (r >= 50)
        ++q;
    else if (r <= -50)
        --q;
    return fromCents(q);
}
