#include "platform/db/Sql.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQueryModel>
#include <QSqlRecord>

#include <algorithm>
#include <optional>

namespace db {

QString toStorage(const QDateTime& dt) { return dt.toString(QLatin1String(kDateTimeFormat)); }
QString toStorage(const QDate& d) { return d.startOfDay().toString(QLatin1String(kDateTimeFormat)); }

QDateTime dateTimeFrom(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(s, QLatin1String(kDateTimeFormat));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    return dt;
}

DbError::DbError(const QString& what, const QSqlError& err, bool unique, bool lost)
    : std::runtime_error(what.toStdString()), m_err(err), m_unique(unique), m_lost(lost)
{
}

static DbError makeError(const QSqlDatabase& db, const QSqlError& err, const QString& sql)
{
    const Dialect& d = dialectFor(db);
    QString text = err.text();
    if (!sql.isEmpty())
        text += QStringLiteral(" [") + sql.simplified().left(300) + QLatin1Char(']');
    return DbError(text, err, d.isUniqueViolation(err), d.isConnectionLost(err) || !db.isOpen());
}

namespace {

// Round trips per connection name, counted where statements leave for the database: Sql's
// prepare and exec, exec() (which the transaction guard uses) and fillModel.
QHash<QString, qint64>& tripCounts()
{
    thread_local QHash<QString, qint64> counts;
    return counts;
}

void countTrip(const QSqlDatabase& db) { ++tripCounts()[db.connectionName()]; }

// Qt's PostgreSQL driver asks the server for the name of each table that a scrollable result's
// columns come from, one statement per table the first time the driver meets it (it keeps the
// names for the life of the driver), when the result's record is first read. The tables it has
// named so far, per connection of this thread.
struct NamedTables {
    QPointer<QSqlDriver> driver;
    QSet<QString> names;
};

QHash<QString, NamedTables>& namedTables()
{
    thread_local QHash<QString, NamedTables> named;
    return named;
}

// Counts the driver's questions that reading `rec`, a scrollable result's record, has just sent.
void countTableLookups(const QSqlDatabase& db, const QSqlRecord& rec)
{
    if (engineOf(db) != Engine::Postgres)
        return;
    NamedTables& n = namedTables()[db.connectionName()];
    if (n.driver != db.driver()) {
        n.driver = db.driver();
        n.names.clear();
    }
    for (int i = 0; i < rec.count(); ++i) {
        const QString table = rec.field(i).tableName();
        if (!table.isEmpty() && !n.names.contains(table)) {
            n.names.insert(table);
            countTrip(db);
        }
    }
}

// Statements at rest, prepared on one connection of this thread: the driver and the native
// connection they belong to (a connection closed and opened again has lost them), and per text
// (and whether its rows are read forward only or kept for a model to move over) the idle
// statements.
struct KeptStatements {
    QPointer<QSqlDriver> driver;
    const void* handle = nullptr;
    QHash<QString, QList<QSqlQuery>> idle;
    int count = 0;
};

// Bounds: texts built per operator or per table would otherwise pile up.
constexpr int kMaxKept = 400;
constexpr int kMaxKeptPerText = 4;

QHash<QString, KeptStatements>& keptStatements()
{
    thread_local QHash<QString, KeptStatements> kept;
    return kept;
}

const void* nativeHandle(const QSqlDatabase& db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    return h.isValid() && h.constData() ? *static_cast<void* const*>(h.constData()) : nullptr;
}

// The named placeholders of a statement text, ":name" each.
QStringList placeholderNames(const QString& sql)
{
    static const QRegularExpression placeholder(QStringLiteral(":[A-Za-z_][A-Za-z0-9_]*"));
    QStringList names;
    for (auto it = placeholder.globalMatch(sql); it.hasNext();)
        names << it.next().captured(0);
    return names;
}

// Where a statement rests: its text, marked when its rows are kept for a model.
QString restingKey(const QString& sql, bool scrollable) { return scrollable ? QStringLiteral("\x1b") + sql : sql; }

// A prepared statement that ends: on the server its end is one more message (Qt's DEALLOCATE),
// which the round trips count.
void discard(const QSqlDatabase& db, QSqlQuery&& q)
{
    QSqlQuery gone(std::move(q));
    if (engineOf(db) == Engine::Postgres && !gone.lastQuery().isEmpty())
        countTrip(db);
}

void discardAll(const QSqlDatabase& db, QList<QSqlQuery>& list)
{
    for (QSqlQuery& q : list)
        discard(db, std::move(q));
    list.clear();
}

// A statement of that text left prepared on this connection, or a new unprepared one.
QSqlQuery takeStatement(const QSqlDatabase& db, const QString& sql, bool scrollable)
{
    auto& all = keptStatements();
    auto it = all.find(db.connectionName());
    if (it != all.end()) {
        if (it->driver != db.driver() || it->handle != nativeHandle(db)) {
            all.erase(it);
        } else if (auto s = it->idle.find(restingKey(sql, scrollable)); s != it->idle.end()) {
            QSqlQuery q = s->takeLast();
            --it->count;
            if (s->isEmpty())
                it->idle.erase(s);
            return q;
        }
    }
    QSqlQuery q(db);
    q.setForwardOnly(!scrollable);
    return q;
}

// A text whose result columns are "*" gets other columns once the table gains one (the schema
// updater run while the programs are open).
bool selectsStar(const QString& sql)
{
    static const QRegularExpression star(QStringLiteral("(?:\\bselect|\\bdistinct|[,.])\\s*\\*"),
                                         QRegularExpression::CaseInsensitiveOption);
    return star.match(sql).hasMatch();
}

// Whether a statement of this text may rest prepared. The server refuses a kept "*" statement
// whose columns changed (a stale plan), and Sql::exec prepares it again; the embedded engine's
// driver cannot take a statement whose column count grew under it, so there such a statement is
// prepared afresh every time (a local call, no round trip).
bool keepable(const QSqlDatabase& db, const QString& sql)
{
    return !sql.isEmpty() && (engineOf(db) == Engine::Postgres || !selectsStar(sql));
}

void keepStatement(const QSqlDatabase& db, const QString& sql, QSqlQuery& q)
{
    if (!db.isOpen() || !keepable(db, sql)) {
        discard(db, std::move(q));
        return;
    }
    q.finish();
    // Values are cleared by name: binding by position would switch the statement to positional
    // binding, which a text naming one placeholder twice cannot take.
    for (const QString& name : placeholderNames(sql))
        q.bindValue(name, QVariant());
    KeptStatements& k = keptStatements()[db.connectionName()];
    const void* handle = nativeHandle(db);
    if (k.driver != db.driver() || k.handle != handle) {
        k = KeptStatements();
        k.driver = db.driver();
        k.handle = handle;
    }
    if (k.count >= kMaxKept) {
        for (auto& list : k.idle)
            discardAll(db, list);
        k.idle.clear();
        k.count = 0;
    }
    QList<QSqlQuery>& list = k.idle[restingKey(sql, !q.isForwardOnly())];
    if (list.size() >= kMaxKeptPerText) {
        discard(db, std::move(q));
        return;
    }
    list.append(std::move(q));
    ++k.count;
}

} // namespace

void forgetStatements(const QSqlDatabase& db) { keptStatements().remove(db.connectionName()); }

qint64 roundTrips(const QSqlDatabase& db) { return tripCounts().value(db.connectionName(), 0); }

void countOpened(const QSqlDatabase& db)
{
    if (engineOf(db) != Engine::Postgres)
        return;
    namedTables().remove(db.connectionName());
    for (int i = 0; i < kDriverOpenTrips; ++i)
        countTrip(db);
}

namespace {

// Statements dropped inside a transaction that the server has failed: it frees them only once
// the transaction has ended, so they wait for the end of the outer transaction.
QHash<QString, QList<QSqlQuery>>& dropped()
{
    thread_local QHash<QString, QList<QSqlQuery>> list;
    return list;
}

// Ends the statements dropped on a connection (its transaction has ended).
void emptyDropped(const QSqlDatabase& db)
{
    auto it = dropped().find(db.connectionName());
    if (it == dropped().end())
        return;
    discardAll(db, *it);
    dropped().erase(it);
}

void dropStatements(const QSqlDatabase& db, QSqlQuery&& failed)
{
    QList<QSqlQuery>& bin = dropped()[db.connectionName()];
    bin.append(std::move(failed));
    if (auto it = keptStatements().find(db.connectionName()); it != keptStatements().end()) {
        for (auto& list : it->idle)
            for (auto& q : list)
                bin.append(std::move(q));
        keptStatements().erase(it);
    }
    if (transactionDepth(db) == 0)
        emptyDropped(db);
}

// The server refuses a kept statement whose result columns changed since it was prepared: a
// column the schema updater widened or retyped while the programs were running.
bool isStalePlan(const QSqlDatabase& db, const QSqlError& e)
{
    return engineOf(db) == Engine::Postgres && e.nativeErrorCode() == QLatin1String("0A000") &&
           e.databaseText().contains(QLatin1String("cached plan"));
}

// A connection that is not open: as a lost one, with the message the global handler knows.
DbError notOpen()
{
    return DbError(QStringLiteral("连接失败"),
                   QSqlError(QStringLiteral("not open"), QString(), QSqlError::ConnectionError), false, true);
}

// The embedded engine prepares a statement against the table layout it last read, and learns of
// a column another program added only when the statement runs; its Qt driver then reads more
// columns than it made room for. A statement on the schema table first makes the engine check
// its layout against the file and read it again when it changed, so a "*" is expanded to the
// columns the table has now.
void prepareForStar(const QSqlDatabase& db, const QString& sql)
{
    if (engineOf(db) != Engine::Sqlite || !selectsStar(sql))
        return;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
}

} // namespace

Sql::Sql(const QSqlDatabase& db, const QString& sql) : Sql(db, sql, Reading::Forward) {}

namespace {

// The statement a Sql starts from: the caller's own when it is of this text on this connection
// and read the same way (the caller keeps a blank one in its place), else one left prepared
// on the connection, else a new one.
QSqlQuery startingStatement(const QSqlDatabase& db, const QString& sql, bool scrollable, QSqlQuery* held)
{
    if (held && held->driver() == db.driver() && held->lastQuery() == sql && held->isForwardOnly() != scrollable
        && keepable(db, sql)) {
        QSqlQuery q(db);
        q.swap(*held);
        return q;
    }
    return takeStatement(db, sql, scrollable);
}

} // namespace

Sql::Sql(const QSqlDatabase& db, const QString& sql, Reading reading, QSqlQuery* held)
    : m_db(db), m_q(startingStatement(db, sql, reading == Reading::Scrollable, held)), m_sql(sql),
      m_scrollable(reading == Reading::Scrollable)
{
    if (!db.isOpen())
        throw notOpen();
    if (m_q.lastQuery() == sql && !sql.isEmpty())
        return;
    prepareForStar(db, sql);
    countTrip(db);
    if (!m_q.prepare(sql))
        throw makeError(m_db, m_q.lastError(), sql);
}

QSqlQuery Sql::release()
{
    m_released = true;
    return std::move(m_q);
}

Sql::~Sql()
{
    if (m_released)
        return;
    if (m_failed || m_q.driver() != m_db.driver())
        discard(m_db, std::move(m_q));
    else if (m_q.lastQuery() == m_sql)
        keepStatement(m_db, m_sql, m_q);
}

namespace {

// A value as it is stored: date-times and dates in the one storage format, an invalid one as NULL.
QVariant storageValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
        const QDateTime dt = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        return dt.isValid() ? QVariant(toStorage(dt)) : QVariant(QMetaType(QMetaType::QString));
    }
    return value;
}

} // namespace

