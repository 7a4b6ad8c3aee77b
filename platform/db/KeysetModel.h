#pragma once
// A list model over rows ordered by one unique key. It reads a page of rows at a time (ORDER BY
// key LIMIT n, then key > the last key read): the server's driver has no cursor and would read
// the whole result before the first row shows, and an embedded statement left open on its rows
// would hold a read snapshot. A page takes its keys first, in order and cut to the page, and only
// then joins the rows of those keys. A row can be sought by its key: one statement finds its
// position, one reads the page around it, and the rows before that stay unread until the grid
// shows them. The rows read are copied out of the statements, which stay prepared on their
// connection for the next search.

#include "platform/db/Dialect.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

namespace db {

class KeysetModel : public QSqlQueryModel {
public:
    static constexpr int kPageRows = 255;

    // What the model lists.
    struct Source {
        // "SELECT <key> FROM ... WHERE ..." without ORDER BY: the keys of the rows, in its one column.
        QString keys;
        // The key as the WHERE of `keys` names it ("s.Empid"), or that column and the columns of
        // other tables `keys` joins equal to it ("s.Empid=e.Empid"): every range on the key is
        // written on each.
        QString key;
        QString columns;   // the columns shown ("e.*")
        QString table;     // the table they come from, with its alias ("Emp_jbzl e")
        QString rowKey;    // that table's key column, equal to the key ("e.Empid")
        // The keys are read off an index in the key's order: a range of them costs only the
        // keys in it, so a row's place is counted over the keys before it alone.
        bool ranged = false;
    };

    using QSqlQueryModel::QSqlQueryModel;
    // Lists `source`, its values in `params`, from its first page. Throws DbError.
    void setKeysetQuery(const QSqlDatabase& db, const Source& source, const QVariantMap& params);

    // The statements it runs. A page: `range` (a condition on the key, may be empty) in key
    // order (or backwards), `rows` rows after skipping `offset`, shown in key order.
    static QString pageSql(const Source& s, const QString& range, bool backwards, int rows, int offset = 0);
    static QString firstPageSql(const Source& s);
    // The page around the row whose key is bound as :keyset_at: the rows before it and from it.
    static QString aroundSql(const Source& s);
    // A row's position (bound :keyset_at): the count of rows up to it and whether it is one of them.
    static QString positionSql(const Source& s);
    // The rows counted up to cap + 1 in key order, and the place of :keyset_at among them: the
    // count, the rows before it, whether it is one of them (in one reading of the rows, or for
    // a `ranged` source off the index, as suits the engine).
    static QString countingSql(const Source& s, int cap, Engine engine);
    // How many rows of the page around a row come before it.
    static constexpr int kRowsBefore = kPageRows / 2;

    // The row of the result whose key is `key`, -1 when the result has none. Reads what it
    // needs to show that row: one statement for its position, one for the page around it.
    // Throws DbError.
    int seek(const QVariant& key);
    // The list of `source` (as setKeysetQuery), with the row whose key is `key` found among the
    // first `cap` + 1 rows and the number of rows counted up to `cap` + 1 (more than `cap` says
    // "more"), in one reading of those rows; then one page: the one around that row, or the first.
    // A row past the cap is not sought (-1), so that the reading stays within the cap however
    // many rows there are. Throws DbError.
    int setKeysetQueryKeeping(const QSqlDatabase& db, const Source& source, const QVariantMap& params,
                              const QVariant& key, int cap, int* count);

    // The columns of the rows (QSqlQueryModel's own stays empty: the model keeps no statement).
    QSqlRecord record() const { return m_record; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& item, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;
    void clear() override;

private:
    using Rows = QVector<QVector<QVariant>>;
    void setSource(const QSqlDatabase& db, const Source& source, const QVariantMap& params);
    // Shows `page` (in key order) from row `at`, the rows before it unread; `more`: rows follow it.
    void show(const Rows& page, int at, bool more);
    void readFirstPage();
    // Shows the row at `row` whose key is `key` with the page around it. -1 when it is no
    // longer there.
    int showAround(const QVariant& key, int row);
    void readNextPage();
    // Reads the unread rows around `row`.
    void readAround(int row) const;
    // Runs `sql` with the list's values and `extra`; its rows, and for a `page` of the list its
    // columns into m_record.
    Rows run(const QString& sql, const QVariantMap& extra, bool page) const;
    QVariant keyOf(int row) const;

    QSqlDatabase m_db;
    Source m_source;
    QVariantMap m_params;
    mutable QSqlRecord m_record;
    QHash<int, QVariant> m_headers;
    int m_keyColumn = -1;
    bool m_morePages = false;         // the last page read was full
    QVariant m_lastKey;
    // Every row; an empty row is one not read yet (before a row sought).
    mutable Rows m_rows;
};

} // namespace db
