#include "platform/db/SearchText.h"

#include "platform/db/Schema.h"
#include "platform/db/Sql.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace db {

namespace {

// Every column that a client search reads: the pricing screen's picker and the client list's
// field groups.
const QStringList& searchedColumns()
{
    static const QStringList c{
        QStringLiteral("Empid"),   QStringLiteral("EmpCard"),  QStringLiteral("Empcode"),   QStringLiteral("Empname"),
        QStringLiteral("Emppym"),  QStringLiteral("EmpSex"),   QStringLiteral("EmpPhone"),  QStringLiteral("Emptel"),
        QStringLiteral("Empdz"),   QStringLiteral("Emply"),    QStringLiteral("Empbz"),     QStringLiteral("Empczbz"),
        QStringLiteral("EmpRemark"), QStringLiteral("EmpDoc"), QStringLiteral("Empgms"),    QStringLiteral("Empxzb"),
        QStringLiteral("Empxyb"),  QStringLiteral("EmpCRB"),   QStringLiteral("Empqt")};
    return c;
}

// The lower-cased text of a row; `row` is "NEW." in a trigger, empty over the table.
QString textExpr(const QString& row)
{
    QStringList parts;
    for (const QString& c : searchedColumns())
        parts << QStringLiteral("COALESCE(%1%2,'')").arg(row, c);
    return QStringLiteral("lower(") + parts.join(QStringLiteral("||' '||")) + QLatin1Char(')');
}

QString watchedColumns() { return searchedColumns().join(QLatin1Char(',')) + QStringLiteral(",Empcjsj"); }

const QString kFill = QStringLiteral("INSERT INTO Emp_search(Empid,Empcjsj,sstext) SELECT Empid,Empcjsj,%1 FROM Emp_jbzl");

void createSqlite(const QSqlDatabase& db)
{
    const QString text = textExpr(QStringLiteral("NEW."));
    // Indexes left from an earlier search text would describe other rows.
    exec(db, QStringLiteral("DROP TABLE IF EXISTS Emp_sstri"));
    exec(db, QStringLiteral("DROP TABLE IF EXISTS Emp_sspair"));
    exec(db, QStringLiteral("CREATE TABLE Emp_search(ssid INTEGER PRIMARY KEY, Empid VARCHAR(20) UNIQUE, Empcjsj TEXT,"
                            " sstext TEXT)"));
    // Covering, in the picker's order: a short keyword is read off it until the rows shown are found.
    exec(db, QStringLiteral("CREATE INDEX ix_emp_search_order ON Emp_search(Empcjsj,Empid,sstext)"));
    exec(db, QStringLiteral("CREATE TRIGGER tr_emp_search_ai AFTER INSERT ON Emp_jbzl BEGIN"
                            " INSERT INTO Emp_search(Empid,Empcjsj,sstext) VALUES(NEW.Empid,NEW.Empcjsj,%1); END")
                 .arg(text));
    exec(db, QStringLiteral("CREATE TRIGGER tr_emp_search_au AFTER UPDATE OF %1 ON Emp_jbzl BEGIN"
                            " UPDATE Emp_search SET Empid=NEW.Empid,Empcjsj=NEW.Empcjsj,sstext=%2 WHERE Empid=OLD.Empid; END")
                 .arg(watchedColumns(), text));
    exec(db, QStringLiteral("CREATE TRIGGER tr_emp_search_ad AFTER DELETE ON Emp_jbzl BEGIN"
                            " DELETE FROM Emp_search WHERE Empid=OLD.Empid; END"));
    exec(db, kFill.arg(textExpr(QString())));
}

void createSqlitePieces(const QSqlDatabase& db)
{
    exec(db, QStringLiteral("CREATE VIRTUAL TABLE Emp_sstri USING fts5(sstext, content='Emp_search', content_rowid='ssid',"
                            " tokenize='trigram')"));
    exec(db, QStringLiteral("CREATE TRIGGER tr_emp_sstri_ai AFTER INSERT ON Emp_search BEGIN"
                            " INSERT INTO Emp_sstri(rowid,sstext) VALUES(NEW.ssid,NEW.sstext); END"));
    exec(db, QStringLiteral("CREATE TRIGGER tr_emp_sstri_ad AFTER DELETE ON Emp_search BEGIN"
                            " INSERT INTO Emp_sstri(Emp_sstri,rowid,sstext) VALUES('delete',OLD.ssid,OLD.sstext); END"));
    exec(db, QStringLiteral("CREATE TRIGGER tr_emp_sstri_au AFTER UPDATE ON Emp_search BEGIN"
                            " INSERT INTO Emp_sstri(Emp_sstri,rowid,sstext) VALUES('delete',OLD.ssid,OLD.sstext);"
                            " INSERT INTO Emp_sstri(rowid,sstext) VALUES(NEW.ssid,NEW.sstext); END"));
    exec(db, QStringLiteral("INSERT INTO Emp_sstri(Emp_sstri) VALUES('rebuild')"));
}

void createPostgres(const QSqlDatabase& db)
{
    exec(db, QStringLiteral("CREATE TABLE Emp_search(Empid VARCHAR(20) PRIMARY KEY, Empcjsj %1, sstext TEXT)")
                 .arg(dialectFor(db).dateTimeType()));
    exec(db, QStringLiteral("CREATE INDEX ix_emp_search_order ON Emp_search(Empcjsj,Empid)"));
    exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION emp_search_keep() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                            " IF TG_OP <> 'INSERT' THEN DELETE FROM Emp_search WHERE Empid=OLD.Empid; END IF;"
                            " IF TG_OP <> 'DELETE' THEN INSERT INTO Emp_search(Empid,Empcjsj,sstext)"
                            " VALUES(NEW.Empid,NEW.Empcjsj,%1); END IF;"
                            " RETURN NULL; END $$")
                 .arg(textExpr(QStringLiteral("NEW."))));
    exec(db, QStringLiteral("CREATE TRIGGER tr_emp_search AFTER INSERT OR DELETE OR UPDATE OF %1 ON Emp_jbzl"
                            " FOR EACH ROW EXECUTE FUNCTION emp_search_keep()")
                 .arg(watchedColumns()));
    exec(db, kFill.arg(textExpr(QString())));
}

