/*
 * Records and removes a client's pending charge lines in Tlbxf, and builds the item, unit, client
 * and doctor lookups the pricing screen uses. addLine checks its input through checkLine, then
 * runs one transaction. On a server engine that transaction is a single chargeline_add call built
 * by addCall and read by addOnServer. Otherwise it runs the item lookup, the client lock, the line
 * id, the count-package check, the insert, the usage bump and the batch decrement in that order.
 * deleteLine rereads the line, compares it with the ShownLine the screen built through shownRow,
 * and deletes it only under the same guards. A Refusal thrown inside a transaction lambda becomes
 * the result's message.
 */
#include "model/ChargeLines.h"

#include "core/Pdm.h"
#include "core/RightNames.h"
#include "core/Services.h"
#include "model/ChargeLine.h"
#include "core/DbFailure.h"
#include "db/ClientSearch.h"
#include "platform/db/Dialect.h"
#include "platform/db/Locks.h"
#include "platform/db/Sql.h"
#include "model/StockQuantity.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>

#include <cmath>

namespace {

using dbfailure::Refusal;

// Rounds half away from zero at the given decimals, e.g. roundTo(2.345678, 5) scales to 234567.8,
// rounds to 234568 and gives 2.34568.
double roundTo(double v, int places)
{
    const double f = std::pow(10.0, places);
    return std::round(v * f) / f;
}

// Maps one Tlbxf row selected with kLineFields into a PendingLine. A null Kcid becomes -1, the
// no-batch value that addLine and deleteLine both test for.
PendingLine readLine(db::Sql& q)
{
    PendingLine l;
    l.pkid = q.trimmed(QStringLiteral("Pkid"));
    l.clientId = q.trimmed(QStringLiteral("khbh"));
    l.itemCode = q.trimmed(QStringLiteral("xmbm"));
    l.itemName = q.trimmed(QStringLiteral("xmmc"));
    l.kind = q.trimmed(QStringLiteral("xfjc"));
    l.saleUnit = q.trimmed(QStringLiteral("xsdw"));
    l.doctorCode = q.trimmed(QStringLiteral("ysgh"));
    l.operatorCode = q.trimmed(QStringLiteral("Users"));
    l.prescriptionNo = q.trimmed(QStringLiteral("fth"));
    l.cfid = q.trimmed(QStringLiteral("Cfid"));
    l.listPrice = q.toDouble(QStringLiteral("xsdj"));
    l.ratio = q.toDouble(QStringLiteral("dzbl"));
    l.unitPrice = q.toDouble(QStringLiteral("dqdj"));
    l.quantity = q.toDouble(QStringLiteral("xssl"));
    l.baseQuantity = q.toDouble(QStringLiteral("Hssl"));
    l.amount = q.money(QStringLiteral("xfje"));
    const QVariant kc = q.value(QStringLiteral("Kcid"));
    l.batchId = kc.isNull() ? -1 : kc.toInt();
    l.addedAt = q.dateTime(QStringLiteral("xfsj"));
    return l;
}

// The uses of an item (the SQL expression `item`) that a client's (:k) count packages hold,
// and those already on the client's pending count lines (:kind).
QString heldUsesSql(const QString& item)
{
    // The item argument is spliced in as SQL text, so callers pass a placeholder such as ":i" or a
    // column such as "p.Proid". :k is bound by the caller, and COALESCE yields 0 when the client
    // holds no package rows.
    return QStringLiteral("SELECT COALESCE(SUM(JcXmcm),0) FROM Emp_JcXm WHERE Jckhid=:k AND JcXmbm=%1").arg(item);
}
// Sums xssl over the client's lines of kind :kind, 0 when there are none; pairs with heldUsesSql
// to give uses left.
QString pendingUsesSql(const QString& item)
{
    return QStringLiteral("SELECT COALESCE(SUM(xssl),0) FROM Tlbxf WHERE khbh=:k AND xmbm=%1 AND xfjc=:kind").arg(item);
}

// Reads the batch columns of the kcmx row joined in by itemToAddSql; the column names are the
// lower-case aliases that query uses.
pricing::Batch readBatch(const db::Sql& q)
{
    pricing::Batch b;
    b.kcid = q.toInt(QStringLiteral("kcid"));
    b.stock = q.toDouble(QStringLiteral("kc"));
    b.expiry = q.dateTime(QStringLiteral("yxq"));
    b.madeOn = q.dateTime(QStringLiteral("scrq"));
    b.lot = q.trimmed(QStringLiteral("ph"));
    return b;
}

// A stock-kept item's batches in a warehouse, latest expiry first.
const QString kBatchOrder = QStringLiteral(" ORDER BY k.yxq DESC, k.kcid");

// Column list readLine reads by name; a column dropped here makes readLine read an empty value for
// that field.
const QString kLineFields = QStringLiteral(
    "Pkid,khbh,xmbm,xmmc,xfjc,xsdw,ysgh,Users,fth,Cfid,xsdj,dzbl,dqdj,xssl,Hssl,xfje,Kcid,xfsj");

} // namespace

