/*
 * Stores vaccinations in YmZs and keeps, for each one, a single pending charge line in Tlbxf and
 * optionally a reminder in EMP_Wake. loadVaccinations fills a list model; loadVaccination reads
 * one row plus its newest active reminder; isCharged decides whether changes are still allowed.
 * VaccinationStore::save checks the draft first. Then, inside one dbfailure::transact, it looks up
 * the product, inserts or updates the vaccination under a client lock, deletes and re-inserts the
 * pending line, and replaces the reminder when text is given, calling stepHook after each stage. A
 * Refusal or database failure thrown inside becomes an Outcome with a message and the field to
 * focus.
 */
#include "clients/Vaccinations.h"

#include "core/Pdm.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTime>

#include <cmath>
#include <optional>

namespace vaccines {

namespace {

using dbfailure::Refusal;

// Rounds half away from zero through std::round. Example: roundTo(12.34567, 4) gives f = 10000,
// then 123456.7, which rounds to 123457, giving 12.3457. The result is still a double, so it is
// not an exact decimal.
double roundTo(double v, int places)
{
    const double f = std::pow(10.0, places);
    return std::round(v * f) / f;
}

// Drops the milliseconds so stored reminder times are whole seconds. An invalid date-time is
// passed through unchanged.
QDateTime toSecond(const QDateTime& dt)
{
    if (!dt.isValid())
        return dt;
    const QTime t = dt.time();
    return QDateTime(dt.date(), QTime(t.hour(), t.minute(), t.second()));
}

} // namespace

QString msgNoVaccine() { return QStringLiteral("请填写疫苗名称！"); }
QString msgBadQuantity() { return QStringLiteral("数量不合法！"); }
// Serves as the message for a missing product, a missing vaccination row, a missing line id, and
// the database failure passed to transact.
QString msgSaveFailed() { return QStringLiteral("保存失败！"); }
QString msgCharged() { return QStringLiteral("该疫苗已收费，不能修改！"); }

// Client id and pet name must both match exactly; the pet is matched by its name text. Rows are
// sorted newest time first, and rows with the same time by id, descending.
void loadVaccinations(const QSqlDatabase& con, QSqlQueryModel* model, const QString& clientId, const QString& petName)
{
    db::fillModel(con, model,
                  QStringLiteral("SELECT Zsid,zssj,Zsmc,Zssl,zsdw,zsys,zsbz,Zszt,zszrmc,zscw FROM YmZs"
                                 " WHERE ZsZrid=:id AND zscw=:pet ORDER BY zssj DESC, Zsid DESC"),
                  {{QStringLiteral(":id"), clientId}, {QStringLiteral(":pet"), petName}});
}

// With no such row it returns false and leaves *out untouched. out may be null when only existence
// matters. The remark is read untrimmed; the other text fields are trimmed.
bool loadVaccination(const QSqlDatabase& con, const QString& id, Vaccination* out)
{
    db::Sql q(con, QStringLiteral("SELECT Zsid,Zsbm,Zsmc,Zssl,zsdw,ZsZrid,zszrmc,zscw,zssj,zsys,Zshs,zsbz,Zszt"
                                  " FROM YmZs WHERE Zsid=:id"));
    q.bind(QStringLiteral(":id"), id).exec();
    if (!q.next())
        return false;
    Vaccination v;
    v.id = q.trimmed(QStringLiteral("Zsid"));
    v.itemCode = q.trimmed(QStringLiteral("Zsbm"));
    v.itemName = q.trimmed(QStringLiteral("Zsmc"));
    v.quantity = q.toDouble(QStringLiteral("Zssl"));
    v.unit = q.trimmed(QStringLiteral("zsdw"));
    v.clientId = q.trimmed(QStringLiteral("ZsZrid"));
    v.ownerName = q.trimmed(QStringLiteral("zszrmc"));
    v.petName = q.trimmed(QStringLiteral("zscw"));
    v.at = q.dateTime(QStringLiteral("zssj"));
    v.doctorCode = q.trimmed(QStringLiteral("zsys"));
    v.nurseCode = q.trimmed(QStringLiteral("Zshs"));
    v.remark = q.str(QStringLiteral("zsbz"));
    v.state = q.trimmed(QStringLiteral("Zszt"));
    // A grooming job may carry the same number: the kind tells the two apart.
    db::Sql w(con, QStringLiteral("SELECT Wakesj,WakeRemark FROM EMP_Wake WHERE wakezs=:id AND Wakelb=:lb AND Wakezt=:on"
                                  " ORDER BY Wakeid DESC"));
    w.bind(QStringLiteral(":id"), id).bind(QStringLiteral(":lb"), kReminderKind).bind(QStringLiteral(":on"), true).exec();
    // Only an active reminder of kReminderKind counts, and the newest by Wakeid wins. Otherwise
    // hasReminder stays false and remindAt stays invalid.
    if (w.next()) {
        v.hasReminder = true;
        v.remindAt = w.dateTime(QStringLiteral("Wakesj"));
        v.reminderText = w.str(QStringLiteral("WakeRemark"));
    }
    if (out)
        *out = v;
    return true;
}

// A pending line in Tlbxf means not charged, even if lbxf also carries the id. Examples: pending
// none and settled one gives true; none in either gives false.
bool isCharged(const QSqlDatabase& con, const QString& id)
{
    const bool pending = db::scalar(con, QStringLiteral("SELECT 1 FROM Tlbxf WHERE ZSid=:id LIMIT 1"),
                                    {{QStringLiteral(":id"), id}})
                             .isValid();
    if (pending)
        return false;
    return db::scalar(con, QStringLiteral("SELECT 1 FROM lbxf WHERE ZSid=:id LIMIT 1"), {{QStringLiteral(":id"), id}})
        .isValid();
}

// The connection is taken from the context once, and every statement in save uses m_con.
VaccinationStore::VaccinationStore(const DeskContext& desk) : m_desk(desk), m_con(desk.con()) {}

// Does nothing when no hook is set. Anything the hook throws propagates into the surrounding
// transaction.
void VaccinationStore::step(const QString& name) const
{
    if (stepHook)
        stepHook(name);
}

// Both checks run before any database work, and only the first failure is reported: the missing
// product code, then a quantity that ChargeLines::parseQuantity rejects.
Outcome VaccinationStore::save(const Draft& d)
{
    Outcome out;
    const QString itemCode = d.itemCode.trimmed();
    if (itemCode.isEmpty()) {
        out.message = msgNoVaccine();
        out.field = Field::Vaccine;
        return out;
    }
    double quantity = 0;
    if (!ChargeLines::parseQuantity(d.quantity, &quantity)) {
        out.message = msgBadQuantity();
        out.field = Field::Quantity;
        return out;
    }
    const bool adding = d.id.trimmed().isEmpty();
    const QString reminderText = d.reminderText;
    // Whitespace-only text counts as no reminder, but the untrimmed reminderText is what gets
    // stored.
    const bool withReminder = !reminderText.trimmed().isEmpty();
    // An SQL expression for the database's current time. It is spliced into the line insert as
    // text, so those columns take the server's clock rather than a bound value.
    const QString now = db::dialectFor(m_con).nowExpr();

    const auto refused =
        dbfailure::transact("vaccination save", msgSaveFailed(), m_con, [&] {
            // Cleared at the start so that only a run reaching the end of the lambda leaves an id
            // behind.
            out.id.clear();
            // The LEFT JOIN keeps a product that has no kind; kindname is then null.
            db::Sql item(m_con, QStringLiteral("SELECT p.Proid,p.name,p.brife,p.degree,p.Skinid,p.xsj,k.kindname"
                                               " FROM product p LEFT JOIN ProdKind k ON k.kinid=p.Skinid"
                                               " WHERE p.Proid=:p"));
            item.bind(QStringLiteral(":p"), itemCode).exec();
            if (!item.next())
                throw Refusal{msgSaveFailed(), Field::Vaccine};
            const QString proid = item.trimmed(QStringLiteral("Proid"));
            const QString name = item.trimmed(QStringLiteral("name"));
            const QString unit = item.trimmed(QStringLiteral("degree"));
            // The list price is rounded to four places and used as both prices of the charge line.
            const double price = roundTo(item.toDouble(QStringLiteral("xsj")), 4);

            QString id, clientId, owner, pet;
            // The line counter and the client, after the vaccination's own counter and before
            // anything is written (db/LockOrder.h).
            std::optional<chargeline::HeldClient> held;
            if (adding) {
                clientId = d.clientId.trimmed();
                owner = d.ownerName.trimmed();
                pet = d.petName.trimmed();
                // The date part comes from this computer's date, while zssj below takes the
                // server's time.
                id = m_desk.nextCode(QStringLiteral("Zsid"), QStringLiteral("YmZs"),
                                   QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), QStringLiteral("0000"));
                held = chargeline::lockClientKeyShare(m_con, clientId);
                db::Sql(m_con, QStringLiteral("INSERT INTO YmZs(Zsid,Zsbm,Zsmc,Zssl,zsdw,ZsZrid,zszrmc,zscw,zssj,zsys,"
                                              "zsbz,Zszt,Zshs) VALUES(:id,:bm,:mc,:sl,:dw,:zr,:zrmc,:cw,:sj,:ys,:bz,"
                                              ":zt,:hs)"))
                    .bind(QStringLiteral(":id"), id)
                    .bind(QStringLiteral(":bm"), proid)
                    .bind(QStringLiteral(":mc"), name)
                    .bind(QStringLiteral(":sl"), quantity)
                    .bind(QStringLiteral(":dw"), unit)
                    .bind(QStringLiteral(":zr"), clientId)
                    .bind(QStringLiteral(":zrmc"), owner)
                    .bind(QStringLiteral(":cw"), pet)
                    .bind(QStringLiteral(":sj"), m_desk.serverNow())
                    .bind(QStringLiteral(":ys"), d.doctorCode.trimmed())
                    .bind(QStringLiteral(":bz"), d.remark)
                    .bind(QStringLiteral(":zt"), kAwaitingCharge)
                    .bind(QStringLiteral(":hs"), d.nurseCode.trimmed())
                    .exec();
            } else {
                // The draft's client, owner and pet are ignored on a change; they are reread from
                // the stored row.
                id = d.id.trimmed();
                // The owner and pet stay those the vaccination was given.
                db::Sql row(m_con, QStringLiteral("SELECT ZsZrid,zszrmc,zscw FROM YmZs WHERE Zsid=:id"));
                row.bind(QStringLiteral(":id"), id).exec();
                if (!row.next())
                    throw Refusal{msgSaveFailed(), Field::Vaccine};
                clientId = row.trimmed(QStringLiteral("ZsZrid"));
                owner = row.trimmed(QStringLiteral("zszrmc"));
                pet = row.trimmed(QStringLiteral("zscw"));
                // The lock is taken before the charged check, so the check and the update run
                // under the same client lock.
                held = chargeline::lockClientKeyShare(m_con, clientId);
                if (isCharged(m_con, id))
                    throw Refusal{msgCharged(), Field::None};
                // zssj, Zszt and the client columns are left as they are. Exactly one row must
                // change, otherwise the save is refused.
                db::Sql upd(m_con, QStringLiteral("UPDATE YmZs SET Zsbm=:bm,Zsmc=:mc,Zssl=:sl,zsdw=:dw,zsys=:ys,"
                                                  "Zshs=:hs,zsbz=:bz WHERE Zsid=:id"));
                upd.bind(QStringLiteral(":bm"), proid)
                    .bind(QStringLiteral(":mc"), name)
                    .bind(QStringLiteral(":sl"), quantity)
                    .bind(QStringLiteral(":dw"), unit)
                    .bind(QStringLiteral(":ys"), d.doctorCode.trimmed())
                    .bind(QStringLiteral(":hs"), d.nurseCode.trimmed())
                    .bind(QStringLiteral(":bz"), d.remark)
                    .bind(QStringLiteral(":id"), id)
                    .exec();
                if (upd.rowsAffected() != 1)
                    throw Refusal{msgSaveFailed(), Field::Vaccine};
            }
            step(QStringLiteral("vaccination"));

            // The vaccination's one pending line, at the list price.
            db::Sql(m_con, QStringLiteral("DELETE FROM Tlbxf WHERE ZSid=:id")).bind(QStringLiteral(":id"), id).exec();
            bool amountOk = true;
            // The amount is quantity times the rounded price, for example 2 × 35.5 = 71.0. A value
            // Money cannot hold is refused on the Quantity field.
            const Money amount = Money::fromDouble(quantity * price, &amountOk);
            if (!amountOk)
                throw Refusal{ChargeLines::msgBadAmount(), Field::Quantity};
            const QString prefix = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
            // The line id uses a yyMMdd prefix from this computer's date. freeLineId works under
            // the held client lock; an empty result aborts the save.
            const QString pkid = chargeline::freeLineId(
                m_con, *held, [&] { return m_desk.nextLineId(prefix, chargeline::kLineCounter); });
            if (pkid.isEmpty())
                throw Refusal{msgSaveFailed(), Field::Vaccine};
            // %1 is replaced by the same now expression in all four places (xfsj, jbsj, jzsj and
            // rjxf). The vaccination id goes into both xfzs and ZSid, which is how isCharged and
            // the delete above find this line.
            db::Sql(m_con,
                    QStringLiteral("INSERT INTO Tlbxf(Pkid,fth,sjdh,lbbm,lbmc,xmbm,xmmc,jp,xsdj,dzbl,dqdj,xsdw,xssl,xfje,"
                                   "Users,xfsj,xfbz,ysgh,khbh,khxm,Hsgh,jbsj,jbbc,jzsj,rjxf,xmjp,Kcid,Hssl,Hsdw,Hsbl,"
                                   "Cwmc,xfzs,xfmr,ZSid,xmzs,xfjc) VALUES(:pkid,'*','*',:lbbm,:lbmc,:xmbm,:xmmc,:jp,"
                                   ":xsdj,1,:dqdj,:xsdw,:xssl,:xfje,:users,%1,'*',:ysgh,:khbh,:khxm,:hsgh,%1,'*',%1,%1,"
                                   "'*',-1,1,:hsdw,1,:cwmc,:xfzs,'*',:zsid,0,:xfjc)")
                        .arg(now))
                .bind(QStringLiteral(":pkid"), pkid)
                .bind(QStringLiteral(":lbbm"), item.str(QStringLiteral("Skinid")))
                .bind(QStringLiteral(":lbmc"), item.str(QStringLiteral("kindname")))
                .bind(QStringLiteral(":xmbm"), proid)
                .bind(QStringLiteral(":xmmc"), name)
                .bind(QStringLiteral(":jp"), item.str(QStringLiteral("brife")))
                .bind(QStringLiteral(":xsdj"), price)
                .bind(QStringLiteral(":dqdj"), price)
                .bind(QStringLiteral(":xsdw"), unit)
                .bind(QStringLiteral(":xssl"), quantity)
                .bind(QStringLiteral(":xfje"), amount)
                .bind(QStringLiteral(":users"), d.operatorCode)
                .bind(QStringLiteral(":ysgh"), d.doctorCode.trimmed())
                .bind(QStringLiteral(":khbh"), clientId)
                .bind(QStringLiteral(":khxm"), owner)
                .bind(QStringLiteral(":hsgh"), d.nurseCode.trimmed())
                .bind(QStringLiteral(":hsdw"), unit)
                .bind(QStringLiteral(":cwmc"), pet)
                .bind(QStringLiteral(":xfzs"), id)
                .bind(QStringLiteral(":zsid"), id)
                .bind(QStringLiteral(":xfjc"), chargeline::kNormal)
                .exec();
            step(QStringLiteral("line"));

            // Every reminder of this kind for the vaccination is deleted, active or not, and one
            // active reminder is inserted. Without reminder text, earlier reminders are left
            // untouched.
            if (withReminder) {
                db::Sql(m_con, QStringLiteral("DELETE FROM EMP_Wake WHERE wakezs=:id AND Wakelb=:lb"))
                    .bind(QStringLiteral(":id"), id)
                    .bind(QStringLiteral(":lb"), kReminderKind)
                    .exec();
                db::Sql(m_con, QStringLiteral("INSERT INTO EMP_Wake(Wakedh,Wakekhid,Wakemc,Wakezt,Wakesj,Wakeczy,"
                                              "WakeCjsj,WakeRemark,Wakelb,wakezs,wakemr) VALUES(:dh,:khid,:mc,:zt,"
                                              ":sj,:czy,:cjsj,:remark,:lb,:zs,:mr)"))
                    .bind(QStringLiteral(":dh"), id)
                    .bind(QStringLiteral(":khid"), clientId)
                    .bind(QStringLiteral(":mc"), pet)
                    .bind(QStringLiteral(":zt"), true)
                    .bind(QStringLiteral(":sj"), toSecond(d.remindAt))
                    .bind(QStringLiteral(":czy"), d.operatorCode)
                    .bind(QStringLiteral(":cjsj"), m_desk.serverNow())
                    .bind(QStringLiteral(":remark"), reminderText)
                    .bind(QStringLiteral(":lb"), kReminderKind)
                    .bind(QStringLiteral(":zs"), id)
                    .bind(QStringLiteral(":mr"), kReminderMark)
                    .exec();
                step(QStringLiteral("reminder"));
            }
            out.id = id;
        });
    // A database failure focuses the vaccine field. A Refusal carries its own field.
    if (refused) {
        out.id.clear();
        out.message = refused->message;
        out.field = refused->byDatabase ? Field::Vaccine : refused->fieldAs<Field>();
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace vaccines
