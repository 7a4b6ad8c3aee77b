/*
 * Lists, loads, saves, deletes and discharges the stay and boarding records, which share one code
 * path through a table of column names per Kind. A save checks its input, then inside one
 * transaction checks uniqueness, locks the client, writes the record and replaces its pending
 * charge line with the days that settled lines do not cover yet. Discharge and isSettled judge a
 * record settled from its state or from its lines in Tlbxf and lbxf through servicelines. The
 * client picker searches the client table and lists a client's pets.
 */
#include "frontdesk/Stays.h"

#include "core/Pdm.h"
#include "core/Services.h"
#include "frontdesk/ServiceLines.h"
#include "core/DbFailure.h"
#include "platform/db/Money.h"
#include "platform/db/Sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

#include <algorithm>
#include <cmath>

namespace stays {
namespace {

// The column names of one register (fixed names, never from data).
struct Names {
    // Every name here goes into SQL text through arg(), so it must stay a fixed identifier.
    QString table, id, number, client, pet, state, start, op, fee, leave, remark, settledAt, days;
    servicelines::Link link;
};

const Names& names(Kind k)
{
    static const Names stay{QStringLiteral("EMP_ZY"),  QStringLiteral("ZYid"),     QStringLiteral("ZYdh"),
                            QStringLiteral("zykhid"),  QStringLiteral("Zymc"),     QStringLiteral("zyzt"),
                            QStringLiteral("Zysj"),    QStringLiteral("Zyczy"),    QStringLiteral("zyFee"),
                            QStringLiteral("zylksj"),  QStringLiteral("zyRemark"), QStringLiteral("zyjssj"),
                            QStringLiteral("zyts"),    servicelines::Link::Stay};
    static const Names boarding{QStringLiteral("EMP_JY"),  QStringLiteral("JYid"),     QStringLiteral("JYdh"),
                                QStringLiteral("JYkhid"),  QStringLiteral("JYmc"),     QStringLiteral("JYzt"),
                                QStringLiteral("JYsj"),    QStringLiteral("JYczy"),    QStringLiteral("JYFee"),
                                QStringLiteral("JYlksj"),  QStringLiteral("JYRemark"), QStringLiteral("JYjssj"),
                                QStringLiteral("JYts"),    servicelines::Link::Boarding};
    // Any Kind other than Stay gets the boarding names.
    return k == Kind::Stay ? stay : boarding;
}

using dbfailure::Refusal;

QString rowSelect(Kind k)
{
    const Names& n = names(k);
    // Fixed aliases let readRow read both registers with the same field names.
    return QStringLiteral("SELECT s.%1 AS id, s.%2 AS number, s.%3 AS client, s.%4 AS pet, s.%5 AS state, s.%6 AS fee,"
                          " s.%7 AS remark, s.%8 AS startday, s.%9 AS leaveday, s.%10 AS days,"
                          " e.Empname, e.EmpPhone FROM %11 s LEFT JOIN Emp_jbzl e ON e.Empid=s.%3")
        .arg(n.id, n.number, n.client, n.pet, n.state, n.fee, n.remark, n.start, n.leave)
        .arg(n.days, n.table);
}

StayRow readRow(db::Sql& q)
{
    StayRow r;
    r.id = q.toInt(QStringLiteral("id"));
    r.number = q.trimmed(QStringLiteral("number"));
    r.clientId = q.trimmed(QStringLiteral("client"));
    r.ownerName = q.trimmed(QStringLiteral("Empname"));
    r.mobile = q.trimmed(QStringLiteral("EmpPhone"));
    r.pet = q.trimmed(QStringLiteral("pet"));
    r.state = q.trimmed(QStringLiteral("state"));
    r.standard = q.trimmed(QStringLiteral("fee"));
    r.remark = q.trimmed(QStringLiteral("remark"));
    // Only the date part of the start and leave times is kept.
    r.start = q.dateTime(QStringLiteral("startday")).date();
    r.leave = q.dateTime(QStringLiteral("leaveday")).date();
    r.days = q.toInt(QStringLiteral("days"));
    return r;
}

QDateTime serverNow(const QSqlDatabase& con)
{
    const QDateTime t = db::dateTimeFrom(
        db::scalar(con, QStringLiteral("SELECT %1 FROM ver").arg(db::dialectFor(con).nowExpr())));
    // Falls back to the workstation's clock when the server's time cannot be read.
    return t.isValid() ? t : QDateTime::currentDateTime();
}

bool settledLocked(const QSqlDatabase& con, Kind k, int id, const StayRow& row)
{
    // A record marked settled counts as settled whatever its lines say.
    if (row.state == kSettled)
        return true;
    const QString key = QString::number(id);
    const servicelines::Link link = names(k).link;
    // Any pending line means part of the charge is still open.
    if (servicelines::hasPending(con, link, key))
        return false;
    // Settled once the settled days reach the charged days; the 1e-9 absorbs float error, so
    // 2.9999999999 settled against 3 days counts.
    return servicelines::settledQuantity(con, link, key) + 1e-9 >= double(row.days);
}

} // namespace

QString msgNumberEmpty(Kind k)
{
    return k == Kind::Stay ? QStringLiteral("住院号不能为空！") : QStringLiteral("寄养单号不能为空！");
}
QString msgNumberExists(Kind k)
{
    return k == Kind::Stay ? QStringLiteral("住院号已经存在！") : QStringLiteral("寄养单号已经存在！");
}
QString msgAlreadyIn(Kind k)
{
    return k == Kind::Stay ? QStringLiteral("该客户住院信息已经存在！") : QStringLiteral("该寄养信息已经存在！");
}
QString msgNoStandard(Kind k)
{
    return k == Kind::Stay ? QStringLiteral("请选择住院标准！") : QStringLiteral("请选择寄养标准！");
}
QString msgBadDays() { return QStringLiteral("预离日期不能早于入院日期！"); }

// ---- lists ----

void search(const QSqlDatabase& con, QSqlQueryModel* model, Kind kind, const ListFilter& f)
{
    const Names& n = names(kind);
    // %1 is filled below with EmpPhone, or nothing for the discharged list.
    QString cols = kind == Kind::Stay
                       ? QStringLiteral("Empname,%1ZYid,ZYdh,zykhid,Zymc,zyzt,Zysj,Zyczy,zyFee,zylksj,zyRemark,zyjssj,zyts,cyczy")
                       : QStringLiteral("Empname,%1JYid,JYdh,JYkhid,JYmc,JYzt,JYsj,JYczy,JYFee,JYlksj,JYRemark,JYjssj,JYts,"
                                        "lkczy,cyczy");
    cols = cols.arg(f.discharged ? QString() : QStringLiteral("EmpPhone,"));
    // Discharged lists show only records in the left state; the other list shows every record not
    // in it.
    QString sql = QStringLiteral("SELECT %1 FROM %2,Emp_jbzl WHERE Empid=%3 AND %4%5:st")
                      .arg(cols, n.table, n.client, n.state, f.discharged ? QStringLiteral("=") : QStringLiteral("<>"));
    QVariantMap p{{QStringLiteral(":st"), kLeft}};
    if (f.byDate) {
        // One calendar day, from its midnight up to the next midnight, excluded.
        sql += QStringLiteral(" AND %1>=:aa AND %1<:ab").arg(n.start);
        p.insert(QStringLiteral(":aa"), f.day.startOfDay());
        p.insert(QStringLiteral(":ab"), f.day.addDays(1).startOfDay());
    }
    if (!f.pet.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND ") + db::likeCi(con, n.pet, QStringLiteral(":pet"));
        p.insert(QStringLiteral(":pet"), db::containsPattern(f.pet.trimmed()));
    }
    if (!f.owner.trimmed().isEmpty()) {
        QStringList ors;
        int i = 0;
        // One parameter per column, each bound to the same contains pattern.
        for (const char* col : {"Empcode", "EmpCard", "Empname", "EmpPhone", "Emptel", "Emppym"}) {
            const QString param = QStringLiteral(":o%1").arg(++i);
            ors << db::likeCi(con, QString::fromLatin1(col), param);
            p.insert(param, db::containsPattern(f.owner.trimmed()));
        }
        sql += QStringLiteral(" AND (") + ors.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    // Bound date-times go in the storage format.
    for (auto it = p.begin(); it != p.end(); ++it)
        if (it.value().typeId() == QMetaType::QDateTime)
            it.value() = db::toStorage(it.value().toDateTime());
    db::fillModel(con, model, sql, p);
}

bool loadStay(const QSqlDatabase& con, Kind kind, int id, StayRow* out)
{
    db::Sql q(con, rowSelect(kind) + QStringLiteral(" WHERE s.%1=:id").arg(names(kind).id));
    q.bind(QStringLiteral(":id"), id).exec();
    // false when no record has that id; out is filled only on success, and may be null to test
    // existence alone.
    if (!q.next())
        return false;
    if (out)
        *out = readRow(q);
    return true;
}

// ---- save ----

int daysBetween(const QDateTime& start, const QDateTime& end)
{
    // Rounded to the nearest whole day.
    return int(std::llround(DaysBetween(start, end)));
}

int chargedDays(Kind kind, const QDate& start, const QDate& leave, int days)
{
    // Boarding charges the days entered, at least 1: 0 days gives 1.
    if (kind == Kind::Boarding)
        return std::max(days, 1);
    // -1 marks invalid dates or a leave before the start; saveStay turns it into the dates
    // message.
    if (!start.isValid() || !leave.isValid() || leave < start)
        return -1;
    // A leave on the start day gives 0 days and is charged as 1.
    return std::max(daysBetween(start.startOfDay(), leave.startOfDay()), 1);
}

SaveResult saveStay(TFdm& dm, Kind kind, const StayInput& in, bool adding)
{
    SaveResult r;
    const Names& n = names(kind);
    const QSqlDatabase& con = dm.ADOCon;
    const QString number = in.number.trimmed();
    const QString pet = in.pet.trimmed();
    const QString standard = in.standard.trimmed();
    // Checks are in order number, standard, dates; the first failure names its field and ends the
    // save before any database work.
    if (number.isEmpty()) {
        r.message = msgNumberEmpty(kind);
        r.field = Field::Number;
        return r;
    }
    if (standard.isEmpty()) {
        r.message = msgNoStandard(kind);
        r.field = Field::Standard;
        return r;
    }
    const int days = chargedDays(kind, in.start, in.leave, in.days);
    if (days < 0) {
        r.message = msgBadDays();
        r.field = Field::Dates;
        return r;
    }
    // Boarding stores a leave date worked out from the days: start on the 1st with 3 days gives
    // the 4th.
    const QDate leave = kind == Kind::Stay ? in.leave : in.start.addDays(days);
    // Another workstation taking the number between the check and the insert: the unique key
    // refuses the row and the second round finds the number taken.
    const auto refused =
        dbfailure::transact("stay save", kMsgSaveFailed, con, [&] {
            // Cleared at the start of each round, so an id from a round that was rolled back does
            // not stay in the result.
            r.lineId.clear();
            if (adding) {
                // Only a new record checks its number; an edit keeps the number it is found by.
                if (db::scalar(con, QStringLiteral("SELECT 1 FROM %1 WHERE %2=:n LIMIT 1").arg(n.table, n.number),
                               {{QStringLiteral(":n"), number}})
                        .isValid())
                    throw Refusal{msgNumberExists(kind), Field::Number};
                // One open record per client and pet; an edited boarding ("具结") and a record
                // that has left no longer count.
                const QString open = kind == Kind::Stay
                                         ? QStringLiteral("%1<>:a").arg(n.state)
                                         : QStringLiteral("%1<>:a AND %1<>:b").arg(n.state);
                // A stay is open until it has left; a boarding is also closed once concluded.
                QVariantMap p{{QStringLiteral(":a"), kind == Kind::Stay ? kLeft : kConcluded},
                              {QStringLiteral(":pet"), pet},
                              {QStringLiteral(":c"), in.clientId.trimmed()}};
                if (kind == Kind::Boarding)
                    p.insert(QStringLiteral(":b"), kLeft);
                if (db::scalar(con, QStringLiteral("SELECT 1 FROM %1 WHERE %2 AND %3=:pet AND %4=:c LIMIT 1")
                                        .arg(n.table, open, n.pet, n.client),
                               p)
                        .isValid())
                    throw Refusal{msgAlreadyIn(kind), Field::Owner};
            }
            // Checked inside the transaction, so it applies to edits too.
            if (in.clientId.trimmed().isEmpty())
                throw Refusal{QStringLiteral("该客户信息不存在！"), Field::Owner};
            // The line counter and the client before anything is written (db/LockOrder.h): a
            // client deleted meanwhile gets no stay and no line.
            const chargeline::HeldClient client = chargeline::lockClientKeyShare(con, in.clientId);
            const QString clientName =
                db::scalar(con, QStringLiteral("SELECT Empname FROM Emp_jbzl WHERE Empid=:id"),
                           {{QStringLiteral(":id"), client.id()}})
                    .toString()
                    .trimmed();
            double price = 0;
            QString unit = kDayUnit, itemCode;
            {
                FeeStandard s;
                // The standard is read again inside the transaction; one that no longer exists
                // refuses the save.
                if (!loadStandard(con, kind, standard, &s))
                    throw Refusal{msgNoStandard(kind), Field::Standard};
                // The standard's price text is read through Money before it becomes a double for
                // the line.
                price = Money::fromString(s.price).toDouble();
                if (!s.unit.isEmpty())
                    unit = s.unit;
                itemCode = s.itemCode;
            }

            // Stays are always in stay; a new boarding starts as boarding and an edited one
            // becomes concluded.
            const QString state = kind == Kind::Stay ? kInStay : (adding ? kBoarding : kConcluded);
            // A new boarding marks lkczy; every other save marks cyczy.
            const QString marker = kind == Kind::Boarding && adding ? QStringLiteral("lkczy") : QStringLiteral("cyczy");
            if (adding) {
                db::Sql(con, QStringLiteral("INSERT INTO %1(%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12)"
                                            " VALUES(:dh,:khid,:mc,:zt,:sj,:czy,:fee,:lksj,:remark,:ts,'*')")
                                 .arg(n.table, n.number, n.client, n.pet, n.state, n.start, n.op, n.fee, n.leave)
                                 .arg(n.remark, n.days, marker))
                    .bind(QStringLiteral(":dh"), number)
                    .bind(QStringLiteral(":khid"), in.clientId.trimmed())
                    .bind(QStringLiteral(":mc"), pet)
                    .bind(QStringLiteral(":zt"), state)
                    .bind(QStringLiteral(":sj"), in.start)
                    .bind(QStringLiteral(":czy"), in.operatorCode)
                    .bind(QStringLiteral(":fee"), standard)
                    .bind(QStringLiteral(":lksj"), leave)
                    .bind(QStringLiteral(":remark"), in.remark.trimmed())
                    .bind(QStringLiteral(":ts"), days)
                    .exec();
            } else {
                db::Sql upd(con, QStringLiteral("UPDATE %1 SET %2=:khid,%3=:mc,%4=:zt,%5=:sj,%6=:czy,%7=:fee,%8=:lksj,"
                                                "%9=:remark,%10=:ts,%11='*' WHERE %12=:dh")
                                     .arg(n.table, n.client, n.pet, n.state, n.start, n.op, n.fee, n.leave, n.remark)
                                     .arg(n.days, marker, n.number));
                upd.bind(QStringLiteral(":khid"), in.clientId.trimmed())
                    .bind(QStringLiteral(":mc"), pet)
                    .bind(QStringLiteral(":zt"), state)
                    .bind(QStringLiteral(":sj"), in.start)
                    .bind(QStringLiteral(":czy"), in.operatorCode)
                    .bind(QStringLiteral(":fee"), standard)
                    .bind(QStringLiteral(":lksj"), leave)
                    .bind(QStringLiteral(":remark"), in.remark.trimmed())
                    .bind(QStringLiteral(":ts"), days)
                    .bind(QStringLiteral(":dh"), number)
                    .exec();
                // An edit whose number matches no row, or more than one row, refuses the save.
                if (upd.rowsAffected() != 1)
                    throw Refusal{kMsgSaveFailed, Field::None};
            }
            // The id is read back by number, so new and edited records are handled the same way.
            const QVariant id = db::scalar(con, QStringLiteral("SELECT %1 FROM %2 WHERE %3=:n").arg(n.id, n.table, n.number),
                                           {{QStringLiteral(":n"), number}});
            if (!id.isValid())
                throw Refusal{kMsgSaveFailed, Field::None};
            r.id = id.toInt();

            // The line: the days that settled lines do not cover yet, at the standard's price.
            const QString key = QString::number(r.id);
            // The record's old pending lines are removed before the open days are counted, so only
            // settled lines reduce the new line.
            servicelines::deletePending(con, n.link, key);
            // Charged days minus settled quantity: 5 days with 3 settled gives a pending line of 2
            // days.
            const double open = double(days) - servicelines::settledQuantity(con, n.link, key);
            // Fully settled records get no line, and lineId stays empty.
            if (open > 1e-9) {
                servicelines::Line l;
                l.link = n.link;
                l.linkId = key;
                l.itemCode = itemCode;
                // The standard's name serves as the line's name when its item is not found.
                l.itemName = standard;
                l.price = price;
                l.unit = unit;
                l.quantity = open;
                l.baseQuantity = open;
                l.clientName = clientName;
                l.petName = pet;
                l.operatorCode = in.operatorCode;
                r.lineId = servicelines::writePending(dm, client, l);
            }
        });
    if (refused) {
        // A refusal resets every field, so no id from the rolled-back round is returned.
        r = SaveResult();
        r.message = refused->message;
        r.field = refused->fieldAs<Field>();
        return r;
    }
    r.ok = true;
    return r;
}

bool deleteStay(const QSqlDatabase& con, Kind kind, int id)
{
    const Names& n = names(kind);
    db::Transaction t(con);
    // Pending lines go before the record, in the same transaction.
    servicelines::deletePending(con, n.link, QString::number(id));
    db::Sql del(con, QStringLiteral("DELETE FROM %1 WHERE %2=:id").arg(n.table, n.id));
    del.bind(QStringLiteral(":id"), id).exec();
    // Returns without commit when no row, or more than one row, has that id.
    if (del.rowsAffected() != 1)
        return false;
    t.commit();
    return true;
}

bool isSettled(const QSqlDatabase& con, Kind kind, int id)
{
    StayRow row;
    // A missing record or one that has already left is reported as not settled.
    if (!loadStay(con, kind, id, &row) || row.state == kLeft)
        return false;
    return settledLocked(con, kind, id, row);
}

Leave discharge(const QSqlDatabase& con, Kind kind, int id)
{
    const Names& n = names(kind);
    db::Transaction t(con);
    // Hold the row so that a save of the same record waits for this one.
    db::Sql(con, QStringLiteral("UPDATE %1 SET %2=%2 WHERE %3=:id").arg(n.table, n.state, n.id))
        .bind(QStringLiteral(":id"), id)
        .exec();
    StayRow row;
    // A record that has already left is treated as not found, so discharging twice does not update
    // it again.
    if (!loadStay(con, kind, id, &row) || row.state == kLeft)
        return Leave::NotFound;
    if (!settledLocked(con, kind, id, row))
        return Leave::NotSettled;
    QDateTime at = servicelines::lastSettledAt(con, n.link, QString::number(id));
    // Without any positive settled line, the server's current time is used as the discharge time.
    if (!at.isValid())
        at = serverNow(con);
    // COALESCE keeps a settlement time that is already stored and fills it only when it is empty.
    db::Sql(con, QStringLiteral("UPDATE %1 SET %2=:st, %3=COALESCE(%3,:at) WHERE %4=:id")
                     .arg(n.table, n.state, n.settledAt, n.id))
        .bind(QStringLiteral(":st"), kLeft)
        .bind(QStringLiteral(":at"), at)
        .bind(QStringLiteral(":id"), id)
        .exec();
    t.commit();
    return Leave::Done;
}

// ---- client picker ----

void searchClients(const QSqlDatabase& con, QSqlQueryModel* model, const QString& text)
{
    QStringList ors;
    QVariantMap p;
    int i = 0;
    // Each column gets its own parameter, all bound to the same contains pattern of the trimmed
    // text.
    for (const char* col : {"Emppym", "Emptel", "EmpPhone", "Empname", "EmpCard", "Empcode"}) {
        const QString param = QStringLiteral(":c%1").arg(++i);
        ors << db::likeCi(con, QString::fromLatin1(col), param);
        p.insert(param, db::containsPattern(text.trimmed()));
    }
    db::fillModel(con, model,
              QStringLiteral("SELECT Empid,Empname,EmpPhone,Emptel,EmpSex,Empdz FROM Emp_jbzl WHERE (%1)"
                             " ORDER BY Empid LIMIT 100")
                  .arg(ors.join(QStringLiteral(" OR "))),
              p);
}

QStringList petNames(const QSqlDatabase& con, const QString& clientId)
{
    QStringList out;
    db::Sql q(con, QStringLiteral("SELECT Petname FROM Emp_Pet WHERE Petkey=:id"));
    // The client id is trimmed before it is bound; names come back trimmed, in the order the query
    // returns them.
    q.bind(QStringLiteral(":id"), clientId.trimmed()).exec();
    while (q.next())
        out << q.trimmed(QStringLiteral("Petname"));
    return out;
}

} // namespace stays
