#include "platform/db/SearchText.h"

#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"
#include "platform/db/Statistics.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlError>

#include <algorithm>
#include <cmath>
#include <functional>

namespace db {

namespace {

// The names of a search text's parts.
struct Names {
    QString text, pieces, pairs, numbers, characters; // tables
    QString low;                          // the stem in lower case, for triggers, indexes, routines
};

Names namesOf(const SearchTextDef& d)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]+$"));
    QStringList all = d.columns;
    all << d.table << d.key << d.order << d.stem;
    for (const QString& n : all)
        if (!name.match(n).hasMatch())
            throw DbError(QStringLiteral("bad name in search text: %1").arg(n), QSqlError(), false, false);
    for (const QStringList& search : d.searches)
        for (const QString& c : search)
            if (!d.columns.contains(c, Qt::CaseInsensitive))
                throw DbError(QStringLiteral("search column not in the search text: %1").arg(c), QSqlError(), false, false);
    for (int search : d.characterSearches)
        if (search < 0 || search >= d.searches.size())
            throw DbError(QStringLiteral("no such search in the search text: %1").arg(search), QSqlError(), false, false);
    static const QRegularExpression type(QStringLiteral("^[A-Z]+(\\([0-9]+\\))?$"));
    if (!type.match(d.keyType).hasMatch())
        throw DbError(QStringLiteral("bad key type in search text: %1").arg(d.keyType), QSqlError(), false, false);
    return {d.stem + QStringLiteral("_search"), d.stem + QStringLiteral("_sstri"), d.stem + QStringLiteral("_sspair"),
            d.stem + QStringLiteral("_ssnum"), d.stem + QStringLiteral("_sschar"), d.stem.toLower()};
}

// Between the columns of a search's text: no keyword holds it (searchNarrowing), so none
// matches across two columns.
constexpr QChar kBetweenColumns(0x1f);

// The lower-cased text of columns of a row; `row` is "NEW." in a trigger, empty over the table.
QString textOf(const QStringList& columns, const QString& row, const QString& between)
{
    QStringList parts;
    for (const QString& c : columns)
        parts << QStringLiteral("COALESCE(%1%2,'')").arg(row, c);
    return QStringLiteral("lower(") + parts.join(QStringLiteral("||'%1'||").arg(between)) + QLatin1Char(')');
}

// A search's number, from the columns it holds: its text is ssg_<the number in hex>, and its
// kept characters carry the number (the same search whatever its place among the searches).
int searchNumber(const SearchTextDef& d, int search)
{
    return qChecksum(d.searches.at(search).join(QLatin1Char(',')).toLower().toUtf8());
}

// The column of a search's text, named after the columns it holds: a search text made for
// other columns lacks it, and is made again.
QString textName(const SearchTextDef& d, int search)
{
    return QStringLiteral("ssg_%1").arg(searchNumber(d, search), 4, 16, QLatin1Char('0'));
}

// The search text's columns, and the texts of a row in their order.
QString textColumns(const SearchTextDef& d)
{
    QString out = QStringLiteral("sstext");
    for (int i = 0; i < d.searches.size(); ++i)
        out += QLatin1Char(',') + textName(d, i);
    return out;
}

QString textsOf(const SearchTextDef& d, const QString& row)
{
    QString out = textOf(d.columns, row, QStringLiteral(" "));
    for (const QStringList& search : d.searches)
        out += QLatin1Char(',') + textOf(search, row, QString(kBetweenColumns));
    return out;
}

// The searches' texts as the table declares them.
QString textDeclarations(const SearchTextDef& d)
{
    QString out = QStringLiteral("sstext TEXT");
    for (int i = 0; i < d.searches.size(); ++i)
        out += QStringLiteral(", %1 TEXT").arg(textName(d, i));
    return out;
}

QString watchedColumns(const SearchTextDef& d) { return d.columns.join(QLatin1Char(',')) + QLatin1Char(',') + d.order; }

QString fill(const SearchTextDef& d, const Names& n)
{
    return QStringLiteral("INSERT INTO %1(%2,%3,%4) SELECT %2,%3,%5 FROM %6")
        .arg(n.text, d.key, d.order, textColumns(d), textsOf(d, QString()), d.table);
}

