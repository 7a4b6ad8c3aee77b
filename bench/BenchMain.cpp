// quvela-bench: generates a large clinic's database on the embedded engine (default) or on a
// PostgreSQL server and times the operations the staff wait for, beside the bare statements
// each must run. Prints a table and writes the results as JSON.

#include "bench/Cases.h"
#include "bench/Data.h"
#include "bench/Measure.h"
#include "db/Versions.h"
#include "core/IniFile.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "model/ChargeLine.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QCommandLineParser>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

using namespace bench;

namespace {

// Flushes each line at once, so progress appears during a long generation. This is also the
// progress callback passed to generate().
void say(const QString& text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// "host=127.0.0.1 port=55432 user=clinic password=clinic [dbname=...]", as QUVELA_TEST_PG.
QHash<QString, QString> pgSettings(const QString& text)
{
    // Splits on spaces and cuts each part at its first '=': "password=a=b" gives "a=b". Parts with
    // no '=' or a leading '=' are dropped, a repeated key keeps its last value, and a value cannot
    // contain a space.
    QHash<QString, QString> out;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq > 0)
            out.insert(part.left(eq), part.mid(eq + 1));
    }
    return out;
}

bool serverDatabaseExists(const db::ConnParams& p)
{
    // Connects to the "postgres" database, because the benchmark database may not exist yet.
    db::ConnParams admin = p;
    admin.database = QStringLiteral("postgres");
    bool exists = false;
    {
        // The inner block ends the QSqlDatabase handle before closeDatabase removes the named
        // connection.
        QString error;
        QSqlDatabase adm = db::openDatabase(admin, QStringLiteral("bench_admin"), &error);
        if (!adm.isOpen())
            throw db::DbError(QStringLiteral("cannot reach PostgreSQL: ") + error, QSqlError(), false, true);
        // The name is compared in lower case, as the server stores unquoted names. With no
        // matching row the result is an invalid QVariant, which means false.
        exists = db::scalar(adm, QStringLiteral("SELECT 1 FROM pg_database WHERE datname=:n"),
                            {{QStringLiteral(":n"), p.database.toLower()}})
                     .isValid();
    }
    db::closeDatabase(QStringLiteral("bench_admin"));
    return exists;
}

void dropServerDatabase(const db::ConnParams& p)
{
    // Dropping must also run from another database, since the server cannot drop the one a session
    // is connected to.
    db::ConnParams admin = p;
    admin.database = QStringLiteral("postgres");
    {
        QSqlDatabase adm = db::openDatabase(admin, QStringLiteral("bench_admin"));
        if (adm.isOpen())
            db::exec(adm, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(p.database));
    }
    db::closeDatabase(QStringLiteral("bench_admin"));
}