Sql& Sql::bind(const QString& name, const QVariant& value)
{
    m_q.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, storageValue(value));
    return *this;
}

Money Sql::money(const QString& col) const
{
    bool ok = true;
    const QVariant v = value(col);
    const Money m = Money::fromVariant(v, &ok);
    if (!ok)
        throw DbError(QStringLiteral("amount out of range in %1: %2").arg(col, v.toString()), QSqlError(), false, false);
    return m;
}

Sql& Sql::bind(const QString& name, Money value)
{
    return bind(name, dialectFor(m_db).exactDecimal(value.toString()));
}

Sql& Sql::bind(const QString& name, const QDateTime& value) { return bind(name, QVariant(value)); }

Sql& Sql::bind(const QString& name, const QDate& value) { return bind(name, QVariant(value)); }

Sql& Sql::bindNull(const QString& name)
{
    m_q.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name,
                  QVariant(QMetaType(QMetaType::QString)));
    return *this;
}

Sql& Sql::exec()
{
    countTrip(m_db);
    if (m_q.exec())
        return *this;
    QSqlError err = m_q.lastError();
    if (isStalePlan(m_db, err)) {
        // Every statement kept on this connection may be as stale: prepare them afresh. Outside
        // a transaction this one runs again at once; inside one the server has already failed
        // the transaction, and transact() runs the whole of it again.
        QVariantMap values;
        for (const QString& name : placeholderNames(m_sql))
            values.insert(name, m_q.boundValue(name));
        dropStatements(m_db, std::move(m_q));
        if (transactionDepth(m_db) == 0) {
            m_q = QSqlQuery(m_db);
            m_q.setForwardOnly(!m_scrollable);
            countTrip(m_db);
            if (m_q.prepare(m_sql)) {
                countTrip(m_db);
                for (auto it = values.cbegin(); it != values.cend(); ++it)
                    m_q.bindValue(it.key(), it.value());
                if (m_q.exec())
                    return *this;
            }
            err = m_q.lastError();
        } else {
            m_q = QSqlQuery(m_db);
        }
    }
    // A statement that failed is not left for the next use. Inside a transaction the server has
    // failed, it is freed only once the transaction has ended (a refusal of a server routine).
    m_failed = true;
    if (engineOf(m_db) == Engine::Postgres && transactionDepth(m_db) > 0) {
        dropped()[m_db.connectionName()].append(std::move(m_q));
        m_q = QSqlQuery(m_db);
    }
    throw makeError(m_db, err, m_sql);
}