void createSqlite(const QSqlDatabase& db, const SearchTextDef& d, const Names& n)
{
    // Indexes and triggers left from an earlier search text would describe other rows.
    exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(n.pieces));
    exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(n.pairs));
    exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(n.characters));
    for (const char* tr : {"ai", "au", "ad"})
        exec(db, QStringLiteral("DROP TRIGGER IF EXISTS tr_%1_search_%2").arg(n.low, QLatin1String(tr)));
    exec(db, QStringLiteral("CREATE TABLE %1(ssid INTEGER PRIMARY KEY, %2 %3 UNIQUE, %4 TEXT, %5)")
                 .arg(n.text, d.key, d.keyType, d.order, textDeclarations(d)));
    // Covering, in the lists' order: a short keyword is read off it until the rows shown are found.
    QString covered = d.order + QLatin1Char(',') + d.key;
    for (int i = 0; i < d.searches.size(); ++i)
        covered += QLatin1Char(',') + textName(d, i);
    exec(db, QStringLiteral("CREATE INDEX ix_%1_search_order ON %2(%3)").arg(n.low, n.text, covered));
    const QString texts = textsOf(d, QStringLiteral("NEW."));
    QString sets;
    for (int i = 0; i < d.searches.size(); ++i)
        sets += QStringLiteral(",%1=%2").arg(textName(d, i), textOf(d.searches.at(i), QStringLiteral("NEW."), QString(kBetweenColumns)));
    exec(db, QStringLiteral("CREATE TRIGGER tr_%1_search_ai AFTER INSERT ON %2 BEGIN"
                            " INSERT INTO %3(%4,%5,%6) VALUES(NEW.%4,NEW.%5,%7); END")
                 .arg(n.low, d.table, n.text, d.key, d.order, textColumns(d), texts));
    exec(db, QStringLiteral("CREATE TRIGGER tr_%1_search_au AFTER UPDATE OF %2 ON %3 BEGIN"
                            " UPDATE %4 SET %5=NEW.%5,%6=NEW.%6,sstext=%7%8 WHERE %5=OLD.%5; END")
                 .arg(n.low, watchedColumns(d), d.table, n.text, d.key, d.order,
                      textOf(d.columns, QStringLiteral("NEW."), QStringLiteral(" ")), sets));
    exec(db, QStringLiteral("CREATE TRIGGER tr_%1_search_ad AFTER DELETE ON %2 BEGIN"
                            " DELETE FROM %3 WHERE %4=OLD.%4; END")
                 .arg(n.low, d.table, n.text, d.key));
    exec(db, fill(d, n));
}

void createSqlitePieces(const QSqlDatabase& db, const Names& n)
{
    exec(db, QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(sstext, content='%2', content_rowid='ssid',"
                            " tokenize='trigram')")
                 .arg(n.pieces, n.text));
    exec(db, QStringLiteral("CREATE TRIGGER tr_%1_sstri_ai AFTER INSERT ON %2 BEGIN"
                            " INSERT INTO %3(rowid,sstext) VALUES(NEW.ssid,NEW.sstext); END")
                 .arg(n.low, n.text, n.pieces));
    exec(db, QStringLiteral("CREATE TRIGGER tr_%1_sstri_ad AFTER DELETE ON %2 BEGIN"
                            " INSERT INTO %3(%3,rowid,sstext) VALUES('delete',OLD.ssid,OLD.sstext); END")
                 .arg(n.low, n.text, n.pieces));
    exec(db, QStringLiteral("CREATE TRIGGER tr_%1_sstri_au AFTER UPDATE ON %2 BEGIN"
                            " INSERT INTO %3(%3,rowid,sstext) VALUES('delete',OLD.ssid,OLD.sstext);"
                            " INSERT INTO %3(rowid,sstext) VALUES(NEW.ssid,NEW.sstext); END")
                 .arg(n.low, n.text, n.pieces));
    exec(db, QStringLiteral("INSERT INTO %1(%1) VALUES('rebuild')").arg(n.pieces));
}

