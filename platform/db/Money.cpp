/*
 * Turns text, floating values and database values into whole cents, each checked against
 * kMaxCents. Floating values and text both go through fromString, so they share one rounding rule,
 * while integer variants are scaled straight to cents. The sign is applied after the digits are
 * parsed, so rounding goes away from zero for negatives as well.
 */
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
        // Stopping as soon as the whole part passes kMaxCents / 100 keeps `whole * 10` from
        // overflowing. `good` also ends the loop, so the rest of the text is left unread and the
        // size check below fails too.
        if (whole > kMaxCents / 100)
            good = false;
    }
    std::int64_t frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (good && i < t.size() && t[i] == QLatin1Char('.')) {
        for (++i; i < t.size() && t[i].isDigit(); ++i, ++fracDigits) {
            // Only two decimals are kept and the third decides the rounding; later digits are read
            // but ignored. "1.2349" gives 123 cents and "1.235" gives 124.
            if (fracDigits < 2)
                frac = frac * 10 + t[i].digitValue();
            else if (fracDigits == 2)
                roundUp = t[i].digitValue() >= 5;
        }
    }
    // A single decimal is tenths: "0.5" gives frac 5, which becomes 50 cents.
    if (fracDigits == 1)
        frac *= 10;
    // Trailing characters fail, and so do "-" or "." with no digits. "5." passes and gives 500
    // cents.
    if (i != t.size() || (wholeDigits == 0 && fracDigits == 0))
        good = false;
    // The round-up may carry into the whole part: "0.999" gives 99 + 1 = 100 cents.
    const std::int64_t cents = good ? whole * 100 + frac + (roundUp ? 1 : 0) : 0;
    // Rounding can go past the limit: "9999999999999.995" gives kMaxCents + 1 and is refused.
    if (cents > kMaxCents)
        good = false;
    if (ok)
        *ok = good;
    if (!good)
        return Money();
    return fromCents(negative ? -cents : cents);
}

Money Money::fromDouble(double value, bool* ok)
{
    // The half-cent allowance lets through values that round down to the limit; fromString makes
    // the exact check.
    if (!std::isfinite(value) || std::fabs(value) > double(kMaxCents) / 100.0 + 0.005) {
        if (ok)
            *ok = false;
        return Money();
    }
    // Nine decimals are enough to undo binary representation error for any amount a clinic handles.
    return fromString(QString::number(value, 'f', 9), ok);
}

Money Money::fromVariant(const QVariant& v, bool* ok)
{
    if (ok)
        *ok = true;
    if (v.isNull() || !v.isValid())
        return Money();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: {
        // UInt fits in qlonglong, so all three integer types share one range check.
        const qlonglong whole = v.toLongLong();
        if (whole > kMaxCents / 100 || whole < -(kMaxCents / 100)) {
            if (ok)
                *ok = false;
            return Money();
        }
        return fromCents(whole * 100);
    }
    case QMetaType::ULongLong: {
        const qulonglong whole = v.toULongLong();
        if (whole > qulonglong(kMaxCents / 100)) {
            if (ok)
                *ok = false;
            return Money();
        }
        return fromCents(qlonglong(whole) * 100);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble(), ok);
    default:
        break;
    }
    // A Money already held in the variant is returned as it is.
    if (v.canConvert<Money>() && v.typeId() == qMetaTypeId<Money>())
        return v.value<Money>();
    const QString text = v.toString();
    // Blank text counts as zero with *ok left true, the same as NULL.
    if (text.trimmed().isEmpty())
        return Money();
    return fromString(text, ok);
}

QString Money::toString() const
{
    const std::int64_t a = m_cents < 0 ? -m_cents : m_cents;
    // Five negative cents print as "-0.05": the sign is written apart from the absolute value, and
    // the cents are padded to two digits.
    return QStringLiteral("%1%2.%3")
        .arg(m_cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(int(a % 100), 2, 10, QLatin1Char('0'));
}

Money Money::times(double factor) const
{
    // Scale in long double, settle the binary noise at a millionth of a cent so that 0.1 * 3
    // style products land on the cent they are written as, then round halves away from zero.
    const long double product = static_cast<long double>(m_cents) * static_cast<long double>(factor);
    // 10 cents times 0.3 gives 3.0000000000000004 before settling and exactly 3 after. llround
    // then rounds 12.5 to 13 and -12.5 to -13.
    const long double settled = std::round(product * 1e6L) / 1e6L;
    return fromCents(static_cast<std::int64_t>(std::llround(settled)));
}