void createPostgresPieces(const QSqlDatabase& db)
{
    exec(db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
    exec(db, QStringLiteral("CREATE INDEX ix_emp_search_trgm ON Emp_search USING gin (sstext gin_trgm_ops)"));
}

// The embedded engine: a trigger cannot loop, so a text's characters are read off a table of
// the numbers 1..kPairReach. A longer text (its columns hold at most 255 characters each, far
// less in practice) also carries the word "zlong", which every pair search asks for too.
constexpr int kPairReach = 8192;

// The pairs and single characters of an embedded text as words of hex digits (any character
// then makes one word of the tokenizer's), separated by blanks; NULL for NULL.
QString sqlitePairs(const QString& t)
{
    return QStringLiteral("(SELECT group_concat(p,' ') FROM (SELECT hex(substr(%1,n,2)) AS p FROM Emp_ssnum"
                          " WHERE n<=length(%1) UNION SELECT hex(substr(%1,n,1)) FROM Emp_ssnum WHERE n<=length(%1)))"
                          "||CASE WHEN length(%1)>%2 THEN ' zlong' ELSE '' END")
        .arg(t)
        .arg(kPairReach);
}

void createSqlitePairs(const QSqlDatabase& db)
{
    exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS Emp_ssnum(n INTEGER PRIMARY KEY)"));
    exec(db, QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c WHERE n<%1)"
                            " INSERT OR IGNORE INTO Emp_ssnum(n) SELECT n FROM c")
                 .arg(kPairReach));
    // Contentless, without positions: the index of the words alone.
    exec(db, QStringLiteral("CREATE VIRTUAL TABLE Emp_sspair USING fts5(pairs, content='', detail=none)"));
    const QString add = QStringLiteral("INSERT INTO Emp_sspair(rowid,pairs) VALUES(NEW.ssid,%1);").arg(sqlitePairs(QStringLiteral("NEW.sstext")));
    // A contentless index forgets a row only when given the words it was written with.
    const QString drop = QStringLiteral("INSERT INTO Emp_sspair(Emp_sspair,rowid,pairs) VALUES('delete',OLD.ssid,%1);")
                             .arg(sqlitePairs(QStringLiteral("OLD.sstext")));
    exec(db, QStringLiteral("CREATE TRIGGER tr_emp_sspair_ai AFTER INSERT ON Emp_search BEGIN %1 END").arg(add));
    exec(db, QStringLiteral("CREATE TRIGGER tr_emp_sspair_ad AFTER DELETE ON Emp_search BEGIN %1 END").arg(drop));
    exec(db, QStringLiteral("CREATE TRIGGER tr_emp_sspair_au AFTER UPDATE ON Emp_search BEGIN %1 %2 END").arg(drop, add));
    exec(db, QStringLiteral("INSERT INTO Emp_sspair(rowid,pairs) SELECT ssid,%1 FROM Emp_search").arg(sqlitePairs(QStringLiteral("sstext"))));
}

