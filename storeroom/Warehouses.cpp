/*
 * Maintains the base warehouse table: proposing codes, listing, looking up names, saving and
 * deleting. save checks both texts trimmed before opening a transaction and reports refusals
 * through Result. The delete rules live in deleteRefusal, which remove runs again inside its own
 * transaction so that the check and the DELETE see the same rows.
 */
#include "storeroom/Warehouses.h"

#include "core/DbFailure.h"
#include "core/Pdm.h"
#include "platform/db/Sql.h"

namespace {

// True when the query, with its one placeholder :v bound to value, returns at least one row.
bool exists(const QSqlDatabase& con, const QString& sql, const QString& value)
{
    db::Sql q(con, sql);
    q.bind(QStringLiteral(":v"), value).exec();
    return q.next();
}


const QString kCodePattern = QStringLiteral("000");

} // namespace

QString Warehouses::nextCode(TFdm& dm)
{
    // As client and staff codes: a deleted warehouse's code is never proposed again, so that its
    // batches and documents never pass to a new warehouse.
    return dm.ProposeCode(QStringLiteral("code"), QStringLiteral("base"), QString(), kCodePattern);
}

QList<Warehouse> Warehouses::all(const QSqlDatabase& con)
{
    QList<Warehouse> out;
    db::Sql q(con, QStringLiteral("SELECT code, mc FROM base ORDER BY code"));
    q.exec();
    while (q.next())
        out << Warehouse{q.trimmed(QStringLiteral("code")), q.trimmed(QStringLiteral("mc"))};
    return out;
}

QString Warehouses::name(const QSqlDatabase& con, const QString& code)
{
    return db::scalar(con, QStringLiteral("SELECT mc FROM base WHERE code=:c"), {{QStringLiteral(":c"), code}})
        .toString()
        .trimmed();
}

Warehouses::Result Warehouses::save(const QSqlDatabase& con, const Warehouse& w, bool adding, const QString& proposed)
{
    Result r;
    const QString code = w.code.trimmed();
    const QString name = w.mc.trimmed();
    if (code.isEmpty()) {
        r.message = QStringLiteral("编号不能为空！");
        r.field = Field::Code;
        return r;
    }
    if (name.isEmpty()) {
        r.message = QStringLiteral("名称不能为空！");
        r.field = Field::Name;
        return r;
    }
    // A savepoint when the caller has a transaction open.
    const auto refused = dbfailure::transact("warehouse save", QStringLiteral("保存失败！"), con, [&] {
        if (adding && code == proposed.trimmed()) {
            r.proposal = DrawProposedCode(con, QStringLiteral("code"), QStringLiteral("base"), kCodePattern, code);
            if (!r.proposal.isEmpty())
                throw dbfailure::Refusal{MsgCodeDrawnMeanwhile(), Field::Code};
        }
        // When adding, both the code and the name must be unused; the name is compared trimmed, as
        // it is stored.
        if (adding) {
            if (exists(con, QStringLiteral("SELECT 1 FROM base WHERE code=:v"), code))
                throw dbfailure::Refusal{QStringLiteral("编号已经存在！"), Field::Code};
            if (exists(con, QStringLiteral("SELECT 1 FROM base WHERE mc=:v"), name))
                throw dbfailure::Refusal{QStringLiteral("编号已经存在！"), Field::Name};
            db::Sql(con, QStringLiteral("INSERT INTO base(code,mc) VALUES(:code,:mc)"))
                .bind(QStringLiteral(":code"), code)
                .bind(QStringLiteral(":mc"), name)
                .exec();
        } else {
            // Only the name changes; the code is the key and is not rewritten.
            db::Sql q(con, QStringLiteral("UPDATE base SET mc=:mc WHERE code=:code"));
            q.bind(QStringLiteral(":mc"), name).bind(QStringLiteral(":code"), code).exec();
            if (q.rowsAffected() <= 0)
                throw dbfailure::Refusal{QStringLiteral("保存失败！")};
        }
    });
    if (refused) {
        r.message = refused->message;
        r.field = refused->fieldAs<Field>();
        return r;
    }
    r.ok = true;
    return r;
}

QString Warehouses::deleteRefusal(const QSqlDatabase& con, const QString& code)
{
    // Compared trimmed, so "000 " is refused as well.
    if (code.trimmed() == DefaultCode)
        return QStringLiteral("系统默认不能被删除！");
    // Any batch that does not stand at zero, below zero as well: its stock belongs here.
    if (exists(con, QStringLiteral("SELECT 1 FROM kcmx WHERE CkNum=:v AND ROUND(kc,5)<>0 LIMIT 1"), code.trimmed()))
        return QStringLiteral("当前库房还有库存,不能删除！");
    // Empty means the delete may go ahead.
    return QString();
}

QString Warehouses::remove(const QSqlDatabase& con, const QString& code)
{
    // The refusal check and the delete share this transaction. Returning a refusal leaves before
    // commit(), so nothing is written.
    db::Transaction t(con);
    const QString refusal = deleteRefusal(con, code);
    if (!refusal.isEmpty())
        return refusal;
    DeleteCodedRow(con, QStringLiteral("base"), QStringLiteral("code"), code);
    t.commit();
    return QString();
}
