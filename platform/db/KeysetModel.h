#pragma once
// A list model over a statement ordered by one unique key. On the server engine it reads a page
// of rows at a time (ORDER BY key LIMIT n, then key > the last key read): the driver has no
// cursor and would read the whole result before the first row shows. On the embedded engine the
// statement's own cursor serves, as in a plain QSqlQueryModel.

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
    // result as its WHERE names it ("e.Empid"). Throws DbError.
    void setKeysetQuery(const QSqlDatabase& db, const QString& select, const QString& key, const QVariantMap& params);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& item, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex& parent = QModelIndex()) override;
    void clear() override;

private:
    void readNextPage();

    QSqlDatabase m_db;
    QString m_select;
    QString m_key;
    QVariantMap m_params;
    int m_keyColumn = -1;
    bool m_morePages = false;         // the last page read was full
    QVariant m_lastKey;
    QVector<QVector<QVariant>> m_rows; // rows of the pages after the first
};

} // namespace db
