/*
 * Writes and reads records. Each record has a header, tooth-table rows, prescription lines, stock
 * takes, pending charge lines and a body row. saveNew first checks every line's numbers, the stock
 * of each stock-kept item and the total. Only then does it open one transaction that writes
 * header, tooth rows, per-line rows and body in that order, calling step after each phase.
 * saveExisting rewrites only the header, body and tooth rows. The pending charge lines in Tlbxf
 * link back through Cfid, which is how hasPendingLines and voidPrescription find them. The rest
 * covers loading, history, item search and filling the print report.
 */
#include "clients/Records.h"

#include "core/Pdm.h"
#include "db/LockOrder.h"
#include "platform/db/Sql.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "core/DbFailure.h"
#include "platform/report/Report.h"
#include "model/StockQuantity.h"

#include <QHash>
#include <QSqlQueryModel>

#include <cmath>

namespace records {

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");
const QString kBadQuantity = QStringLiteral("项目数量有误！");
const QString kBadPrice = QStringLiteral("项目单价有误！");
const QString kValid = QStringLiteral("有效");
const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");
// Tolerance used when comparing values that have already been rounded.
constexpr double kEps = 1e-9;

using dbfailure::Refusal;

QString shortfallMessage(const QString& code) { return QStringLiteral("编码") + code + QStringLiteral("的库存不足！"); }

double round5(double v) { return stock::roundQuantity(v); }
// Prices are kept to four places; for example, 1.23456 becomes 12345.6, then 12346, then 1.2346.
double round4(double v) { return std::round(v * 10000.0) / 10000.0; }

QString yesNo(bool on) { return on ? kYes : kNo; }

// Prices as the grid shows them: "0.00", or more places when the price has them.
QString priceText(double v)
{
    const QString two = QString::number(v, 'f', 2);
    // 12.5 gives "12.50", which parses back equal, so "12.50" is kept. 1.2345 gives "1.23", which
    // differs by 0.0045, so numberText returns "1.2345".
    return std::fabs(two.toDouble() - v) < kEps ? two : numberText(v);
}

// A grid line whose numbers have been checked.
struct CheckedLine {
    PrescriptionLine line;
    // The parsed and rounded numbers; every database write uses these, not the line's text.
    double quantity = 0;
    double price = 0;
};

// A prescription line as stored in EMPCF_Book (with the item's standard), but for doctor and clerk.
PrescriptionLine storedLine(const db::Sql& q)
{
    // Doctor and clerk stay empty here. loadRecord fills them from the stored columns, and
    // recallLines fills them from its arguments.
    PrescriptionLine l;
    l.order = q.toInt(QStringLiteral("CF_Order"));
    l.code = q.trimmed(QStringLiteral("CF_xmbm"));
    l.name = q.trimmed(QStringLiteral("CF_xmmc"));
    l.spec = q.trimmed(QStringLiteral("standard"));
    l.quantity = numberText(q.toDouble(QStringLiteral("CF_xmsl")));
    l.clinical = q.trimmed(QStringLiteral("Cf_lcyl"));
    l.unit = q.trimmed(QStringLiteral("CF_xmdw"));
    l.price = priceText(q.toDouble(QStringLiteral("CF_xmdj")));
    // The amount is recomputed from the quantity and price text; it is not read from a stored
    // column.
    l.amount = lineAmount(l.quantity, l.price);
    l.usage = q.trimmed(QStringLiteral("CF_xmyf"));
    return l;
}

} // namespace

const std::array<ToothTable, kToothGrids>& toothTables()
{
    // The position of each entry is the index g used for RecordDraft::tooth[g], in writes and
    // reads alike.
    static const std::array<ToothTable, kToothGrids> t{{
        {QStringLiteral("EMPBLJC"), QStringLiteral("JC")},
        {QStringLiteral("EMPBLXG"), QStringLiteral("XG")},
        {QStringLiteral("EMPBLZD"), QStringLiteral("ZD")},
        {QStringLiteral("EMPBLZLJH"), QStringLiteral("ZLJH")},
        {QStringLiteral("EMPBLZL"), QStringLiteral("ZL")},
    }};
    return t;
}

bool ToothEntry::isEmpty() const
{
    // Only text is checked: an entry of blanks counts as empty and is skipped on write, whatever
    // its row number.
    return text.trimmed().isEmpty() && upperLeft.trimmed().isEmpty() && lowerLeft.trimmed().isEmpty()
        && upperRight.trimmed().isEmpty() && lowerRight.trimmed().isEmpty();
}

// ---- numbers, text and total ----

bool parseNumber(const QString& text, double* value) { return ChargeLines::parseNumber(text, value); }

