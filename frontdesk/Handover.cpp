/*
 * Closes an operator's shift. It finds where the current shift began and totals that operator's
 * top-ups, settled lines, bills and payments that are not yet handed over. On a handover it stamps
 * all of them with a new hbgl id inside one transaction. Records still open carry kOpen in their
 * shift column: openTotals reads them between a start and an end moment, and totalsOf reads a
 * closed shift by its id. CloseShift loads the slip template, stamps only for kHandOver, then
 * fills the slip through fillSlip and previews it.
 */
#include "frontdesk/Handover.h"

#include "core/Pdm.h"
#include "core/PdmRep.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "core/DbFailure.h"
#include "frontdesk/Checkout.h"
#include "frontdesk/TopUps.h"
#include "platform/db/Sql.h"
#include "platform/print/RawPrint.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

#include <QDate>

#include <memory>

namespace handover {

namespace {

// The shift value of records not yet handed over; stampShift replaces it with the handover id, so
// a record counts in openTotals until it is stamped and in totalsOf afterwards.
const QString kOpen = QStringLiteral("*");
const QString kTimeText = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A quantity without trailing zeros ("2", "1.5").
QString quantityText(const QVariant& v)
{
    // Five decimals, then trailing zeros and a bare point are chopped: 1.50000 gives "1.5" and
    // 2.00000 gives "2", while a tiny negative printed as "-0.00000" ends as "-0" and is returned
    // as "0".
    QString t = QString::number(v.toDouble(), 'f', 5);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

// Lets one parameter map serve the top-up, line, bill and payment queries of a section.
void bindAll(db::Sql& q, const QVariantMap& params)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
}

QList<QVariantMap> itemRows(const QSqlDatabase& con, const QString& where, const QVariantMap& params)
{
    // A line's discount is what the checkout took off its list amount: list price x quantity less
    // the amount it was billed, whatever rule priced it. A count line is billed nothing (its
    // package's uses pay for it), so its whole list amount is discount, as on its bill: the column
    // adds up to the bills' discount total.
    db::Sql q(con, QStringLiteral("SELECT xmbm, xmmc, lbbm, lbmc, SUM(xssl) AS sl,"
                                  " SUM(ROUND(xssl*xsdj,2)-xfje) AS yh,"
                                  " SUM(xfje) AS sf FROM lbxf WHERE %1 GROUP BY xmbm, xmmc, lbbm, lbmc"
                                  " ORDER BY lbbm, lbmc, xmbm")
                       .arg(where));
    // The where fragment is spliced into the text with arg, and its values are bound by name here.
    // Example: two lines of one item at list 25.00 each, billed 40.00 in all, add 10.00 to yh and
    // 40.00 to sf.
    bindAll(q, params);
    q.exec();
    QList<QVariantMap> rows;
    while (q.next()) {
        QVariantMap m;
        m.insert(QStringLiteral("xmbm"), q.trimmed(QStringLiteral("xmbm")));
        m.insert(QStringLiteral("xmmc"), q.trimmed(QStringLiteral("xmmc")));
        m.insert(QStringLiteral("lbbm"), q.trimmed(QStringLiteral("lbbm")));
        m.insert(QStringLiteral("lbmc"), q.trimmed(QStringLiteral("lbmc")));
        // The summed quantity goes through quantityText, so a total of 3.0 shows as "3".
        m.insert(QStringLiteral("sl"), quantityText(q.value(QStringLiteral("sl"))));
        m.insert(QStringLiteral("yh"), q.money(QStringLiteral("yh")).toString());
        m.insert(QStringLiteral("sf"), q.money(QStringLiteral("sf")).toString());
        rows << m;
    }
    return rows;
}

QList<QVariantMap> paymentRows(const QSqlDatabase& con, const QString& where, const QVariantMap& params)
{
    // One row per payment name (fkmc), in name order, with that name's total.
    db::Sql q(con, QStringLiteral("SELECT SUM(fkje) AS ss, fkmc FROM Fkmx WHERE %1 GROUP BY fkmc ORDER BY fkmc").arg(where));
    bindAll(q, params);
    q.exec();
    QList<QVariantMap> rows;
    while (q.next()) {
        QVariantMap m;
        m.insert(QStringLiteral("fkmc"), q.trimmed(QStringLiteral("fkmc")));
        m.insert(QStringLiteral("ss"), q.money(QStringLiteral("ss")).toString());
        rows << m;
    }
    return rows;
}

// The bills' own figures, as the checkout stored them.
void billTotals(const QSqlDatabase& con, const QString& where, const QVariantMap& params, ShiftTotals* out)
{
    // Reads the stored bill columns rather than re-adding the lines, so the slip's discount total
    // and the item rows' yh are two separate sums.
    db::Sql q(con, QStringLiteral("SELECT SUM(xfje) AS xf, SUM(yhje) AS yh, SUM(mlje) AS ml, SUM(ysje) AS ys"
                                  " FROM Jzzd WHERE %1").arg(where));
    bindAll(q, params);
    q.exec();
    if (q.next()) {
        out->billTotal = q.money(QStringLiteral("xf"));
        out->billDiscount = q.money(QStringLiteral("yh"));
        out->billRounding = q.money(QStringLiteral("ml"));
        out->billDue = q.money(QStringLiteral("ys"));
    }
}

// Cash taken for top-ups and the bonus credited beyond it. A count top-up paid from the card
// moves money already on the card into a package: no cash. A count top-up's credited figure is
// its number of uses, not money: no bonus.
void topUps(const QSqlDatabase& con, const QString& where, const QVariantMap& params, ShiftTotals* out)
{
    // Example: a top-up paid in cash with Czssje 500 and Czczje 600, marked with kPrepaidRemark,
    // adds 500 to ss and 100 to yh. The same top-up paid with CZfs equal to kCardName adds nothing
    // to ss, and a null CZfs counts as not paid by card through COALESCE.
    db::Sql q(con, QStringLiteral("SELECT SUM(CASE WHEN COALESCE(CZfs,'')=:card THEN 0 ELSE Czssje END) AS ss,"
                                  " SUM(CASE WHEN CzRemark=:prepaid THEN Czczje-Czssje ELSE 0 END) AS yh"
                                  " FROM EMP_Cz WHERE %1").arg(where));
    q.bind(QStringLiteral(":card"), checkout::kCardName).bind(QStringLiteral(":prepaid"), topups::kPrepaidRemark);
    bindAll(q, params);
    q.exec();
    if (q.next()) {
        out->topUpReceived = q.money(QStringLiteral("ss"));
        out->topUpBonus = q.money(QStringLiteral("yh"));
    }
}

// The printer of the slip: [sydPrint] sydPrint, else the first installed printer.
QString slipPrinter()
{
    const QStringList printers = print::printerNames();
    // With no printer installed, value(0) is an empty string, so an unset sydPrint yields an empty
    // printer name.
    return Fdm->SettingsFile->readString(cfg::sydPrint, printers.value(0)).trimmed();
}

// The paper width of this computer's station (A4 when it names none of the receipt widths).
int slipPaperWidth(const QSqlDatabase& con, const QString& stationCode)
{
    // Reads this station's SYD_DYFM text and lets PaperWidthMm turn it into millimetres.
    return TFDMRep::PaperWidthMm(
        db::scalar(con, QStringLiteral("SELECT SYD_DYFM FROM Syd WHERE syd_bm=:bm"), {{QStringLiteral(":bm"), stationCode}})
            .toString());
}

} // namespace

// A fixed early moment used as the start of an operator's first shift, so the first handover
// covers every earlier record of that operator.
QDateTime firstShiftStart() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0, 0)); }