// The operator code is trimmed once here because loadPendingModel filters pending lines by it.
ChargeLines::ChargeLines(const QSqlDatabase& con, LineIdSource ids, const Rights& rights, const QString& operatorCode)
    : m_con(con), m_ids(std::move(ids)), m_rights(rights), m_operator(operatorCode.trimmed())
{
}

ChargeLines::ChargeLines(const DeskContext& desk) : ChargeLines(desk, desk.session().Rights) {}

// Line ids come from the desk's kLineCounter under a date prefix; the lambda holds its own copy of
// desk.
ChargeLines::ChargeLines(const DeskContext& desk, const Rights& rights)
    : ChargeLines(desk.con(), [desk](const QString& prefix) { return desk.nextLineId(prefix, chargeline::kLineCounter); },
                  rights, desk.session().OperatorCode)
{
}

QString ChargeLines::msgAddFailed() { return QStringLiteral("添加失败！"); }
QString ChargeLines::msgNoStock() { return QStringLiteral("无库存信息，不能进行销售！"); }
// A negative remainder is shown as 0, and 'g' with 10 digits drops trailing zeros, e.g. 2.5 shows
// as 2.5 and -1 shows as 0.
QString ChargeLines::msgCountShort(double left)
{
    return QStringLiteral("计次项目可用次数不足，当前可用次数：%1").arg(QString::number(std::max(0.0, left), 'g', 10));
}
QString ChargeLines::msgBadQuantity() { return QStringLiteral("项目数量有误！"); }
QString ChargeLines::msgBadPrice() { return QStringLiteral("项目单价有误！"); }
QString ChargeLines::msgBadAmount() { return QStringLiteral("非法的金额！"); }
QString ChargeLines::msgFromRecord() { return QStringLiteral("该药不能被删除，需通过处方医师那里删除或修改！"); }
QString ChargeLines::msgOperationFailed() { return QStringLiteral("操作失败！"); }
QString ChargeLines::msgNoClient() { return QStringLiteral("客户信息不存在，可能已被其他收银点删除，不能添加项目！"); }
QString ChargeLines::msgLineGone() { return QStringLiteral("该项目已被其他收银点删除或结账，请刷新后再操作！"); }
QString ChargeLines::msgLineChanged() { return QStringLiteral("该项目已被其他收银点修改或结账，未删除任何项目，请刷新后再操作！"); }

// Accepts only a plain decimal: an optional sign, then digits with an optional point and fraction,
// or a point followed by digits. So "+.5" and "3." pass, while "1e3", "1,5", "." and "" fail. On
// failure *value is left untouched.
bool ChargeLines::parseNumber(const QString& text, double* value)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (!plain.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Beyond the largest amount no quantity or price is meant: the columns cannot hold it.
    if (!ok || !std::isfinite(v) || std::fabs(v) > double(Money::kMaxCents) / 100.0)
        return false;
    *value = v;
    return true;
}

// Rounds to 5 places before the positive test, so "0.000004" becomes 0 and is refused, while
// "0.000006" becomes 0.00001 and is kept.
bool ChargeLines::parseQuantity(const QString& text, double* value)
{
    double v = 0;
    if (!parseNumber(text, &v))
        return false;
    v = roundTo(v, 5);
    if (v <= 0)
        return false;
    *value = v;
    return true;
}

// Gives 0 for a non-positive ratio; checkLine then refuses the line because its base quantity is
// not positive.
double ChargeLines::baseQuantity(double quantity, double unitRatio)
{
    return unitRatio > 0 ? stock::roundQuantity(quantity * stock::baseUnitsPerSaleUnit(unitRatio)) : 0;
}

// Uses left are the package uses held minus the uses on pending count lines, rounded to 5 places,
// e.g. 10 held and 3.5 pending give 6.5. The result may be negative.
double ChargeLines::countUsesLeft(const QString& clientId, const QString& itemCode, bool lockPackages) const
{
    const QVariantMap params{{QStringLiteral(":k"), clientId},
                             {QStringLiteral(":i"), itemCode},
                             {QStringLiteral(":kind"), chargeline::kCount}};
    // Outside a save, one statement subtracts the two subqueries and no rows are locked.
    if (!lockPackages)
        return roundTo(db::scalar(m_con, QStringLiteral("SELECT (%1)-(%2)")
                                             .arg(heldUsesSql(QStringLiteral(":i")), pendingUsesSql(QStringLiteral(":i"))),
                                  params)
                           .toDouble(),
                       5);
    // Inside a save the package rows are held until it ends: read row by row (a sum holds none).
    double left = 0;
    {
        // Rows are locked in JcXmid order, so two saves touching the same packages take the locks
        // in the same order.
        db::Sql q(m_con, QStringLiteral("SELECT JcXmcm FROM Emp_JcXm WHERE Jckhid=:k AND JcXmbm=:i ORDER BY JcXmid")
                             + db::forUpdate(m_con));
        q.bind(QStringLiteral(":k"), clientId).bind(QStringLiteral(":i"), itemCode).exec();
        while (q.next())
            left += q.toDouble(QStringLiteral("JcXmcm"));
    }
    // Pending uses are summed only after the package rows are locked, so the pending total matches
    // the held total.
    return roundTo(left - db::scalar(m_con, pendingUsesSql(QStringLiteral(":i")), params).toDouble(), 5);
}

