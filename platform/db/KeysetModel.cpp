#include "platform/db/KeysetModel.h"

#include "platform/db/Sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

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

DbError failure(const QSqlDatabase& db, const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    const Dialect& d = dialectFor(db);
    return DbError(e.text(), e, d.isUniqueViolation(e), d.isConnectionLost(e) || !db.isOpen());
}

} // namespace

void KeysetModel::setKeysetQuery(const QSqlDatabase& db, const QString& select, const QString& key,
                                 const QVariantMap& params)
{
    const bool paged = engineOf(db) == Engine::Postgres;
    QString sql = select + QStringLiteral(" ORDER BY ") + key;
    if (paged)
        sql += QStringLiteral(" LIMIT %1").arg(kPageRows);
    // A scrollable query: the grid moves back and forth over it.
    QSqlQuery q(db);
    if (!q.prepare(sql))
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
    const QString keyName = key.mid(key.lastIndexOf(QLatin1Char('.')) + 1);
    m_keyColumn = -1;
    for (int i = 0; paged && i < record().count(); ++i)
        if (record().fieldName(i).compare(keyName, Qt::CaseInsensitive) == 0)
            m_keyColumn = i;
    while (paged && QSqlQueryModel::canFetchMore())
        QSqlQueryModel::fetchMore();
    const int first = QSqlQueryModel::rowCount();
    m_morePages = paged && m_keyColumn >= 0 && first >= kPageRows;
    if (m_morePages)
        m_lastKey = QSqlQueryModel::data(QSqlQueryModel::index(first - 1, m_keyColumn));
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
    if (r >= m_rows.size() || item.column() < 0 || item.column() >= m_rows.at(r).size())
        return QVariant();
    return m_rows.at(r).at(item.column());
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
    const QString sql = QStringLiteral("%1 AND %2>:keyset_last ORDER BY %2 LIMIT %3").arg(m_select, m_key).arg(kPageRows);
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw failure(m_db, q);
    bindAll(q, m_params);
    q.bindValue(QStringLiteral(":keyset_last"), m_lastKey);
    if (!q.exec())
        throw failure(m_db, q);
    QVector<QVector<QVariant>> page;
    const int cols = q.record().count();
    while (q.next()) {
        QVector<QVariant> row(cols);
        for (int c = 0; c < cols; ++c)
            row[c] = q.value(c);
        page.append(row);
    }
    q.finish();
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
    endResetModel();
    QSqlQueryModel::clear();
}

} // namespace db