QString numberText(double value)
{
    // Five fixed places, then trailing zeros and the point are dropped. For example, 2.5 becomes
    // "2.50000", then "2.5", and 3 becomes "3.00000", then "3.", then "3". "100.00000" keeps its
    // integer zeros because the point stops the loop.
    QString s = QString::number(round5(value), 'f', 5);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    // A tiny negative value that rounds to zero prints as "-0.00000"; after the trimming above it
    // is "-0", which is turned into "0".
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString lineAmount(const QString& quantity, const QString& price)
{
    double q = 0, p = 0;
    // If either text is not a number, the line's amount shows as "0.00".
    if (!parseNumber(quantity, &q) || !parseNumber(price, &p))
        return QStringLiteral("0.00");
    return Money::fromDouble(q * p).toString();
}

QString recalcTotal(const QList<PrescriptionLine>& rows, double doses)
{
    double sum = 0;
    for (const PrescriptionLine& r : rows) {
        // Rows without a clerk, quantity or price are left out. For example, 2×3.5 and 1×4 sum to
        // 11, and with doses 3 the total is 33.
        if (r.clerk.isEmpty() || r.quantity.isEmpty() || r.price.isEmpty())
            continue;
        // A row that is not a number adds nothing; the rows before it still count.
        double q = 0, p = 0;
        if (parseNumber(r.quantity, &q) && parseNumber(r.price, &p))
            sum += q * p;
    }
    return Money::fromDouble(sum * doses).toString();
}

int gbkWidth(const QString& text)
{
    int w = 0;
    for (const QChar c : text) {
        // A surrogate pair counts once, as 2, through its high half. Any code unit below 0x80
        // counts 1 and every other counts 2, so "ab中" has width 4.
        if (c.isLowSurrogate())
            continue;
        w += c.unicode() < 0x80 ? 1 : 2;
    }
    return w;
}

QString shownQuantity(const PrescriptionLine& line)
{
    // When the clinical text is filled it replaces quantity plus unit, both on screen and in
    // print.
    return line.clinical.trimmed().isEmpty() ? line.quantity.trimmed() + line.unit.trimmed() : line.clinical.trimmed();
}

QString contentLine(const PrescriptionLine& line)
{
    auto field = [](const QString& text, int width) {
        // Text is padded to the width but never cut, so a long name pushes the later columns
        // right.
        return text + QString(std::max(0, width - gbkWidth(text)), QLatin1Char(' '));
    };
    return field(line.name.trimmed(), 30) + field(line.spec.trimmed(), 20) + field(shownQuantity(line), 20)
        + field(line.usage.trimmed(), 40) + QStringLiteral("\r\n");
}

QString renderContent(const QList<PrescriptionLine>& lines)
{
    QString out;
    for (const PrescriptionLine& l : lines)
        if (!l.code.trimmed().isEmpty())
            out += contentLine(l);
    // A list with no coded line renders as "无".
    return out.isEmpty() ? QStringLiteral("无") : out;
}

// ---- the save ----

RecordStore::RecordStore(TFdm& dm) : m_dm(dm), m_con(dm.ADOCon) {}

void RecordStore::step(const QString& name) const
{
    // stepHook is optional and is called with the name of each finished write phase.
    if (stepHook)
        stepHook(name);
}

bool RecordStore::stockShortfall(const QString& itemCode, double quantity, const QString& storeCode) const
{
    db::Sql item(m_con, QStringLiteral("SELECT xmkc FROM product WHERE Proid=:c"));
    item.bind(QStringLiteral(":c"), itemCode).exec();
    // An unknown item, or one not marked xmkc, is never short.
    if (!item.next() || !item.toBool(QStringLiteral("xmkc")))
        return false;
    // No batch in this warehouse is no shortfall: the line is written without taking stock.
    const QVariant held = db::scalar(m_con, QStringLiteral("SELECT SUM(kc) FROM kcmx WHERE CkNum=:ck AND bh=:c"),
                                     {{QStringLiteral(":ck"), storeCode}, {QStringLiteral(":c"), itemCode}});
    // SUM over no matching rows is NULL, which counts as no shortfall.
    if (held.isNull() || !held.isValid())
        return false;
    // Both sides are rounded first. A shortfall needs the held stock to be strictly below the
    // wanted quantity by more than kEps.
    return round5(held.toDouble()) + kEps < round5(quantity);
}

void RecordStore::writeToothRows(const QString& recordId, const RecordDraft& d)
{
    for (int g = 0; g < kToothGrids; ++g) {
        const ToothTable& t = toothTables()[g];
        const QString p = t.prefix;
        // Only the table name and prefix from toothTables() are spliced into the SQL; every value
        // is bound.
        const QString sql = QStringLiteral("INSERT INTO %1(%2_Blid,%2_NR,%2_LT,%2_LB,%2_RT,%2_RB,%2_Row)"
                                           " VALUES(:id,:nr,:lt,:lb,:rt,:rb,:row)")
                                .arg(t.table, p);
        for (const ToothEntry& e : d.tooth[g]) {
            if (e.isEmpty())
                continue;
            // Each written row keeps the entry's own row number, so skipped blank entries leave
            // gaps in _Row.
            db::Sql(m_con, sql)
                .bind(QStringLiteral(":id"), recordId)
                .bind(QStringLiteral(":nr"), e.text.trimmed())
                .bind(QStringLiteral(":lt"), e.upperLeft.trimmed())
                .bind(QStringLiteral(":lb"), e.lowerLeft.trimmed())
                .bind(QStringLiteral(":rt"), e.upperRight.trimmed())
                .bind(QStringLiteral(":rb"), e.lowerRight.trimmed())
                .bind(QStringLiteral(":row"), e.row)
                .exec();
        }
    }
}

void RecordStore::recordTake(const QString& recordId, const RecordDraft& d, const PrescriptionLine& line, int batchId,
                             double quantity, const QDateTime& at)
{
    // Relative update; the batches were locked and read inside this save.
    db::Sql upd(m_con, QStringLiteral("UPDATE kcmx SET kc=ROUND(kc-:q,5) WHERE kcid=:id"));
    upd.bind(QStringLiteral(":q"), quantity).bind(QStringLiteral(":id"), batchId).exec();
    // The batch id must match exactly one row; any other count refuses the whole save.
    if (upd.rowsAffected() != 1)
        throw Refusal{kSaveFailed};
    // Every take, however small, is also logged in Emp_CF_KC against its batch, the record and the
    // client.
    db::Sql(m_con, QStringLiteral("INSERT INTO Emp_CF_KC(CFKCid,CFDh,CFsl,Cfxmdw,Cfxmbm,Cfxmmc,Cfkhid,cfkhxm,CFUser,"
                                  "CFzt,CFzdh,CFSJ) VALUES(:kc,:dh,:sl,:dw,:bm,:mc,:kh,:xm,:user,0,'*',:sj)"))
        .bind(QStringLiteral(":kc"), batchId)
        .bind(QStringLiteral(":dh"), recordId)
        .bind(QStringLiteral(":sl"), quantity)
        .bind(QStringLiteral(":dw"), line.unit.trimmed())
        .bind(QStringLiteral(":bm"), line.code.trimmed())
        .bind(QStringLiteral(":mc"), line.name.trimmed())
        .bind(QStringLiteral(":kh"), d.clientId)
        .bind(QStringLiteral(":xm"), d.petName)
        .bind(QStringLiteral(":user"), d.operatorCode)
        .bind(QStringLiteral(":sj"), at)
        .exec();
}

void RecordStore::takeStock(const QString& recordId, const RecordDraft& d, const PrescriptionLine& line,
                            double quantity, const QDateTime& at)
{
    const QString code = line.code.trimmed();
    // Earliest expiry first; batches without an expiry date last.
    const QString order = QStringLiteral(" ORDER BY CASE WHEN yxq IS NULL THEN 1 ELSE 0 END, yxq, kcid");
    // One batch that holds the whole quantity.
    {
        // If a single batch holds the whole quantity, the first such batch in expiry order is
        // used, giving one take row.
        db::Sql one(m_con, QStringLiteral("SELECT kcid FROM kcmx WHERE bh=:c AND CkNum=:ck AND ROUND(kc,5)>=:q")
                               + order);
        one.bind(QStringLiteral(":c"), code).bind(QStringLiteral(":ck"), d.storeCode).bind(QStringLiteral(":q"), quantity);
        one.exec();
        if (one.next()) {
            recordTake(recordId, d, line, one.toInt(QStringLiteral("kcid")), quantity, at);
            return;
        }
    }
    // Otherwise the batches in expiry order, each emptied until the quantity is covered.
    struct Batch {
        int id;
        double kc;
    };
    QList<Batch> batches;
    {
        db::Sql all(m_con, QStringLiteral("SELECT kcid,kc FROM kcmx WHERE bh=:c AND CkNum=:ck") + order);
        all.bind(QStringLiteral(":c"), code).bind(QStringLiteral(":ck"), d.storeCode).exec();
        while (all.next())
            batches << Batch{all.toInt(QStringLiteral("kcid")), round5(all.toDouble(QStringLiteral("kc")))};
    }
    double remaining = quantity;
    // For example, a need of 5 with batches of 2, 0 and 4 and no single batch of 5 or more: 2
    // comes from the first batch (3 left), the empty batch is skipped, and 3 comes from the third
    // (0 left).
    for (const Batch& b : batches) {
        if (remaining <= kEps)
            break;
        if (b.kc <= 0)
            continue;
        const double take = b.kc > remaining ? remaining : b.kc;
        recordTake(recordId, d, line, b.id, take, at);
        remaining = round5(remaining - take);
    }
    // Past the last batch the rest comes from that batch, which goes below zero; with no batch
    // of the item in this warehouse nothing is taken.
    if (remaining > kEps && !batches.isEmpty())
        recordTake(recordId, d, line, batches.last().id, remaining, at);
}

QString RecordStore::msgClientGone()
{
    return QStringLiteral("客户信息不存在，可能已被其他收银点删除，保存失败！");
}

SaveOutcome RecordStore::saveNew(const RecordDraft& d)
{
    // ok starts false, so each early return reports a failure with its message.
    SaveOutcome out;
    // Numbers first: nothing is written for a line that cannot be charged.
    QList<CheckedLine> lines;
    for (const PrescriptionLine& l : d.lines) {
        // Lines without an item code are neither checked, stock-tested nor written.
        if (l.code.trimmed().isEmpty())
            continue;
        CheckedLine c{l, 0, 0};
        // The refusal names the prescription row at fault.
        const QString row = QStringLiteral("第%1行：").arg(l.order);
        // A quantity that rounds to zero or below is refused, as is text that is not a number.
        if (!parseNumber(l.quantity, &c.quantity) || round5(c.quantity) <= 0) {
            out.message = row + kBadQuantity;
            return out;
        }
        // A zero price is accepted; a negative price or non-numeric text is refused.
        if (!parseNumber(l.price, &c.price) || c.price < 0) {
            out.message = row + kBadPrice;
            return out;
        }
        c.quantity = round5(c.quantity);
        c.price = round4(c.price);
        bool fits = true;
        // Only whether quantity × price fits in Money is checked here; the value itself is
        // dropped.
        Money::fromDouble(c.quantity * c.price, &fits);
        if (!fits) {
            out.message = row + ChargeLines::msgBadAmount();
            return out;
        }
        lines << c;
    }
    double doses = 0;
    // Doses must parse and be above zero; otherwise the general save message is used.
    if (!parseNumber(d.doses, &doses) || doses <= 0) {
        out.message = kSaveFailed;
        return out;
    }
    // Stock: every stock-kept item against the sum of its lines, before anything is written.
    QStringList codes;
    // codes keeps each item's first appearance in line order, and wanted sums its quantities. For
    // example, lines of 2 and 3 for one item are tested against 5.
    QHash<QString, double> wanted;
    for (const CheckedLine& c : lines) {
        const QString code = c.line.code.trimmed();
        if (!wanted.contains(code))
            codes << code;
        wanted[code] += c.quantity;
    }
    // The checks run before the transaction. The first short item in codes order ends the save
    // with its code in the message.
    if (const auto refused = dbfailure::attempt("record stock check", kSaveFailed, m_con, [&] {
            for (const QString& code : codes) {
                if (stockShortfall(code, wanted.value(code), d.storeCode))
                    throw Refusal{shortfallMessage(code)};
            }
        })) {
        out.message = refused->message;
        return out;
    }

    // The stored total is the sum of quantity × price over the checked lines, times doses, and it
    // too must fit in Money.
    double sum = 0;
    for (const CheckedLine& c : lines)
        sum += c.quantity * c.price;
    bool totalFits = true;
    const Money total = Money::fromDouble(sum * doses, &totalFits);
    if (!totalFits) {
        out.message = ChargeLines::msgBadAmount();
        return out;
    }

    const auto refused = dbfailure::attempt("record save", kSaveFailed, m_con, [&] {
        // started is server time and stamps the header, the stock takes and the charge lines. The
        // id prefix comes from the local date.
        const QDateTime started = m_dm.ServerNow();
        const QString prefix = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
        m_dm.Transact([&] {
            // Cleared at the start of the body, so only a body that runs to its end leaves an id
            // in out.
            out.recordId.clear();
            // Locks in the one order (db/LockOrder.h): the record counter, the line counter
            // and the client (a client deleted meanwhile gets no record), then the record's
            // items and their batches.
            const QString id = m_dm.NextCode(QStringLiteral("BL_id"), QStringLiteral("EMpBLJB"), prefix,
                                             QStringLiteral("0000"));
            const chargeline::HeldClient client = chargeline::lockClientKeyShare(m_con, d.clientId, msgClientGone());
            lockorder::lockItemsAndBatches(m_con, codes, d.storeCode);
            db::Sql(m_con, QStringLiteral("INSERT INTO EMpBLJB(BL_id,BL_date,BL_Empid,BL_Czy,BL_Doc,BL_HS,BL_KS,BL_mc,"
                                          "BL_CZ,BL_lrsj,BL_CR,BL_ZD,BL_Lx) VALUES(:id,:date,:emp,:czy,:doc,:hs,:ks,"
                                          ":mc,:cz,:lrsj,:cr,:zd,:lx)"))
                .bind(QStringLiteral(":id"), id)
                .bind(QStringLiteral(":date"), d.onsetDate)
                .bind(QStringLiteral(":emp"), d.clientId)
                .bind(QStringLiteral(":czy"), d.operatorCode)
                .bind(QStringLiteral(":doc"), d.operatorCode)
                .bind(QStringLiteral(":hs"), d.operatorCode)
                .bind(QStringLiteral(":ks"), d.operatorCode)
                .bind(QStringLiteral(":mc"), d.petName)
                .bind(QStringLiteral(":cz"), yesNo(d.firstVisit))
                .bind(QStringLiteral(":lrsj"), started)
                .bind(QStringLiteral(":cr"), yesNo(d.contagious))
                .bind(QStringLiteral(":zd"), d.diagnosis)
                .bind(QStringLiteral(":lx"), kValid)
                .exec();
            step(QStringLiteral("header"));

            writeToothRows(id, d);
            step(QStringLiteral("tooth"));

            for (const CheckedLine& c : lines) {
                const PrescriptionLine& l = c.line;
                const QString code = l.code.trimmed();
                // The item is read again under the locks; an item that is gone by now refuses the
                // save.
                db::Sql item(m_con, QStringLiteral("SELECT p.Skinid,k.kindname,p.Proid,p.name,p.brife,p.xmkc"
                                                   " FROM product p LEFT JOIN ProdKind k ON k.kinid=p.Skinid"
                                                   " WHERE p.Proid=:p"));
                item.bind(QStringLiteral(":p"), code).exec();
                if (!item.next())
                    throw Refusal{kSaveFailed};
                const bool stockKept = item.toBool(QStringLiteral("xmkc"));
                const QString skinid = item.str(QStringLiteral("Skinid"));
                const QString kindname = item.str(QStringLiteral("kindname"));
                const QString proid = item.str(QStringLiteral("Proid"));
                const QString pname = item.str(QStringLiteral("name"));
                const QString brife = item.str(QStringLiteral("brife"));

                // Quantity and price are written rounded. Cf_Time takes a fresh server time for
                // each line rather than started.
                db::Sql(m_con, QStringLiteral("INSERT INTO EMPCF_Book(CF_Blid,CF_xmbm,CF_xmmc,CF_xmsl,CF_xmdw,CF_xmdj,"
                                              "CF_xmyf,Cf_Time,Cf_ysgh,Cf_czy,Cf_lcyl,CF_Order) VALUES(:blid,:bm,:mc,"
                                              ":sl,:dw,:dj,:yf,:sj,:ys,:czy,:lcyl,:ord)"))
                    .bind(QStringLiteral(":blid"), id)
                    .bind(QStringLiteral(":bm"), code)
                    .bind(QStringLiteral(":mc"), l.name.trimmed())
                    .bind(QStringLiteral(":sl"), c.quantity)
                    .bind(QStringLiteral(":dw"), l.unit.trimmed())
                    .bind(QStringLiteral(":dj"), c.price)
                    .bind(QStringLiteral(":yf"), l.usage.trimmed())
                    .bind(QStringLiteral(":sj"), m_dm.ServerNow())
                    .bind(QStringLiteral(":ys"), l.doctor.trimmed())
                    .bind(QStringLiteral(":czy"), l.clerk.trimmed())
                    .bind(QStringLiteral(":lcyl"), l.clinical.trimmed())
                    .bind(QStringLiteral(":ord"), l.order)
                    .exec();

                // Whether stock is taken follows xmkc as read inside the transaction.
                if (stockKept)
                    takeStock(id, d, l, c.quantity, started);

                // An empty id from freeLineId refuses the save.
                const QString pkid = chargeline::freeLineId(
                    m_con, client, [&] { return m_dm.NextLineId(prefix, chargeline::kLineCounter); });
                if (pkid.isEmpty())
                    throw Refusal{kSaveFailed};
                // Each line leaves one pending charge row whose Cfid is the record id. Its amount
                // is quantity × price for one dose, not multiplied by doses.
                db::Sql(m_con,
                        QStringLiteral("INSERT INTO Tlbxf(Pkid,fth,sjdh,lbbm,lbmc,xmbm,xmmc,jp,xsdj,dzbl,dqdj,xsdw,xssl,xfje,"
                                       "Users,xfsj,xfbz,ysgh,khbh,khxm,Cwmc,Hsgh,jbsj,jbbc,jzsj,rjxf,xmjp,Kcid,Hssl,Hsdw,"
                                       "Hsbl,Cfid,xmzs,xfjc) VALUES(:pkid,'',:sjdh,:lbbm,:lbmc,:xmbm,:xmmc,:jp,:xsdj,1,"
                                       ":dqdj,:xsdw,:xssl,:xfje,:users,:xfsj,'*',:ysgh,:khbh,:khxm,:cwmc,'*',:jbsj,'*',"
                                       ":jzsj,:rjxf,'*',-1,1,:hsdw,1,:cfid,0,:xfjc)"))
                    .bind(QStringLiteral(":pkid"), pkid)
                    .bind(QStringLiteral(":sjdh"), id)
                    .bind(QStringLiteral(":lbbm"), skinid)
                    .bind(QStringLiteral(":lbmc"), kindname)
                    .bind(QStringLiteral(":xmbm"), proid)
                    .bind(QStringLiteral(":xmmc"), pname)
                    .bind(QStringLiteral(":jp"), brife)
                    .bind(QStringLiteral(":xsdj"), c.price)
                    .bind(QStringLiteral(":dqdj"), c.price)
                    .bind(QStringLiteral(":xsdw"), l.unit.trimmed())
                    .bind(QStringLiteral(":xssl"), c.quantity)
                    .bind(QStringLiteral(":xfje"), Money::fromDouble(c.quantity * c.price))
                    .bind(QStringLiteral(":users"), d.operatorCode)
                    .bind(QStringLiteral(":xfsj"), started)
                    .bind(QStringLiteral(":ysgh"), d.operatorCode)
                    .bind(QStringLiteral(":khbh"), d.clientId)
                    .bind(QStringLiteral(":khxm"), d.clientName)
                    .bind(QStringLiteral(":cwmc"), d.petName)
                    .bind(QStringLiteral(":jbsj"), started)
                    .bind(QStringLiteral(":jzsj"), started)
                    .bind(QStringLiteral(":rjxf"), started)
                    .bind(QStringLiteral(":hsdw"), l.clinical.trimmed())
                    .bind(QStringLiteral(":cfid"), id)
                    .bind(QStringLiteral(":xfjc"), chargeline::kNormal)
                    .exec();

                // The use counter goes up once per line, so an item on two lines counts twice.
                db::Sql(m_con, QStringLiteral("UPDATE product SET Usesl=COALESCE(Usesl,0)+1 WHERE Proid=:p"))
                    .bind(QStringLiteral(":p"), code)
                    .exec();
                step(QStringLiteral("line"));
            }

            // The body starts with Zs_Undo 1. loadHistory lists only rows with Zs_Undo other than
            // 0, and voidPrescription sets 2 or 0.
            db::Sql(m_con, QStringLiteral("INSERT INTO EMPBLZS(ZS_blid,Zs_ZS,Zs_xbs,Zs_tw,Zs_hx,Zs_tz,Zs_xl,Zs_xy,Zs_Rz,"
                                          "Zs_Content,Cf_je,CF_day,CF_nl,Cf_xb,CF_sj,CF_yz,Zs_Undo) VALUES(:id,:zs,:xbs,"
                                          ":tw,:hx,:tz,:xl,:xy,:rz,:content,:je,:day,:nl,:xb,:sj,:yz,1)"))
                .bind(QStringLiteral(":id"), id)
                .bind(QStringLiteral(":zs"), d.complaint)
                .bind(QStringLiteral(":xbs"), d.examination)
                .bind(QStringLiteral(":tw"), d.temperature)
                .bind(QStringLiteral(":hx"), d.respiration)
                .bind(QStringLiteral(":tz"), d.weight)
                .bind(QStringLiteral(":xl"), d.heartRate)
                .bind(QStringLiteral(":xy"), d.bloodPressure)
                .bind(QStringLiteral(":rz"), d.operatorCode + QStringLiteral("录入病历"))
                .bind(QStringLiteral(":content"), renderContent(d.lines))
                .bind(QStringLiteral(":je"), total)
                .bind(QStringLiteral(":day"), doses)
                .bind(QStringLiteral(":nl"), d.petAge)
                .bind(QStringLiteral(":xb"), d.petSex)
                .bind(QStringLiteral(":sj"), QDateTime(d.prescribedAt.date(), QTime(d.prescribedAt.time().hour(),
                                                                                     d.prescribedAt.time().minute(),
                                                                                     d.prescribedAt.time().second())))
                .bind(QStringLiteral(":yz"), d.advice)
                .exec();
            step(QStringLiteral("body"));
            out.recordId = id;
        });
    });
    // On a refusal no id is reported, even one that was already drawn.
    if (refused) {
        out.recordId.clear();
        out.message = refused->message;
        return out;
    }
    out.ok = true;
    return out;
}

SaveOutcome RecordStore::saveExisting(const QString& recordId, const RecordDraft& d)
{
    SaveOutcome out;
    // Only header flags, diagnosis, body text fields and tooth rows change here. Lines, stock,
    // charge rows, doses and total stay as saved.
    const auto refused =
        dbfailure::transact("record change", kSaveFailed, m_con, [&] {
            db::Sql head(m_con, QStringLiteral("UPDATE EMpBLJB SET BL_date=:date,BL_CZ=:cz,BL_CR=:cr,BL_ZD=:zd"
                                               " WHERE BL_id=:id"));
            head.bind(QStringLiteral(":date"), d.onsetDate)
                .bind(QStringLiteral(":cz"), yesNo(d.firstVisit))
                .bind(QStringLiteral(":cr"), yesNo(d.contagious))
                .bind(QStringLiteral(":zd"), d.diagnosis)
                .bind(QStringLiteral(":id"), recordId)
                .exec();
            // A record id that matches no header refuses the change.
            if (head.rowsAffected() != 1)
                throw Refusal{kSaveFailed};
            step(QStringLiteral("header"));
            db::Sql(m_con, QStringLiteral("UPDATE EMPBLZS SET Zs_ZS=:zs,Zs_xbs=:xbs,Zs_tw=:tw,Zs_hx=:hx,Zs_tz=:tz,"
                                          "Zs_xl=:xl,Zs_xy=:xy,CF_yz=:yz WHERE ZS_blid=:id"))
                .bind(QStringLiteral(":zs"), d.complaint)
                .bind(QStringLiteral(":xbs"), d.examination)
                .bind(QStringLiteral(":tw"), d.temperature)
                .bind(QStringLiteral(":hx"), d.respiration)
                .bind(QStringLiteral(":tz"), d.weight)
                .bind(QStringLiteral(":xl"), d.heartRate)
                .bind(QStringLiteral(":xy"), d.bloodPressure)
                .bind(QStringLiteral(":yz"), d.advice)
                .bind(QStringLiteral(":id"), recordId)
                .exec();
            // Every tooth row of the record is removed, then only the non-empty entries of the
            // draft are written back.
            for (const ToothTable& t : toothTables())
                db::Sql(m_con, QStringLiteral("DELETE FROM %1 WHERE %2_Blid=:id").arg(t.table, t.prefix))
                    .bind(QStringLiteral(":id"), recordId)
                    .exec();
            writeToothRows(recordId, d);
            step(QStringLiteral("tooth"));
            step(QStringLiteral("body"));
        });
    if (refused) {
        out.message = refused->message;
        return out;
    }
    out.ok = true;
    out.recordId = recordId;
    return out;
}

bool loadRecord(const QSqlDatabase& con, const QString& recordId, RecordDraft* out)
{
    RecordDraft d;
    db::Sql head(con, QStringLiteral("SELECT * FROM EMpBLJB WHERE BL_id=:id"));
    head.bind(QStringLiteral(":id"), recordId).exec();
    // For an unknown id, false is returned and *out is left untouched.
    if (!head.next())
        return false;
    d.clientId = head.trimmed(QStringLiteral("BL_Empid"));
    d.petName = head.trimmed(QStringLiteral("BL_mc"));
    d.onsetDate = head.dateTime(QStringLiteral("BL_date")).date();
    // Only the exact text "是" reads back as true; anything else is false.
    d.firstVisit = head.trimmed(QStringLiteral("BL_CZ")) == kYes;
    d.contagious = head.trimmed(QStringLiteral("BL_CR")) == kYes;
    d.diagnosis = head.str(QStringLiteral("BL_ZD"));
    d.operatorCode = head.trimmed(QStringLiteral("BL_Czy"));

    db::Sql body(con, QStringLiteral("SELECT * FROM EMPBLZS WHERE ZS_blid=:id"));
    body.bind(QStringLiteral(":id"), recordId).exec();
    // A missing body row leaves those fields at their defaults.
    if (body.next()) {
        d.complaint = body.str(QStringLiteral("Zs_ZS"));
        d.examination = body.str(QStringLiteral("Zs_xbs"));
        d.temperature = body.str(QStringLiteral("Zs_tw"));
        d.respiration = body.str(QStringLiteral("Zs_hx"));
        d.weight = body.str(QStringLiteral("Zs_tz"));
        d.heartRate = body.str(QStringLiteral("Zs_xl"));
        d.bloodPressure = body.str(QStringLiteral("Zs_xy"));
        // Doses come back as text, for example 3.0 as "3".
        d.doses = numberText(body.toDouble(QStringLiteral("CF_day")));
        d.prescribedAt = body.dateTime(QStringLiteral("CF_sj"));
        d.advice = body.str(QStringLiteral("CF_yz"));
        d.petAge = body.str(QStringLiteral("CF_nl"));
        d.petSex = body.str(QStringLiteral("Cf_xb"));
    }

    for (int g = 0; g < kToothGrids; ++g) {
        const ToothTable& t = toothTables()[g];
        db::Sql q(con, QStringLiteral("SELECT * FROM %1 WHERE %2_Blid=:id ORDER BY %2_Row").arg(t.table, t.prefix));
        q.bind(QStringLiteral(":id"), recordId).exec();
        while (q.next()) {
            ToothEntry e;
            e.row = q.toInt(t.prefix + QStringLiteral("_Row"));
            e.text = q.str(t.prefix + QStringLiteral("_NR"));
            e.upperLeft = q.str(t.prefix + QStringLiteral("_LT"));
            e.lowerLeft = q.str(t.prefix + QStringLiteral("_LB"));
            e.upperRight = q.str(t.prefix + QStringLiteral("_RT"));
            e.lowerRight = q.str(t.prefix + QStringLiteral("_RB"));
            d.tooth[g] << e;
        }
    }

    // The LEFT JOIN keeps a line whose item has since gone, with an empty standard; CF_id keeps
    // the lines in their write order.
    db::Sql lines(con, QStringLiteral("SELECT b.*, p.standard FROM EMPCF_Book b LEFT JOIN product p ON p.Proid=b.CF_xmbm"
                                      " WHERE b.CF_Blid=:id ORDER BY b.CF_id"));
    lines.bind(QStringLiteral(":id"), recordId).exec();
    while (lines.next()) {
        PrescriptionLine l = storedLine(lines);
        l.doctor = lines.trimmed(QStringLiteral("Cf_ysgh"));
        l.clerk = lines.trimmed(QStringLiteral("Cf_czy"));
        d.lines << l;
    }
    *out = d;
    return true;
}

// ---- item search ----

QList<QPair<QString, QString>> leafCategories(const QSqlDatabase& con)
{
    QList<QPair<QString, QString>> out;
    // Leaf categories are those never named as a Parent. The NULL filter matters because NOT IN
    // against a list containing NULL matches no row at all.
    db::Sql q(con, QStringLiteral("SELECT kinid,kindname FROM ProdKind WHERE kinid NOT IN"
                                  " (SELECT Parent FROM ProdKind WHERE Parent IS NOT NULL) ORDER BY kinid"));
    q.exec();
    while (q.next())
        out << qMakePair(q.trimmed(QStringLiteral("kinid")), q.trimmed(QStringLiteral("kindname")));
    return out;
}

void searchItems(const QSqlDatabase& con, QSqlQueryModel* model, const QString& text, const QString& categoryCode,
                 const QString& storeCode)
{
    pricing::searchItemsShowing(con, model,
                                QStringLiteral("aa.name, aa.standard, bb.zsl, aa.usage1, aa.tip, aa.manual, aa.element,"
                                               " aa.efficacy, aa.sccj, aa.degree, aa.Proid, aa.xsj, aa.pzwh, aa.usage2,"
                                               " aa.usage3"),
                                text, categoryCode, storeCode);
}

bool anyRecord(const QSqlDatabase& con)
{
    // LIMIT 1 turns the query into a plain existence test.
    db::Sql q(con, QStringLiteral("SELECT BL_id FROM EMpBLJB LIMIT 1"));
    q.exec();
    return q.next();
}

QString clientName(const QSqlDatabase& con, const QString& clientId)
{
    // An unknown client gives a null value, which becomes an empty name.
    return db::scalar(con, QStringLiteral("SELECT Empname FROM Emp_jbzl WHERE Empid=:id"),
                      {{QStringLiteral(":id"), clientId}})
        .toString()
        .trimmed();
}

// ---- earlier prescriptions ----

void loadHistory(const QSqlDatabase& con, QSqlQueryModel* model, const QString& clientId)
{
    // Newest first. Records voided with their lines kept (Zs_Undo 2) still appear; fully voided
    // ones (0) do not.
    db::fillModel(con, model,
              QStringLiteral("SELECT z.CF_sj, j.BL_ZD, z.Cf_je, z.CF_nl, j.BL_Lx, z.ZS_blid, z.Zs_Content"
                             " FROM EMPBLZS z JOIN EMpBLJB j ON j.BL_id=z.ZS_blid"
                             " WHERE z.Zs_Undo<>0 AND j.BL_Empid=:k ORDER BY z.CF_sj DESC, z.ZS_blid DESC"),
              {{QStringLiteral(":k"), clientId}});
}

QList<PrescriptionLine> recallLines(const QSqlDatabase& con, const QString& recordId, const QString& doctorCode,
                                    const QString& clerkCode)
{
    QList<PrescriptionLine> out;
    // The inner join drops lines whose item no longer exists in product, unlike loadRecord.
    db::Sql q(con, QStringLiteral("SELECT b.CF_xmbm, b.CF_xmmc, p.standard, b.CF_xmsl, b.Cf_lcyl, b.CF_xmdw,"
                                  " b.CF_xmdj, b.CF_xmyf, b.CF_Order FROM EMPCF_Book b JOIN product p"
                                  " ON p.Proid=b.CF_xmbm WHERE b.CF_Blid=:id ORDER BY b.CF_Order, b.CF_id"));
    q.bind(QStringLiteral(":id"), recordId).exec();
    while (q.next()) {
        PrescriptionLine l = storedLine(q);
        // The caller's codes replace the stored doctor and clerk. With a non-empty clerk code,
        // recalcTotal counts every recalled line.
        l.doctor = doctorCode;
        l.clerk = clerkCode;
        out << l;
    }
    return out;
}

bool hasPendingLines(const QSqlDatabase& con, const QString& recordId)
{
    db::Sql q(con, QStringLiteral("SELECT Cfid FROM Tlbxf WHERE Cfid=:id LIMIT 1"));
    q.bind(QStringLiteral(":id"), recordId).exec();
    return q.next();
}

VoidResult voidPrescription(const QSqlDatabase& con, const QString& recordId, const QString& operatorCode, bool keep,
                            QString* failure)
{
    VoidResult result = VoidResult::Done;
    const auto refused = dbfailure::transact("prescription void", QStringLiteral("撤销失败！"), con, [&] {
        // The delete comes first, and its row count decides the outcome, so checking and removing
        // happen in one statement inside the transaction.
        db::Sql del(con, QStringLiteral("DELETE FROM Tlbxf WHERE Cfid=:id"));
        del.bind(QStringLiteral(":id"), recordId).exec();
        // Charged meanwhile (or never left a line): nothing to void.
        if (del.rowsAffected() <= 0) {
            result = VoidResult::AlreadyCharged;
            return;
        }
        // keep leaves the prescription lines and marks the body 2. Otherwise the lines are
        // deleted, and the body is marked 0 with its amount zeroed, which drops it from
        // loadHistory.
        if (keep) {
            db::Sql(con, QStringLiteral("UPDATE EMPBLZS SET Zs_Undo=2,CF_Bz=:bz WHERE ZS_blid=:id"))
                .bind(QStringLiteral(":bz"), operatorCode + QStringLiteral("撤销收费"))
                .bind(QStringLiteral(":id"), recordId)
                .exec();
        } else {
            db::Sql(con, QStringLiteral("DELETE FROM EMPCF_Book WHERE CF_Blid=:id"))
                .bind(QStringLiteral(":id"), recordId)
                .exec();
            db::Sql(con, QStringLiteral("UPDATE EMPBLZS SET Zs_Undo=0,Cf_je=0,CF_Bz=:bz WHERE ZS_blid=:id"))
                .bind(QStringLiteral(":bz"), operatorCode + QStringLiteral("撤销处方"))
                .bind(QStringLiteral(":id"), recordId)
                .exec();
        }
    });
    if (refused) {
        // failure is optional; the message is written only when a pointer is given.
        if (failure)
            *failure = refused->message;
        return VoidResult::Failed;
    }
    return result;
}

// ---- prescription print ----

QString prescriptionReportName() { return QStringLiteral("口腔处方"); }

void fillPrescriptionReport(report::Report& r, const QSqlDatabase& con, const PrintData& data)
{
    r.setVariable(QStringLiteral("Ryear"), data.prescribedAt.toString(QStringLiteral("yyyy")));
    r.setVariable(QStringLiteral("Rmonth"), data.prescribedAt.toString(QStringLiteral("MM")));
    r.setVariable(QStringLiteral("Rday"), data.prescribedAt.toString(QStringLiteral("dd")));
    r.setVariable(QStringLiteral("zdjg"), data.diagnosis);
    r.setVariable(QStringLiteral("doc"), data.operatorCode);
    r.setVariable(QStringLiteral("CFNum"), data.recordId);
    r.setVariable(QStringLiteral("类别"), QStringLiteral("普通"));
    // With hideAmounts set, neither hjje nor BRMb is set. An empty total prints "零元", and a total
    // that does not parse leaves BRMb unset.
    if (!data.hideAmounts) {
        r.setVariable(QStringLiteral("hjje"), data.total);
        double total = 0;
        if (data.total.trimmed().isEmpty())
            r.setVariable(QStringLiteral("BRMb"), QStringLiteral("零元"));
        else if (parseNumber(data.total, &total))
            r.setVariable(QStringLiteral("BRMb"), TFdm::AmountInWords(Money::fromDouble(total).toDouble()));
    }
    QHash<int, PrescriptionLine> byRow;
    // Lines are placed by their order value; two lines with the same order keep only the later
    // one.
    for (const PrescriptionLine& l : data.rows)
        byRow.insert(l.order, l);
    // Rows 1 to kPrescriptionRows are always set, and a missing row prints blanks from a default
    // line. Lines whose order falls outside that range are not printed.
    for (int n = 1; n <= kPrescriptionRows; ++n) {
        const PrescriptionLine l = byRow.value(n);
        r.setVariable(QStringLiteral("mc%1").arg(n), l.name);
        r.setVariable(QStringLiteral("gg%1").arg(n), l.spec);
        r.setVariable(QStringLiteral("dj%1").arg(n), l.price);
        r.setVariable(QStringLiteral("je%1").arg(n), l.amount);
        r.setVariable(QStringLiteral("lc%1").arg(n), shownQuantity(l));
        // Every printed row shows the same doses value.
        r.setVariable(QStringLiteral("sl%1").arg(n), data.doses);
        r.setVariable(QStringLiteral("Yf%1").arg(n), l.usage);
    }
    r.setDataSetFromSql(QStringLiteral("frxDBDtt1"), con, QStringLiteral("SELECT * FROM Emp_jbzl WHERE Empid=:id"),
                        {{QStringLiteral(":id"), data.clientId}}, {QStringLiteral("Empje")});
}

} // namespace records