// Fills *c and returns an empty string when the line is acceptable, else the first message that
// applies. Checks run in this order: quantity, price, ratio, base quantity, batch, kind, amount.
// Fields not yet reached keep the values they had.
QString ChargeLines::checkLine(const NewChargeLine& in, CheckedLine* c)
{
    c->count = in.kind == chargeline::kCount;
    if (!parseQuantity(in.quantity, &c->quantity))
        return msgBadQuantity();
    if (!parseNumber(in.unitPrice, &c->price) || c->price < 0)
        return msgBadPrice();
    // An empty ratio keeps c->ratio as it was, while a given ratio must parse and be above zero.
    if (!in.unitRatio.trimmed().isEmpty() && (!parseNumber(in.unitRatio, &c->ratio) || c->ratio <= 0))
        return msgBadQuantity();
    // With no base quantity given, it is worked out from quantity and ratio; a given one goes
    // through parseQuantity's 5-place rounding.
    if (in.baseQuantity.trimmed().isEmpty())
        c->baseQty = baseQuantity(c->quantity, c->ratio);
    else if (!parseQuantity(in.baseQuantity, &c->baseQty))
        return msgBadQuantity();
    // A base quantity worked out from a tiny quantity may round to nothing as well.
    c->baseQty = stock::roundQuantity(c->baseQty);
    if (c->baseQty <= 0)
        return msgBadQuantity();
    // An empty batch text leaves c->batch unchanged. -1 is accepted and means no batch, and
    // anything below -1 or not an integer is refused.
    const QString batchText = in.batchId.trimmed();
    if (!batchText.isEmpty()) {
        bool ok = false;
        c->batch = batchText.toInt(&ok);
        if (!ok || c->batch < -1)
            return msgAddFailed();
    }
    // Only the normal and count kinds are accepted.
    if (in.kind != chargeline::kNormal && !c->count)
        return msgAddFailed();
    c->itemCode = in.itemCode.trimmed();
    bool amountOk = true;
    // Count lines carry no money. Others are priced quantity times price, e.g. 3 × 12.5 = 37.5,
    // and fromDouble clears amountOk when the product cannot be held.
    c->amount = c->count ? Money() : Money::fromDouble(c->quantity * c->price, &amountOk);
    if (!amountOk)
        return msgBadAmount();
    return QString();
}

