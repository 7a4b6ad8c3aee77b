/*
 * Writes many rows, and looks up many values, with as few statements as the bound on values per
 * statement allows. Table and column names are written into the SQL text, so each one is checked
 * with isSafeIdentifier first; every value is bound through a named placeholder. insertRows and
 * existingValues both walk their input in chunks and build the statement text anew for each chunk,
 * because the last chunk may be shorter.
 */
#include "platform/db/BatchInsert.h"

#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"

#include <algorithm>

namespace db {

namespace {

// Both engines take far more bound values than this per statement.
constexpr int kMaxValues = 2000;

void checkName(const QString& name)
{
    if (!isSafeIdentifier(name))
        throw DbError(QStringLiteral("bad identifier %1").arg(name), QSqlError(), false, false);
}

} // namespace

void insertRows(const QSqlDatabase& con, const QString& table, const QStringList& columns,
                const QList<QVariantList>& rows)
{
    checkName(table);
    for (const QString& c : columns)
        checkName(c);
    // The names are checked first, so a bad name is refused even when there is nothing to insert.
    // With no columns nothing is written, even if rows are given, and the division below cannot be
    // by zero.
    if (columns.isEmpty())
        return;
    // Rows per statement keep rows × columns within kMaxValues: 7 columns give 2000 / 7 = 285 rows
    // (1995 values). With more than 2000 columns the quotient is 0, and the floor of 1 still sends
    // one row per statement.
    const int perStatement = std::max<int>(1, kMaxValues / int(columns.size()));
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QLatin1Char(',')));
    for (int from = 0; from < rows.size(); from += perStatement) {
        const int n = std::min<int>(perStatement, int(rows.size()) - from);
        QStringList tuples;
        for (int r = 0; r < n; ++r) {
            QStringList marks;
            for (int c = 0; c < columns.size(); ++c)
                marks << QStringLiteral(":v%1_%2").arg(r).arg(c);
            tuples << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        Sql q(con, head + tuples.join(QLatin1Char(',')));
        for (int r = 0; r < n; ++r) {
            const QVariantList& values = rows.at(from + r);
            for (int c = 0; c < columns.size(); ++c)
                q.bind(QStringLiteral(":v%1_%2").arg(r).arg(c), c < values.size() ? values.at(c) : QVariant());
        }
        q.exec();
    }
}

QStringList existingValues(const QSqlDatabase& con, const QString& table, const QString& column,
                           const QStringList& values)
{
    checkName(table);
    checkName(column);
    QStringList found;
    for (int from = 0; from < values.size(); from += kMaxValues) {
        const int n = std::min<int>(kMaxValues, int(values.size()) - from);
        QStringList marks;
        for (int i = 0; i < n; ++i)
            marks << QStringLiteral(":v%1").arg(i);
        // The column name is placed twice, once as the selected column and once in the IN test. An
        // empty `values` list runs no query at all and answers an empty list.
        Sql q(con, QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)").arg(column, table, marks.join(QLatin1Char(','))));
        for (int i = 0; i < n; ++i)
            q.bind(marks.at(i), values.at(from + i));
        q.exec();
        while (q.next())
            found << q.value(0).toString();
    }
    return found;
}

} // namespace db
