/*
 * Writes, deletes and inspects the pending charge lines that the stay, boarding and grooming
 * registers put on a client's open bill. Each line is tied to its record through the link column
 * that linkColumn chooses, and every query here addresses lines by that column and the record's
 * id. writePending completes a line from the product table, rounds its price and quantity, takes a
 * free line id from the counter, and inserts the row into Tlbxf. The other functions read Tlbxf
 * for lines still pending and lbxf for settled ones.
 */
#include "frontdesk/ServiceLines.h"

#include "core/DbFailure.h"
#include "core/Pdm.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "platform/db/Money.h"
#include "platform/db/Sql.h"

#include <QDate>

#include <cmath>

namespace servicelines {
namespace {

// Never NULL: the checkout matches its copy of a line to the pending row column by column.
QString text(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// Rounds half away from zero at the given places: roundTo(2.123456, 5) gives 2.12346.
double roundTo(double v, int places)
{
    const double f = std::pow(10.0, places);
    return std::round(v * f) / f;
}

} // namespace

QString linkColumn(Link link)
{
    switch (link) {
    case Link::Stay:
        return QStringLiteral("ZYid");
    case Link::Boarding:
        return QStringLiteral("JYid");
    case Link::Grooming:
        break;
    }
    // Grooming, and any value outside the enum, uses mrid.
    return QStringLiteral("mrid");
}

QString writePending(TFdm& dm, const chargeline::HeldClient& client, const Line& l)
{
    const QSqlDatabase& con = dm.ADOCon;
    QString kindCode, kindName, itemCode, itemName = l.itemName, brief, unit = l.unit;
    double price = l.price.value_or(0.0);
    // A blank item code skips the lookup and the line keeps the name, unit and price the caller
    // gave.
    if (!l.itemCode.trimmed().isEmpty()) {
        db::Sql item(con, QStringLiteral("SELECT p.Skinid, k.kindname, p.Proid, p.name, p.brife, p.xsj, p.degree"
                                         " FROM product p LEFT JOIN ProdKind k ON k.kinid=p.Skinid WHERE p.Proid=:p"));
        item.bind(QStringLiteral(":p"), l.itemCode.trimmed()).exec();
        // When no product matches, kind, code and brief stay empty and the caller's name is kept.
        if (item.next()) {
            kindCode = item.str(QStringLiteral("Skinid"));
            kindName = item.str(QStringLiteral("kindname"));
            itemCode = item.str(QStringLiteral("Proid"));
            itemName = item.str(QStringLiteral("name"));
            brief = item.str(QStringLiteral("brife"));
            // A price given by the caller wins, even 0; the list price is used only when none was
            // given.
            if (!l.price)
                price = item.toDouble(QStringLiteral("xsj"));
            if (unit.trimmed().isEmpty())
                unit = item.trimmed(QStringLiteral("degree"));
        }
    }
    // Price goes to four places and quantity to five before the amount is formed, so the amount
    // matches the stored values.
    price = roundTo(price, 4);
    const double quantity = roundTo(l.quantity, 5);

    bool amountOk = true;
    const Money amount = Money::fromDouble(quantity * price, &amountOk);
    // An amount that Money cannot represent stops the write with the bad-amount message.
    if (!amountOk)
        throw dbfailure::Refusal(ChargeLines::msgBadAmount());
    const QString prefix = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    // The id prefix is the local date as yyMMdd; the counter function is what freeLineId calls for
    // each candidate id.
    const QString id = chargeline::freeLineId(con, client, [&] { return dm.NextLineId(prefix, chargeline::kLineCounter); });
    // No free id aborts the write as a database error rather than as a refusal shown to the
    // operator.
    if (id.isEmpty())
        throw db::DbError(QStringLiteral("no free line id"), QSqlError(), false, false);
    // The server's current-time expression is placed in the SQL text, so all four time columns get
    // the server's clock rather than the workstation's.
    const QString now = db::dialectFor(con).nowExpr();
    db::Sql(con, QStringLiteral("INSERT INTO Tlbxf(Pkid,fth,sjdh,lbbm,lbmc,xmbm,xmmc,jp,xsdj,dzbl,dqdj,xsdw,xssl,xfje,"
                                "Users,xfsj,xfbz,ysgh,khbh,khxm,Hsgh,jbsj,jbbc,jzsj,rjxf,xmjp,Kcid,Hssl,Hsdw,Hsbl,Cwmc,"
                                "xfzs,xfmr,%1,xmzs,xfjc) VALUES(:pkid,'*','*',:lbbm,:lbmc,:xmbm,:xmmc,:jp,:xsdj,1,:dqdj,"
                                ":xsdw,:xssl,:xfje,:users,%2,'*',:ysgh,:khbh,:khxm,:hsgh,%2,'*',%2,%2,'*',-1,:hssl,"
                                ":hsdw,1,:cwmc,:xfzs,'*',:link,0,:xfjc)")
                         .arg(linkColumn(l.link), now))
        .bind(QStringLiteral(":pkid"), id)
        .bind(QStringLiteral(":lbbm"), text(kindCode))
        .bind(QStringLiteral(":lbmc"), text(kindName))
        .bind(QStringLiteral(":xmbm"), text(itemCode))
        .bind(QStringLiteral(":xmmc"), text(itemName))
        .bind(QStringLiteral(":jp"), text(brief))
        .bind(QStringLiteral(":xsdj"), price)
        .bind(QStringLiteral(":dqdj"), price)
        .bind(QStringLiteral(":xsdw"), text(unit))
        .bind(QStringLiteral(":xssl"), quantity)
        .bind(QStringLiteral(":xfje"), amount)
        .bind(QStringLiteral(":users"), text(l.operatorCode))
        .bind(QStringLiteral(":ysgh"), text(l.doctorCode))
        .bind(QStringLiteral(":khbh"), text(client.id()))
        .bind(QStringLiteral(":khxm"), text(l.clientName))
        .bind(QStringLiteral(":hsgh"), text(l.nurseCode))
        .bind(QStringLiteral(":hssl"), roundTo(l.baseQuantity, 5))
        .bind(QStringLiteral(":hsdw"), text(unit))
        .bind(QStringLiteral(":cwmc"), text(l.petName))
        .bind(QStringLiteral(":xfzs"), text(l.serviceMark))
        .bind(QStringLiteral(":link"), text(l.linkId))
        .bind(QStringLiteral(":xfjc"), chargeline::kNormal)
        .exec();
    return id;
}

int deletePending(const QSqlDatabase& con, Link link, const QString& id)
{
    db::Sql q(con, QStringLiteral("DELETE FROM Tlbxf WHERE %1=:id").arg(linkColumn(link)));
    q.bind(QStringLiteral(":id"), id).exec();
    // 0 when the record had no pending lines.
    return q.rowsAffected();
}

bool hasPending(const QSqlDatabase& con, Link link, const QString& id)
{
    // Any row gives a valid scalar; no row gives an invalid one, so this tests existence only.
    return db::scalar(con, QStringLiteral("SELECT 1 FROM Tlbxf WHERE %1=:id LIMIT 1").arg(linkColumn(link)),
                      {{QStringLiteral(":id"), id}})
        .isValid();
}

double settledQuantity(const QSqlDatabase& con, Link link, const QString& id)
{
    // COALESCE gives 0 when the record has no settled lines.
    return db::scalar(con, QStringLiteral("SELECT COALESCE(SUM(xssl),0) FROM lbxf WHERE %1=:id").arg(linkColumn(link)),
                      {{QStringLiteral(":id"), id}})
        .toDouble();
}

QDateTime lastSettledAt(const QSqlDatabase& con, Link link, const QString& id)
{
    // Only lines with positive quantity count, so a void's reversal lines do not move the last
    // settlement time.
    return db::dateTimeFrom(db::scalar(
        con, QStringLiteral("SELECT MAX(jzsj) FROM lbxf WHERE %1=:id AND xssl>0").arg(linkColumn(link)),
        {{QStringLiteral(":id"), id}}));
}

} // namespace servicelines