void createPostgres(const QSqlDatabase& db, const SearchTextDef& d, const Names& n)
{
    exec(db, QStringLiteral("DROP TRIGGER IF EXISTS tr_%1_search ON %2").arg(n.low, d.table));
    // Characters kept from an earlier search text would describe other rows.
    exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(n.characters));
    exec(db, QStringLiteral("CREATE TABLE %1(%2 %3 PRIMARY KEY, %4 %5, %6)")
                 .arg(n.text, d.key, d.keyType, d.order, dialectFor(db).dateTimeType(), textDeclarations(d)));
    exec(db, QStringLiteral("CREATE INDEX ix_%1_search_order ON %2(%3,%4)").arg(n.low, n.text, d.order, d.key));
    exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION %1_search_keep() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                            " IF TG_OP <> 'INSERT' THEN DELETE FROM %2 WHERE %3=OLD.%3; END IF;"
                            " IF TG_OP <> 'DELETE' THEN INSERT INTO %2(%3,%4,%5)"
                            " VALUES(NEW.%3,NEW.%4,%6); END IF;"
                            " RETURN NULL; END $$")
                 .arg(n.low, n.text, d.key, d.order, textColumns(d), textsOf(d, QStringLiteral("NEW."))));
    exec(db, QStringLiteral("CREATE TRIGGER tr_%1_search AFTER INSERT OR DELETE OR UPDATE OF %2 ON %3"
                            " FOR EACH ROW EXECUTE FUNCTION %1_search_keep()")
                 .arg(n.low, watchedColumns(d), d.table));
    exec(db, fill(d, n));
}

void createPostgresPieces(const QSqlDatabase& db, const Names& n)
{
    exec(db, QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
    // The operator class named where the extension lives: the index is built whatever the
    // search path (a restore builds in a schema of its own).
    const QString trgm = scalar(db, QStringLiteral("SELECT quote_ident(n.nspname) FROM pg_extension e"
                                                   " JOIN pg_namespace n ON n.oid=e.extnamespace WHERE e.extname='pg_trgm'"))
                             .toString();
    exec(db, QStringLiteral("CREATE INDEX ix_%1_search_trgm ON %2 USING gin (sstext %3.gin_trgm_ops)").arg(n.low, n.text, trgm));
}

// The embedded engine: a trigger cannot loop, so a text's characters are read off a table of
// the numbers 1..kPairReach. A longer text (its columns hold at most 255 characters each, far
// less in practice) also carries the word "zlong", which every pair search asks for too.
constexpr int kPairReach = 8192;

// The pairs and single characters of an embedded text as words of hex digits (any character
// then makes one word of the tokenizer's), separated by blanks; NULL for NULL.
QString sqlitePairs(const Names& n, const QString& t)
{
    return QStringLiteral("(SELECT group_concat(p,' ') FROM (SELECT hex(substr(%1,n,2)) AS p FROM %3"
                          " WHERE n<=length(%1) UNION SELECT hex(substr(%1,n,1)) FROM %3 WHERE n<=length(%1)))"
                          "||CASE WHEN length(%1)>%2 THEN ' zlong' ELSE '' END")
        .arg(t, QString::number(kPairReach), n.numbers);
}

void ensureNumbers(const QSqlDatabase& db, const Names& n)
{
    exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1(n INTEGER PRIMARY KEY)").arg(n.numbers));
    exec(db, QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c WHERE n<%1)"
                            " INSERT OR IGNORE INTO %2(n) SELECT n FROM c")
                 .arg(QString::number(kPairReach), n.numbers));
}

void createSqlitePairs(const QSqlDatabase& db, const Names& n)
{
    ensureNumbers(db, n);
    // Contentless, without positions: the index of the words alone.
    exec(db, QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(pairs, content='', detail=none)").arg(n.pairs));
    const QString add = QStringLiteral("INSERT INTO %1(rowid,pairs) VALUES(NEW.ssid,%2);")
                            .arg(n.pairs, sqlitePairs(n, QStringLiteral("NEW.sstext")));
    // A contentless index forgets a row only when given the words it was written with.
    const QString drop = QStringLiteral("INSERT INTO %1(%1,rowid,pairs) VALUES('delete',OLD.ssid,%2);")
                             .arg(n.pairs, sqlitePairs(n, QStringLiteral("OLD.sstext")));
    exec(db, QStringLiteral("CREATE TRIGGER tr_%1_sspair_ai AFTER INSERT ON %2 BEGIN %3 END").arg(n.low, n.text, add));
    exec(db, QStringLiteral("CREATE TRIGGER tr_%1_sspair_ad AFTER DELETE ON %2 BEGIN %3 END").arg(n.low, n.text, drop));
    exec(db, QStringLiteral("CREATE TRIGGER tr_%1_sspair_au AFTER UPDATE ON %2 BEGIN %3 %4 END").arg(n.low, n.text, drop, add));
    exec(db, QStringLiteral("INSERT INTO %1(rowid,pairs) SELECT ssid,%2 FROM %3")
                 .arg(n.pairs, sqlitePairs(n, QStringLiteral("sstext")), n.text));
}

// The server: an array of a text's pairs and single characters, and a GIN index of it.
void createPostgresPairs(const QSqlDatabase& db, const Names& n)
{
    exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION %1_search_pairs(t TEXT) RETURNS TEXT[] LANGUAGE sql IMMUTABLE"
                            " STRICT PARALLEL SAFE AS $$ SELECT ARRAY(SELECT substr(t,i,2) FROM generate_series(1,length(t)) i"
                            " UNION SELECT substr(t,i,1) FROM generate_series(1,length(t)) i) $$")
                 .arg(n.low));
    exec(db, QStringLiteral("CREATE INDEX ix_%1_search_pairs ON %2 USING gin (%1_search_pairs(sstext))").arg(n.low, n.text));
}