ShiftStart shiftStart(const QSqlDatabase& con, const QString& operatorCode)
{
    // The shift begins where the operator's latest handover ended. The flag marks the first-shift
    // case: no handover exists, or the latest one has an invalid end.
    const LastHandover last = lastHandover(con, operatorCode);
    if (last.found && last.end.isValid())
        return {last.end, false};
    return {firstShiftStart(), true};
}

bool alreadyHandedOver(const QSqlDatabase& con, const QString& operatorCode, const QDateTime& start)
{
    // Any handover of this operator that ends after start means this shift was already closed; one
    // row is enough to decide.
    return db::scalar(con, QStringLiteral("SELECT Hbid FROM hbgl WHERE endtime>:aa AND jbgh=:op LIMIT 1"),
                      {{QStringLiteral(":aa"), start}, {QStringLiteral(":op"), operatorCode.trimmed()}})
        .isValid();
}

LastHandover lastHandover(const QSqlDatabase& con, const QString& operatorCode)
{
    LastHandover h;
    // Latest by endtime, and among handovers with the same end the largest Hbid wins.
    db::Sql q(con, QStringLiteral("SELECT Hbid, jbgh, endtime, begtime FROM hbgl WHERE jbgh=:op"
                                  " ORDER BY endtime DESC, Hbid DESC LIMIT 1"));
    q.bind(QStringLiteral(":op"), operatorCode.trimmed()).exec();
    if (q.next()) {
        h.found = true;
        h.id = q.trimmed(QStringLiteral("Hbid"));
        h.operatorCode = q.trimmed(QStringLiteral("jbgh"));
        h.begin = q.dateTime(QStringLiteral("begtime"));
        h.end = q.dateTime(QStringLiteral("endtime"));
    }
    return h;
}

