#include "platform/db/SearchText.h"

#include "platform/db/Schema.h"
#include "platform/db/Sql.h"

#include <QDebug>
#include <QStringList>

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

bool hasPieces(const QSqlDatabase& db)
{
    if (engineOf(db) == Engine::Sqlite)
        return tableExists(db, QStringLiteral("Emp_sstri"));
    return scalar(db, QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname=current_schema()"
                                     " AND indexname='ix_emp_search_trgm'"))
        .isValid();
}

int characters(const QString& s) { return int(s.toUcs4().size()); }

// Asked on every keystroke: the server's catalog directly, not its information schema views.
bool searchTextExists(const QSqlDatabase& db)
{
    if (engineOf(db) == Engine::Sqlite)
        return tableExists(db, QStringLiteral("Emp_search"));
    return scalar(db, QStringLiteral("SELECT 1 WHERE to_regclass('emp_search') IS NOT NULL")).isValid();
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
    if (!hasPieces(db)) {
        // Without the engine's trigram index (no FTS5, no pg_trgm here) the searches read the
        // search text whole: slower, same rows.
        try {
            Transaction piece(db);
            if (sqlite)
                createSqlitePieces(db);
            else
                createPostgresPieces(db);
            piece.commit();
        } catch (const DbError& e) {
            if (e.isConnectionLost())
                throw;
            qWarning() << "client search: no trigram index, searches read every client:" << e.message();
        }
    }
    t.commit();
}

SearchNarrowing clientNarrowing(const QSqlDatabase& db, const QString& keyword)
{
    if (keyword.isEmpty() || !searchTextExists(db))
        return SearchNarrowing::None;
    if (characters(keyword) < 3 || (engineOf(db) == Engine::Sqlite && !tableExists(db, QStringLiteral("Emp_sstri"))))
        return SearchNarrowing::Scan;
    return SearchNarrowing::Pieces;
}

QString clientSearchFrom(const QSqlDatabase& db, const QString& keyword, SearchNarrowing narrowing, QVariantMap* params)
{
    QString test;
    if (narrowing == SearchNarrowing::Pieces && engineOf(db) == Engine::Sqlite) {
        // One phrase: the keyword's characters in a row, case folded by the index.
        QString phrase = keyword;
        phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        params->insert(QStringLiteral(":ssq"), QLatin1Char('"') + phrase + QLatin1Char('"'));
        test = QStringLiteral("s.ssid IN (SELECT rowid FROM Emp_sstri WHERE Emp_sstri MATCH :ssq)");
    } else {
        params->insert(QStringLiteral(":ssq"), containsPattern(keyword));
        // Scan is written so that no index of pieces is tried: for one or two characters it has
        // none to offer.
        test = narrowing == SearchNarrowing::Pieces ? QStringLiteral("s.sstext LIKE lower(:ssq) ESCAPE '\\'")
                                                    : QStringLiteral("(s.sstext||'') LIKE lower(:ssq) ESCAPE '\\'");
    }
    return QStringLiteral("Emp_search s CROSS JOIN Emp_jbzl e WHERE e.Empid=s.Empid AND ") + test;
}

QString clientRecheck(const QString& columnsTest)
{
    return QStringLiteral("((%1) OR s.Empid<>e.Empid)").arg(columnsTest);
}

} // namespace db
