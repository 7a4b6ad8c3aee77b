/*
 * Backs the desk's grooming screen with client lookup by card or free text, each client's pets, a
 * pet's job history, and saveJob, which records one Xzmr job together with its pending service
 * line and an optional EMP_Wake reminder. saveJob checks the typed item and quantity before
 * touching the database. It then does every read and write inside one db::transact wrapped by
 * dbfailure::attempt, so a thrown Refusal or a database error undoes all of it and returns as a
 * message plus the form field to flag. The lookups need only a QSqlDatabase; saveJob needs the
 * TFdm for code numbering and server time.
 */
#include "frontdesk/Grooming.h"

#include "core/Pdm.h"
#include "frontdesk/ServiceLines.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStringList>

#include <cmath>

namespace grooming {
namespace {

using dbfailure::Refusal;

} // namespace

void searchClients(const QSqlDatabase& con, QSqlQueryModel* model, SearchMode mode, const QString& text)
{
    // WHERE 1=1 lets either mode append its condition with a leading AND.
    QString sql = QStringLiteral("SELECT Empid,Empcode,Empname,EmpSex,Emptel FROM Emp_jbzl WHERE 1=1");
    QVariantMap p;
    if (mode == SearchMode::Card) {
        sql += QStringLiteral(" AND EmpCard=:card");
        p.insert(QStringLiteral(":card"), text.trimmed());
    } else {
        QStringList ors;
        int i = 0;
        // Each column gets its own numbered parameter (:k1 to :k5), all bound to the same
        // contains-pattern of the text, and db::likeCi builds the case-insensitive match for this
        // connection; a match on any one column selects the client.
        for (const char* col : {"Empcode", "Empname", "Emppym", "EmpPhone", "Emptel"}) {
            const QString param = QStringLiteral(":k%1").arg(++i);
            ors << db::likeCi(con, QString::fromLatin1(col), param);
            p.insert(param, db::containsPattern(text));
        }
        sql += QStringLiteral(" AND (") + ors.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    db::fillModel(con, model, sql + QStringLiteral(" ORDER BY Empid"), p);
}

bool clientByCard(const QSqlDatabase& con, const QString& card, QString* clientId)
{
    // db::scalar returns an invalid QVariant when no row matches. clientId is written only on a
    // match and may be null when the caller only needs to know that the card is held.
    const QVariant id = db::scalar(con, QStringLiteral("SELECT Empid FROM Emp_jbzl WHERE EmpCard=:c"),
                                   {{QStringLiteral(":c"), card.trimmed()}});
    if (!id.isValid())
        return false;
    if (clientId)
        *clientId = id.toString().trimmed();
    return true;
}

QList<Pet> petsOf(const QSqlDatabase& con, const QString& clientId)
{
    QList<Pet> out;
    // Joins client and pets on Petkey=Empid, so every row repeats the owner's name, phone and
    // address; a client with no pets gives an empty list.
    db::Sql q(con, QStringLiteral("SELECT Petname,Empname,PetXB,PetMs,PetTz,PetXX,Petbz,Emptel,Empdz"
                                  " FROM Emp_jbzl,Emp_Pet WHERE Petkey=Empid AND Empid=:id"));
    q.bind(QStringLiteral(":id"), clientId.trimmed()).exec();
    while (q.next()) {
        Pet p;
        p.name = q.trimmed(QStringLiteral("Petname"));
        p.sex = q.trimmed(QStringLiteral("PetXB"));
        p.colour = q.trimmed(QStringLiteral("PetMs"));
        p.weight = q.trimmed(QStringLiteral("PetTz"));
        p.bloodType = q.trimmed(QStringLiteral("PetXX"));
        p.note = q.trimmed(QStringLiteral("Petbz"));
        p.ownerName = q.trimmed(QStringLiteral("Empname"));
        p.ownerPhone = q.trimmed(QStringLiteral("Emptel"));
        p.ownerAddress = q.trimmed(QStringLiteral("Empdz"));
        out.append(p);
    }
    return out;
}

void loadJobs(const QSqlDatabase& con, QSqlQueryModel* model, const QString& clientId, const QString& petName)
{
    // The client id is trimmed but the pet name is bound as given, so it must equal Mrcw exactly;
    // jobs at the same Mrsj fall back to Mrid, newest id first.
    db::fillModel(con, model,
              QStringLiteral("SELECT * FROM Xzmr WHERE MrZrid=:id AND Mrcw=:pet ORDER BY Mrsj DESC, Mrid DESC"),
              {{QStringLiteral(":id"), clientId.trimmed()}, {QStringLiteral(":pet"), petName}});
}

JobResult saveJob(TFdm& dm, const JobInput& in)
{
    JobResult r;
    const QSqlDatabase& con = dm.ADOCon;
    const QString itemCode = in.itemCode.trimmed();
    if (itemCode.isEmpty()) {
        r.message = kMsgNoItem;
        r.field = Field::Item;
        return r;
    }
    bool ok = false;
    // The ok flag rejects text that is not a number, isfinite rejects inf and nan, and zero or
    // less is refused: "0", "-1" or "abc" all return Field::Quantity before any transaction
    // starts.
    const double quantity = in.quantity.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(quantity) || quantity <= 0) {
        r.message = kMsgBadQuantity;
        r.field = Field::Quantity;
        return r;
    }
    // A job id that is blank after trimming selects the insert path; any other id updates that
    // job.
    const bool adding = in.jobId.trimmed().isEmpty();
    const auto refused = dbfailure::attempt("grooming job save", kMsgSaveFailed, con, [&] {
        db::transact(con, [&] {
            // Cleared at the top of the body so lineId never keeps a value from an earlier run of
            // it.
            r.lineId.clear();
            QString itemName, unit;
            {
                // The product is read inside the transaction. An item code with no product row is
                // refused as Field::Item, and its name and degree become the job's Mrmc and Mrdw
                // and the line's unit.
                db::Sql item(con, QStringLiteral("SELECT name, degree FROM product WHERE Proid=:p"));
                item.bind(QStringLiteral(":p"), itemCode).exec();
                if (!item.next())
                    throw Refusal{kMsgNoItem, Field::Item};
                itemName = item.str(QStringLiteral("name"));
                unit = item.trimmed(QStringLiteral("degree"));
            }
            QString id = in.jobId.trimmed();
            // A new id comes from dm.NextCode for Mrid in Xzmr, given today's date as yyyyMMdd and
            // "0000", and is drawn inside the transaction that writes it.
            if (adding)
                id = dm.NextCode(QStringLiteral("Mrid"), QStringLiteral("Xzmr"),
                                 QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), QStringLiteral("0000"));
            // The line counter and the client, after the job's own counter and before anything
            // is written (db/LockOrder.h): a client deleted meanwhile gets no job and no line.
            const chargeline::HeldClient client = chargeline::lockClientKeyShare(con, in.clientId);
            if (adding) {
                // A new job starts in the kAwaitingPayment state, with the server's clock as Mrsj
                // rather than the workstation's.
                db::Sql(con, QStringLiteral("INSERT INTO Xzmr(Mrid,Mrbm,Mrmc,Mrsl,Mrdw,MrZrid,Mrzrmc,Mrcw,Mrsj,Mrys,Mrbz,"
                                            "Mrzt,Mrhs) VALUES(:aa,:bm,:mc,:ac,:dw,:ad,:zrmc,:cw,:ae,:af,:bz,:zt,:ag)"))
                    .bind(QStringLiteral(":aa"), id)
                    .bind(QStringLiteral(":bm"), itemCode)
                    .bind(QStringLiteral(":mc"), itemName)
                    .bind(QStringLiteral(":ac"), quantity)
                    .bind(QStringLiteral(":dw"), unit)
                    .bind(QStringLiteral(":ad"), in.clientId.trimmed())
                    .bind(QStringLiteral(":zrmc"), in.ownerName)
                    .bind(QStringLiteral(":cw"), in.petName)
                    .bind(QStringLiteral(":ae"), dm.ServerNow())
                    .bind(QStringLiteral(":af"), in.groomerCode)
                    .bind(QStringLiteral(":bz"), in.remark)
                    .bind(QStringLiteral(":zt"), kAwaitingPayment)
                    .bind(QStringLiteral(":ag"), in.nurseCode)
                    .exec();
            } else {
                // A job whose charge has been settled keeps its line and its bill.
                if (servicelines::settledQuantity(con, servicelines::Link::Grooming, id) > 1e-9)
                    throw Refusal{kMsgCharged, Field::None};
                // The update leaves Mrsj and Mrzt as they are and rewrites every field the form
                // supplies.
                db::Sql upd(con, QStringLiteral("UPDATE Xzmr SET Mrbm=:bm,Mrmc=:mc,Mrsl=:ac,Mrdw=:dw,MrZrid=:ad,"
                                                "Mrzrmc=:zrmc,Mrcw=:cw,Mrys=:af,Mrbz=:bz,Mrhs=:ag WHERE Mrid=:aa"));
                upd.bind(QStringLiteral(":bm"), itemCode)
                    .bind(QStringLiteral(":mc"), itemName)
                    .bind(QStringLiteral(":ac"), quantity)
                    .bind(QStringLiteral(":dw"), unit)
                    .bind(QStringLiteral(":ad"), in.clientId.trimmed())
                    .bind(QStringLiteral(":zrmc"), in.ownerName)
                    .bind(QStringLiteral(":cw"), in.petName)
                    .bind(QStringLiteral(":af"), in.groomerCode)
                    .bind(QStringLiteral(":bz"), in.remark)
                    .bind(QStringLiteral(":ag"), in.nurseCode)
                    .bind(QStringLiteral(":aa"), id)
                    .exec();
                // Any count other than one, such as a job id that no longer exists, aborts the
                // whole save with nothing written.
                if (upd.rowsAffected() != 1)
                    throw Refusal{kMsgSaveFailed, Field::Item};
            }

            // On both paths the job's pending line is removed and then written again from the
            // current form, keyed by the job id, so an edited job does not gain a second pending
            // line.
            servicelines::deletePending(con, servicelines::Link::Grooming, id);
            servicelines::Line l;
            l.link = servicelines::Link::Grooming;
            l.linkId = id;
            l.itemCode = itemCode;
            l.unit = unit;
            l.quantity = quantity;
            // baseQuantity stays 1 while quantity carries the typed amount.
            l.baseQuantity = 1;
            l.clientName = in.ownerName;
            l.petName = in.petName;
            l.doctorCode = in.groomerCode;
            l.nurseCode = in.nurseCode;
            l.operatorCode = in.operatorCode;
            l.serviceMark = id;
            // writePending receives the client held by lockClientKeyShare above and returns the
            // new line's id, which the caller gets in the result.
            r.lineId = servicelines::writePending(dm, client, l);

            // A blank reminder text leaves any earlier reminder of the job untouched; only a
            // non-blank one replaces it.
            if (!in.reminderText.trimmed().isEmpty()) {
                // The job's earlier reminder, also when the viewer has postponed it meanwhile.
                db::Sql(con, QStringLiteral("DELETE FROM EMP_Wake WHERE Wakelb=:lb AND (wakezs=:a OR Wakedh=:b)"))
                    .bind(QStringLiteral(":lb"), kReminderKind)
                    .bind(QStringLiteral(":a"), id)
                    .bind(QStringLiteral(":b"), id)
                    .exec();
                // The stored time is rebuilt from the date, hour, minute and second, so
                // milliseconds are dropped. Wakezt is stored as true and wakemr as the literal
                // '*'.
                const QDateTime at = in.reminderAt;
                db::Sql(con, QStringLiteral("INSERT INTO EMP_Wake(Wakedh,Wakekhid,Wakemc,Wakezt,Wakesj,Wakeczy,WakeCjsj,"
                                            "WakeRemark,Wakelb,wakezs,wakemr) VALUES(:Wakedh,:Wakekhid,:Wakemc,:Wakezt,"
                                            ":Wakesj,:Wakeczy,:WakeCjsj,:WakeRemark,:Wakelb,:wakezs,'*')"))
                    .bind(QStringLiteral(":Wakedh"), id)
                    .bind(QStringLiteral(":Wakekhid"), in.clientId.trimmed())
                    .bind(QStringLiteral(":Wakemc"), in.petName)
                    .bind(QStringLiteral(":Wakezt"), true)
                    .bind(QStringLiteral(":Wakesj"), QDateTime(at.date(), QTime(at.time().hour(), at.time().minute(),
                                                                                 at.time().second())))
                    .bind(QStringLiteral(":Wakeczy"), in.operatorCode)
                    .bind(QStringLiteral(":WakeCjsj"), dm.ServerNow())
                    .bind(QStringLiteral(":WakeRemark"), in.reminderText)
                    .bind(QStringLiteral(":Wakelb"), kReminderKind)
                    .bind(QStringLiteral(":wakezs"), id)
                    .exec();
            }
            // jobId is set as the body's last step, so it is present only when every write before
            // it ran.
            r.jobId = id;
        });
    });
    // Whatever the body had filled in is discarded. A database failure flags Field::Item, while a
    // Refusal thrown in the body carries its own field, read back through fieldAs.
    if (refused) {
        r = JobResult();
        r.message = refused->message;
        r.field = refused->byDatabase ? Field::Item : refused->fieldAs<Field>();
        return r;
    }
    // ok is set only when the transaction finished without a refusal or failure.
    r.ok = true;
    return r;
}

} // namespace grooming
