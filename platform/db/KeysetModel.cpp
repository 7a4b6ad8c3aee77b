#include "platform/db/KeysetModel.h"

#include "platform/db/Sql.h"

#include <QDebug>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>

namespace db {

namespace {

void bindAll(QSqlQuery& q, const QVariantMap& params)
{
    for (auto it = params.begin(); it != params.end(); ++it) {
        const QVariant& v = it.value();
        q.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(),
                    v.typeId() == QMetaType::QDateTime ? QVariant(toStorage(v.toDateTime())) : v);
    }
}

// The key as the order names it: the first of its equal columns.
QString orderOf(const QString& key) { return key.section(QLatin1Char('='), 0, 0); }

// The key's column by its name without the table's alias.
QString nameOf(const QString& key)
{
    const QString k = orderOf(key);
    return k.mid(k.lastIndexOf(QLatin1Char('.')) + 1);
}

// "<column> <op> <param>" for each of the key's equal columns: the server's planner carries a
// range over a join only where it is written, and would otherwise read the other table from
// its start.
QString bound(const QString& key, const QString& op, const QString& param)
{
    QStringList out;
    for (const QString& column : key.split(QLatin1Char('=')))
        out << column + op + param;
    return out.join(QStringLiteral(" AND "));
}

DbError failure(const QSqlDatabase& db, const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    const Dialect& d = dialectFor(db);
    return DbError(e.text(), e, d.isUniqueViolation(e), d.isConnectionLost(e) || !db.isOpen());
}

} // namespace

QString KeysetModel::firstPageSql(const QString& select, const QString& key)
{
    return QStringLiteral("%1 ORDER BY %2 LIMIT %3").arg(select, orderOf(key)).arg(kPageRows);
}

QString KeysetModel::positionSql(const QString& select, const QString& key)
{
    return QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN found.%1=:keyset_at THEN 1 ELSE 0 END)"
                          " FROM (%2 AND %3) found")
        .arg(nameOf(key), select, bound(key, QStringLiteral("<="), QStringLiteral(":keyset_at")));
}

QString KeysetModel::countingSql(const QString& keys, const QString& key, int cap)
{
    return QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN counted.%1<:keyset_at THEN 1 ELSE 0 END),"
                          " SUM(CASE WHEN counted.%1=:keyset_at THEN 1 ELSE 0 END)"
                          " FROM (%2 ORDER BY %3 LIMIT %4) counted")
        .arg(nameOf(key), keys, orderOf(key))
        .arg(cap + 1);
}

QString KeysetModel::pageFromSql(const QString& select, const QString& key)
{
    return QStringLiteral("%1 AND %2 ORDER BY %3 LIMIT %4")
        .arg(select, bound(key, QStringLiteral(">="), QStringLiteral(":keyset_at")), orderOf(key))
        .arg(kPageRows);
}

void KeysetModel::setKeysetQuery(const QSqlDatabase& db, const QString& select, const QString& key,
                                 const QVariantMap& params)
{
    // A scrollable query: the grid moves back and forth over it.
    QSqlQuery q(db);
    if (!q.prepare(firstPageSql(select, key)))
        throw failure(db, q);
    bindAll(q, params);
    if (!q.exec())
        throw failure(db, q);
    beginResetModel();
    m_rows.clear();
    m_db = db;
    m_select = select;
    m_key = key;
    m_params = params;
    m_lastKey = QVariant();
    m_morePages = false;
    endResetModel();
    setQuery(std::move(q));
    // The key's column in the rows: its name without the table's alias, in any case.
    const QString keyName = nameOf(key);
    m_keyColumn = -1;
    for (int i = 0; i < record().count(); ++i)
        if (record().fieldName(i).compare(keyName, Qt::CaseInsensitive) == 0)
            m_keyColumn = i;
    while (QSqlQueryModel::canFetchMore())
        QSqlQueryModel::fetchMore();
    const int first = QSqlQueryModel::rowCount();
    m_morePages = m_keyColumn >= 0 && first >= kPageRows;
    if (m_morePages)
        m_lastKey = keyOf(first - 1);
}