// The kept characters: a row (search's number, character, key) for every character of each of
// `characterSearches`' texts but the one between columns, the primary key in that order, so
// that a character's rows are read in the key's order off the key alone.
QString charactersTable(const SearchTextDef& d, const Names& n, bool withKey)
{
    return QStringLiteral("CREATE TABLE %1(ssg INTEGER NOT NULL, ch TEXT NOT NULL, %2 %3 NOT NULL%4)")
        .arg(n.characters, d.key, d.keyType,
             withKey ? QStringLiteral(", PRIMARY KEY(ssg,ch,%1)").arg(d.key) : QString());
}

// The embedded engine: "SELECT <number>, <character>, <key> ..." for the characters of the
// search's text of `row` ("NEW." in a trigger; empty: of every text, the search text read
// whole), read off the numbers 1..kPairReach as the pairs are. A text longer than that keeps the
// empty character as well: its search then does without the kept characters.
QString sqliteCharacters(const SearchTextDef& d, const Names& n, int search, const QString& row)
{
    const bool every = row.isEmpty();
    const QString r = every ? QStringLiteral("s.") : row;
    const QString t = r + textName(d, search);
    const QString texts = every ? QStringLiteral(" FROM %1 s").arg(n.text) : QString();
    return QStringLiteral("SELECT %1,substr(%2,n,1),%3%4%5%6 WHERE n<=length(%2) AND unicode(substr(%2,n,1))<>31"
                          " UNION ALL SELECT %1,'',%3%4%7 WHERE length(%2)>%8")
        .arg(searchNumber(d, search))
        .arg(t, r, d.key, every ? QStringLiteral(" FROM %1 s,").arg(n.text) : QStringLiteral(" FROM"),
             QLatin1Char(' ') + n.numbers, texts)
        .arg(kPairReach);
}

void createSqliteCharacters(const QSqlDatabase& db, const SearchTextDef& d, const Names& n)
{
    ensureNumbers(db, n);
    exec(db, charactersTable(d, n, true) + QStringLiteral(" WITHOUT ROWID"));
    QString add, drop;
    for (int search : d.characterSearches) {
        add += QStringLiteral(" INSERT OR IGNORE INTO %1(ssg,ch,%2) %3;")
                   .arg(n.characters, d.key, sqliteCharacters(d, n, search, QStringLiteral("NEW.")));
        // By the primary key: the old text's characters (and the empty one) of the old key.
        const QString t = QStringLiteral("OLD.") + textName(d, search);
        drop += QStringLiteral(" DELETE FROM %1 WHERE ssg=%2 AND %3=OLD.%3 AND ch IN (SELECT substr(%4,n,1) FROM %5"
                               " WHERE n<=length(%4) UNION ALL SELECT '');")
                    .arg(n.characters)
                    .arg(searchNumber(d, search))
                    .arg(d.key, t, n.numbers);
    }
    exec(db, QStringLiteral("CREATE TRIGGER tr_%1_sschar_ai AFTER INSERT ON %2 BEGIN%3 END").arg(n.low, n.text, add));
    exec(db, QStringLiteral("CREATE TRIGGER tr_%1_sschar_ad AFTER DELETE ON %2 BEGIN%3 END").arg(n.low, n.text, drop));
    exec(db, QStringLiteral("CREATE TRIGGER tr_%1_sschar_au AFTER UPDATE ON %2 BEGIN%3%4 END").arg(n.low, n.text, drop, add));
    for (int search : d.characterSearches)
        exec(db, QStringLiteral("INSERT OR IGNORE INTO %1(ssg,ch,%2) %3").arg(n.characters, d.key, sqliteCharacters(d, n, search, QString())));
}