// The server: an array of a text's pairs and single characters, and a GIN index of it.
void createPostgresPairs(const QSqlDatabase& db)
{
    exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION emp_search_pairs(t TEXT) RETURNS TEXT[] LANGUAGE sql IMMUTABLE"
                            " STRICT PARALLEL SAFE AS $$ SELECT ARRAY(SELECT substr(t,i,2) FROM generate_series(1,length(t)) i"
                            " UNION SELECT substr(t,i,1) FROM generate_series(1,length(t)) i) $$"));
    exec(db, QStringLiteral("CREATE INDEX ix_emp_search_pairs ON Emp_search USING gin (emp_search_pairs(sstext))"));
}

// Which parts of the search text this database has, read in one statement: asked on every
// keystroke, so the catalog directly, not the information schema views.
struct Present {
    bool text = false, pieces = false, pairs = false;
};

Present present(const QSqlDatabase& db)
{
    Present p;
    if (engineOf(db) == Engine::Sqlite) {
        Sql q(db, QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE lower(name) IN ('emp_search','emp_sstri','emp_sspair')"));
        q.exec();
        while (q.next()) {
            const QString n = q.value(0).toString();
            p.text = p.text || n == QLatin1String("emp_search");
            p.pieces = p.pieces || n == QLatin1String("emp_sstri");
            p.pairs = p.pairs || n == QLatin1String("emp_sspair");
        }
        return p;
    }
    Sql q(db, QStringLiteral("SELECT to_regclass('emp_search') IS NOT NULL, to_regclass('ix_emp_search_trgm') IS NOT NULL,"
                             " to_regclass('ix_emp_search_pairs') IS NOT NULL"));
    q.exec();
    if (q.next()) {
        p.text = q.value(0).toBool();
        p.pieces = q.value(1).toBool();
        p.pairs = q.value(2).toBool();
    }
    return p;
}

int characters(const QString& s) { return int(s.toUcs4().size()); }

// The index that answers a keyword.
enum class KeyIndex { None, Pieces, Pairs };

KeyIndex indexFor(const Present& p, const QString& keyword)
{
    if (characters(keyword) >= 3)
        return p.pieces ? KeyIndex::Pieces : KeyIndex::None;
    return p.pairs ? KeyIndex::Pairs : KeyIndex::None;
}

// "SELECT <client> FROM ... WHERE <the index's test>": the clients the index offers (on the
// server `columns` of Emp_search, on the embedded engine the search text's row id), a superset
// of the matches.
QString candidates(const QSqlDatabase& db, KeyIndex index, const QString& keyword, QVariantMap* params,
                   const QString& columns = QStringLiteral("Empid"))
{
    const bool sqlite = engineOf(db) == Engine::Sqlite;
    if (index == KeyIndex::Pairs) {
        // The keyword's first pair (or its only character) after the engine's own lower():
        // a text that holds the keyword holds that too.
        params->insert(QStringLiteral(":ssk"), keyword);
        return sqlite ? QStringLiteral("SELECT rowid FROM Emp_sspair WHERE Emp_sspair MATCH"
                                       " '\"'||hex(substr(lower(:ssk),1,2))||'\" OR zlong'")
                      : QStringLiteral("SELECT %1 FROM Emp_search WHERE emp_search_pairs(sstext)"
                                       " @> ARRAY[substr(lower(:ssk),1,2)]")
                            .arg(columns);
    }
    if (sqlite) {
        // One phrase: the keyword's characters in a row, case folded by the index.
        QString phrase = keyword;
        phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        params->insert(QStringLiteral(":ssp"), QLatin1Char('"') + phrase + QLatin1Char('"'));
        return QStringLiteral("SELECT rowid FROM Emp_sstri WHERE Emp_sstri MATCH :ssp");
    }
    params->insert(QStringLiteral(":ssq"), containsPattern(keyword));
    return QStringLiteral("SELECT %1 FROM Emp_search WHERE sstext LIKE lower(:ssq) ESCAPE '\\'").arg(columns);
}

} // namespace