// The right is checked before any parsing, and no database work starts unless checkLine passes.
// r.ok is set only after the save returns no refusal.
ChargeLineResult ChargeLines::addLine(const NewChargeLine& in)
{
    ChargeLineResult r;
    if (!m_rights.has(rights::kAddLine)) {
        r.message = rights::kMsgNoRight;
        return r;
    }
    CheckedLine checked;
    r.message = checkLine(in, &checked);
    if (!r.message.isEmpty())
        return r;
    const bool count = checked.count;
    const double quantity = checked.quantity, baseQty = checked.baseQty;
    const int batch = checked.batch;
    const QString& itemCode = checked.itemCode;
    const QString now = db::dialectFor(m_con).nowExpr();
    // The yyMMdd date of today is the prefix handed to the line id source.
    const QString prefix = QDate::currentDate().toString(QStringLiteral("yyMMdd"));

    // On the server the line add is one call of its routine, a transaction by itself.
    const bool onServer = db::dialectFor(m_con).runsSavesAsRoutines();
    // Both wrappers run the lambda and return a refusal when it throws. The statement form is
    // chosen when the whole add is the single routine call.
    const auto save = onServer ? dbfailure::transactStatement : dbfailure::transact;
    const auto refused = save("charge line add", msgAddFailed(), m_con, [&] {
        if (onServer) {
            r.pkid = addOnServer(in, checked);
            return;
        }
        // Twin: chargeline_add in db/server_routines.sql runs these steps on the server; a
        // change here is a change there (tests/frontdesk/tst_routinetwins compares the two).
        // The item with its category.
        db::Sql item(m_con, QStringLiteral("SELECT p.Skinid, k.kindname, p.Proid, p.name, p.brife FROM product p"
                                           " LEFT JOIN ProdKind k ON k.kinid=p.Skinid WHERE p.Proid=:p"));
        item.bind(QStringLiteral(":p"), itemCode).exec();
        if (!item.next())
            throw Refusal(msgAddFailed());
        // The line counter and the client first, then the client's count package, then the
        // batch: the one lock order of every save (db/LockOrder.h).
        const chargeline::HeldClient client = chargeline::lockClientKeyShare(m_con, in.clientId);
        // freeLineId draws ids from m_ids with today's prefix. An empty id means none could be
        // had, and the add is refused.
        const QString id = chargeline::freeLineId(m_con, client, [&] { return m_ids(prefix); });
        if (id.isEmpty())
            throw Refusal(msgAddFailed());
        if (count) {
            // The package rows stay locked until the line is written, so a checkout taking
            // uses meanwhile is waited for and its lines are no longer counted as pending.
            const double left = countUsesLeft(in.clientId, itemCode, true);
            // The 1e-9 margin lets equal amounts pass despite float sums, e.g. 3 left for 3 wanted
            // passes, while 2.99999 left for 3 wanted is refused with the remainder shown.
            if (left + 1e-9 < quantity)
                throw Refusal(msgCountShort(left));
        }
        // The dialect's now expression fills four time columns alike, and several columns take
        // fixed '*' text or 0.
        db::Sql ins(m_con,
                    QStringLiteral("INSERT INTO Tlbxf(Pkid,fth,sjdh,lbbm,lbmc,xmbm,xmmc,jp,xsdj,dzbl,dqdj,xsdw,xssl,xfje,"
                                   "Users,xfsj,xfbz,ysgh,khbh,khxm,Hsgh,jbsj,jbbc,jzsj,rjxf,xmjp,Kcid,Hssl,Hsdw,Hsbl,"
                                   "Cwmc,xfzs,xfmr,xmzs,xfjc) VALUES(:pkid,:fth,:sjdh,:lbbm,:lbmc,:xmbm,:xmmc,:jp,"
                                   ":xsdj,:dzbl,:dqdj,:xsdw,:xssl,:xfje,:users,%1,'*',:ysgh,:khbh,:khxm,:hsgh,%1,'*',"
                                   "%1,%1,'*',:kcid,:hssl,:hsdw,:hsbl,:cwmc,'*','*',0,:xfjc)")
                        .arg(now));
        ins.bind(QStringLiteral(":pkid"), id)
            .bind(QStringLiteral(":lbbm"), item.str(QStringLiteral("Skinid")))
            .bind(QStringLiteral(":lbmc"), item.str(QStringLiteral("kindname")))
            .bind(QStringLiteral(":xmbm"), item.str(QStringLiteral("Proid")))
            .bind(QStringLiteral(":xmmc"), item.str(QStringLiteral("name")))
            .bind(QStringLiteral(":jp"), item.str(QStringLiteral("brife")));
        bindLineValues(ins, in, checked).exec();
        // Usesl counts adds per item; itemSearchSql orders search results by it, so often-added
        // items come first.
        db::Sql(m_con, QStringLiteral("UPDATE product SET Usesl=COALESCE(Usesl,0)+1 WHERE Proid=:p"))
            .bind(QStringLiteral(":p"), itemCode)
            .exec();
        // Stock moves only for a line with a batch. The bh test stops a batch id of another item
        // from being charged.
        if (batch != -1) {
            // Relative update; the batch may go below zero (what is on the shelf is sold
            // before its receipt is keyed in), but it must be a batch of this item.
            db::Sql upd(m_con, QStringLiteral("UPDATE kcmx SET kc=ROUND(kc-:q,5) WHERE kcid=:id AND bh=:p"));
            upd.bind(QStringLiteral(":q"), baseQty)
                .bind(QStringLiteral(":id"), batch)
                .bind(QStringLiteral(":p"), itemCode)
                .exec();
            // No row changed means no such batch for this item. The save is refused with the
            // no-stock message, and its earlier steps go with it.
            if (upd.rowsAffected() != 1)
                throw Refusal(msgNoStock());
        }
        r.pkid = id;
    });
    // pkid is cleared because the lambda may have set it before the save as a whole failed.
    if (refused) {
        r.pkid.clear();
        r.message = refused->message;
        return r;
    }
    r.ok = true;
    return r;
}

// Both paths write xsdj as the price rounded to 4 places, e.g. 12.34567 becomes 12.3457. A count
// line stores dzbl and dqdj as 0, and a normal line stores ratio 1 with dqdj equal to xsdj.
db::Sql& ChargeLines::bindLineValues(db::Sql& q, const NewChargeLine& in, const CheckedLine& c)
{
    // The values of the line that both engines write alike.
    return q.bind(QStringLiteral(":fth"), in.prescriptionNo)
        .bind(QStringLiteral(":sjdh"), in.caseNo)
        .bind(QStringLiteral(":xsdj"), roundTo(c.price, 4))
        .bind(QStringLiteral(":dzbl"), c.count ? 0.0 : 1.0)
        .bind(QStringLiteral(":dqdj"), c.count ? 0.0 : roundTo(c.price, 4))
        .bind(QStringLiteral(":xsdw"), in.saleUnit)
        .bind(QStringLiteral(":xssl"), c.quantity)
        .bind(QStringLiteral(":xfje"), c.amount)
        .bind(QStringLiteral(":users"), in.operatorCode)
        .bind(QStringLiteral(":ysgh"), in.doctorCode)
        .bind(QStringLiteral(":khbh"), in.clientId)
        .bind(QStringLiteral(":khxm"), in.clientName)
        .bind(QStringLiteral(":hsgh"), in.nurseCode)
        .bind(QStringLiteral(":kcid"), c.batch)
        .bind(QStringLiteral(":hssl"), c.baseQty)
        .bind(QStringLiteral(":hsdw"), in.baseUnit)
        .bind(QStringLiteral(":hsbl"), roundTo(c.ratio, 5))
        .bind(QStringLiteral(":cwmc"), in.petName)
        .bind(QStringLiteral(":xfjc"), in.kind);
}

