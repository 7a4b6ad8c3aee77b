/*
 * Holds the one column list that every move of charge lines between Tlbxf, lbxf and a scratch
 * table uses, each move being a single INSERT … SELECT with bound values. A checkout resets the
 * scratch table, fills it with a client's pending lines and later copies it into lbxf. A void
 * copies a bill back into Tlbxf, and a reprint refills the scratch table from lbxf. A HeldClient
 * can only be made by lockClientKeyShare, which freeLineId requires first.
 */
#include "model/ChargeLine.h"

#include "core/DbFailure.h"
#include "db/LockOrder.h"
#include "model/ChargeLines.h"
#include "platform/db/ScratchName.h"
#include "platform/db/Sql.h"

namespace chargeline {

const QStringList& columns()
{
    // Built once on first use. The INSERT names columnList and the SELECT supplies values position
    // by position, so this order must be the table's.
    static const QStringList c = QStringLiteral(
                                     "Pkid,fth,JZdh,sjdh,lbbm,lbmc,xmbm,xmmc,jp,xsdj,dzbl,dqdj,xsdw,xssl,xfje,Users,xfsj,"
                                     "xfbz,ysgh,xmzs,khbh,khxm,Cwmc,Hsgh,jbsj,jbbc,jzsj,rjxf,xmjp,Kcid,Hsdw,Hssl,Hsbl,"
                                     "Cfid,xmcb,xmck,xfzs,ZSid,xfmr,mrid,JYid,ZYid,xfjc,tdczy,tdyy")
                                     .split(QLatin1Char(','));
    return c;
}

QString columnList() { return columns().join(QLatin1Char(',')); }

QString selectList(const QHash<QString, QString>& overrides)
{
    if (overrides.isEmpty())
        return columnList();
    // Keys are lowered, so {"XSSL", "-xssl"} still replaces xssl. A key that names no column
    // changes nothing.
    QHash<QString, QString> byLower;
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        byLower.insert(it.key().toLower(), it.value());
    QStringList out;
    out.reserve(kColumnCount);
    for (const QString& c : columns())
        out << byLower.value(c.toLower(), c);
    return out.join(QLatin1Char(','));
}

QString scratchTableName(const QString& operatorCode) { return db::scratchTableName(operatorCode); }

static void checkName(const QString& name)
{
    // Table names are pasted into the SQL text, so each one is checked before any statement is
    // built.
    if (!db::isSafeIdentifier(name))
        throw db::DbError(QStringLiteral("bad table name %1").arg(name), QSqlError(), false, false);
}

void resetScratch(const QSqlDatabase& con, const QString& scratch)
{
    checkName(scratch);
    // Made once per connection (a missing table is no error, so an open transaction stays
    // usable), then only emptied.
    db::exec(con, db::dialectFor(con).createTempLike(scratch, QStringLiteral("Tlbxf")));
    // Only rows are removed; the table itself remains for the next reset.
    db::exec(con, QStringLiteral("DELETE FROM %1").arg(scratch));
}

QString pendingOf(const QString& clientId, const QString& operatorCode, QVariantMap* params, const QString& alias)
{
    // Example: alias "t" gives "t.khbh=:pendingClient".
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    const QString client = clientId.trimmed();
    params->insert(QStringLiteral(":pendingClient"), client);
    // Example: client "C001" gives the client condition alone. The walk-in id with operator "07"
    // also requires Users = "07". :pendingDesk is added only in that case.
    if (client != kWalkInId)
        return QStringLiteral("%1khbh=:pendingClient").arg(a);
    params->insert(QStringLiteral(":pendingDesk"), operatorCode.trimmed());
    return QStringLiteral("%1khbh=:pendingClient AND %1Users=:pendingDesk").arg(a);
}

int copyLines(const QSqlDatabase& con, const QString& from, const QString& to, const QString& where,
              const QVariantMap& params, const QHash<QString, QString>& overrides)
{
    checkName(from);
    checkName(to);
    // Example, scratchToSettled with "LS07": "INSERT INTO lbxf(Pkid,…,tdyy) SELECT Pkid,…,tdyy
    // FROM LS07".
    QString sql = QStringLiteral("INSERT INTO %1(%2) SELECT %3 FROM %4").arg(to, columnList(), selectList(overrides), from);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    db::Sql q(con, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    return q.rowsAffected();
}

int pendingToScratch(const QSqlDatabase& con, const QString& scratch, const QString& clientId,
                     const QString& operatorCode)
{
    // Emptied first, so the count returned covers this client's lines alone.
    resetScratch(con, scratch);
    QVariantMap params;
    const QString where = pendingOf(clientId, operatorCode, &params);
    return copyLines(con, QStringLiteral("Tlbxf"), scratch, where, params);
}

int scratchToSettled(const QSqlDatabase& con, const QString& scratch)
{
    return copyLines(con, scratch, QStringLiteral("lbxf"));
}

int settledToPending(const QSqlDatabase& con, const QString& billNo)
{
    // Copies only; the bill's lbxf rows are not deleted here.
    return copyLines(con, QStringLiteral("lbxf"), QStringLiteral("Tlbxf"), QStringLiteral("JZdh=:zdh"),
                     {{QStringLiteral(":zdh"), billNo}});
}

int settledToScratch(const QSqlDatabase& con, const QString& scratch, const QString& billNo)
{
    resetScratch(con, scratch);
    return copyLines(con, QStringLiteral("lbxf"), scratch, QStringLiteral("JZdh=:zdh"),
                     {{QStringLiteral(":zdh"), billNo}});
}

HeldClient lockClientKeyShare(const QSqlDatabase& con, const QString& clientId, const QString& clientGone)
{
    const QString id = clientId.trimmed();
    lockorder::lockCounter(con, kLineCounter);
    // The walk-in id skips the client lock. Any other id that lockClient cannot hold throws before
    // a HeldClient exists.
    if (id != kWalkInId && !lockorder::lockClient(con, id, lockorder::ClientHold::Existing))
        throw dbfailure::Refusal(clientGone.isEmpty() ? ChargeLines::msgNoClient() : clientGone);
    return HeldClient(id);
}

// Twin: the line id loop of chargeline_add in db/server_routines.sql.
QString freeLineId(const QSqlDatabase& con, const HeldClient&, const std::function<QString()>& draw)
{
    // One query checks a draw against both tables; a row from either means the id is taken and the
    // next draw is tried. The caller must treat the empty return as failure.
    for (int guard = 0; guard < 1000; ++guard) {
        const QString id = draw();
        db::Sql q(con, QStringLiteral("SELECT 1 FROM Tlbxf WHERE Pkid=:a UNION ALL SELECT 1 FROM lbxf WHERE Pkid=:b"));
        q.bind(QStringLiteral(":a"), id).bind(QStringLiteral(":b"), id).exec();
        if (!q.next())
            return id;
    }
    return QString();
}

} // namespace chargeline