void ensureClientSearch(const QSqlDatabase& db)
{
    if (storedSchemaVersion(db) != QLatin1String(kCurrentSchemaVersion))
        return;
    const bool sqlite = engineOf(db) == Engine::Sqlite;
    Transaction t(db);
    if (!tableExists(db, QStringLiteral("Emp_search"))) {
        if (sqlite)
            createSqlite(db);
        else
            createPostgres(db);
    }
    // Each index on its own: without it (no FTS5, no pg_trgm here) the searches it serves read
    // the search text in the statement's order: slower, same rows.
    auto add = [&db](const char* what, const std::function<void()>& create) {
        try {
            Transaction part(db);
            create();
            part.commit();
        } catch (const DbError& e) {
            if (e.isConnectionLost())
                throw;
            qWarning() << "client search: no" << what << "index:" << e.message();
        }
    };
    const Present have = present(db);
    if (!have.pieces)
        add("trigram", [&] { sqlite ? createSqlitePieces(db) : createPostgresPieces(db); });
    if (!have.pairs)
        add("character pair", [&] { sqlite ? createSqlitePairs(db) : createPostgresPairs(db); });
    t.commit();
}

void dropClientSearchIndexes(const QSqlDatabase& db)
{
    Transaction t(db);
    if (engineOf(db) == Engine::Postgres) {
        exec(db, QStringLiteral("DROP INDEX IF EXISTS ix_emp_search_trgm"));
        exec(db, QStringLiteral("DROP INDEX IF EXISTS ix_emp_search_pairs"));
    } else {
        for (const char* tr : {"tr_emp_sstri_ai", "tr_emp_sstri_ad", "tr_emp_sstri_au", "tr_emp_sspair_ai",
                               "tr_emp_sspair_ad", "tr_emp_sspair_au"})
            exec(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(tr)));
        exec(db, QStringLiteral("DROP TABLE IF EXISTS Emp_sstri"));
        exec(db, QStringLiteral("DROP TABLE IF EXISTS Emp_sspair"));
    }
    t.commit();
}

SearchNarrowing clientNarrowing(const QSqlDatabase& db, const QString& keyword, int rowsWanted)
{
    if (keyword.isEmpty())
        return SearchNarrowing::None;
    const Present have = present(db);
    if (!have.text)
        return SearchNarrowing::None;
    const KeyIndex index = indexFor(have, keyword);
    if (index == KeyIndex::None)
        return SearchNarrowing::Walk;
    const int cap = kCandidatesPerRow * std::max(1, rowsWanted);
    QVariantMap params;
    const QString offered = candidates(db, index, keyword, &params);
    const int n = scalar(db, QStringLiteral("SELECT COUNT(*) FROM (%1 LIMIT %2) c").arg(offered).arg(cap + 1), params).toInt();
    return n <= cap ? SearchNarrowing::Candidates : SearchNarrowing::Walk;
}

QString clientSearchFrom(const QSqlDatabase& db, const QString& keyword, SearchNarrowing narrowing, QVariantMap* params)
{
    const QString join = QStringLiteral(" CROSS JOIN Emp_jbzl e WHERE e.Empid=s.Empid AND ");
    // Written so that no index is tried: the statement reads the texts in its own order.
    const QString readText = QStringLiteral("(s.sstext||'') LIKE lower(:ssq) ESCAPE '\\'");
    params->insert(QStringLiteral(":ssq"), containsPattern(keyword));
    const KeyIndex index = narrowing == SearchNarrowing::Candidates ? indexFor(present(db), keyword) : KeyIndex::None;
    if (index == KeyIndex::None)
        return QStringLiteral("Emp_search s") + join + readText;
    // The candidates first, whole, then the statement puts them in its order. The embedded
    // engine looks the candidates' rows up by row id; the server reads them where its index
    // points (OFFSET 0 keeps the sub-select whole, so the order's index is not walked instead).
    if (engineOf(db) == Engine::Sqlite)
        return QStringLiteral("Emp_search s") + join
            + QStringLiteral("s.ssid IN (%1) AND ").arg(candidates(db, index, keyword, params)) + readText;
    return QStringLiteral("(%1 OFFSET 0) s")
               .arg(candidates(db, index, keyword, params, QStringLiteral("Empid,Empcjsj,sstext")))
        + join + readText;
}

QString clientRecheck(const QString& columnsTest)
{
    return QStringLiteral("((%1) OR s.Empid<>e.Empid)").arg(columnsTest);
}

} // namespace db