QVariant Sql::value(const QString& col) const
{
    // Column names are looked up without regard to case: the server engine folds them to lower case.
    const QSqlRecord rec = m_q.record();
    int i = rec.indexOf(col);
    if (i < 0) {
        for (int k = 0; k < rec.count(); ++k) {
            if (rec.fieldName(k).compare(col, Qt::CaseInsensitive) == 0) {
                i = k;
                break;
            }
        }
    }
    if (i < 0)
        throw DbError(QStringLiteral("no column %1").arg(col), QSqlError(), false, false);
    return m_q.value(i);
}

bool Sql::toBool(const QString& col) const
{
    const QVariant v = value(col);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    return s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("t");
}

QString runRoutine(Sql& call, QString* value)
{
    try {
        call.exec();
        return QString();
    } catch (const DbError& e) {
        static const QRegularExpression refused(QStringLiteral("refused:([a-z_]+):(\\S*)"));
        const QRegularExpressionMatch m = refused.match(e.sqlError().databaseText());
        if (e.sqlError().nativeErrorCode() != QLatin1String("QV001") || !m.hasMatch())
            throw;
        *value = m.captured(2);
        return m.captured(1);
    }
}

void exec(const QSqlDatabase& db, const QString& sql)
{
    if (!db.isOpen())
        throw notOpen();
    QSqlQuery q(db);
    countTrip(db);
    if (!q.exec(sql))
        throw makeError(db, q.lastError(), sql);
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantMap& params)
{
    Sql q(db, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    if (!q.next())
        return QVariant();
    return q.value(0);
}

bool tableExists(const QSqlDatabase& db, const QString& table)
{
    return scalar(db, dialectFor(db).tableExistsSql(), {{QStringLiteral(":name"), table}}).isValid();
}

void fillModel(const QSqlDatabase& db, QSqlQueryModel* model, const QString& sql, const QVariantMap& params,
               bool fetchAll)
{
    // The statement the model shows now (shared with it) runs again when it has this text;
    // otherwise it goes back to the connection's statements once the model lets it go.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QSqlQuery shown = model->query();
    QT_WARNING_POP
    // Scrollable: a grid moves back and forth over it.
    Sql q(db, sql, Sql::Reading::Scrollable, &shown);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    model->setQuery(q.release());
    countTableLookups(db, model->record());
    giveBack(db, std::move(shown));
    // A statement without columns would claim more rows for ever.
    while (fetchAll && model->columnCount() > 0 && model->canFetchMore()) {
        const int before = model->rowCount();
        model->fetchMore();
        if (model->rowCount() == before)
            break;
    }
}

void runInto(const QSqlDatabase& db, QSqlQuery& query, const QString& sql, const QVariantMap& params)
{
    Sql q(db, sql, Sql::Reading::Scrollable, &query);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    // The record read now, so that the driver's questions about it are counted here.
    countTableLookups(db, q.query().record());
    QSqlQuery before(std::move(query));
    query = q.release();
    giveBack(db, std::move(before));
}

void giveBack(const QSqlDatabase& db, QSqlQuery&& held)
{
    QSqlQuery q(std::move(held));
    if (q.driver() == db.driver() && !q.lastQuery().isEmpty())
        keepStatement(db, q.lastQuery(), q);
}

QString likeCi(const QSqlDatabase& db, const QString& column, const QString& param)
{
    return dialectFor(db).likeCi().arg(column, param) + QStringLiteral(" ESCAPE '\\'");
}

QString likeCi(const QSqlDatabase& db, const QString& column, const QString& param, const QString& value)
{
    if (engineOf(db) == Engine::Postgres) {
        // A letter of another case in the column can only match a letter of the value.
        if (value.toLower() == value && value.toUpper() == value)
            return QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(column, param);
        const bool ascii = std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.unicode() < 128; });
        if (ascii)
            return QStringLiteral("lower(%1 COLLATE \"C\") LIKE (SELECT lower(%2)) ESCAPE '\\'").arg(column, param);
    }
    return likeCi(db, column, param);
}

