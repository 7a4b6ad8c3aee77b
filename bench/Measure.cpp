/*
 * Runs each benchmark case, collects its timings, and prints the results as JSON or aligned
 * tables. `measure` runs a case `warmUp + reps` times. Each time it runs the operation and, if the
 * case has one, its bare statements, taking turns on which goes first. Only timings after the
 * warm-up go into the two `Sample`s, and an optional trip counter is read just before and after
 * each operation. `Result::toJson` and `table` then report those samples. `bothTable` lines up
 * embedded and PostgreSQL results by case name.
 */
#include "bench/Measure.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace bench {

namespace {

// Sorts a copy, so the caller's sample keeps its order. `median` and `p95` each sort again on
// every call.
std::vector<double> sorted(const std::vector<double>& v)
{
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s;
}

// Times only the call itself, in milliseconds from the timer's nanoseconds. Setup and teardown run
// outside this window.
double timed(const std::function<void(int)>& f, int rep)
{
    QElapsedTimer t;
    t.start();
    f(rep);
    return double(t.nsecsElapsed()) / 1e6;
}

// Keeps about three significant figures: 123.4 gives "123", 12.34 gives "12.3" and 1.234 gives
// "1.23".
QString num(double v)
{
    if (v >= 100)
        return QString::number(v, 'f', 0);
    if (v >= 10)
        return QString::number(v, 'f', 1);
    return QString::number(v, 'f', 2);
}

// Rounds to three decimals for JSON, for example 1.23456 becomes 1.235.
double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

} // namespace

double Sample::median() const
{
    if (ms.empty())
        return 0;
    const std::vector<double> s = sorted(ms);
    const std::size_t n = s.size();
    // With an even count this averages the two middle values: {1, 2, 3, 4} gives (2 + 3) / 2 =
    // 2.5.
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2.0;
}

double Sample::p95() const
{
    if (ms.empty())
        return 0;
    const std::vector<double> s = sorted(ms);
    // Nearest rank: 20 samples give rank ceil(19.0) = 19, which is s[18]. One sample gives rank 1,
    // which is s[0]. The max keeps the index from going below zero.
    const std::size_t rank = std::size_t(std::ceil(0.95 * double(s.size())));
    return s[std::max<std::size_t>(1, rank) - 1];
}

Result measure(const Case& c, int warmUp, const std::function<qint64()>& trips, const std::function<qint64()>& wire)
{
    Result r;
    r.name = c.name;
    r.group = c.group;
    r.note = c.note;
    r.reps = c.reps;
    r.targetMs = c.targetMs;
    // Warm-up rounds run exactly like counted ones, but their times and trip counts are dropped.
    const int total = warmUp + c.reps;
    qint64 sent = 0, atWire = 0;
    // The operation and its bare statements take turns in going first: whichever goes first
    // reads the rows a keyword's first search brings into the caches.
    for (int i = 0; i < total; ++i) {
        const bool counted = i >= warmUp;
        auto runOp = [&] {
            if (c.setup)
                c.setup(i);
            // The counters are read after setup and before teardown, so trips made by setup or
            // teardown are not charged to the operation.
            const qint64 tripsBefore = trips ? trips() : 0;
            const qint64 wireBefore = wire ? wire() : 0;
            const double op = timed(c.run, i);
            if (trips && counted)
                sent += trips() - tripsBefore;
            if (wire && counted)
                atWire += wire() - wireBefore;
            if (c.teardown)
                c.teardown(i);
            if (counted)
                r.op.ms.push_back(op);
        };
        auto runBare = [&] {
            if (!c.bare)
                return;
            if (c.bareSetup)
                c.bareSetup(i);
            const double bare = timed(c.bare, i);
            if (c.bareTeardown)
                c.bareTeardown(i);
            if (counted)
                r.bare.ms.push_back(bare);
        };
        // Even rounds run the operation first and odd rounds run the bare statements first, so
        // each side goes first in half of the rounds.
        if (i % 2 == 0) {
            runOp();
            runBare();
        } else {
            runBare();
            runOp();
        }
    }
    // Averages trips over the counted reps only. If there is no counter or reps is zero, the field
    // is left unchanged.
    if (trips && c.reps > 0)
        r.roundTrips = double(sent) / c.reps;
    if (wire && c.reps > 0)
        r.wireTrips = double(atWire) / c.reps;
    return r;
}

QJsonObject Result::toJson() const
{
    QJsonObject o{{QStringLiteral("name"), name},
                  {QStringLiteral("group"), group},
                  {QStringLiteral("reps"), reps},
                  {QStringLiteral("median_ms"), round3(op.median())},
                  {QStringLiteral("p95_ms"), round3(op.p95())}};
    // The bare figures and the ratio are written only when bare statements were timed.
    if (!bare.empty()) {
        o.insert(QStringLiteral("bare_median_ms"), round3(bare.median()));
        o.insert(QStringLiteral("bare_p95_ms"), round3(bare.p95()));
        o.insert(QStringLiteral("ratio"), std::round(ratio() * 100.0) / 100.0);
    }
    // A negative trip count means it was not measured, so the key is left out.
    if (roundTrips >= 0)
        o.insert(QStringLiteral("round_trips"), std::round(roundTrips * 10.0) / 10.0);
    if (wireTrips >= 0)
        o.insert(QStringLiteral("wire_round_trips"), std::round(wireTrips * 10.0) / 10.0);
    if (targetMs > 0) {
        o.insert(QStringLiteral("target_p95_ms"), targetMs);
        o.insert(QStringLiteral("target_met"), targetMet());
    }
    if (!note.isEmpty())
        o.insert(QStringLiteral("note"), note);
    return o;
}