// Builds the routine call without running it. walkin is true when the trimmed client id is
// kWalkInId, and the caller owns the returned statement.
std::unique_ptr<db::Sql> ChargeLines::addCall(const QSqlDatabase& con, const NewChargeLine& in, const CheckedLine& c)
{
    // The server's routine takes the steps of the embedded engine's statements, in their order
    // and with their locks, in one round trip (db/server_routines.sql).
    auto call = std::make_unique<db::Sql>(
        con, QStringLiteral("SELECT chargeline_add(:prefix,:counter,:item,:khbh,:walkin,:count,:xssl,:kcid,"
                            ":hssl,:fth,:sjdh,:xsdj,:dzbl,:dqdj,:xsdw,:xfje,:users,:ysgh,:khxm,:hsgh,:hsdw,"
                            ":hsbl,:cwmc,:xfjc)"));
    call->bind(QStringLiteral(":prefix"), QDate::currentDate().toString(QStringLiteral("yyMMdd")))
        .bind(QStringLiteral(":counter"), chargeline::kLineCounter)
        .bind(QStringLiteral(":item"), c.itemCode)
        .bind(QStringLiteral(":walkin"), in.clientId.trimmed() == chargeline::kWalkInId)
        .bind(QStringLiteral(":count"), c.count);
    bindLineValues(*call, in, c);
    return call;
}

// Lets a caller run the add call itself. It returns null with *message set when checkLine refuses
// the line, and otherwise returns the call with *message left empty.
std::unique_ptr<db::Sql> ChargeLines::serverAddCall(const QSqlDatabase& con, const NewChargeLine& line, QString* message)
{
    CheckedLine c;
    *message = checkLine(line, &c);
    if (!message->isEmpty())
        return nullptr;
    return addCall(con, line, c);
}

// runRoutine returns a refusal code and a value. Each known code maps to its message, and
// count_short's value is the uses left. Any other code, or a result with no row, is a plain add
// failure. The new line id is the first column of the result, trimmed.
QString ChargeLines::addOnServer(const NewChargeLine& in, const CheckedLine& checked)
{
    const std::unique_ptr<db::Sql> callOwned = addCall(m_con, in, checked);
    db::Sql& call = *callOwned;
    QString value;
    const QString refused = db::runRoutine(call, &value);
    if (refused == QLatin1String("no_client"))
        throw Refusal(msgNoClient());
    if (refused == QLatin1String("count_short"))
        throw Refusal(msgCountShort(roundTo(value.toDouble(), 5)));
    if (refused == QLatin1String("no_stock"))
        throw Refusal(msgNoStock());
    if (!refused.isEmpty())
        throw Refusal(msgAddFailed());
    if (!call.next())
        throw Refusal(msgAddFailed());
    return call.value(0).toString().trimmed();
}

// Numbers match within 0.000005, half a unit of the fifth decimal, and text matches after
// trimming. The shown quantity is rounded to 5 places first, while time and amount must be exactly
// equal.
bool ShownLine::matches(const PendingLine& now) const
{
    const auto same = [](double a, double b) { return std::fabs(a - b) < 0.000005; };
    const auto sameText = [](const QString& a, const QString& b) { return a.trimmed() == b.trimmed(); };
    return sameText(now.pkid, pkid) && sameText(now.clientId, clientId) && sameText(now.itemCode, itemCode)
        && same(now.quantity, roundTo(quantity, 5)) && sameText(now.operatorCode, operatorCode)
        && now.addedAt == addedAt && now.amount == amount && same(now.listPrice, listPrice) && same(now.ratio, ratio)
        && sameText(now.saleUnit, saleUnit) && sameText(now.doctorCode, doctorCode)
        && sameText(now.prescriptionNo, prescriptionNo) && sameText(now.kind, kind);
}

// Reads one row of the model filled by loadPendingModel. Its select has no khbh column, so the
// client id comes from the argument.
ShownLine ChargeLines::shownRow(const QSqlQueryModel* model, int row, const QString& clientId)
{
    const QSqlRecord r = model->record(row);
    const auto text = [&](const char* column) { return r.value(QLatin1String(column)).toString().trimmed(); };
    ShownLine l;
    l.pkid = text("Pkid");
    l.clientId = clientId.trimmed();
    l.itemCode = text("xmbm");
    l.quantity = r.value(QStringLiteral("xssl")).toDouble();
    l.operatorCode = text("Users");
    l.addedAt = db::dateTimeFrom(r.value(QStringLiteral("xfsj")));
    l.amount = Money::fromVariant(r.value(QStringLiteral("xfje")));
    l.listPrice = r.value(QStringLiteral("xsdj")).toDouble();
    l.ratio = r.value(QStringLiteral("dzbl")).toDouble();
    l.saleUnit = text("xsdw");
    l.doctorCode = text("ysgh");
    l.prescriptionNo = text("fth");
    l.kind = text("xfjc");
    return l;
}