QSqlQuery KeysetModel::run(const QString& sql, const QVariantMap& extra) const
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw failure(m_db, q);
    bindAll(q, m_params);
    bindAll(q, extra);
    if (!q.exec())
        throw failure(m_db, q);
    return q;
}

QVector<QVector<QVariant>> KeysetModel::readRows(QSqlQuery& q) const
{
    QVector<QVector<QVariant>> rows;
    const int cols = q.record().count();
    while (q.next()) {
        QVector<QVariant> row(cols);
        for (int c = 0; c < cols; ++c)
            row[c] = q.value(c);
        rows.append(row);
    }
    q.finish();
    return rows;
}

QVariant KeysetModel::keyOf(int row) const
{
    const int first = QSqlQueryModel::rowCount();
    if (row < first)
        return QSqlQueryModel::data(QSqlQueryModel::index(row, m_keyColumn));
    return m_rows.value(row - first).value(m_keyColumn);
}

int KeysetModel::seek(const QVariant& key)
{
    if (m_keyColumn < 0 || m_select.isEmpty())
        return -1;
    // The rows read already.
    for (int r = 0; r < rowCount(); ++r) {
        const int i = r - QSqlQueryModel::rowCount();
        if ((i < 0 || !m_rows.at(i).isEmpty()) && keyOf(r).toString() == key.toString())
            return r;
    }
    // Its position: the rows before it, and whether it is there at all.
    const QVariantMap at{{QStringLiteral(":keyset_at"), key}};
    QSqlQuery pos = run(positionSql(m_select, m_key), at);
    const QVector<QVector<QVariant>> counted = readRows(pos);
    if (counted.isEmpty() || counted.first().value(1).toInt() != 1)
        return -1;
    return showAt(key, counted.first().value(0).toInt() - 1);
}

int KeysetModel::seekCounting(const QVariant& key, const QString& keys, const QString& keysKey, int cap, int* count)
{
    *count = 0;
    if (m_keyColumn < 0 || m_select.isEmpty())
        return -1;
    QVariantMap at{{QStringLiteral(":keyset_at"), key}};
    QSqlQuery q = run(countingSql(keys, keysKey, cap), at);
    const QVector<QVariant> counted = readRows(q).value(0);
    *count = counted.value(0).toInt();
    // Not among the rows counted: not found, or past the cap, where finding it would read on
    // through every row before it.
    if (counted.value(2).toInt() != 1)
        return -1;
    return showAt(key, counted.value(1).toInt());
}

int KeysetModel::showAt(const QVariant& key, int row)
{
    if (row < rowCount())
        return row;
    // The page that starts with it, after the rows not read yet.
    const QVariantMap at{{QStringLiteral(":keyset_at"), key}};
    QSqlQuery q = run(pageFromSql(m_select, m_key), at);
    const QVector<QVector<QVariant>> page = readRows(q);
    if (page.isEmpty() || page.first().value(m_keyColumn).toString() != key.toString())
        return -1;   // changed since its position was read
    const int from = rowCount();
    beginInsertRows(QModelIndex(), from, row + int(page.size()) - 1);
    m_rows.resize(m_rows.size() + (row - from));
    m_rows += page;
    endInsertRows();
    m_morePages = page.size() >= kPageRows;
    m_lastKey = page.last().value(m_keyColumn);
    return row;
}

int KeysetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return QSqlQueryModel::rowCount() + int(m_rows.size());
}

QVariant KeysetModel::data(const QModelIndex& item, int role) const
{
    const int first = QSqlQueryModel::rowCount();
    if (!item.isValid() || item.row() < first)
        return QSqlQueryModel::data(item, role);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const int r = item.row() - first;
    if (r >= m_rows.size() || item.column() < 0)
        return QVariant();
    if (m_rows.at(r).isEmpty())
        readAround(item.row());
    return m_rows.at(r).value(item.column());
}