// The server: "SELECT DISTINCT <number>, <character>, <key> ..." for the characters of the
// search's text of `row` ("NEW." in a trigger; empty: of every text).
QString postgresCharacters(const SearchTextDef& d, const Names& n, int search, const QString& row)
{
    const bool every = row.isEmpty();
    const QString r = every ? QStringLiteral("s.") : row;
    return QStringLiteral("SELECT DISTINCT %1,c,%2%3 FROM %4unnest(regexp_split_to_array(%2%5,'')) c WHERE c NOT IN ('',chr(31))")
        .arg(searchNumber(d, search))
        .arg(r, d.key, every ? n.text + QStringLiteral(" s, ") : QString(), textName(d, search));
}

void createPostgresCharacters(const QSqlDatabase& db, const SearchTextDef& d, const Names& n)
{
    exec(db, charactersTable(d, n, false));
    QStringList fill;
    for (int search : d.characterSearches)
        fill << postgresCharacters(d, n, search, QString());
    exec(db, QStringLiteral("INSERT INTO %1(ssg,ch,%2) %3").arg(n.characters, d.key, fill.join(QStringLiteral(" UNION ALL "))));
    // Made after the rows: one sort instead of a lookup per row.
    exec(db, QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY(ssg,ch,%2)").arg(n.characters, d.key));
    QString add, drop;
    for (int search : d.characterSearches) {
        add += QStringLiteral(" INSERT INTO %1(ssg,ch,%2) %3;")
                   .arg(n.characters, d.key, postgresCharacters(d, n, search, QStringLiteral("NEW.")));
        // One scan of the primary key: the search, the old text's characters, the old key.
        drop += QStringLiteral(" DELETE FROM %1 WHERE ssg=%2 AND ch=ANY(regexp_split_to_array(OLD.%3,'')) AND %4=OLD.%4;")
                    .arg(n.characters)
                    .arg(searchNumber(d, search))
                    .arg(textName(d, search), d.key);
    }
    exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION %1_search_chars() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                            " IF TG_OP <> 'INSERT' THEN%2 END IF;"
                            " IF TG_OP <> 'DELETE' THEN%3 END IF;"
                            " RETURN NULL; END $$")
                 .arg(n.low, drop, add));
    exec(db, QStringLiteral("CREATE TRIGGER tr_%1_sschar AFTER INSERT OR DELETE OR UPDATE ON %2"
                            " FOR EACH ROW EXECUTE FUNCTION %1_search_chars()")
                 .arg(n.low, n.text));
}

// Which parts of the search text this database has, read in one statement: asked on every
// keystroke, so the catalog directly, not the information schema views. A search text without
// the texts of today's searches (made by an earlier version) is `stale`, not there.
struct Present {
    bool text = false, pieces = false, pairs = false, characters = false, stale = false;
    double rows = 0;   // about how many texts there are (0: not known)
    // On the server, from the statistics of the pairs' index: the share of texts that hold the
    // keyword's first pair (or its only character), or at most `rarest` when that is not among
    // the most common (both negative: no statistics).
    double share = -1, rarest = -1;
};

