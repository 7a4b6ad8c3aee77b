#include "platform/db/KeysetModel.h"

#include "platform/db/Sql.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>

namespace db {

namespace {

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

// The keys of a page, in order and cut to it.
QString keysOf(const KeysetModel::Source& s, const QString& range, bool backwards, int rows, int offset)
{
    QString out = s.keys;
    if (!range.isEmpty())
        out += QStringLiteral(" AND ") + range;
    out += QStringLiteral(" ORDER BY %1%2 LIMIT %3").arg(orderOf(s.key), backwards ? QStringLiteral(" DESC") : QString()).arg(rows);
    if (offset > 0)
        out += QStringLiteral(" OFFSET %1").arg(offset);
    return out;
}

// The rows of the keys `keys` selects, in key order: the keys are cut to the page before any
// row is joined to them.
QString rowsOf(const KeysetModel::Source& s, const QString& keys)
{
    return QStringLiteral("SELECT %1 FROM (%2) keyset_keys CROSS JOIN %3 WHERE %4=keyset_keys.%5 ORDER BY keyset_keys.%5")
        .arg(s.columns, keys, s.table, s.rowKey, nameOf(s.key));
}

} // namespace

QString KeysetModel::pageSql(const Source& s, const QString& range, bool backwards, int rows, int offset)
{
    return rowsOf(s, keysOf(s, range, backwards, rows, offset));
}

QString KeysetModel::firstPageSql(const Source& s) { return pageSql(s, QString(), false, kPageRows); }

QString KeysetModel::aroundSql(const Source& s)
{
    const QString name = nameOf(s.key);
    const QString before = keysOf(s, bound(s.key, QStringLiteral("<"), QStringLiteral(":keyset_at")), true, kRowsBefore, 0);
    const QString from = keysOf(s, bound(s.key, QStringLiteral(">="), QStringLiteral(":keyset_at")), false,
                                kPageRows - kRowsBefore, 0);
    return rowsOf(s, QStringLiteral("SELECT %1 FROM (%2) kb UNION ALL SELECT %1 FROM (%3) ka").arg(name, before, from));
}

QString KeysetModel::positionSql(const Source& s)
{
    return QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN found.%1=:keyset_at THEN 1 ELSE 0 END)"
                          " FROM (%2 AND %3) found")
        .arg(nameOf(s.key), s.keys, bound(s.key, QStringLiteral("<="), QStringLiteral(":keyset_at")));
}

QString KeysetModel::countingSql(const Source& s, int cap, Engine engine)
{
    if (s.ranged) {
        // The rows before it are counted (up to the same cap) only where it can be among the
        // rows counted: the server finds the last key counted while it counts (one reading);
        // the embedded engine counts the keys before it and takes it while they are within the
        // cap (a reading that extracts no key, the keys before it read a second time).
        const QString first = keysOf(s, QString(), false, cap + 1, 0);
        const QString before = keysOf(s, bound(s.key, QStringLiteral("<"), QStringLiteral(":keyset_at")), false, cap + 1, 0);
        const QString itself = QStringLiteral("%1 AND %2").arg(s.keys, bound(s.key, QStringLiteral("="), QStringLiteral(":keyset_at")));
        if (engine == Engine::Postgres)
            return QStringLiteral("SELECT counted.n, CASE WHEN :keyset_at<=counted.last THEN (SELECT COUNT(*) FROM (%1) b) END,"
                                  " CASE WHEN :keyset_at<=counted.last THEN (SELECT COUNT(*) FROM (%2) f) ELSE 0 END"
                                  " FROM (SELECT COUNT(*) AS n, MAX(c.%3) AS last FROM (%4) c) counted")
                .arg(before, itself, nameOf(s.key), first);
        return QStringLiteral("SELECT counted.n, counted.b, CASE WHEN counted.b<=%1 THEN counted.f ELSE 0 END FROM (SELECT"
                              " (SELECT COUNT(*) FROM (%2) c) AS n, (SELECT COUNT(*) FROM (%3) b) AS b,"
                              " (SELECT COUNT(*) FROM (%4) f) AS f) counted")
            .arg(cap)
            .arg(first, before, itself);
    }
    return QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN counted.%1<:keyset_at THEN 1 ELSE 0 END),"
                          " SUM(CASE WHEN counted.%1=:keyset_at THEN 1 ELSE 0 END)"
                          " FROM (%2 ORDER BY %3 LIMIT %4) counted")
        .arg(nameOf(s.key), s.keys, orderOf(s.key))
        .arg(cap + 1);
}

