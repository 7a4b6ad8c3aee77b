#pragma once
// Exact money amounts in whole cents (fen).

#include <QString>
#include <QVariant>
#include <cstdint>

class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(std::int64_t cents) { Money m; m.m_cents = cents; return m; }
    // Parses decimal text such as "12.35", "-0.5" or " 7 "; more than two decimals round half away from zero.
    // Returns false in *ok (when given) and zero for anything that is not a plain decimal number
    // or lies beyond kMaxCents.
    static Money fromString(const QString& text, bool* ok = nullptr);
    // The largest amount held anywhere: 9,999,999,999,999.99, what the quantity and amount
    // columns and the capital figures of a receipt can all carry.
    static constexpr std::int64_t kMaxCents = 999'999'999'999'999;
    // Rounds a floating value to the nearest cent, halves away from zero, through its decimal text
    // so that values such as 1.005 stored as 1.00499999... still round the way they are written.
    // Beyond kMaxCents (or not finite) the value is no amount: false in *ok and zero, which a
    // writer must refuse rather than book.
    static Money fromDouble(double value, bool* ok = nullptr);
    // Reads a database value: numbers, decimal text or NULL (zero). A value that is no amount
    // (beyond kMaxCents, not a number) gives false in *ok and zero: a reader given no `ok` must
    // not take that zero for the amount (db::Sql::money turns it into an error).
    static Money fromVariant(const QVariant& v, bool* ok = nullptr);

    constexpr std::int64_t cents() const { return m_cents; }
    double toDouble() const { return double(m_cents) / 100.0; }
    // The "0.00" format: always two decimals, a leading minus for negative amounts.
    QString toString() const;
    bool isZero() const { return m_cents == 0; }
    // Within the largest amount either way (kMaxCents): what a column of money may be left at.
    constexpr bool isAmount() const { return m_cents <= kMaxCents && m_cents >= -kMaxCents; }

    // Multiplies by a quantity or a ratio and rounds to the cent (halves away from zero).
    Money times(double factor) const;

    constexpr Money operator+(Money o) const { return fromCents(m_cents + o.m_cents); }
    constexpr Money operator-(Money o) const { return fromCents(m_cents - o.m_cents); }
    constexpr Money operator-() const { return fromCents(-m_cents); }
    Money& operator+=(Money o) { m_cents += o.m_cents; return *this; }
    Money& operator-=(Money o) { m_cents -= o.m_cents; return *this; }
    constexpr auto operator<=>(const Money&) const = default;

private:
    std::int64_t m_cents = 0;
};

Q_DECLARE_METATYPE(Money)
