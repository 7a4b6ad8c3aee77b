#pragma once
// A list model over a statement ordered by one unique key. It reads a page of rows at a time
// (ORDER BY key LIMIT n, then key > the last key read): the server's driver has no cursor and
// would read the whole result before the first row shows, and an embedded statement left open
// on its rows would hold a read snapshot. A row can be sought by its key: one statement finds
// its position, the page from it is read, and the rows before it stay unread until the grid
// shows them.

#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

namespace db {

class KeysetModel : public QSqlQueryModel {
public:
    static constexpr int kPageRows = 255;

    using QSqlQueryModel::QSqlQueryModel;
    // `select` is "SELECT ... FROM ... WHERE ..." without ORDER BY; `key` a unique column of its
    // result as its WHERE names it ("e.Empid"), or that column and the columns of other tables
    // the select joins equal to it ("s.Empid=e.Empid"): every range on the key is written on
    // each. Throws DbError.
    void setKeysetQuery(const QSqlDatabase& db, const QString& select, const QString& key, const QVariantMap& params);

    // The statements it runs: the first page; a row's position (bound :keyset_at; the count of
    // rows up to it and whether it is one of them); the page that starts at a row (:keyset_at).
    static QString firstPageSql(const QString& select, const QString& key);
    static QString positionSql(const QString& select, const QString& key);
    static QString pageFromSql(const QString& select, const QString& key);
    // The rows of `keys` (the same rows, the key their one column) counted up to cap + 1 in key
    // order, and in the same reading the place of :keyset_at among them: the count, the rows
    // before it, whether it is one of them.
    static QString countingSql(const QString& keys, const QString& key, int cap);

    // The row of the result whose key is `key`, -1 when the result has none. Reads what it
    // needs to show that row: one statement for its position (the rows with a smaller key), one
    // for the page that starts there. Throws DbError.
    int seek(const QVariant& key);
    // The same for a row among the first `cap` + 1, and the number of rows counted up to
    // `cap` + 1 (more than `cap` says "more"), in one reading of those rows; a row past them is
    // not sought (-1), so that the reading stays within the cap however many rows there are.
    // `keys` is the model's statement with the key as its one column, `keysKey` the key as
    // `keys` names it (it may join fewer tables). Throws DbError.
    int seekCounting(const QVariant& key, const QString& keys, const QString& keysKey, int cap, int* count);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& item, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;
    void clear() override;

private:
    void readNextPage();
    // Shows the row at `row` whose key is `key`: reads the page that starts with it after the
    // rows not read yet. -1 when it is no longer there.
    int showAt(const QVariant& key, int row);
    // Reads the unread rows around `row` (a row after the first page).
    void readAround(int row) const;
    // Runs `sql` (the select with more conditions) with the search's values and `extra`.
    QSqlQuery run(const QString& sql, const QVariantMap& extra) const;
    QVariant keyOf(int row) const;
    QVector<QVector<QVariant>> readRows(QSqlQuery& q) const;

    QSqlDatabase m_db;
    QString m_select;
    QString m_key;
    QVariantMap m_params;
    int m_keyColumn = -1;
    bool m_morePages = false;         // the last page read was full
    QVariant m_lastKey;
    // Rows after the first page; an empty row is one not read yet (before a row sought).
    mutable QVector<QVector<QVariant>> m_rows;
};

} // namespace db
