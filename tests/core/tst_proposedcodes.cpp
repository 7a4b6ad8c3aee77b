// A code the program proposed in an editor (warehouse, supplier, staff member) is drawn when the
// new row is saved with it; when another desk drew it meanwhile - saved a row with it, deleted
// again or not - the save is refused with the reason and a new proposal, and nothing is written.
// Two desks creating and deleting rows at once, each its own process on the program's own
// connection settings, never create a code twice. A code typed by hand is checked against the
// table only.

#include "common/TestDb.h"
#include "core/Pdm.h"
#include "model/Staff.h"
#include "platform/db/Sql.h"
#include "storeroom/Suppliers.h"
#include "storeroom/Warehouses.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <cstdio>
#include <cstring>

using testdb::TestDatabase;

namespace {

enum class Kind { Warehouse, Supplier, Staff };
constexpr Kind kKinds[] = {Kind::Warehouse, Kind::Supplier, Kind::Staff};
const char* kindName(Kind k)
{
    return k == Kind::Warehouse ? "warehouse" : k == Kind::Supplier ? "supplier" : "staff";
}

struct Saved {
    bool ok = false;
    QString message;
    QString proposal;
};

QString propose(TFdm& dm, Kind k)
{
    switch (k) {
    case Kind::Warehouse: return Warehouses::nextCode(dm);
    case Kind::Supplier: return Suppliers::nextCode(dm);
    case Kind::Staff: return staff::proposeStaffCode(dm);
    }
    return QString();
}

// Adds a row of the kind with `code`; `proposed` is what the editor proposed (empty: typed by
// hand). `tag` makes the name unique.
Saved add(const QSqlDatabase& con, Kind k, const QString& code, const QString& proposed, const QString& tag)
{
    switch (k) {
    case Kind::Warehouse: {
        const auto r = Warehouses::save(con, Warehouse{code, QStringLiteral("库房") + tag}, true, proposed);
        return {r.ok, r.message, r.proposal};
    }
    case Kind::Supplier: {
        Supplier s;
        s.Ghscode = code;
        s.ghsname = QStringLiteral("青禾供货") + tag;
        const auto r = Suppliers::save(con, s, true, proposed);
        return {r.ok, r.message, r.proposal};
    }
    case Kind::Staff: {
        staff::StaffMember m;
        m.code = code;
        m.name = QStringLiteral("员工") + tag;
        m.position = QStringLiteral("JSZWJB");
        const auto r = staff::saveStaff(con, m, true, QStringLiteral("001"), proposed);
        return {r.ok, r.message, r.proposal};
    }
    }
    return {};
}

// Deletes the row as its list window does; empty when deleted.
QString remove(const QSqlDatabase& con, Kind k, const QString& code)
{
    switch (k) {
    case Kind::Warehouse: return Warehouses::remove(con, code);
    case Kind::Supplier: Suppliers::remove(con, code); return QString();
    case Kind::Staff: return staff::deleteStaff(con, code).message;
    }
    return QString();
}

const char* table(Kind k) { return k == Kind::Warehouse ? "base" : k == Kind::Supplier ? "ghs" : "ygzl"; }

int rows(const QSqlDatabase& con, Kind k)
{
    return db::scalar(con, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table(k)))).toInt();
}

QString counter(const QSqlDatabase& con, Kind k)
{
    return db::scalar(con, "SELECT code FROM LbOrder WHERE lb=:lb", {{":lb", QString::fromLatin1(table(k))}})
        .toString()
        .trimmed();
}

// ---- a desk: its own process and connection, one step per line read ----

// "once": propose, save with the proposal, delete; answers "<code>".
// "free": propose and save (with each new proposal again while refused as drawn), then delete
// the row on every other round; answers "created <code>" or "error <message>".
QString deskStep(TFdm& dm, Kind k, int desk, const QString& op, int round)
{
    const QSqlDatabase con = dm.ADOCon;
    const QString tag = QStringLiteral("%1-%2").arg(desk).arg(round);
    QString code = propose(dm, k);
    Saved s = add(con, k, code, code, tag);
    for (int tries = 0; !s.ok && !s.proposal.isEmpty() && tries < 20; ++tries) {
        code = s.proposal;
        s = add(con, k, code, code, tag);
    }
    if (!s.ok)
        return QStringLiteral("error ") + s.message;
    if (op == QLatin1String("once") || (round + desk) % 2 == 0) {
        const QString refusal = remove(con, k, code);
        if (!refusal.isEmpty())
            return QStringLiteral("error ") + refusal;
    }
    return op == QLatin1String("once") ? code : QStringLiteral("created ") + code;
}

