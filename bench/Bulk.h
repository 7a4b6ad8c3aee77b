#pragma once
// Fast loading of generated rows: multi-row INSERT statements, each prepared once for its
// size and run with positional values, committed every few tens of thousands of rows.

#include "platform/db/Dialect.h"
#include "platform/db/Money.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace bench {

// Values in the form the program binds them: date-times as storage text, money as a number on
// the embedded engine and as decimal text on the server, NULL as a typed null.
class Values {
public:
    explicit Values(const QSqlDatabase& con);
    QVariant dt(const QDateTime& v) const;
    QVariant date(const QDate& v) const;
    QVariant money(Money v) const;
    QVariant money(double v) const { return money(Money::fromDouble(v)); }
    static QVariant null();

private:
    const db::Dialect* m_dialect = nullptr;
};

// The loading transaction of a connection, committed and begun again every so many rows, so
// that several tables can be filled side by side on one connection.
class Loading {
public:
    explicit Loading(const QSqlDatabase& con, int rowsPerCommit = 25000);
    ~Loading();   // rolls back what is not committed
    Loading(const Loading&) = delete;
    Loading& operator=(const Loading&) = delete;
    void written(int rows);   // begins when needed; commits when enough rows are in
    void begin();
    void commit();

private:
    QSqlDatabase m_con;
    int m_perCommit;
    qint64 m_since = 0;
    bool m_open = false;
};

class BulkInsert {
public:
    // Rows in the shared loading transaction, or in its own when none is given.
    BulkInsert(const QSqlDatabase& con, const QString& table, const QString& columns, Loading* loading = nullptr);
    ~BulkInsert();
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    // One row, its values in the order of the column list.
    void add(const QVariantList& row);
    // Writes what is left and commits. Throws db::DbError on failure (the open transaction is
    // rolled back).
    void finish();
    qint64 rows() const { return m_rows; }

private:
    void flush();

    QSqlDatabase m_con;
    QString m_table;
    QStringList m_columns;
    int m_perStatement = 1;
    std::unique_ptr<Loading> m_own;
    Loading* m_loading = nullptr;
    QVariantList m_buffer;
    int m_buffered = 0;
    qint64 m_rows = 0;
    std::unique_ptr<QSqlQuery> m_full;   // prepared for m_perStatement rows
};

} // namespace bench
