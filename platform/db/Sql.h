#pragma once
// Thin layer over QtSql: a query that throws on failure, bound values in the one storage
// format, a transaction guard, and the retry that numbering collisions need.

#include "platform/db/Dialect.h"
#include "platform/db/Money.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>

class QSqlQueryModel;
#include <stdexcept>

namespace db {

// The one storage format of date-times on both engines.
inline constexpr const char* kDateTimeFormat = "yyyy-MM-dd HH:mm:ss";
QString toStorage(const QDateTime& dt);
QString toStorage(const QDate& d);
// Reads a date-time column whatever the engine returned (QDateTime or text).
QDateTime dateTimeFrom(const QVariant& v);

class DbError : public std::runtime_error {
public:
    DbError(const QString& what, const QSqlError& err, bool unique, bool lost);
    const QSqlError& sqlError() const { return m_err; }
    bool isUniqueViolation() const { return m_unique; }
    bool isConnectionLost() const { return m_lost; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    QSqlError m_err;
    bool m_unique;
    bool m_lost;
};

// A prepared statement with named (":aa") parameters. Every failure throws DbError.
// Statements are prepared once per connection: a finished Sql leaves its prepared statement to
// the next Sql of the same text on that connection.
class Sql {
public:
    // How the rows are read: forward once, or kept by the statement for a model (or a caller)
    // that moves over them.
    enum class Reading { Forward, Scrollable };
    Sql(const QSqlDatabase& db, const QString& sql);
    // `held`: a statement the caller holds from before (the one its model shows). When it is
    // of this text on this connection and read the same way, this Sql runs it again and `held`
    // is left empty; otherwise `held` stays as it was.
    Sql(const QSqlDatabase& db, const QString& sql, Reading reading, QSqlQuery* held = nullptr);
    ~Sql();
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;
    Sql& bind(const QString& name, const QVariant& value);
    Sql& bind(const QString& name, const QString& value) { return bind(name, QVariant(value)); }
    Sql& bind(const QString& name, const char* value) { return bind(name, QVariant(QString::fromUtf8(value))); }
    Sql& bind(const QString& name, int value) { return bind(name, QVariant(value)); }
    Sql& bind(const QString& name, qlonglong value) { return bind(name, QVariant(value)); }
    Sql& bind(const QString& name, double value) { return bind(name, QVariant(value)); }
    Sql& bind(const QString& name, bool value) { return bind(name, QVariant(value)); }
    Sql& bind(const QString& name, Money value);
    Sql& bind(const QString& name, const QDateTime& value);
    Sql& bind(const QString& name, const QDate& value);
    Sql& bindNull(const QString& name);
    Sql& exec();

    bool next() { return m_q.next(); }
    QVariant value(int i) const { return m_q.value(i); }
    QVariant value(const QString& col) const;
    QString str(const QString& col) const { return value(col).toString(); }
    QString trimmed(const QString& col) const { return value(col).toString().trimmed(); }
    int toInt(const QString& col) const { return value(col).toInt(); }
    double toDouble(const QString& col) const { return value(col).toDouble(); }
    bool toBool(const QString& col) const;
    // The column as an amount; throws DbError when the value is no amount (out of range).
    Money money(const QString& col) const;
    QDateTime dateTime(const QString& col) const { return dateTimeFrom(value(col)); }
    int rowsAffected() const { return m_q.numRowsAffected(); }
    QSqlQuery& query() { return m_q; }
    // Hands the executed statement over (to a model, which then owns its rows); this Sql keeps
    // nothing and does not return the statement for reuse.
    QSqlQuery release();

private:
    QSqlDatabase m_db;
    QSqlQuery m_q;
    QString m_sql;
    bool m_scrollable = false;
    bool m_released = false;
    bool m_failed = false;
};

// Round trips sent on a connection (counted by its name, in the thread that uses it): every
// statement run, every statement prepared afresh, each BEGIN, COMMIT, ROLLBACK and SAVEPOINT,
// and on the server the end of a prepared statement that is not kept (Qt's DEALLOCATE). A
// reader takes the difference around an operation.
qint64 roundTrips(const QSqlDatabase& db);
// What opening a connection costs before the program's first statement, on the server: the
// start-up and authentication (1), then the statements Qt 6's PostgreSQL driver sends on its own
// to learn the server and set the session up (5), as counted at the wire. The driver's questions
// about table names are counted where a result's record is read.
inline constexpr int kDriverOpenTrips = 6;
// Counts them on a connection just opened.
void countOpened(const QSqlDatabase& db);

// Drops the statements kept prepared for a connection; call before closing it.
void forgetStatements(const QSqlDatabase& db);

// Runs a call of one of the server's routines. A refusal it raises (SQLSTATE QV001, message
// "refused:<reason>:<value>") comes back as its reason, with its value in *value; any other
// failure is thrown. Empty when the routine ran.
QString runRoutine(Sql& call, QString* value);

// Runs one statement with no result rows.
void exec(const QSqlDatabase& db, const QString& sql);
// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantMap& params = {});
bool tableExists(const QSqlDatabase& db, const QString& table);
// Runs bound SQL into a grid's model; with fetchAll every row is fetched, so that row counts
// and look-ups see the whole result. Throws DbError when the query fails. The statement stays
// prepared on the connection: the model's statement from before is run again for the same
// text, or goes back to the connection's statements.
void fillModel(const QSqlDatabase& db, QSqlQueryModel* model, const QString& sql, const QVariantMap& params = {},
               bool fetchAll = true);
// Runs bound SQL into `query`, a scrollable statement the caller keeps to read its rows (the
// data module's shared query), prepared once per connection as fillModel's are.
void runInto(const QSqlDatabase& db, QSqlQuery& query, const QString& sql, const QVariantMap& params);
// Returns a statement that a caller held (Sql::release) to the connection's statements.
void giveBack(const QSqlDatabase& db, QSqlQuery&& held);
// "col LIKE :param ESCAPE '\'", case-insensitive on both engines.
QString likeCi(const QSqlDatabase& db, const QString& column, const QString& param);
// The same for the text `value` that the pattern is made of, in the form cheapest for it: on
// the server, whose lower() of every row is slow, a value without letters of two cases (digits,
// Chinese) is compared as it is, and one of ASCII alone against the column lowered in ASCII.
QString likeCi(const QSqlDatabase& db, const QString& column, const QString& param, const QString& value);

// Guard of a transaction: begun on construction, rolled back on destruction unless committed.
// A guard made while another is open on the same connection becomes a savepoint.
class Transaction {
public:
    explicit Transaction(const QSqlDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();
    bool isOuter() const { return m_depth == 1; }

private:
    QSqlDatabase m_db;
    int m_depth = 0;
    bool m_active = false;
};

// Depth of open Transaction guards on a connection (0: none).
int transactionDepth(const QSqlDatabase& db);

// Runs `work` in a transaction and commits. When another workstation took the same code or
// number meanwhile (a unique key refuses the row), the whole work runs again, up to `attempts` times.
// Inside an already open transaction the work runs once, as a savepoint, and collisions go up.
void transact(const QSqlDatabase& db, const std::function<void()>& work, int attempts = 5);
// The same for work that is one statement the server runs as a transaction by itself (a call
// of one of its routines): with no transaction open it runs without a BEGIN and COMMIT of its
// own, and runs again as transact() runs it; inside an open transaction it is transact().
void transactStatement(const QSqlDatabase& db, const std::function<void()>& work, int attempts = 5);

} // namespace db