// Only the pending line the screen showed is removed, and its base quantity goes back to its
// batch. The reported pkid is the trimmed one used in the delete.
ChargeLineResult ChargeLines::deleteLine(const ShownLine& shown)
{
    ChargeLineResult r;
    if (!m_rights.has(rights::kDeleteLine)) {
        r.message = rights::kMsgNoRight;
        return r;
    }
    const QString pkid = shown.pkid.trimmed();
    const auto refused = dbfailure::transact("charge line delete", msgOperationFailed(), m_con, [&] {
        db::Sql q(m_con, QStringLiteral("SELECT %1 FROM Tlbxf WHERE Pkid=:p").arg(kLineFields));
        q.bind(QStringLiteral(":p"), pkid).exec();
        if (!q.next())
            throw Refusal(msgLineGone());
        const PendingLine line = readLine(q);
        const QString client = line.clientId;
        // A line carrying a Cfid is refused before any comparison is made.
        if (!line.cfid.isEmpty())
            throw Refusal(msgFromRecord());
        // Only the line the screen showed, every value it showed alike. The delete repeats the
        // test of its client, item, quantity and adding operator, so a line replaced in between
        // is not taken either.
        if (!shown.matches(line))
            throw Refusal(msgLineChanged());
        // The delete repeats the client, item, quantity and operator tests itself, with a NULL
        // Users treated as empty text, so it matches only the row just read.
        db::Sql del(m_con, QStringLiteral("DELETE FROM Tlbxf WHERE Pkid=:p AND khbh=:k AND xmbm=:i"
                                          " AND ABS(xssl-:q)<0.000005 AND COALESCE(Users,'')=:u"));
        del.bind(QStringLiteral(":p"), pkid)
            .bind(QStringLiteral(":k"), client)
            .bind(QStringLiteral(":i"), line.itemCode)
            .bind(QStringLiteral(":q"), roundTo(line.quantity, 5))
            .bind(QStringLiteral(":u"), line.operatorCode)
            .exec();
        // Anything but exactly one deleted row refuses the save as a line gone.
        if (del.rowsAffected() != 1)
            throw Refusal(msgLineGone());
        // The stock given back is the line's stored base quantity. A batch row that no longer
        // exists changes nothing; it is only logged, and the delete stands.
        if (line.batchId != -1) {
            db::Sql back(m_con, QStringLiteral("UPDATE kcmx SET kc=ROUND(kc+:q,5) WHERE kcid=:id"));
            back.bind(QStringLiteral(":q"), line.baseQuantity).bind(QStringLiteral(":id"), line.batchId).exec();
            if (back.rowsAffected() == 0)
                WriteLog(QStringLiteral("划价收费删除项目") + line.itemName + QLatin1Char('_') + line.itemName
                             + QStringLiteral("数量") + QString::number(line.baseQuantity, 'g', 10),
                         LogKind::Delete);
        }
    });
    if (refused) {
        r.message = refused->message;
        return r;
    }
    r.ok = true;
    r.pkid = pkid;
    return r;
}

// chargeline::pendingOf builds the filter and its parameters from the client and this operator.
// The newest lines come first, and Pkid breaks ties within one time.
void ChargeLines::loadPendingModel(QSqlQueryModel* model, const QString& clientId) const
{
    QVariantMap params;
    const QString where = chargeline::pendingOf(clientId, m_operator, &params);
    db::fillModel(m_con, model,
                  QStringLiteral("SELECT xmmc,xsdj,dzbl,xssl,xsdw,xfje,Users,xfsj,ysgh,fth,xfjc,Pkid,Cfid,Kcid,Hssl,xmbm"
                                 " FROM Tlbxf WHERE %1 ORDER BY xfsj DESC, Pkid DESC")
                      .arg(where),
                  params);
}