// What a commit waits for: the server's fsync and synchronous_commit, the embedded file's journal
// and synchronous mode, as the program's connection has them.
QString durability(const QSqlDatabase& con)
{
    if (db::engineOf(con) == db::Engine::Postgres)
        return QStringLiteral("fsync=%1, synchronous_commit=%2")
            .arg(db::scalar(con, QStringLiteral("SELECT current_setting('fsync')")).toString(),
                 db::scalar(con, QStringLiteral("SELECT current_setting('synchronous_commit')")).toString());
    static const char* const kSync[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
    const int sync = db::scalar(con, QStringLiteral("PRAGMA synchronous")).toInt();
    return QStringLiteral("journal_mode=%1, synchronous=%2")
        .arg(db::scalar(con, QStringLiteral("PRAGMA journal_mode")).toString(),
             QString::fromLatin1(sync >= 0 && sync <= 3 ? kSync[sync] : "?"));
}

void removeEmbedded(const db::ConnParams& p)
{
    // Removes the database file and its WAL and shared-memory files, so a new generation starts
    // without old journal pages. A missing file is simply skipped.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(p.embeddedFile() + suffix);
}

int run(int argc, char** argv)
{
    // The windows' own paths are timed too: widgets, without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QApplication, not a core one, because the cases build widgets. The platform variable must
    // be set before it is made, since the plugin is chosen at construction.
    QApplication app(argc, argv);
    // A window's message must not wait for a click: it is printed with its case.
    ui::ScopedAnswerer answers;
    QCoreApplication::setApplicationName(QStringLiteral("quvela-bench"));
    QCommandLineParser cl;
    cl.setApplicationDescription(QStringLiteral("Times the main road of the clinic on a large generated database."));
    cl.addHelpOption();
    const QCommandLineOption small(QStringLiteral("small"), QStringLiteral("A clinic a twentieth of the size, fewer repetitions: a quick check."));
    const QCommandLineOption pg(QStringLiteral("pg"),
                                QStringLiteral("Run on PostgreSQL: \"host=H port=P user=U password=W [dbname=D]\" (as QUVELA_TEST_PG)."),
                                QStringLiteral("connection"));
    const QCommandLineOption dir(QStringLiteral("dir"), QStringLiteral("Folder of the embedded database and System.ini (kept)."),
                                 QStringLiteral("folder"));
    const QCommandLineOption keep(QStringLiteral("keep"), QStringLiteral("Keep the generated database."));
    const QCommandLineOption reuse(QStringLiteral("reuse"), QStringLiteral("Use the database left by an earlier --keep run as it is."));
    const QCommandLineOption reps(QStringLiteral("reps"), QStringLiteral("Repetitions of every database operation."), QStringLiteral("n"));
    const QCommandLineOption only(QStringLiteral("only"), QStringLiteral("Only the operations whose name contains this text."),
                                  QStringLiteral("text"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Where the JSON results go (default: bench-results/ beside the program)."),
                                  QStringLiteral("file"));
    const QCommandLineOption slow(QStringLiteral("slow-ms"), QStringLiteral("Print every bare statement that takes at least this long."),
                                  QStringLiteral("ms"));
    const QCommandLineOption both(QStringLiteral("both"),
                                  QStringLiteral("Both engines in one run, the embedded engine first, then PostgreSQL (--pg, else"
                                                 " QUVELA_TEST_PG), and a table of both with a PG / embedded column."));
    const QCommandLineOption scale(QStringLiteral("scale"),
                             QStringLiteral("Every size times this (3: three times the full-size clinic; by hand, it takes long)."),
                             QStringLiteral("n"));
    const QCommandLineOption wireLog(
        QStringLiteral("wire-log"),
        QStringLiteral("The log of a round-trip counting proxy in front of the server (one line per"
                       " answer that ends an exchange): each operation's round trips are counted there too."),
        QStringLiteral("file"));
    cl.addOptions({small, pg, dir, keep, reuse, reps, only, json, slow, both, scale, wireLog});
    Sizes sizes;
    struct SizeOption {
        QCommandLineOption option;
        int* value;
    };
    // Each option is paired with the Sizes field it overrides, so one loop registers them all and
    // a second reads them.
    std::vector<SizeOption> sizeOptions{
        {QCommandLineOption(QStringLiteral("clients"), QStringLiteral("Clients (100000)."), QStringLiteral("n")), &sizes.clients},
        {QCommandLineOption(QStringLiteral("items"), QStringLiteral("Items (5000)."), QStringLiteral("n")), &sizes.items},
        {QCommandLineOption(QStringLiteral("batches"), QStringLiteral("Stock batches (50000)."), QStringLiteral("n")), &sizes.batches},
        {QCommandLineOption(QStringLiteral("lines"), QStringLiteral("Settled charge lines (1000000)."), QStringLiteral("n")), &sizes.lines},
        {QCommandLineOption(QStringLiteral("bills"), QStringLiteral("Bills (200000)."), QStringLiteral("n")), &sizes.bills},
        {QCommandLineOption(QStringLiteral("records"), QStringLiteral("Clinical records (20000)."), QStringLiteral("n")), &sizes.records},
    };
    for (const SizeOption& o : sizeOptions)
        cl.addOption(o.option);
    cl.process(app);

    // --small replaces all sizes first, then explicit size options override it, then --scale
    // multiplies. For example, --small --clients 300 --scale 2 gives 600 clients.
    const bool quick = cl.isSet(small);
    if (quick)
        sizes = Sizes::small();
    for (const SizeOption& o : sizeOptions)
        if (cl.isSet(o.option))
            *o.value = std::max(1, cl.value(o.option).toInt());
    if (cl.isSet(scale)) {
        const int k = std::max(1, cl.value(scale).toInt());
        // pendingClients has no option of its own but is scaled with the rest.
        for (int* n : {&sizes.clients, &sizes.items, &sizes.batches, &sizes.lines, &sizes.bills, &sizes.records,
                       &sizes.pendingClients})
            *n *= k;
    }
    sizes.bills = std::min(sizes.bills, sizes.lines);

    // One engine's run: generate (or reuse) its database, time every case, print its table and
    // write its JSON. pgText empty: the embedded engine.
    auto runOne = [&](const QString& pgText) -> std::vector<Result> {
        // Where the database lives.
        std::unique_ptr<QTemporaryDir> temp;
        QString appDir;
        if (cl.isSet(dir)) {
            appDir = QDir(cl.value(dir)).absolutePath();
            QDir().mkpath(appDir);
        } else {
            // Without --dir the folder is temporary and is deleted when runOne returns, together
            // with the embedded database and System.ini in it.
            temp = std::make_unique<QTemporaryDir>();
            appDir = temp->path();
        }
        // Later paths such as System.ini are appended straight onto appDir, so it must end in a
        // slash.
        if (!appDir.endsWith(QLatin1Char('/')))
            appDir += QLatin1Char('/');
        db::ConnParams p;
        p.appDir = appDir;
        if (!pgText.isEmpty()) {
            const auto s = pgSettings(pgText);
            // Host and port are stored as "host,port" in the one server field.
            p.server = s.value(QStringLiteral("host"), QStringLiteral("127.0.0.1")) + QLatin1Char(',')
                + s.value(QStringLiteral("port"), QStringLiteral("5432"));
            p.user = s.value(QStringLiteral("user"), QStringLiteral("clinic"));
            p.password = s.value(QStringLiteral("password"));
            p.database = s.value(QStringLiteral("dbname"), QStringLiteral("quvela_bench"));
            if (!db::isSafeIdentifier(p.database))
                throw db::DbError(QStringLiteral("dbname must be letters, digits and _"), QSqlError(), false, false);
        } else {
            p.server = QStringLiteral(".");
            p.database = QStringLiteral("Quvela");
        }
        const QString engine = p.isEmbedded() ? QStringLiteral("sqlite") : QStringLiteral("postgres");
        // Consulted only for the server database at the end; with --dir, --keep or --reuse it is
        // not dropped.
        const bool keepDb = cl.isSet(keep) || cl.isSet(dir) || cl.isSet(reuse);

        const QDate today = QDate::currentDate();
        bool reused = false;
        double generationSeconds = 0;
        // Existence is checked only when --reuse is given. If the database is missing, the run
        // generates a new one even with --reuse.
        if (cl.isSet(reuse) && (p.isEmbedded() ? QFile::exists(p.embeddedFile()) : serverDatabaseExists(p))) {
            reused = true;
            say(QStringLiteral("Using the database as it is: %1").arg(p.isEmbedded() ? p.embeddedFile() : p.database));
            // Brought to this version's schema, as the updater brings a clinic's database.
            QString error;
            {
                // A reused database is brought to the current schema before any timing. The named
                // connection is closed after its handle's scope ends.
                QSqlDatabase up = db::openDatabase(p, QStringLiteral("bench_update"), &error);
                if (!up.isOpen() || !schema::upgradeSchema(up).ok)
                    throw db::DbError(QStringLiteral("cannot update the database: ") + error, QSqlError(), false, false);
            }
            db::closeDatabase(QStringLiteral("bench_update"));
        } else {
            // Old data goes first, so createDatabase starts from nothing.
            if (p.isEmbedded())
                removeEmbedded(p);
            else
                dropServerDatabase(p);
            say(QStringLiteral("Generating on %1: %2 clients, %3 items, %4 batches, %5 lines in %6 bills, %7 records")
                    .arg(engine)
                    .arg(sizes.clients)
                    .arg(sizes.items)
                    .arg(sizes.batches)
                    .arg(sizes.lines)
                    .arg(sizes.bills)
                    .arg(sizes.records));
            // The generation time spans creating, opening and filling the database.
            QElapsedTimer t;
            t.start();
            QString error;
            if (!schema::createDatabase(p, &error))
                throw db::DbError(QStringLiteral("cannot create the database: ") + error, QSqlError(), false, false);
            {
                QSqlDatabase gen = db::openDatabase(p, QStringLiteral("bench_generate"), &error);
                if (!gen.isOpen())
                    throw db::DbError(QStringLiteral("cannot open the database: ") + error, QSqlError(), false, true);
                generate(gen, sizes, today, say);
            }
            db::closeDatabase(QStringLiteral("bench_generate"));
            // Milliseconds become seconds, printed to one decimal: 83450 ms shows as 83.5 s.
            generationSeconds = double(t.elapsed()) / 1000.0;
            say(QStringLiteral("  total: %1 s").arg(generationSeconds, 0, 'f', 1));
        }

        // The connection is written to System.ini in appDir, where TFdm and the start-up case read
        // it.
        IniFile ini(appDir + QStringLiteral("System.ini"));
        ini.writeString(cfg::ServerIP, p.server);
        ini.writeString(cfg::ServerUser, p.user);
        ini.writeString(cfg::ServerPass, p.password);
        ini.writeString(cfg::Dbname, p.database);

        std::vector<Result> results;
        QString durable;
        {
            TFdm dm(appDir);
            Fdm = &dm;
            if (!dm.DataModuleCreate())
                throw db::DbError(QStringLiteral("the data module did not connect"), QSqlError(), false, true);
            // A logged-in operator with every right, so the cases' windows and saves are not
            // refused; the scratch table is named after the operator.
            Session& s = Sess();
            s.OperatorCode = kOperator;
            s.StationCode = kStation;
            s.StoreCode = kStore;
            s.ScratchTable = chargeline::scratchTableName(kOperator);
            s.PointsOn = true;
            s.PointsRate = 10;
            s.LoggedIn = true;
            s.Rights.grantAll();

            Context ctx;
            ctx.dm = &dm;
            ctx.con = dm.ADOCon;
            ctx.params = p;
            ctx.today = today;
            ctx.quick = quick;
            // When --slow-ms is not given the value is 0, which prints no statements.
            ctx.slowMs = cl.value(slow).toDouble();
            // 0 lets each case use its own repetition count.
            ctx.reps = cl.isSet(reps) ? std::max(1, cl.value(reps).toInt()) : 0;
            ctx.facts = loadFacts(dm.ADOCon, kStore);
            durable = durability(dm.ADOCon);
            say(QStringLiteral("Durability: %1").arg(durable));
            say(QStringLiteral("Timing (%1 clients sampled, %2 checkout clients, %3 batches)")
                    .arg(ctx.facts.clients.size())
                    .arg(ctx.facts.checkoutClients.size())
                    .arg(ctx.facts.batches.size()));
            // The proxy writes its line before it passes the answer on: once the program has
            // its answer, the line is in the file.
            std::function<qint64()> wire;
            // Shared pointers let the lambda be copied into std::function even though a QFile
            // cannot be copied.
            auto wireFile = std::make_shared<QFile>(cl.value(wireLog));
            auto wireLines = std::make_shared<qint64>(0);
            // Counted only on the server; on the embedded engine, or without --wire-log, wire
            // stays empty.
            if (cl.isSet(wireLog) && !p.isEmbedded()) {
                if (!wireFile->open(QIODevice::ReadOnly))
                    throw db::DbError(QStringLiteral("cannot read %1").arg(wireFile->fileName()), QSqlError(), false, false);
                // Each call reads what the proxy has appended since the last call and adds its
                // newlines to a running total, which it returns. For example, 120 lines, then 7
                // more, gives 127.
                wire = [wireFile, wireLines] {
                    const QByteArray more = wireFile->readAll();
                    *wireLines += more.count('\n');
                    return *wireLines;
                };
            }
            for (const Case& c : makeCases(ctx)) {
                // --only keeps the cases whose name contains the text, ignoring case.
                if (cl.isSet(only) && !c.name.contains(cl.value(only), Qt::CaseInsensitive))
                    continue;
                // A case with its own counter (data module start-up opens new connections) uses
                // it; the others count the data module's connection.
                const Result r = measure(c, 3, c.trips ? c.trips : [&dm] { return db::roundTrips(dm.ADOCon); }, wire);
                // Messages the windows showed during the case are printed with it and cleared, so
                // none carry over to the next case.
                if (!answers->messages.isEmpty()) {
                    say(QStringLiteral("  %1 showed: %2").arg(c.name, answers->messages.join(QStringLiteral(" | "))));
                    answers->messages.clear();
                }
                // A negative width pads the name on the right to 48 columns. The ratio is printed
                // only when the case has bare statements.
                say(QStringLiteral("  %1 median %2 ms, p95 %3 ms%4")
                        .arg(r.name, -48)
                        .arg(r.op.median(), 0, 'f', 2)
                        .arg(r.op.p95(), 0, 'f', 2)
                        .arg(r.bare.empty() ? QString() : QStringLiteral(", ratio %1").arg(r.ratio(), 0, 'f', 2))
                        + QStringLiteral(", %1 round trips").arg(tripsText(r))
                        + (r.wireTrips < 0 ? QString() : QStringLiteral(", %1 at the wire").arg(r.wireTrips, 0, 'f', 1)));
                results.push_back(r);
            }
            Fdm = nullptr;
        }

        const QString hostText = QStringLiteral("%1, %2 cores, Qt %3")
                                     .arg(QSysInfo::prettyProductName())
                                     .arg(QThread::idealThreadCount())
                                     .arg(QString::fromLatin1(qVersion()));
        say(QString());
        say(QStringLiteral("Engine %1 (%2; %3); %4")
                .arg(engine, reused ? QStringLiteral("database reused") : QStringLiteral("generated"), durable, hostText));
        say(table(results));
        // Each result can miss its p95 target, its ratio target, or both; each miss is listed.
        QStringList misses;
        for (const Result& r : results) {
            if (!r.targetMet())
                misses << QStringLiteral("%1: p95 %2 ms, target %3 ms").arg(r.name).arg(r.op.p95(), 0, 'f', 1).arg(r.targetMs);
            if (!r.ratioMet())
                misses << QStringLiteral("%1: ratio %2, target %3").arg(r.name).arg(r.ratio(), 0, 'f', 2).arg(Result::kRatioTarget);
        }
        if (!misses.isEmpty())
            say(QStringLiteral("Missed:\n  ") + misses.join(QStringLiteral("\n  ")));

        QJsonArray arr;
        for (const Result& r : results)
            arr.append(r.toJson());
        QJsonObject root{{QStringLiteral("engine"), engine},
                         {QStringLiteral("when"), QDateTime::currentDateTime().toString(Qt::ISODate)},
                         {QStringLiteral("host"), hostText},
                         {QStringLiteral("reused"), reused},
                         {QStringLiteral("durability"), durable},
                         {QStringLiteral("generation_s"), generationSeconds},
                         {QStringLiteral("sizes"),
                          QJsonObject{{QStringLiteral("clients"), sizes.clients},
                                      {QStringLiteral("items"), sizes.items},
                                      {QStringLiteral("batches"), sizes.batches},
                                      {QStringLiteral("lines"), sizes.lines},
                                      {QStringLiteral("bills"), sizes.bills},
                                      {QStringLiteral("records"), sizes.records}}},
                         {QStringLiteral("results"), arr}};
        // Only the main database file is measured, not its WAL or shared-memory files.
        if (p.isEmbedded())
            root.insert(QStringLiteral("database_bytes"), QFileInfo(p.embeddedFile()).size());
        QString jsonPath = cl.value(json);
        // With --both, the engine goes before the extension so the second run does not overwrite
        // the first: "out/r.json" becomes "out/r-sqlite.json" and "out/r-postgres.json". Only the
        // last suffix is replaced.
        if (!jsonPath.isEmpty() && cl.isSet(both)) {
            const QFileInfo named(jsonPath);
            jsonPath = named.path() + QLatin1Char('/') + named.completeBaseName() + QLatin1Char('-') + engine + QStringLiteral(".json");
        }
        // The default name holds the engine and a timestamp to the second, so runs do not
        // overwrite each other.
        if (jsonPath.isEmpty()) {
            const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-results");
            QDir().mkpath(folder);
            jsonPath = folder + QStringLiteral("/%1-%2.json")
                                    .arg(engine, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
        }
        QFile out(jsonPath);
        // A file that cannot be written is only reported; the run still returns its results.
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            out.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
            say(QStringLiteral("JSON: %1").arg(QFileInfo(jsonPath).absoluteFilePath()));
        } else {
            say(QStringLiteral("cannot write %1").arg(jsonPath));
        }

        // An embedded database is never dropped here. It is kept in a --dir folder, or goes with
        // the temporary folder.
        if (!keepDb && !p.isEmbedded())
            dropServerDatabase(p);
        return results;
    };

    if (cl.isSet(both)) {
        // --pg wins over QUVELA_TEST_PG.
        const QString pgText = cl.isSet(pg) ? cl.value(pg) : qEnvironmentVariable("QUVELA_TEST_PG");
        if (pgText.trimmed().isEmpty())
            throw db::DbError(QStringLiteral("--both needs --pg or QUVELA_TEST_PG"), QSqlError(), false, false);
        // The embedded engine runs first. With --dir both runs use the same folder, and System.ini
        // is rewritten for the server run.
        const std::vector<Result> embedded = runOne(QString());
        const std::vector<Result> server = runOne(pgText);
        say(QString());
        say(QStringLiteral("Both engines (p95 ms; PG / embedded from the p95):"));
        say(bothTable(embedded, server));
        return 0;
    }
    // Without --both, only --pg selects the server; QUVELA_TEST_PG is not read.
    runOne(cl.isSet(pg) ? cl.value(pg) : QString());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program runs: without TZ every local-time conversion reads the zone file again.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // A db::DbError becomes a message on stderr and exit code 1; other exceptions are not caught
    // here.
    try {
        return run(argc, argv);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "quvela-bench: %s\n", e.what());
        return 1;
    }
}
