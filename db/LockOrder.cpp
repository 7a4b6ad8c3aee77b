/*
 * Takes a save's row locks in the order the header sets: counter rows, then the client's row, then
 * items and their stock batches. Each function only locks rows, and the locks last until the
 * caller's transaction ends. None of these functions opens or commits a transaction.
 */
#include "db/LockOrder.h"

#include "platform/db/Locks.h"
#include "platform/db/Sql.h"

namespace lockorder {

void lockCounter(const QSqlDatabase& con, const QString& key)
{
    // Outside a transaction the lock would end at once, so nothing is done.
    if (db::transactionDepth(con) == 0)
        return;
    auto lock = [&] {
        // The update leaves code unchanged but locks the row, and rowsAffected shows whether the
        // row exists.
        db::Sql q(con, QStringLiteral("UPDATE LbOrder SET code=code WHERE lb=:lb"));
        q.bind(QStringLiteral(":lb"), key).exec();
        return q.rowsAffected() > 0;
    };
    if (lock())
        return;
    // A first draw: the row is made, and a workstation making it at the same moment is waited for.
    db::Sql(con, QStringLiteral("INSERT INTO LbOrder(lb, code) VALUES(:lb, NULL) ON CONFLICT (lb) DO NOTHING"))
        .bind(QStringLiteral(":lb"), key)
        .exec();
    // After this insert, or after waiting for another workstation's insert of the same key, the
    // row exists and this second update locks it.
    lock();
}

bool lockClient(const QSqlDatabase& con, const QString& clientId, ClientHold hold)
{
    // Existing takes a key-share lock, which holds off a delete of the row but not an update;
    // Changing takes an update lock.
    const db::RowLock lock = hold == ClientHold::Existing ? db::RowLock::KeyShare : db::RowLock::Update;
    db::Sql q(con, QStringLiteral("SELECT Empid FROM Emp_jbzl WHERE Empid=:k") + db::rowLockClause(con, lock));
    q.bind(QStringLiteral(":k"), clientId.trimmed()).exec();
    return q.next();
}

void lockItemsAndBatches(const QSqlDatabase& con, const QStringList& itemCodes, const QString& storeCode)
{
    // Nothing is done on an engine that does not lock rows, or when the item list is empty.
    if (!db::locksRows(con) || itemCodes.isEmpty())
        return;
    QStringList marks;
    for (int i = 0; i < itemCodes.size(); ++i)
        marks << QStringLiteral(":c%1").arg(i);
    const QString in = marks.join(QLatin1Char(','));
    const QString lock = db::forUpdate(con);
    // Products are locked before batches, each in ascending key, as level 3 of the lock order
    // requires.
    for (const QString& sql : {QStringLiteral("SELECT Proid FROM product WHERE Proid IN (%1) ORDER BY Proid"),
                               QStringLiteral("SELECT kcid FROM kcmx WHERE CkNum=:ck AND bh IN (%1) ORDER BY kcid")}) {
        db::Sql q(con, sql.arg(in) + lock);
        // Only the batch statement has the store placeholder.
        if (sql.contains(QLatin1String(":ck")))
            q.bind(QStringLiteral(":ck"), storeCode);
        for (int i = 0; i < itemCodes.size(); ++i)
            q.bind(marks[i], itemCodes[i]);
        db::holdRows(q);
    }
}

} // namespace lockorder