namespace pricing {

// kcmx is joined only for stock-kept items (p.xmkc equal to true) in store :ck. So an item gives
// one row per batch, or one row with null batch columns. usesheld and usespending repeat on every
// row.
QString itemToAddSql(const QString& itemCode, const QString& clientId, const QString& storeCode, QVariantMap* params)
{
    params->insert(QVariantMap{{QStringLiteral(":k"), clientId},
                               {QStringLiteral(":kind"), chargeline::kCount},
                               {QStringLiteral(":xmkc"), true},
                               {QStringLiteral(":ck"), storeCode},
                               {QStringLiteral(":p"), itemCode}});
    // One row per batch of the item in the warehouse, or one row without a batch.
    return QStringLiteral("SELECT p.Proid, p.name, p.degree, p.Skinid, p.xsj, p.xmkc, (%1) AS usesheld,"
                          " (%2) AS usespending, k.kcid, k.kc, k.yxq, k.scrq, k.ph FROM product p"
                          " LEFT JOIN kcmx k ON k.bh=p.Proid AND p.xmkc=:xmkc AND k.CkNum=:ck WHERE p.Proid=:p")
               .arg(heldUsesSql(QStringLiteral("p.Proid")), pendingUsesSql(QStringLiteral("p.Proid")))
        + kBatchOrder;
}

// Returns false when the item does not exist, and *out is written only on success. Item fields and
// uses left come from the first row. The do-while then gathers batches starting with the row
// already read, skipping rows whose kcid is null.
bool readItemToAdd(const QSqlDatabase& con, const QString& itemCode, const QString& clientId, const QString& storeCode,
                   ItemToAdd* out)
{
    QVariantMap params;
    db::Sql q(con, itemToAddSql(itemCode, clientId, storeCode, &params));
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    if (!q.next())
        return false;
    ItemToAdd r;
    r.item.code = q.trimmed(QStringLiteral("Proid"));
    r.item.name = q.trimmed(QStringLiteral("name"));
    r.item.baseUnit = q.trimmed(QStringLiteral("degree"));
    r.item.categoryCode = q.trimmed(QStringLiteral("Skinid"));
    r.item.listPrice = q.toDouble(QStringLiteral("xsj"));
    r.item.stockKept = q.toBool(QStringLiteral("xmkc"));
    r.usesLeft = roundTo(q.toDouble(QStringLiteral("usesheld")) - q.toDouble(QStringLiteral("usespending")), 5);
    do {
        if (!q.value(QStringLiteral("kcid")).isNull())
            r.batches << readBatch(q);
    } while (q.next());
    *out = r;
    return true;
}

// Three decimals, half away from zero, e.g. 4.5675 becomes 4.568.
static double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

// The base unit always comes first with ratio 1 and the item's list price. Extra units come from
// ypdw with their ratio rounded to 4 places, so a ratio of 0.00004 rounds to 0 and that unit is
// skipped.
QList<SaleUnit> unitsOf(const QSqlDatabase& con, const Item& item)
{
    QList<SaleUnit> out;
    out << SaleUnit{item.baseUnit.trimmed(), round3(item.listPrice), 1.0};
    db::Sql extra(con, QStringLiteral("SELECT xsdw, Price, hsbl FROM ypdw WHERE Ypid=:p"));
    extra.bind(QStringLiteral(":p"), item.code.trimmed()).exec();
    while (extra.next()) {
        const double ratio = std::round(extra.toDouble(QStringLiteral("hsbl")) * 10000.0) / 10000.0;
        if (ratio <= 0)
            continue; // a unit without a usable ratio cannot be sold
        out << SaleUnit{extra.trimmed(QStringLiteral("xsdw")), round3(extra.toDouble(QStringLiteral("Price"))), ratio};
    }
    return out;
}

// With unitsOf's order, one unit picks the base (index 0), while three units pick index 2, the
// last extra unit.
int defaultUnitIndex(int unitCount) { return unitCount < 2 ? 0 : unitCount - 1; }

// bb.zsl is the per-store stock sum that itemSearchSql joins in as bb.
const QString& itemSearchColumns()
{
    static const QString c = QStringLiteral("aa.Proid, aa.name, aa.xsj, aa.degree, bb.zsl, aa.standard, aa.sccj, aa.xmkc,"
                                            " aa.Skinid, aa.Usesl");
    return c;
}

void searchItems(const QSqlDatabase& con, QSqlQueryModel* model, const QString& text, const QString& kind,
                 const QString& storeCode)
{
    searchItemsShowing(con, model, itemSearchColumns(), text, kind, storeCode);
}

// Keeps items that are not stock-kept (xmkc false or null), and stock-kept ones only while their
// store total is above zero. Non-empty text must be contained in code, name, brife or BarCode,
// each under its own placeholder with the same pattern. Results are ordered by Usesl descending,
// then code.
QString itemSearchSql(const QSqlDatabase& con, const QString& columns, const QString& text, const QString& kind,
                      const QString& storeCode, QVariantMap* params)
{
    // The stock here is summed for each item the search keeps, not for every item of the store
    // before the search, over (CkNum, bh, kc): bb is a sub-select run for each item where the
    // engine joins one (the server, which would otherwise read the items twice and join them),
    // else the item again with its sum, which the embedded engine folds into the statement.
    const QString lateral = db::dialectFor(con).lateralJoin(
        QStringLiteral("SELECT SUM(k.kc) AS zsl FROM kcmx k WHERE k.CkNum=:ck AND k.bh=aa.Proid"), QStringLiteral("bb"));
    // An empty lateral string means the dialect has no lateral join, and the derived table bb is
    // used in its place.
    QString sql = QStringLiteral("SELECT ") + columns
        + (lateral.isEmpty() ? QStringLiteral(" FROM product aa JOIN (SELECT p.Proid AS bh,"
                                              " (SELECT SUM(k.kc) FROM kcmx k WHERE k.CkNum=:ck AND k.bh=p.Proid) AS zsl"
                                              " FROM product p) bb ON bb.bh=aa.Proid")
                             : QStringLiteral(" FROM product aa") + lateral)
        + QStringLiteral(" WHERE (aa.xmkc=:no OR aa.xmkc IS NULL OR bb.zsl>0)");
    params->insert(QStringLiteral(":ck"), storeCode);
    params->insert(QStringLiteral(":no"), false);
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        sql += QStringLiteral(" AND (%1 OR %2 OR %3 OR %4)")
                   .arg(db::likeCi(con, QStringLiteral("aa.Proid"), QStringLiteral(":t1"), t),
                        db::likeCi(con, QStringLiteral("aa.name"), QStringLiteral(":t2"), t),
                        db::likeCi(con, QStringLiteral("aa.brife"), QStringLiteral(":t3"), t),
                        db::likeCi(con, QStringLiteral("aa.BarCode"), QStringLiteral(":t4"), t));
        const QString pat = db::containsPattern(t);
        for (const char* k : {":t1", ":t2", ":t3", ":t4"})
            params->insert(QString::fromLatin1(k), pat);
    }
    // The kind filter is a case-insensitive contains match on Skinid, not an exact match.
    if (!kind.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND ") + db::likeCi(con, QStringLiteral("aa.Skinid"), QStringLiteral(":kind"), kind.trimmed());
        params->insert(QStringLiteral(":kind"), db::containsPattern(kind.trimmed()));
    }
    return sql + QStringLiteral(" ORDER BY aa.Usesl DESC, aa.Proid");
}