Present present(const QSqlDatabase& db, const SearchTextDef& d, const Names& n, const QString& keyword = QString())
{
    Present p;
    const QString text = n.text.toLower(), pieces = n.pieces.toLower(), pairs = n.pairs.toLower(),
                  characters = n.characters.toLower();
    QStringList texts;
    for (int i = 0; i < d.searches.size(); ++i)
        texts << textName(d, i);
    bool hasTexts = false;
    if (engineOf(db) == Engine::Sqlite) {
        Sql q(db, QStringLiteral("SELECT lower(name), sql FROM sqlite_master WHERE lower(name) IN ('%1','%2','%3','%4')")
                      .arg(text, pieces, pairs, characters));
        q.exec();
        while (q.next()) {
            const QString name = q.value(0).toString();
            if (name == text) {
                p.text = true;
                const QString sql = q.value(1).toString();
                hasTexts = std::all_of(texts.cbegin(), texts.cend(), [&sql](const QString& t) {
                    return sql.contains(QLatin1Char(' ') + t + QStringLiteral(" TEXT"), Qt::CaseInsensitive);
                });
            }
            p.pieces = p.pieces || name == pieces;
            p.pairs = p.pairs || name == pairs;
            p.characters = p.characters || name == characters;
        }
    } else {
        // The pairs' index keeps statistics of its elements (the most common ones with their
        // shares, then the least and the greatest share): read with the parts, so that a
        // keyword whose pair is far more or far less common than a search can take needs no
        // count of its candidates.
        Sql q(db, QStringLiteral("SELECT to_regclass('%1') IS NOT NULL, to_regclass('ix_%2_search_trgm') IS NOT NULL,"
                                 " to_regclass('ix_%2_search_pairs') IS NOT NULL,"
                                 " (SELECT COUNT(*) FROM pg_attribute WHERE attrelid=to_regclass('%1')"
                                 " AND attname IN ('%3') AND NOT attisdropped),"
                                 " (SELECT reltuples FROM pg_class WHERE oid=to_regclass('%1')),"
                                 " (SELECT ARRAY[COALESCE((SELECT u.f FROM unnest(st.most_common_elems::text::text[],"
                                 " st.most_common_elem_freqs) u(e,f) WHERE u.e=substr(lower(:ssk),1,2)),-1),"
                                 " st.most_common_elem_freqs[array_length(st.most_common_elems,1)+1]]"
                                 " FROM pg_stats st WHERE st.schemaname=current_schema()"
                                 " AND st.tablename='ix_%2_search_pairs' AND st.most_common_elems IS NOT NULL LIMIT 1),"
                                 " to_regclass('%4') IS NOT NULL")
                      .arg(text, n.low, texts.join(QStringLiteral("','")), characters));
        q.bind(QStringLiteral(":ssk"), keyword).exec();
        if (q.next()) {
            p.text = q.value(0).toBool();
            p.pieces = q.value(1).toBool();
            p.pairs = q.value(2).toBool();
            hasTexts = q.value(3).toInt() == texts.size();
            p.rows = std::max(0.0, q.value(4).toDouble());
            const QString shares = q.value(5).toString();   // "{share,rarest}"
            const QStringList parts = shares.mid(1, shares.size() - 2).split(QLatin1Char(','));
            if (!q.value(5).isNull() && parts.size() == 2) {
                p.share = parts.at(0).toDouble();
                p.rarest = parts.at(1).toDouble();
            }
            p.characters = q.value(6).toBool();
        }
    }
    // The embedded engine's texts are numbered as they were added: the greatest number, read
    // off the end of its key, is about how many there are.
    if (p.text && hasTexts && engineOf(db) == Engine::Sqlite)
        p.rows = scalar(db, QStringLiteral("SELECT MAX(ssid) FROM %1").arg(n.text)).toDouble();
    if (p.text && !hasTexts) {
        p = Present();
        p.stale = true;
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

// "SELECT <row> FROM ... WHERE <the index's test>": the rows the index offers (on the server
// `columns` of the search text, on the embedded engine the search text's row id), a superset of
// the matches.
QString candidates(const QSqlDatabase& db, const Names& n, KeyIndex index, const QString& keyword, QVariantMap* params,
                   const QString& columns)
{
    const bool sqlite = engineOf(db) == Engine::Sqlite;
    if (index == KeyIndex::Pairs) {
        // The keyword's first pair (or its only character) after the engine's own lower():
        // a text that holds the keyword holds that too.
        params->insert(QStringLiteral(":ssk"), keyword);
        return sqlite ? QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH"
                                       " '\"'||hex(substr(lower(:ssk),1,2))||'\" OR zlong'")
                            .arg(n.pairs)
                      : QStringLiteral("SELECT %1 FROM %2 WHERE %3_search_pairs(sstext)"
                                       " @> ARRAY[substr(lower(:ssk),1,2)]")
                            .arg(columns, n.text, n.low);
    }
    if (sqlite) {
        // One phrase: the keyword's characters in a row, case folded by the index.
        QString phrase = keyword;
        phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        params->insert(QStringLiteral(":ssp"), QLatin1Char('"') + phrase + QLatin1Char('"'));
        return QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH :ssp").arg(n.pieces);
    }
    params->insert(QStringLiteral(":ssq"), containsPattern(keyword));
    return QStringLiteral("SELECT %1 FROM %2 WHERE sstext LIKE lower(:ssq) ESCAPE '\\'").arg(columns, n.text);
}

} // namespace