ShiftTotals totalsOf(const QSqlDatabase& con, const QString& handoverId)
{
    ShiftTotals t;
    // A closed shift is selected by its stamp alone, not by time or operator, so it shows exactly
    // the records stampShift marked with this id.
    const QVariantMap p{{QStringLiteral(":id"), handoverId.trimmed()}};
    topUps(con, QStringLiteral("Czjbbc=:id"), p, &t);
    t.items = itemRows(con, QStringLiteral("jbbc=:id"), p);
    billTotals(con, QStringLiteral("jbbc=:id"), p, &t);
    t.payments = paymentRows(con, QStringLiteral("jbbc=:id"), p);
    return t;
}

ShiftTotals openTotals(const QSqlDatabase& con, const QString& operatorCode, const QDateTime& start,
                       const QDateTime& end)
{
    ShiftTotals t;
    const QVariantMap p{{QStringLiteral(":aa"), end},
                        {QStringLiteral(":ab"), start},
                        {QStringLiteral(":bc"), kOpen},
                        {QStringLiteral(":op"), operatorCode.trimmed()}};
    // Each range excludes start and includes end, as stampShift's updates do, so a record at
    // exactly the previous end belongs to the earlier shift.
    topUps(con, QStringLiteral("CzCreated<=:aa AND CzCreated>:ab AND Czjbbc=:bc AND CzUser=:op"), p, &t);
    // The lines of exactly the bills the handover would stamp.
    const QString bills = QStringLiteral("jzsj<=:aa AND jzsj>:ab AND jbbc=:bc AND Users=:op");
    // Lines are chosen through their bill's time and shift, not their own, so each line is counted
    // with its bill.
    t.items = itemRows(con, QStringLiteral("JZdh IN (SELECT Zdh FROM Jzzd WHERE %1)").arg(bills), p);
    billTotals(con, bills, p, &t);
    // Payments are chosen by their own Created time, not through a bill.
    t.payments = paymentRows(con, QStringLiteral("Created<=:aa AND Created>:ab AND jbbc=:bc AND Users=:op"), p);
    return t;
}