void searchItemsShowing(const QSqlDatabase& con, QSqlQueryModel* model, const QString& columns, const QString& text,
                        const QString& kind, const QString& storeCode)
{
    QVariantMap params;
    const QString sql = itemSearchSql(con, columns, text, kind, storeCode, &params);
    db::fillModel(con, model, sql, params);
}

// The picker shows the first hundred clients found.
constexpr int kPickerRows = 100;

// Empty text returns the first 100 clients by Empcjsj, then Empid. With no narrowing, the column
// match goes straight into the WHERE clause. Otherwise the narrowed source is cut to 100 before
// the join, and both paths share the same order.
QString clientSearchSql(const QSqlDatabase& con, const QString& text, QVariantMap* params)
{
    const QString cols = QStringLiteral("e.Empid,e.Empcode,e.Empname,e.EmpSex,e.EmpPhone,e.Emptel,e.Empdz");
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("SELECT %1 FROM Emp_jbzl e ORDER BY e.Empcjsj ASC, e.Empid LIMIT %2").arg(cols).arg(kPickerRows);
    const db::SearchNarrowing n = clientsearch::narrowing(con, t, kPickerRows);
    if (n == db::SearchNarrowing::None)
        return QStringLiteral("SELECT %1 FROM Emp_jbzl e WHERE %2 ORDER BY e.Empcjsj ASC, e.Empid LIMIT %3")
            .arg(cols, clientsearch::columnsMatch(con, clientsearch::kPicker, t, params))
            .arg(kPickerRows);
    // The search text keeps each client's Empcjsj: a walk in that order stops at a hundred, and
    // only the hundred kept are joined to their clients.
    return QStringLiteral("SELECT %1 FROM (SELECT s.Empid, s.Empcjsj FROM %2 ORDER BY s.Empcjsj ASC, s.Empid LIMIT %3) k"
                          " CROSS JOIN Emp_jbzl e WHERE e.Empid=k.Empid ORDER BY k.Empcjsj ASC, k.Empid")
        .arg(cols, clientsearch::from(con, t, clientsearch::kPicker, n, params, false))
        .arg(kPickerRows);
}

void searchClients(const QSqlDatabase& con, QSqlQueryModel* model, const QString& text)
{
    QVariantMap params;
    const QString sql = clientSearchSql(con, text, &params);
    db::fillModel(con, model, sql, params);
}

// Only staff whose ygzw contains a fixed pattern are listed. Non-empty text must be contained in
// one of five columns, bound as :c0 to :c4, and at most 100 rows come back, ordered by yggh.
void searchDoctors(const QSqlDatabase& con, QSqlQueryModel* model, const QString& text)
{
    QString sql = QStringLiteral("SELECT yggh,ygxm FROM ygzl WHERE ") + db::likeCi(con, QStringLiteral("ygzw"), QStringLiteral(":zw"));
    QVariantMap params{{QStringLiteral(":zw"), db::containsPattern(QStringLiteral("JS"))}};
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        const QStringList cols{QStringLiteral("yggh"), QStringLiteral("ygxm"), QStringLiteral("ygphone"),
                               QStringLiteral("ygtel"), QStringLiteral("ygjp")};
        QStringList parts;
        for (int i = 0; i < cols.size(); ++i) {
            const QString p = QStringLiteral(":c%1").arg(i);
            parts << db::likeCi(con, cols[i], p);
            params.insert(p, db::containsPattern(t));
        }
        sql += QStringLiteral(" AND (") + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    sql += QStringLiteral(" ORDER BY yggh LIMIT 100");
    db::fillModel(con, model, sql, params);
}

// Uses the same ygzw restriction as searchDoctors, so a code outside it is not found. name may be
// null when only existence is wanted.
bool findDoctor(const QSqlDatabase& con, const QString& code, QString* name)
{
    db::Sql q(con, QStringLiteral("SELECT ygxm FROM ygzl WHERE yggh=:g AND ")
                       + db::likeCi(con, QStringLiteral("ygzw"), QStringLiteral(":zw")) + QStringLiteral(" LIMIT 1"));
    q.bind(QStringLiteral(":g"), code).bind(QStringLiteral(":zw"), db::containsPattern(QStringLiteral("JS"))).exec();
    if (!q.next())
        return false;
    if (name)
        *name = q.trimmed(QStringLiteral("ygxm"));
    return true;
}

// Returns false when no client has this id, and name may be null when only existence is wanted.
bool findClient(const QSqlDatabase& con, const QString& clientId, QString* name)
{
    db::Sql q(con, QStringLiteral("SELECT Empname FROM Emp_jbzl WHERE Empid=:k"));
    q.bind(QStringLiteral(":k"), clientId).exec();
    if (!q.next())
        return false;
    if (name)
        *name = q.trimmed(QStringLiteral("Empname"));
    return true;
}

} // namespace pricing