QStringList searchTextTables(const SearchTextDef& def)
{
    const Names n = namesOf(def);
    return {n.text, n.pieces, n.pairs, n.numbers, n.characters};
}

void ensureSearchText(const QSqlDatabase& db, const SearchTextDef& def)
{
    const Names n = namesOf(def);
    const bool sqlite = engineOf(db) == Engine::Sqlite;
    Transaction t(db);
    // One from an earlier version, without today's searches' texts, goes with its indexes.
    if (present(db, def, n).stale)
        exec(db, QStringLiteral("DROP TABLE %1").arg(n.text));
    const bool made = !tableExists(db, n.text);
    if (made) {
        if (sqlite)
            createSqlite(db, def, n);
        else
            createPostgres(db, def, n);
    }
    // Each index on its own: without it (no FTS5, no pg_trgm here) the searches it serves read
    // the search text in the statement's order: slower, same rows.
    auto add = [&db, &n](const char* what, const std::function<void()>& create) {
        try {
            Transaction part(db);
            create();
            part.commit();
        } catch (const DbError& e) {
            if (e.isConnectionLost())
                throw;
            qWarning() << "search text" << n.text << "without its" << what << "index:" << e.message();
        }
    };
    const Present have = present(db, def, n);
    if (!have.pieces)
        add("trigram", [&] { sqlite ? createSqlitePieces(db, n) : createPostgresPieces(db, n); });
    if (!have.pairs)
        add("character pair", [&] { sqlite ? createSqlitePairs(db, n) : createPostgresPairs(db, n); });
    const bool keepCharacters = !have.characters && !def.characterSearches.isEmpty();
    if (keepCharacters)
        add("kept characters", [&] { sqlite ? createSqliteCharacters(db, def, n) : createPostgresCharacters(db, def, n); });
    t.commit();
    // The server plans the searches by the texts' statistics: without them it reads every text.
    if (made || !have.pieces || !have.pairs)
        refreshStatistics(db, {n.text});
    if (keepCharacters)
        refreshStatistics(db, {n.characters});
}

void dropSearchTextIndexes(const QSqlDatabase& db, const SearchTextDef& def)
{
    const Names n = namesOf(def);
    Transaction t(db);
    if (engineOf(db) == Engine::Postgres) {
        exec(db, QStringLiteral("DROP INDEX IF EXISTS ix_%1_search_trgm").arg(n.low));
        exec(db, QStringLiteral("DROP INDEX IF EXISTS ix_%1_search_pairs").arg(n.low));
        if (tableExists(db, n.text))
            exec(db, QStringLiteral("DROP TRIGGER IF EXISTS tr_%1_sschar ON %2").arg(n.low, n.text));
    } else {
        for (const char* tr : {"sstri_ai", "sstri_ad", "sstri_au", "sspair_ai", "sspair_ad", "sspair_au", "sschar_ai",
                               "sschar_ad", "sschar_au"})
            exec(db, QStringLiteral("DROP TRIGGER IF EXISTS tr_%1_%2").arg(n.low, QLatin1String(tr)));
        exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(n.pieces));
        exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(n.pairs));
    }
    exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(n.characters));
    t.commit();
}

