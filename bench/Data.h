#pragma once
// The generated clinic: a large database filled deterministically (the same rows on every
// run; dates count back from the day given, so that today's bill and line numbers have their
// neighbours), and the facts the timed operations pick their keys from.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace bench {

struct Sizes {
    int clients = 100000;
    int items = 5000;
    int batches = 50000;
    int lines = 1000000;       // settled charge lines
    int bills = 200000;
    int records = 20000;       // clinical records
    int pendingClients = 300;  // clients with an open bill at the desk

    static Sizes small();
};

// Deterministic numbers (splitmix64): the same sequence on every machine.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next();
    // 0 .. n-1 (0 when n <= 0)
    int below(int n);
    // lo .. hi inclusive
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    double unit();             // [0, 1)
    bool chance(double p) { return unit() < p; }
    template <typename T>
    const T& pick(const std::vector<T>& v) { return v[std::size_t(below(int(v.size())))]; }

private:
    std::uint64_t m_state;
};

// Chinese person names (surname and one or two given characters).
QString personName(Rng& rng);

// Writes the clinic into a database at the current schema version with its seed rows.
// `log` gets one line per table with its time. Throws db::DbError.
void generate(const QSqlDatabase& con, const Sizes& sizes, const QDate& today,
              const std::function<void(const QString&)>& log);

// Keys the operations use, read back from the database (so a kept database serves too).
struct Facts {
    struct Client {
        QString id, card, name, pinyin, phone, level;
        double balance = 0;
        bool earnsPoints = false;
    };
    struct Batch {
        int kcid = -1;
        QString item, name, unit;
        double price = 0;
    };
    std::vector<Client> clients;          // a spread sample of every client
    std::vector<Client> checkoutClients;  // level with rules, earning points, no open bill
    std::vector<Batch> batches;           // stock-kept items with ample stock in the store
    QStringList itemTexts;                // fragments of item names and initials
    QStringList categories;               // second-level category codes
    QString store;
    QString levelWithRules;
};
Facts loadFacts(const QSqlDatabase& con, const QString& store);

inline const QString kOperator = QStringLiteral("Admin");
inline const QString kStation = QStringLiteral("000");
inline const QString kStore = QStringLiteral("000");

} // namespace bench