// Open guards per connection name. One GUI thread uses a connection, so a plain map serves.
static QHash<QString, int>& depths()
{
    static QHash<QString, int> d;
    return d;
}

int transactionDepth(const QSqlDatabase& db) { return depths().value(db.connectionName(), 0); }

Transaction::Transaction(const QSqlDatabase& db) : m_db(db)
{
    int& depth = depths()[db.connectionName()];
    m_depth = depth + 1;
    if (m_depth == 1)
        exec(m_db, dialectFor(m_db).beginSql());
    else
        exec(m_db, QStringLiteral("SAVEPOINT sp%1").arg(m_depth));
    depth = m_depth;
    m_active = true;
}

Transaction::~Transaction()
{
    if (m_active) {
        try {
            rollback();
        } catch (...) {
            // The connection is gone; nothing more can be undone from here.
        }
    }
}

void Transaction::commit()
{
    if (!m_active)
        return;
    m_active = false;
    depths()[m_db.connectionName()] = m_depth - 1;
    if (m_depth == 1) {
        exec(m_db, QStringLiteral("COMMIT"));
        emptyDropped(m_db);
    } else {
        exec(m_db, QStringLiteral("RELEASE SAVEPOINT sp%1").arg(m_depth));
    }
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    depths()[m_db.connectionName()] = m_depth - 1;
    if (m_depth == 1) {
        exec(m_db, QStringLiteral("ROLLBACK"));
        emptyDropped(m_db);
    } else {
        exec(m_db, QStringLiteral("ROLLBACK TO SAVEPOINT sp%1").arg(m_depth));
        exec(m_db, QStringLiteral("RELEASE SAVEPOINT sp%1").arg(m_depth));
    }
}

namespace {

// Runs `work` until it goes through: again when another workstation took the same code or
// number, or a kept statement's plan went stale, unless the work runs inside a transaction
// opened before (which then fails whole). `guarded`: in a transaction of its own.
void retried(const QSqlDatabase& db, const std::function<void()>& work, int attempts, bool guarded)
{
    for (int attempt = 1;; ++attempt) {
        std::optional<Transaction> t;
        if (guarded)
            t.emplace(db);
        try {
            work();
            if (t)
                t->commit();
            return;
        } catch (const DbError& e) {
            if (t)
                t->rollback();
            const bool again = e.isUniqueViolation() || isStalePlan(db, e.sqlError());
            if (!again || (t && !t->isOuter()) || attempt >= attempts)
                throw;
        }
    }
}

} // namespace

void transact(const QSqlDatabase& db, const std::function<void()>& work, int attempts)
{
    retried(db, work, attempts, true);
}

void transactStatement(const QSqlDatabase& db, const std::function<void()>& work, int attempts)
{
    retried(db, work, attempts, transactionDepth(db) > 0);
}

} // namespace db