int runDesk(const QString& appDir, Kind k, int desk)
{
    TFdm dm(appDir);
    if (!dm.DataModuleCreate())
        return 2;
    Fdm = &dm;
    char buf[64];
    while (std::fgets(buf, sizeof buf, stdin)) {
        const QStringList parts = QString::fromLatin1(buf).simplified().split(QLatin1Char(' '));
        if (parts.size() != 2)
            break;
        const QString outcome = deskStep(dm, k, desk, parts[1], parts[0].toInt()).simplified();
        std::printf("%s\n", outcome.toUtf8().constData());
        std::fflush(stdout);
    }
    return 0;
}

class Desk {
public:
    Desk(const QString& appDir, Kind k, int desk)
    {
        m_p.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--desk"), appDir, QString::number(int(k)), QString::number(desk)});
    }
    ~Desk()
    {
        m_p.closeWriteChannel();
        m_p.waitForFinished(10000);
    }
    bool started() { return m_p.waitForStarted(); }
    void send(int round, const char* op)
    {
        m_p.write(QByteArray::number(round) + ' ' + op + '\n');
        m_p.waitForBytesWritten(1000);
    }
    // The desk's answer, or "stopped: ..." when it gave none.
    QString answer()
    {
        while (!m_p.canReadLine())
            if (!m_p.waitForReadyRead(30000))
                return QStringLiteral("stopped: ") + QString::fromLocal8Bit(m_p.readAllStandardError());
        return QString::fromUtf8(m_p.readLine()).trimmed();
    }

private:
    QProcess m_p;
};

void addKindRows()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    for (const QString& engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")})
        for (Kind k : kKinds)
            QTest::newRow(qPrintable(engine + QStringLiteral(": ") + QLatin1String(kindName(k)))) << engine << int(k);
}

} // namespace

class TestProposedCodes : public QObject {
    Q_OBJECT
private slots:
    // Desk A's editor shows its proposal; desk B creates a row with that very code and deletes
    // it again; desk A's save is refused as drawn meanwhile, with a new proposal, and writes
    // nothing; the new proposal saves. The same code typed by hand saves, as the table holds it
    // no longer.
    void proposalDrawnMeanwhileIsRefusedWithANewOne_data() { addKindRows(); }
    void proposalDrawnMeanwhileIsRefusedWithANewOne()
    {
        QUVELA_TEST_DB(t);
        QFETCH(int, kind);
        const Kind k = Kind(kind);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        QVERIFY(add(con, k, QStringLiteral("001"), QString(), QStringLiteral("先")).ok);
        const QString shown = propose(t->fdm(), k);
        QCOMPARE(shown, QStringLiteral("002"));

        Desk b(t->appDir(), k, 1);
        QVERIFY(b.started());
        b.send(0, "once");
        QCOMPARE(b.answer(), shown);

        const int before = rows(con, k);
        const QString drawn = counter(con, k);
        const Saved refused = add(con, k, shown, shown, QStringLiteral("甲"));
        QVERIFY(!refused.ok);
        QCOMPARE(refused.message, MsgCodeDrawnMeanwhile());
        QCOMPARE(refused.proposal, QStringLiteral("003"));
        QCOMPARE(rows(con, k), before);
        QCOMPARE(counter(con, k), drawn);

        const Saved again = add(con, k, refused.proposal, refused.proposal, QStringLiteral("甲"));
        QVERIFY2(again.ok, qPrintable(again.message));
        QCOMPARE(counter(con, k), QStringLiteral("003"));
        QVERIFY(add(con, k, shown, QString(), QStringLiteral("乙")).ok);
    }

    // Two desks, each proposing, saving and deleting every other row it made, released together
    // round after round: no code is ever created twice, and no save fails.
    void twoDesksCreatingAndDeletingNeverCreateACodeTwice_data() { addKindRows(); }
    void twoDesksCreatingAndDeletingNeverCreateACodeTwice()
    {
        QUVELA_TEST_DB(t);
        QFETCH(int, kind);
        const Kind k = Kind(kind);
        const int rounds = t->isPostgres() ? 300 : 150;
        const int seeded = rows(t->con(), k);
        Desk a(t->appDir(), k, 0), b(t->appDir(), k, 1);
        QVERIFY(a.started() && b.started());
        QSet<QString> created;
        for (int r = 0; r < rounds; ++r) {
            a.send(r, "free");
            b.send(r, "free");
            for (Desk* d : {&a, &b}) {
                const QString answer = d->answer();
                QVERIFY2(answer.startsWith(QLatin1String("created ")), qPrintable(QStringLiteral("round %1: %2").arg(r).arg(answer)));
                const QString code = answer.section(QLatin1Char(' '), 1);
                QVERIFY2(!created.contains(code), qPrintable(QStringLiteral("round %1: %2 created twice").arg(r).arg(code)));
                created << code;
            }
        }
        // Each round one of the two rows stays.
        QCOMPARE(rows(t->con(), k), seeded + rounds);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--desk") == 0)
        return runDesk(QString::fromLocal8Bit(argv[2]), Kind(std::atoi(argv[3])), std::atoi(argv[4]));
    TestProposedCodes t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_proposedcodes.moc"