namespace {

// Rows as an aligned text table (also valid Markdown): the first column left, the others right.
QString aligned(const QStringList& head, const std::vector<QStringList>& rows)
{
    // Column widths come from the header's size. Each cell then widens its column to the longest
    // text seen in the header or any row.
    std::vector<int> width(std::size_t(head.size()), 0);
    auto fit = [&](const QStringList& row) {
        for (int i = 0; i < row.size(); ++i)
            width[std::size_t(i)] = std::max(width[std::size_t(i)], int(row[i].size()));
    };
    fit(head);
    for (const QStringList& row : rows)
        fit(row);
    auto line = [&](const QStringList& row) {
        QString s = QStringLiteral("|");
        for (int i = 0; i < row.size(); ++i) {
            const int w = width[std::size_t(i)];
            s += QLatin1Char(' ') + (i == 0 ? row[i].leftJustified(w) : row[i].rightJustified(w)) + QStringLiteral(" |");
        }
        return s + QLatin1Char('\n');
    };
    QString out = line(head);
    QString rule = QStringLiteral("|");
    for (std::size_t i = 0; i < width.size(); ++i)
        rule += (i == 0 ? QStringLiteral(":") + QString(width[i] + 1, QLatin1Char('-'))
                        : QString(width[i] + 1, QLatin1Char('-')) + QStringLiteral(":"))
            + QLatin1Char('|');
    out += rule + QLatin1Char('\n');
    for (const QStringList& row : rows)
        out += line(row);
    return out;
}

} // namespace

// Round trips per run, to a tenth where runs differ; "-" when not counted.
QString tripsText(const Result& r)
{
    if (r.roundTrips < 0)
        return QStringLiteral("-");
    // A whole average prints with no decimals, so 3.0 shows as "3" and 2.5 as "2.5".
    return r.roundTrips == std::round(r.roundTrips) ? QString::number(qint64(r.roundTrips))
                                                    : QString::number(r.roundTrips, 'f', 1);
}

QString table(const std::vector<Result>& results)
{
    const QStringList head{QStringLiteral("operation"), QStringLiteral("reps"), QStringLiteral("median ms"),
                           QStringLiteral("p95 ms"), QStringLiteral("bare median"), QStringLiteral("bare p95"),
                           QStringLiteral("ratio"), QStringLiteral("round trips"), QStringLiteral("target p95"),
                           QStringLiteral("met")};
    std::vector<QStringList> rows;
    for (const Result& r : results) {
        const bool hasBare = !r.bare.empty();
        QString met = QStringLiteral("-");
        // The "met" column is filled only when there is a time target or a bare comparison. The
        // failing checks are joined with '+', as in "NO (time+ratio)".
        if (r.targetMs > 0 || hasBare) {
            QStringList why;
            if (!r.targetMet())
                why << QStringLiteral("time");
            if (!r.ratioMet())
                why << QStringLiteral("ratio");
            met = why.isEmpty() ? QStringLiteral("yes") : QStringLiteral("NO (") + why.join(QLatin1Char('+')) + QLatin1Char(')');
        }
        rows.push_back({r.name, QString::number(r.reps), num(r.op.median()), num(r.op.p95()),
                        hasBare ? num(r.bare.median()) : QStringLiteral("-"), hasBare ? num(r.bare.p95()) : QStringLiteral("-"),
                        hasBare ? QString::number(r.ratio(), 'f', 2) : QStringLiteral("-"), tripsText(r),
                        r.targetMs > 0 ? QStringLiteral("< ") + num(r.targetMs) : QStringLiteral("-"), met});
    }
    return aligned(head, rows);
}

QString bothTable(const std::vector<Result>& embedded, const std::vector<Result>& server)
{
    const QStringList head{QStringLiteral("operation (target p95)"), QStringLiteral("embedded p95 ms"),
                           QStringLiteral("PostgreSQL p95 ms"), QStringLiteral("PG / embedded"),
                           QStringLiteral("PG round trips"), QStringLiteral("met")};
    std::vector<QStringList> rows;
    for (const Result& e : embedded) {
        // Server results are matched by name and the rows follow the embedded order. An embedded
        // case with no server result gets no row.
        const auto s = std::find_if(server.begin(), server.end(), [&](const Result& r) { return r.name == e.name; });
        if (s == server.end())
            continue;
        // When the embedded p95 is zero the ratio is set to 0 to avoid dividing by zero.
        const double ratio = e.op.p95() > 0 ? s->op.p95() / e.op.p95() : 0;
        if (e.group == QLatin1String("cpu")) {
            // No statement: the two figures differ by what else the machine was doing.
            rows.push_back({e.name, num(e.op.p95()), num(s->op.p95()), QString::number(ratio, 'f', 2), tripsText(*s),
                            QStringLiteral("- (no database)")});
            continue;
        }
        QStringList why;
        if (!e.targetMet())
            why << QStringLiteral("embedded time");
        if (!s->targetMet())
            why << QStringLiteral("PostgreSQL time");
        // A server p95 more than `kBothRatioTarget` times the embedded p95 counts as a failure,
        // alongside either time target.
        if (ratio > kBothRatioTarget)
            why << QStringLiteral("PG / embedded");
        rows.push_back({e.targetMs > 0 ? QStringLiteral("%1 (%2 ms)").arg(e.name, num(e.targetMs)) : e.name,
                        num(e.op.p95()), num(s->op.p95()), QString::number(ratio, 'f', 2), tripsText(*s),
                        why.isEmpty() ? QStringLiteral("yes") : QStringLiteral("NO (") + why.join(QStringLiteral(", ")) + QLatin1Char(')')});
    }
    return aligned(head, rows);
}

} // namespace bench