Outcome stampShift(TFdm& dm, const QString& operatorCode, const QDateTime& start, const QDateTime& end)
{
    const QSqlDatabase& con = dm.ADOCon;
    const QString op = operatorCode.trimmed();
    Outcome o;
    // Set inside the transaction and reported after it. The early return writes nothing and lets
    // transact finish normally.
    bool repeated = false;
    const auto refused = dbfailure::attempt("handover", msgFailed(), con, [&] {
        db::transact(con, [&] {
            o = Outcome();
            // Checked again here: another window may have handed this operator over meanwhile.
            repeated = alreadyHandedOver(con, op, start);
            if (repeated)
                return;
            // The handover id is drawn inside the transaction, given the month as yyyyMM and
            // "0000".
            o.id = dm.NextCode(QStringLiteral("Hbid"), QStringLiteral("hbgl"),
                               QDate::currentDate().toString(QStringLiteral("yyyyMM")), QStringLiteral("0000"));
            db::Sql(con, QStringLiteral("INSERT INTO hbgl(Hbid,begtime,endtime,jbgh) VALUES(:Hbid,:begtime,:endtime,:jbgh)"))
                .bind(QStringLiteral(":Hbid"), o.id)
                .bind(QStringLiteral(":begtime"), start)
                .bind(QStringLiteral(":endtime"), end)
                .bind(QStringLiteral(":jbgh"), op)
                .exec();

            // Each of the four updates below uses all six bound names: :ac and :aa both carry end.
            // rowsAffected supplies that section's count for the Outcome.
            auto stamp = [&](const QString& sql) {
                db::Sql q(con, sql);
                q.bind(QStringLiteral(":id"), o.id)
                    .bind(QStringLiteral(":ac"), end)
                    .bind(QStringLiteral(":aa"), end)
                    .bind(QStringLiteral(":ab"), start)
                    .bind(QStringLiteral(":bc"), kOpen)
                    .bind(QStringLiteral(":op"), op)
                    .exec();
                return q.rowsAffected();
            };
            o.topUps = stamp(QStringLiteral("UPDATE EMP_Cz SET Czjbbc=:id, Czjbsj=:ac WHERE CzCreated<=:aa AND CzCreated>:ab"
                                            " AND Czjbbc=:bc AND CzUser=:op"));
            // The settled lines through their bills, before the bills lose their flag.
            o.lines = stamp(QStringLiteral("UPDATE lbxf SET jbbc=:id, jbsj=:ac WHERE JZdh IN (SELECT Zdh FROM Jzzd"
                                           " WHERE jzsj<=:aa AND jzsj>:ab AND jbbc=:bc AND Users=:op)"));
            o.bills = stamp(QStringLiteral("UPDATE Jzzd SET jbbc=:id, jbsj=:ac WHERE jzsj<=:aa AND jzsj>:ab AND jbbc=:bc"
                                           " AND Users=:op"));
            o.payments = stamp(QStringLiteral("UPDATE Fkmx SET jbbc=:id, jbsj=:ac WHERE Created<=:aa AND Created>:ab"
                                              " AND jbbc=:bc AND Users=:op"));
        });
    });
    // A database failure returns Failed with its message and no counts; a repeat returns Refused
    // with msgRepeated. Only a committed stamp reaches Ok with the id and the four counts.
    if (refused) {
        Outcome f;
        f.status = Outcome::Failed;
        f.message = refused->message;
        return f;
    }
    if (repeated) {
        Outcome f;
        f.status = Outcome::Refused;
        f.message = msgRepeated();
        return f;
    }
    o.status = Outcome::Ok;
    return o;
}

