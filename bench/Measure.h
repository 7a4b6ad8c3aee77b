#pragma once
// Repeated timing of one operation beside the bare statements it must run, with the median
// and the 95th percentile, and the report as a table and as JSON.

#include <QJsonObject>
#include <QString>

#include <functional>
#include <vector>

namespace bench {

struct Sample {
    std::vector<double> ms;
    double median() const;
    double p95() const;    // nearest rank
    bool empty() const { return ms.empty(); }
};

// One timed operation. Only `run` (and `bare`) are inside the clock; `setup` and `teardown`
// prepare and undo what a repetition needs.
struct Case {
    QString name;
    QString group;           // "search", "line", "checkout", "stock", "list", "cpu", "startup"
    int reps = 50;
    double targetMs = 0;     // at the 95th percentile; 0: none
    std::function<void(int)> setup, run, teardown;
    std::function<void(int)> bareSetup, bare, bareTeardown;
    // Round trips sent so far on the connection the operation runs on, when that is not the
    // benchmark's own (the data module's start-up opens one of its own).
    std::function<qint64()> trips;
    QString note;
};

struct Result {
    QString name, group, note;
    int reps = 0;
    double targetMs = 0;
    Sample op, bare;
    double roundTrips = -1;  // statements, BEGINs and COMMITs sent per run of the operation; -1: not counted
    double wireTrips = -1;   // the server's answers ending an exchange, counted at the wire; -1: not counted
    double ratio() const { return bare.empty() || bare.median() <= 0 ? 0 : op.median() / bare.median(); }
    bool targetMet() const { return targetMs <= 0 || op.p95() <= targetMs; }
    bool ratioMet() const { return bare.empty() || ratio() <= kRatioTarget; }
    QJsonObject toJson() const;
    static constexpr double kRatioTarget = 1.5;
};

// Runs a case: a few warm-up rounds, then the repetitions, the operation and its bare
// statements taking turns so that both see the same cache.
// With `trips` (the connection's round-trip counter) the round trips of each run are counted;
// with `wire` (a count kept outside the program, see --wire-log) they are counted there too.
Result measure(const Case& c, int warmUp = 3, const std::function<qint64()>& trips = {},
               const std::function<qint64()>& wire = {});

// Round trips per run of an operation as the tables show them ("-" when not counted).
QString tripsText(const Result& r);

// The results as an aligned text table (also valid Markdown).
QString table(const std::vector<Result>& results);

// The PostgreSQL p95 of an operation at most this many times the embedded engine's.
inline constexpr double kBothRatioTarget = 2.0;
// The two engines' results side by side: p95 of each and PG / embedded, per operation.
QString bothTable(const std::vector<Result>& embedded, const std::vector<Result>& server);

} // namespace bench