void KeysetModel::setSource(const QSqlDatabase& db, const Source& source, const QVariantMap& params)
{
    m_db = db;
    m_source = source;
    m_params = params;
}

void KeysetModel::setKeysetQuery(const QSqlDatabase& db, const Source& source, const QVariantMap& params)
{
    setSource(db, source, params);
    readFirstPage();
}

int KeysetModel::setKeysetQueryKeeping(const QSqlDatabase& db, const Source& source, const QVariantMap& params,
                                       const QVariant& key, int cap, int* count)
{
    setSource(db, source, params);
    *count = 0;
    const Rows counted = run(countingSql(source, cap, engineOf(db)), {{QStringLiteral(":keyset_at"), key}}, false);
    *count = counted.value(0).value(0).toInt();
    // Not among the rows counted: not found, or past the cap, where finding it would read on
    // through every row before it.
    const int row = counted.value(0).value(1).toInt();
    if (counted.value(0).value(2).toInt() == 1 && row >= kRowsBefore) {
        const int at = showAround(key, row);
        if (at >= 0)
            return at;
    }
    readFirstPage();
    if (counted.value(0).value(2).toInt() != 1 || row >= m_rows.size() || keyOf(row).toString() != key.toString())
        return -1;
    return row;
}

KeysetModel::Rows KeysetModel::run(const QString& sql, const QVariantMap& extra, bool page) const
{
    Sql q(m_db, sql);
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        q.bind(it.key(), it.value());
    for (auto it = extra.begin(); it != extra.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    Rows rows;
    const QSqlRecord rec = q.query().record();
    const int cols = rec.count();
    while (q.next()) {
        QVector<QVariant> row(cols);
        for (int c = 0; c < cols; ++c)
            row[c] = q.value(c);
        rows.append(row);
    }
    if (page)
        m_record = rec;
    return rows;
}

void KeysetModel::show(const Rows& page, int at, bool more)
{
    beginResetModel();
    m_rows = Rows(at);
    m_rows += page;
    // The key's column in the rows: its name without the table's alias, in any case.
    const QString keyName = nameOf(m_source.key);
    m_keyColumn = -1;
    for (int i = 0; i < m_record.count(); ++i)
        if (m_record.fieldName(i).compare(keyName, Qt::CaseInsensitive) == 0)
            m_keyColumn = i;
    m_morePages = m_keyColumn >= 0 && more;
    m_lastKey = m_morePages ? page.last().value(m_keyColumn) : QVariant();
    endResetModel();
}

void KeysetModel::readFirstPage()
{
    const Rows page = run(firstPageSql(m_source), {}, true);
    show(page, 0, page.size() >= kPageRows);
}

QVariant KeysetModel::keyOf(int row) const { return m_rows.value(row).value(m_keyColumn); }

int KeysetModel::seek(const QVariant& key)
{
    if (m_keyColumn < 0 || m_source.keys.isEmpty())
        return -1;
    // The rows read already.
    for (int r = 0; r < rowCount(); ++r)
        if (!m_rows.at(r).isEmpty() && keyOf(r).toString() == key.toString())
            return r;
    // Its position: the rows before it, and whether it is there at all.
    const Rows counted = run(positionSql(m_source), {{QStringLiteral(":keyset_at"), key}}, false);
    if (counted.isEmpty() || counted.first().value(1).toInt() != 1)
        return -1;
    const int row = counted.first().value(0).toInt() - 1;
    if (row < rowCount() && !m_rows.at(row).isEmpty())
        return keyOf(row).toString() == key.toString() ? row : -1;
    return showAround(key, row);
}

int KeysetModel::showAround(const QVariant& key, int row)
{
    const Rows page = run(aroundSql(m_source), {{QStringLiteral(":keyset_at"), key}}, true);
    const QString keyName = nameOf(m_source.key);
    int keyColumn = -1;
    for (int i = 0; i < m_record.count(); ++i)
        if (m_record.fieldName(i).compare(keyName, Qt::CaseInsensitive) == 0)
            keyColumn = i;
    int at = -1;
    for (int i = 0; keyColumn >= 0 && i < page.size(); ++i)
        if (page.at(i).value(keyColumn).toString() == key.toString())
            at = i;
    // Changed since its position was read: the rows before it are no longer where they were.
    if (at < 0 || at > row)
        return -1;
    show(page, row - at, page.size() - at >= kPageRows - kRowsBefore);
    return row;
}

int KeysetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_rows.size());
}

int KeysetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_record.count();
}

QVariant KeysetModel::data(const QModelIndex& item, int role) const
{
    if (!item.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const int r = item.row();
    if (r < 0 || r >= m_rows.size() || item.column() < 0)
        return QVariant();
    if (m_rows.at(r).isEmpty())
        readAround(r);
    return m_rows.at(r).value(item.column());
}

QVariant KeysetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        if (const auto it = m_headers.constFind(section); it != m_headers.cend())
            return *it;
        if (section >= 0 && section < m_record.count())
            return m_record.fieldName(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool KeysetModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_headers.insert(section, value);
    emit headerDataChanged(orientation, section, section);
    return true;
}

void KeysetModel::readAround(int row) const
{
    const int n = int(m_rows.size());
    // The unread run around the row lies between two rows read (or the ends).
    int before = row - 1;
    while (before >= 0 && m_rows.at(before).isEmpty())
        --before;
    int after = row + 1;
    while (after < n && m_rows.at(after).isEmpty())
        ++after;
    // A page around the row, counted off from the nearer row read: forwards from the one
    // before, or backwards from the one after (the row sought, when the grid shows the rows
    // just above it).
    int start = std::max(before + 1, row - kPageRows / 2);
    int end = std::min(after, start + kPageRows);
    const bool backwards = after < n && after - std::min(after, row + kPageRows / 2 + 1) < start - (before + 1);
    QString sql;
    QVariantMap extra;
    if (backwards) {
        end = std::min(after, row + kPageRows / 2 + 1);
        start = std::max(before + 1, end - kPageRows);
        sql = pageSql(m_source, bound(m_source.key, QStringLiteral("<"), QStringLiteral(":keyset_next")), true,
                      end - start, after - end);
        extra.insert(QStringLiteral(":keyset_next"), keyOf(after));
    } else {
        QString range;
        if (before >= 0) {
            range = bound(m_source.key, QStringLiteral(">"), QStringLiteral(":keyset_last"));
            extra.insert(QStringLiteral(":keyset_last"), keyOf(before));
        }
        sql = pageSql(m_source, range, false, end - start, start - (before + 1));
    }
    Rows rows;
    try {
        rows = run(sql, extra, true);
    } catch (const DbError& e) {
        // Asked while the grid paints: the rows stay blank and the next search says what failed.
        qWarning() << "list rows not read:" << e.message();
    }
    const QVector<QVariant> blank(m_record.count());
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
    return m_morePages;
}

void KeysetModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_morePages)
        return;
    readNextPage();
}

void KeysetModel::readNextPage()
{
    const Rows page = run(pageSql(m_source, bound(m_source.key, QStringLiteral(">"), QStringLiteral(":keyset_last")),
                                  false, kPageRows),
                          {{QStringLiteral(":keyset_last"), m_lastKey}}, true);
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
    m_record = QSqlRecord();
    m_headers.clear();
    m_morePages = false;
    m_lastKey = QVariant();
    m_source = Source();
    m_keyColumn = -1;
    endResetModel();
    QSqlQueryModel::clear();
}

} // namespace db
