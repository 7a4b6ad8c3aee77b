#include "platform/db/Locks.h"

#include "platform/db/Sql.h"

namespace db {

QString forUpdate(const QSqlDatabase& con)
{
    return engineOf(con) == Engine::Postgres ? QStringLiteral(" FOR UPDATE") : QString();
}

void lockCounter(const QSqlDatabase& con, const QString& key)
{
    if (transactionDepth(con) == 0)
        return;
    auto lock = [&] {
        Sql q(con, QStringLiteral("UPDATE LbOrder SET code=code WHERE lb=:lb"));
        q.bind(QStringLiteral(":lb"), key).exec();
        return q.rowsAffected() > 0;
    };
    if (lock())
        return;
    // A first draw: the row is made, and a workstation making it at the same moment is waited for.
    Sql(con, QStringLiteral("INSERT INTO LbOrder(lb, code) VALUES(:lb, NULL) ON CONFLICT (lb) DO NOTHING"))
        .bind(QStringLiteral(":lb"), key)
        .exec();
    lock();
}

bool lockClient(const QSqlDatabase& con, const QString& clientId, ClientHold hold)
{
    QString sql = QStringLiteral("SELECT Empid FROM Emp_jbzl WHERE Empid=:k");
    if (engineOf(con) == Engine::Postgres)
        sql += hold == ClientHold::Existing ? QStringLiteral(" FOR KEY SHARE") : QStringLiteral(" FOR UPDATE");
    Sql q(con, sql);
    q.bind(QStringLiteral(":k"), clientId.trimmed()).exec();
    return q.next();
}

void lockItemsAndBatches(const QSqlDatabase& con, const QStringList& itemCodes, const QString& storeCode)
{
    if (engineOf(con) != Engine::Postgres || itemCodes.isEmpty())
        return;
    QStringList marks;
    for (int i = 0; i < itemCodes.size(); ++i)
        marks << QStringLiteral(":c%1").arg(i);
    const QString in = marks.join(QLatin1Char(','));
    for (const QString& sql : {QStringLiteral("SELECT Proid FROM product WHERE Proid IN (%1) ORDER BY Proid FOR UPDATE"),
                               QStringLiteral("SELECT kcid FROM kcmx WHERE CkNum=:ck AND bh IN (%1) ORDER BY kcid FOR UPDATE")}) {
        Sql q(con, sql.arg(in));
        if (sql.contains(QLatin1String(":ck")))
            q.bind(QStringLiteral(":ck"), storeCode);
        for (int i = 0; i < itemCodes.size(); ++i)
            q.bind(marks[i], itemCodes[i]);
        q.exec();
        while (q.next()) {
        }
    }
}

} // namespace db