void fillSlip(report::Report& r, const QSqlDatabase& con, const QString& kind, const QString& operatorCode,
              const QString& sessionOperator, const QString& handoverId, const QDateTime& start,
              const QDateTime& end, const QDateTime& printedAt)
{
    // A preview totals the open records; any other kind reads the stamped shift by id, so a
    // reprint shows the shift exactly as it was closed.
    const ShiftTotals t = kind == kPreview ? openTotals(con, operatorCode, start, end) : totalsOf(con, handoverId);
    r.setVariable(QStringLiteral("操作员"), operatorCode.trimmed());
    r.setVariable(QStringLiteral("充值实收"), t.topUpReceived.toString());
    r.setVariable(QStringLiteral("充值优惠"), t.topUpBonus.toString());
    r.setVariable(QStringLiteral("消费总计"), t.billTotal.toString());
    r.setVariable(QStringLiteral("优惠总计"), t.billDiscount.toString());
    r.setVariable(QStringLiteral("抹零金额"), t.billRounding.toString());
    r.setVariable(QStringLiteral("应收总计"), t.billDue.toString());
    r.setDataSet(QStringLiteral("frxDBDtt4"), t.items);
    r.setDataSet(QStringLiteral("frxDBDtt1"), t.payments);
    r.setVariable(QStringLiteral("打印时间"), printedAt.toString(kTimeText));
    r.setVariable(QStringLiteral("本班起始"), start.isValid() ? start.toString(kTimeText) : QString());
    r.setVariable(QStringLiteral("本班结束"), end.isValid() ? end.toString(kTimeText) : QString());
    // The status text joins the kind and the session operator in brackets: kind K and operator 007
    // give "K[007]".
    r.setVariable(QStringLiteral("状态"), kind + QLatin1Char('[') + sessionOperator.trimmed() + QLatin1Char(']'));
}

Outcome CloseShift(const QDateTime& start, const QDateTime& end, const QString& kind, const QString& operatorCode,
                   const QString& handoverId)
{
    const QSqlDatabase& con = Fdm->ADOCon;
    const Session& s = Sess();

    // The template first: a handover whose slip cannot be shown still stamps.
    std::unique_ptr<report::Report> own;
    // Uses FDMRep's shared report when FDMRep exists; otherwise it uses a local one held by own
    // and freed when the function returns.
    report::Report* r = FDMRep ? &FDMRep->frxReport1 : (own = std::make_unique<report::Report>()).get();
    report::Report::setTemplateDir(TFDMRep::TemplateDir());
    r->clearData();
    const bool loaded = r->load(kReportName);

    Outcome o;
    QString id = handoverId.trimmed();
    // A failed or refused stamp shows its message and returns before any slip. On success the new
    // id replaces handoverId for the slip.
    if (kind == kHandOver) {
        o = stampShift(*Fdm, operatorCode, start, end);
        if (!o.ok()) {
            ui::ShowInfo(o.message);
            return o;
        }
        id = o.id;
    } else {
        o.status = Outcome::Ok;
        o.id = id;
    }

    // For a handover the stamp has already committed, so a template, data or preview failure
    // leaves the status at Ok; for other kinds the same failures set it to Failed.
    if (!loaded) {
        ui::ShowInfo(r->error());
        if (kind != kHandOver)
            o.status = Outcome::Failed;
        return o;
    }
    // A false return ends the call without a preview.
    if (!dbfailure::printedOrShown("handover slip", con, [&] {
            fillSlip(*r, con, kind, operatorCode, s.OperatorCode, id, start, end, Fdm->ServerNow(kTimeText));
            r->setPaperWidthMm(slipPaperWidth(con, s.StationCode));
            return true;
        })) {
        if (kind != kHandOver)
            o.status = Outcome::Failed;
        return o;
    }
    // Previews one copy on the slip printer, parented to FDMRep's window when FDMRep exists.
    if (!r->preview(FDMRep ? FDMRep->ParentWindow : nullptr, slipPrinter(), 1)) {
        ui::ShowInfo(r->error());
        if (kind != kHandOver)
            o.status = Outcome::Failed;
    }
    return o;
}

// Returned by stampShift as the Refused message when the shift was already handed over.
QString msgRepeated() { return QStringLiteral("不能重复交班！"); }
// Also the message dbfailure::attempt is given for a failed handover.
QString msgFailed() { return QStringLiteral("交班失败！"); }
QString msgConfirm() { return QStringLiteral("交班后系统会自动退出,确认交班吗？"); }

} // namespace handover