SearchNarrowing searchNarrowing(const QSqlDatabase& db, const SearchTextDef& def, const QString& keyword, int rowsWanted,
                                int countedUpTo, int search)
{
    if (keyword.isEmpty() || keyword.contains(kBetweenColumns))
        return SearchNarrowing::None;
    const Names n = namesOf(def);
    const Present have = present(db, def, n, keyword);
    if (!have.text)
        return SearchNarrowing::None;
    // One character of a search whose characters are kept: its rows are read off them, unless
    // (on the embedded engine) a text of that search was too long to keep them all.
    if (have.characters && characters(keyword) == 1 && def.characterSearches.contains(search)
        && (engineOf(db) != Engine::Sqlite
            || scalar(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 WHERE ssg=%2 AND ch='' LIMIT 1) c")
                              .arg(n.characters)
                              .arg(searchNumber(def, search)))
                       .toInt()
                   == 0))
        return SearchNarrowing::Character;
    const KeyIndex index = indexFor(have, keyword);
    if (index == KeyIndex::None)
        return SearchNarrowing::Walk;
    // A walk reads about rowsWanted x texts / candidates texts: more than the candidates while
    // they are fewer than the square root of rowsWanted x texts.
    const int wanted = std::max(1, rowsWanted);
    const int cap = std::max({kCandidatesPerRow * wanted, int(std::sqrt(double(wanted) * have.rows)), countedUpTo});
    // The statistics decide whenever they know the keyword's first pair (a sample's share is
    // good to a few per cent), so no candidate is read for the decision: near the cap a walk
    // in the order reads about as many texts as the candidates, and far fewer above it, so the
    // margin leans to walking. A pair the statistics do not list is rarer than the rarest they
    // do: taken when even that bound is well under the cap, else its candidates are counted.
    if (index == KeyIndex::Pairs && have.rarest >= 0) {
        constexpr double kMargin = 1.25;
        if (have.share >= 0)
            return have.share * have.rows * kMargin > cap ? SearchNarrowing::Walk : SearchNarrowing::Candidates;
        if (have.rarest * have.rows * kMargin < cap)
            return SearchNarrowing::Candidates;
    }
    QVariantMap params;
    const QString offered = candidates(db, n, index, keyword, &params, def.key);
    const int count = scalar(db, QStringLiteral("SELECT COUNT(*) FROM (%1 LIMIT %2) c").arg(offered).arg(cap + 1), params).toInt();
    return count <= cap ? SearchNarrowing::Candidates : SearchNarrowing::Walk;
}

QString searchTextFrom(const QSqlDatabase& db, const SearchTextDef& def, const QString& keyword, int search,
                       SearchNarrowing narrowing, QVariantMap* params, bool withRow)
{
    const Names n = namesOf(def);
    if (search < 0 || search >= def.searches.size())
        throw DbError(QStringLiteral("no such search in the search text: %1").arg(search), QSqlError(), false, false);
    const QString text = textName(def, search);
    const QString where = withRow ? QStringLiteral(" CROSS JOIN %1 e WHERE e.%2=s.%2 AND ").arg(def.table, def.key)
                                  : QStringLiteral(" WHERE ");
    if (narrowing == SearchNarrowing::Character) {
        if (!def.characterSearches.contains(search))
            throw DbError(QStringLiteral("the search keeps no characters: %1").arg(search), QSqlError(), false, false);
        // The character after the engine's own lower(), as the texts were lowered.
        params->insert(QStringLiteral(":ssk"), keyword);
        return QStringLiteral("%1 s%2s.ssg=%3 AND s.ch=lower(:ssk)").arg(n.characters, where).arg(searchNumber(def, search));
    }
    // The search's own text holds the keyword, both lower-cased as the columns' LIKE compares
    // them. No index answers this test, so the statement reads the texts in its own order or the
    // candidates'; and the server estimates a LIKE to keep few rows, so it joins the rows of the
    // texts kept rather than reading the whole table in the key's order beside them.
    const QString holds = QStringLiteral("s.%1 LIKE lower(:ssq) ESCAPE '\\'").arg(text);
    params->insert(QStringLiteral(":ssq"), containsPattern(keyword));
    // Candidates come only from searchNarrowing, which found the keyword's index there.
    const KeyIndex index = narrowing == SearchNarrowing::Candidates ? indexFor(Present{true, true, true, false}, keyword)
                                                                    : KeyIndex::None;
    if (index == KeyIndex::None)
        return n.text + QStringLiteral(" s") + where + holds;
    // The candidates first, whole, then the statement puts them in its order. The embedded
    // engine looks the candidates' rows up by row id; the server reads them where its index
    // points (OFFSET 0 keeps the sub-select whole, so the order's index is not walked instead).
    if (engineOf(db) == Engine::Sqlite)
        return n.text + QStringLiteral(" s") + where
            + QStringLiteral("s.ssid IN (%1) AND ").arg(candidates(db, n, index, keyword, params, def.key)) + holds;
    const QString columns = QStringLiteral("%1,%2,%3").arg(def.key, def.order, text);
    return QStringLiteral("(%1 OFFSET 0) s").arg(candidates(db, n, index, keyword, params, columns)) + where + holds;
}

} // namespace db