void KeysetModel::readAround(int row) const
{
    const int first = QSqlQueryModel::rowCount();
    const int r = row - first;
    const int n = int(m_rows.size());
    // The unread run around the row lies between two rows read (or the ends).
    int before = r - 1;
    while (before >= 0 && m_rows.at(before).isEmpty())
        --before;
    int after = r + 1;
    while (after < n && m_rows.at(after).isEmpty())
        ++after;
    // A page around the row, counted off from the nearer row read: forwards from the one
    // before, or backwards from the one after (the client sought, when the grid shows the rows
    // just above it).
    int start = std::max(before + 1, r - kPageRows / 2);
    int end = std::min(after, start + kPageRows);
    const bool backwards = after < n && after - std::min(after, r + kPageRows / 2 + 1) < start - (before + 1);
    QString sql = m_select;
    QVariantMap extra;
    if (backwards) {
        end = std::min(after, r + kPageRows / 2 + 1);
        start = std::max(before + 1, end - kPageRows);
        sql += QStringLiteral(" AND %1 ORDER BY %2 DESC LIMIT %3 OFFSET %4")
                   .arg(bound(m_key, QStringLiteral("<"), QStringLiteral(":keyset_next")), orderOf(m_key))
                   .arg(end - start)
                   .arg(after - end);
        extra.insert(QStringLiteral(":keyset_next"), keyOf(first + after));
    } else {
        if (before >= 0 || first > 0) {
            sql += QStringLiteral(" AND ") + bound(m_key, QStringLiteral(">"), QStringLiteral(":keyset_last"));
            extra.insert(QStringLiteral(":keyset_last"), keyOf(first + before));
        }
        sql += QStringLiteral(" ORDER BY %1 LIMIT %2 OFFSET %3").arg(orderOf(m_key)).arg(end - start).arg(start - (before + 1));
    }
    QVector<QVector<QVariant>> rows;
    try {
        QSqlQuery q = run(sql, extra);
        rows = readRows(q);
    } catch (const DbError& e) {
        // Asked while the grid paints: the rows stay blank and the next search says what failed.
        qWarning() << "list rows not read:" << e.message();
    }
    if (backwards)
        std::reverse(rows.begin(), rows.end());
    const QVector<QVariant> blank(record().count());
    // Backwards, a short answer (rows gone meanwhile) ends at the row after the run.
    const int shift = backwards ? int(end - start - rows.size()) : 0;
    for (int i = start; i < end; ++i) {
        const int k = i - start - shift;
        m_rows[i] = k >= 0 && k < rows.size() ? rows.at(k) : blank;
    }
}

bool KeysetModel::canFetchMore(const QModelIndex& parent) const
{
    if (parent.isValid())
        return false;
    return QSqlQueryModel::canFetchMore() || m_morePages;
}

void KeysetModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    if (QSqlQueryModel::canFetchMore())
        QSqlQueryModel::fetchMore();
    else if (m_morePages)
        readNextPage();
}

void KeysetModel::readNextPage()
{
    QSqlQuery q = run(QStringLiteral("%1 AND %2 ORDER BY %3 LIMIT %4")
                          .arg(m_select, bound(m_key, QStringLiteral(">"), QStringLiteral(":keyset_last")), orderOf(m_key))
                          .arg(kPageRows),
                      {{QStringLiteral(":keyset_last"), m_lastKey}});
    const QVector<QVector<QVariant>> page = readRows(q);
    m_morePages = page.size() >= kPageRows;
    if (page.isEmpty())
        return;
    m_lastKey = page.last().value(m_keyColumn);
    const int at = rowCount();
    beginInsertRows(QModelIndex(), at, at + int(page.size()) - 1);
    m_rows += page;
    endInsertRows();
}

void KeysetModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_morePages = false;
    m_lastKey = QVariant();
    m_select.clear();
    endResetModel();
    QSqlQueryModel::clear();
}

} // namespace db
