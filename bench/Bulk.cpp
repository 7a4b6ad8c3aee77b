/*
 * Loads generated rows quickly. BulkInsert buffers the rows of one table and writes them as
 * multi-row INSERTs with positional values. The full-size statement is prepared once and kept; a
 * shorter last batch gets a statement prepared just for it. Loading owns one connection's
 * transaction, committing and beginning again after a set number of rows, so several BulkInserts
 * on one connection can share it. Values puts dates, money and nulls into the form the
 * connection's dialect binds. Call add() for each row, then finish(); a transaction still open
 * when its Loading is destroyed is rolled back.
 */
#include "bench/Bulk.h"

#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"

#include <QSqlError>

#include <algorithm>

namespace bench {

namespace {

// Bound values per statement: well under the limits of both engines.
constexpr int kValuesPerStatement = 2000;

// The error is marked as a lost connection when the dialect recognises it as one, or when the
// connection is no longer open.
[[noreturn]] void fail(const QSqlDatabase& con, const QSqlQuery& q, const QString& what)
{
    const QSqlError e = q.lastError();
    throw db::DbError(what + QStringLiteral(": ") + e.text(), e, false,
                      db::dialectFor(con).isConnectionLost(e) || !con.isOpen());
}

// Builds one placeholder group per row, joined by commas; for example, table t, columns a,b and 2
// rows give "INSERT INTO t(a,b) VALUES (?,?),(?,?)". The reserve avoids regrowing the string for
// the many groups.
QString insertSql(const QString& table, const QStringList& columns, int rows)
{
    QString one = QStringLiteral("(");
    for (int i = 0; i < columns.size(); ++i)
        one += i ? QStringLiteral(",?") : QStringLiteral("?");
    one += QLatin1Char(')');
    QString sql = QStringLiteral("INSERT INTO %1(%2) VALUES ").arg(table, columns.join(QLatin1Char(',')));
    sql.reserve(sql.size() + rows * (one.size() + 1));
    for (int r = 0; r < rows; ++r) {
        if (r)
            sql += QLatin1Char(',');
        sql += one;
    }
    return sql;
}

} // namespace

Values::Values(const QSqlDatabase& con) : m_dialect(&db::dialectFor(con)) {}

QVariant Values::dt(const QDateTime& v) const { return v.isValid() ? QVariant(db::toStorage(v)) : null(); }
QVariant Values::date(const QDate& v) const { return v.isValid() ? QVariant(db::toStorage(v)) : null(); }
QVariant Values::money(Money v) const { return m_dialect->exactDecimal(v.toString()); }
QVariant Values::null() { return QVariant(QMetaType(QMetaType::QString)); }

// A rowsPerCommit below 1 is raised to 1, so every write commits.
Loading::Loading(const QSqlDatabase& con, int rowsPerCommit) : m_con(con), m_perCommit(std::max(1, rowsPerCommit)) {}

Loading::~Loading()
{
    if (m_open)
        m_con.rollback();
}

void Loading::begin()
{
    // Calling begin() on an open transaction does nothing, so flush() can call it before every
    // statement.
    if (m_open)
        return;
    if (!m_con.transaction())
        throw db::DbError(QStringLiteral("BEGIN failed: ") + m_con.lastError().text(), m_con.lastError(), false, false);
    m_open = true;
    m_since = 0;
}

void Loading::commit()
{
    if (!m_open)
        return;
    if (!m_con.commit())
        throw db::DbError(QStringLiteral("COMMIT failed: ") + m_con.lastError().text(), m_con.lastError(), false, false);
    m_open = false;
}

// m_since counts the rows since the last begin. With the default 25000 and a 2-column table (1000
// rows a statement), the 25th statement commits and a new transaction begins at once.
void Loading::written(int rows)
{
    m_since += rows;
    if (m_since >= m_perCommit) {
        commit();
        begin();
    }
}

BulkInsert::BulkInsert(const QSqlDatabase& con, const QString& table, const QString& columns, Loading* loading)
    : m_con(con), m_table(table), m_columns(columns.split(QLatin1Char(','), Qt::SkipEmptyParts)), m_loading(loading)
{
    if (!m_loading) {
        m_own = std::make_unique<Loading>(con);
        m_loading = m_own.get();
    }
    for (QString& c : m_columns)
        c = c.trimmed();
    // Rows per statement keep the bound values under 2000: 7 columns give 285 rows (1995 values);
    // more than 2000 columns still give 1 row.
    m_perStatement = std::max(1, kValuesPerStatement / int(m_columns.size()));
    m_buffer.reserve(m_perStatement * m_columns.size());
}

BulkInsert::~BulkInsert() = default;

void BulkInsert::add(const QVariantList& row)
{
    // A row of the wrong width is refused before anything is buffered, so the buffer never holds a
    // partial row.
    if (row.size() != m_columns.size())
        throw db::DbError(QStringLiteral("%1: %2 values for %3 columns").arg(m_table).arg(row.size()).arg(m_columns.size()),
                          QSqlError(), false, false);
    m_buffer += row;
    if (++m_buffered == m_perStatement)
        flush();
}

void BulkInsert::flush()
{
    if (m_buffered == 0)
        return;
    m_loading->begin();
    QSqlQuery* q = nullptr;
    std::unique_ptr<QSqlQuery> partial;
    // add() flushes only a full buffer, so the shorter, freshly prepared statement is normally
    // reached only from finish().
    if (m_buffered == m_perStatement) {
        if (!m_full) {
            m_full = std::make_unique<QSqlQuery>(m_con);
            m_full->setForwardOnly(true);
            if (!m_full->prepare(insertSql(m_table, m_columns, m_perStatement)))
                fail(m_con, *m_full, m_table);
        }
        q = m_full.get();
    } else {
        partial = std::make_unique<QSqlQuery>(m_con);
        partial->setForwardOnly(true);
        if (!partial->prepare(insertSql(m_table, m_columns, m_buffered)))
            fail(m_con, *partial, m_table);
        q = partial.get();
    }
    for (int i = 0; i < m_buffer.size(); ++i)
        q->bindValue(i, m_buffer.at(i));
    if (!q->exec())
        fail(m_con, *q, m_table);
    // Releases the statement's result before the next exec or a commit on the connection.
    q->finish();
    m_rows += m_buffered;
    // The buffer is emptied before written(), which may commit and begin again.
    const int written = m_buffered;
    m_buffer.clear();
    m_buffered = 0;
    m_loading->written(written);
}

void BulkInsert::finish()
{
    flush();
    // A shared Loading is left open; whoever passed it in commits it.
    if (m_own)
        m_own->commit();
}

} // namespace bench
