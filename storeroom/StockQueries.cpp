/*
 * Builds the SQL text and bound values of the stock list queries without running them. Documents
 * and Lines both start with the kind and an inclusive time window. They then add an equality test
 * for each non-blank filter code through addEquals, at most one keyword condition through anyLike,
 * and a newest-first order. LinesOf selects the lines of one document. The case-insensitive LIKE
 * fragment and the escaped pattern come from the connection's dialect helpers, which is why the
 * two filtered builders take the connection.
 */
#include "storeroom/StockQueries.h"

#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"

#include <QStringList>
#include <QTime>

namespace {

const QString kDocumentColumns = QStringLiteral("hddjh, hdghsmc, hdczy, hdbz, hdsj, hdghsgm, hdlx, hdys, hdss");
const QString kLineColumns = QStringLiteral(
    "Hdmxdh, hdmxbm, hdmxmc, hdmxsl, hdmxdj, hdmxje, hdmxyxq, hdmxph, hdmxscrq, hdmxck, hdmxczy, hdmxsj, hdmxbz,"
    " hdmxghbm, hdmxlsh");

// "(c1 LIKE :k1 OR c2 LIKE :k2 ...)", each column with its own parameter bound to the pattern.
QString anyLike(const QSqlDatabase& con, const QStringList& columns, const QString& keyword, QVariantMap& params)
{
    QStringList tests;
    // Example: three columns give ':k1', ':k2' and ':k3', each bound to the same pattern. A second
    // call on the same params map would overwrite ':k1', so each statement makes at most one call.
    for (int i = 0; i < columns.size(); ++i) {
        const QString p = QStringLiteral(":k%1").arg(i + 1);
        tests << db::likeCi(con, columns[i], p);
        params.insert(p, db::containsPattern(keyword));
    }
    return QLatin1Char('(') + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QStringList itemColumns(StockQueries::KeywordOn on)
{
    QStringList c{QStringLiteral("hdmxbm"), QStringLiteral("hdmxmc"), QStringLiteral("hdmxjp")};
    // ItemsWide adds the remark and the batch number to the three columns that Items searches.
    if (on == StockQueries::KeywordOn::ItemsWide)
        c << QStringLiteral("hdmxbz") << QStringLiteral("hdmxph");
    return c;
}

void addEquals(QString& sql, QVariantMap& params, const QString& column, const QString& param, const QString& value)
{
    // A blank value adds no test. The bound value is trimmed too, so ' A01 ' is looked up as
    // 'A01'.
    if (value.trimmed().isEmpty())
        return;
    sql += QStringLiteral(" AND %1=%2").arg(column, param);
    params.insert(param, value.trimmed());
}

} // namespace

QString StockQueries::StartOf(const QDate& day) { return db::toStorage(day.startOfDay()); }

// Compared with <=, this bound takes in the whole last day to the second, so with StartOf, a from
// and to on the same day cover exactly that day.
QString StockQueries::EndOf(const QDate& day) { return db::toStorage(QDateTime(day, QTime(23, 59, 59))); }

SqlStatement StockQueries::Documents(const QSqlDatabase& con, const Filter& f)
{
    SqlStatement s;
    s.sql = QStringLiteral("SELECT %1 FROM Hd WHERE hdlx=:lx AND hdsj>=:ab AND hdsj<=:aa").arg(kDocumentColumns);
    s.params = {{QStringLiteral(":lx"), stock::documentKind(f.kind)},
                {QStringLiteral(":ab"), StartOf(f.from)},
                {QStringLiteral(":aa"), EndOf(f.to)}};
    addEquals(s.sql, s.params, QStringLiteral("hdghsgm"), QStringLiteral(":party"), f.partyCode);
    addEquals(s.sql, s.params, QStringLiteral("hdghsmc"), QStringLiteral(":target"), f.targetCode);
    addEquals(s.sql, s.params, QStringLiteral("hdczy"), QStringLiteral(":czy"), f.operatorCode);
    if (!f.keyword.trimmed().isEmpty()) {
        switch (f.keywordOn) {
        case KeywordOn::ItemsWide:
        case KeywordOn::Items:
            // The line keyword is tested in Hdmx and only document numbers come back, so the outer
            // select still returns Hd columns.
            s.sql += QStringLiteral(" AND hddjh IN (SELECT Hdmxdh FROM Hdmx WHERE %1)")
                         .arg(anyLike(con, itemColumns(f.keywordOn), f.keyword, s.params));
            break;
        case KeywordOn::Operator:
            // Operator and Remark keywords are partial matches, unlike operatorCode above, which
            // must equal hdczy exactly.
            s.sql += QStringLiteral(" AND ") + anyLike(con, {QStringLiteral("hdczy")}, f.keyword, s.params);
            break;
        case KeywordOn::Remark:
            s.sql += QStringLiteral(" AND ") + anyLike(con, {QStringLiteral("hdbz")}, f.keyword, s.params);
            break;
        }
    }
    // hddjh DESC orders documents saved at the same hdsj.
    s.sql += QStringLiteral(" ORDER BY hdsj DESC, hddjh DESC");
    return s;
}

SqlStatement StockQueries::Lines(const QSqlDatabase& con, const Filter& f)
{
    SqlStatement s;
    // Hdmx carries the kind as the enum's integer (hdmxzl) rather than the two-letter code, and
    // the window applies to each line's own hdmxsj.
    s.sql = QStringLiteral("SELECT %1 FROM Hdmx WHERE hdmxzl=:zl AND hdmxsj>=:ab AND hdmxsj<=:aa").arg(kLineColumns);
    s.params = {{QStringLiteral(":zl"), int(f.kind)},
                {QStringLiteral(":ab"), StartOf(f.from)},
                {QStringLiteral(":aa"), EndOf(f.to)}};
    addEquals(s.sql, s.params, QStringLiteral("hdmxghbm"), QStringLiteral(":party"), f.partyCode);
    // The same Filter fields map to Hdmx's own columns here, so targetCode is tested against
    // hdmxck where Documents uses hdghsmc.
    addEquals(s.sql, s.params, QStringLiteral("hdmxck"), QStringLiteral(":target"), f.targetCode);
    addEquals(s.sql, s.params, QStringLiteral("hdmxczy"), QStringLiteral(":czy"), f.operatorCode);
    if (!f.keyword.trimmed().isEmpty()) {
        switch (f.keywordOn) {
        case KeywordOn::ItemsWide:
        case KeywordOn::Items:
            s.sql += QStringLiteral(" AND ") + anyLike(con, itemColumns(f.keywordOn), f.keyword, s.params);
            break;
        case KeywordOn::Operator:
            s.sql += QStringLiteral(" AND ") + anyLike(con, {QStringLiteral("hdmxczy")}, f.keyword, s.params);
            break;
        case KeywordOn::Remark:
            s.sql += QStringLiteral(" AND ") + anyLike(con, {QStringLiteral("hdmxbz")}, f.keyword, s.params);
            break;
        }
    }
    s.sql += QStringLiteral(" ORDER BY hdmxsj DESC, Hdmxdh DESC");
    return s;
}

SqlStatement StockQueries::LinesOf(const QString& documentNumber)
{
    // No dialect-dependent fragment is needed, so no connection is taken. The number is trimmed,
    // and with no ORDER BY the lines come in the database's order.
    return {QStringLiteral("SELECT %1 FROM Hdmx WHERE Hdmxdh=:dh").arg(kLineColumns),
            {{QStringLiteral(":dh"), documentNumber.trimmed()}}};
}
