#include "frontdesk/Checkout.h"

#include "model/Levels.h"
#include "core/IMCode.h"
#include "core/Pdm.h"
#include "core/RightNames.h"
#include "core/Session.h"
#include "model/ChargeLine.h"
#include "core/DbFailure.h"
#include "db/LockOrder.h"
#include "platform/db/Dialect.h"
#include "platform/db/Locks.h"
#include "platform/db/Sql.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace checkout {

namespace {

// The shortest decimal form of an amount: "13", "12.4", "12.34".
QString shortest(Money m)
{
    const std::int64_t c = m.cents();
    if (c % 100 == 0)
        return QString::number(c / 100);
    QString t = m.toString();
    if (c % 10 == 0)
        t.chop(1);
    return t;
}

// An amount with a fixed number of decimals (0 or 1), exact.
QString fixed(Money m, int decimals)
{
    const std::int64_t c = m.cents();
    const std::int64_t a = c < 0 ? -c : c;
    const QString sign = c < 0 ? QStringLiteral("-") : QString();
    if (decimals == 0)
        return sign + QString::number(a / 100);
    return sign + QStringLiteral("%1.%2").arg(a / 100).arg((a % 100) / 10);
}

} // namespace

Rounded roundDue(Money due, const sysparams::Rounding& r)
{
    std::int64_t step = 0;
    switch (r.to) {
    case sysparams::RoundTo::Fen:
        return {due, due.toString()};
    case sysparams::RoundTo::Jiao:
        step = 10;
        break;
    case sysparams::RoundTo::Yuan:
        step = 100;
        break;
    }

    const std::int64_t c = due.cents();
    const std::int64_t size = c < 0 ? -c : c;
    const std::int64_t down = size / step * step;
    const std::int64_t rest = size % step;
    const auto withSign = [c](std::int64_t v) { return Money::fromCents(c < 0 ? -v : v); };
    switch (r.way) {
    case sysparams::RoundWay::Up:
        return rest != 0 ? Rounded{withSign(down + step), shortest(withSign(down + step))} : Rounded{due, due.toString()};
    case sysparams::RoundWay::CutOff:
        return {withSign(down), shortest(withSign(down))};
    case sysparams::RoundWay::HalfUp:
    case sysparams::RoundWay::Unset:
        break;
    }
    const Money amount = withSign(rest * 2 >= step ? down + step : down);
    return {amount, fixed(amount, step == 10 ? 1 : 0)};
}

std::int64_t pointsFor(Money due, bool pointsOn, int pointsRate)
{
    if (!pointsOn || pointsRate <= 0)
        return 0;
    // Truncated toward zero, in whole cents.
    return due.cents() / (std::int64_t(pointsRate) * 100);
}

namespace {
// The three payment methods in their slots' order.
const QString kMethodSlotsSql = QStringLiteral(
    "SELECT Fkfsmc, fkfspl, FKbm FROM Fkfs WHERE Fkfsqy=:qy AND xtmr=:mr ORDER BY fkfspl, FKbm LIMIT 3");
QVariantMap methodSlotsParams() { return {{QStringLiteral(":qy"), QStringLiteral("启用")}, {QStringLiteral(":mr"), false}}; }

QStringList filledSlots(QStringList names)
{
    while (names.size() < 3)
        names << QString();
    return names;
}
} // namespace

QStringList methodSlots(const QSqlDatabase& con)
{
    QStringList names;
    db::Sql q(con, kMethodSlotsSql);
    const QVariantMap params = methodSlotsParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    while (q.next())
        names << q.trimmed(QStringLiteral("Fkfsmc"));
    return filledSlots(names);
}

void readTill(const QSqlDatabase& con, sysparams::Rounding* rounding, QStringList* methods)
{
    // The rounding row beside each method (or alone), in one statement.
    db::Sql q(con, QStringLiteral("SELECT r.found, r.Zmvalue, r.Zmvalue1, m.FKbm, m.Fkfsmc FROM (SELECT 1 AS one) o"
                                  " LEFT JOIN (%1) r ON 1=1 LEFT JOIN (%2) m ON 1=1 ORDER BY m.fkfspl, m.FKbm")
                       .arg(sysparams::dueRoundingSql(), kMethodSlotsSql));
    QVariantMap params = methodSlotsParams();
    params.insert(sysparams::dueRoundingParams());
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    QStringList names;
    *rounding = sysparams::Rounding();
    for (bool first = true; q.next(); first = false) {
        if (first && !q.value(QStringLiteral("found")).isNull())
            *rounding = sysparams::roundingOf(q.str(QStringLiteral("Zmvalue")), q.str(QStringLiteral("Zmvalue1")));
        if (!q.value(QStringLiteral("FKbm")).isNull())
            names << q.trimmed(QStringLiteral("Fkfsmc"));
    }
    *methods = filledSlots(names);
}

} // namespace checkout

namespace {

using dbfailure::Refusal;

// The settlement's refusals: the bill that could not be written as it was copied (its lines
// changed meanwhile) fails as a refused database step does, and the question about a card
// payment beyond the balance stands at the card box.
Refusal billFailed(const QString& message)
{
    Refusal failed(message);
    failed.byDatabase = true;
    return failed;
}

Refusal overdraftQuestion() { return Refusal(Checkout::msgOverdraft(), Checkout::Field::Card); }

Checkout::Outcome::Status statusOf(const Refusal& r)
{
    if (r.byDatabase)
        return Checkout::Outcome::Failed;
    return r.fieldAs<Checkout::Field>() == Checkout::Field::Card ? Checkout::Outcome::NeedsOverdraftConfirm
                                                                 : Checkout::Outcome::Refused;
}

Checkout::Field methodField(int i)
{
    return i == 0 ? Checkout::Field::Method1 : i == 1 ? Checkout::Field::Method2 : Checkout::Field::Method3;
}

struct ClientRow {
    bool found = false;
    Money balance;
    bool balanceIsAmount = true; // false: the balance lies beyond the largest amount (read as 0)
    bool earnsPoints = false;
    Money points;                // Empjf, the points held
    bool pointsIsAmount = true;  // false: the points lie beyond the largest amount (read as 0)
};

// Why the bill cannot be booked on the client's row (empty: it can): the card's share would take
// the balance, or the bill's points the client's points, beyond the largest amount, which no
// later checkout could then read. Twin: the card_range and points_range refusals of
// checkout_settle (db/server_routines.sql).
QString rangeRefusal(const ClientRow& c, Money card, std::int64_t points)
{
    if (!(c.balance - card).isAmount())
        return Checkout::msgCardBeyondRange();
    // Whole points no larger than the due in cents: as cents, they fit.
    if (c.earnsPoints && points != 0 && (!c.pointsIsAmount || !(c.points + Money::fromCents(points * 100)).isAmount()))
        return Checkout::msgPointsBeyondRange();
    return QString();
}

// With `hold` (inside the settlement) the client's row stays locked until the bill is written.
ClientRow readClient(const QSqlDatabase& con, const QString& clientId, bool hold = false)
{
    ClientRow c;
    db::Sql q(con, QStringLiteral("SELECT Empje, EmpKJF, Empjf FROM Emp_jbzl WHERE Empid=:id")
                       + (hold ? db::forUpdate(con) : QString()));
    q.bind(QStringLiteral(":id"), clientId).exec();
    if (q.next()) {
        c.found = true;
        c.balance = Money::fromVariant(q.value(QStringLiteral("Empje")), &c.balanceIsAmount);
        c.earnsPoints = q.toBool(QStringLiteral("EmpKJF"));
        c.points = Money::fromVariant(q.value(QStringLiteral("Empjf")), &c.pointsIsAmount);
    }
    return c;
}

} // namespace

Checkout::Checkout(TFdm& dm, const Session& session)
    : m_dm(dm), m_con(dm.ADOCon), m_operator(session.OperatorCode), m_station(session.StationCode),
      m_maySettle(session.Rights.has(rights::kCheckout)), m_pointsOn(session.PointsOn), m_pointsRate(session.PointsRate)
{
    m_scratch = session.ScratchTable.trimmed();
    if (m_scratch.isEmpty())
        m_scratch = chargeline::scratchTableName(m_operator);
    checkout::readTill(m_con, &m_rounding, &m_methods);
}

bool Checkout::isWalkIn() const { return m_clientId == chargeline::kWalkInId; }

namespace {

// A line of an opened checkout, with the rule of the client's level for its item.
struct OpenedLine {
    QString pkid, item, kind;
    double listPrice = 0, quantity = 0, unitRatio = 1;
    Money amount;
    levels::Rule rule;
};

OpenedLine openedLine(const db::Sql& q)
{
    OpenedLine l;
    l.pkid = q.trimmed(QStringLiteral("Pkid"));
    l.item = q.trimmed(QStringLiteral("xmbm"));
    l.kind = q.trimmed(QStringLiteral("xfjc"));
    l.listPrice = q.toDouble(QStringLiteral("xsdj"));
    l.quantity = q.toDouble(QStringLiteral("xssl"));
    l.unitRatio = q.toDouble(QStringLiteral("Hsbl"));
    l.amount = q.money(QStringLiteral("xfje"));
    return l;
}

// The client's pending lines copied into the scratch table and read back, each with its level
// rule (read at once); count-package lines are paid by their uses and get none. Twin:
// checkout_open in db/server_routines.sql; a change here is a change there.
QList<OpenedLine> copyPending(const QSqlDatabase& con, const QString& scratch, const QString& clientId,
                              const QString& operatorCode)
{
    chargeline::pendingToScratch(con, scratch, clientId, operatorCode);
    QList<OpenedLine> lines;
    {
        db::Sql q(con, QStringLiteral("SELECT Pkid, xmbm, xfjc, xsdj, xssl, xfje, Hsbl FROM %1 ORDER BY Pkid").arg(scratch));
        q.exec();
        while (q.next())
            lines.append(openedLine(q));
    }
    const QString level = levels::clientLevel(con, clientId);
    QStringList items;
    for (const OpenedLine& l : lines)
        if (l.kind != chargeline::kCount)
            items << l.item;
    const QHash<QString, levels::Rule> rules = level.isEmpty() ? QHash<QString, levels::Rule>()
                                                               : levels::rulesFor(con, level, items);
    for (OpenedLine& l : lines)
        if (l.kind != chargeline::kCount)
            l.rule = rules.value(l.item);
    return lines;
}

// The same in one call of the server's routine, which returns each line with its rule.
QList<OpenedLine> copyPendingOnServer(const QSqlDatabase& con, const QString& scratch, const QString& clientId,
                                      const QString& operatorCode)
{
    const std::unique_ptr<db::Sql> call = Checkout::serverOpenCall(con, scratch, clientId, operatorCode);
    call->exec();
    QList<OpenedLine> lines;
    while (call->next()) {
        OpenedLine l = openedLine(*call);
        if (l.kind != chargeline::kCount)
            l.rule = levels::ruleFromRow(*call);
        lines.append(l);
    }
    return lines;
}

} // namespace

std::unique_ptr<db::Sql> Checkout::serverOpenCall(const QSqlDatabase& con, const QString& scratch,
                                                  const QString& clientId, const QString& operatorCode)
{
    // Of the walk-in client only this desk's lines: the desk pendingOf() names, none for any
    // other client.
    QVariantMap pending;
    chargeline::pendingOf(clientId, operatorCode, &pending);
    auto call = std::make_unique<db::Sql>(con, QStringLiteral(
        "SELECT Pkid, xmbm, xfjc, xsdj, xssl, xfje, Hsbl, zkmxcode, xmbl, xmhyj, xmdzzt"
        " FROM checkout_open(:scratch,:columns,:client,:desk)"));
    call->bind(QStringLiteral(":scratch"), scratch)
        .bind(QStringLiteral(":columns"), chargeline::columnList())
        .bind(QStringLiteral(":client"), pending.value(QStringLiteral(":pendingClient")));
    if (const QVariant desk = pending.value(QStringLiteral(":pendingDesk")); desk.isValid())
        call->bind(QStringLiteral(":desk"), desk);
    else
        call->bindNull(QStringLiteral(":desk"));
    return call;
}

bool Checkout::open(const QString& clientId, const QString& clientName, const QString& doctorLabel, QString* error)
{
    m_opened = false;
    m_clientId = clientId.trimmed();
    m_clientName = clientName.trimmed();
    m_doctorLabel = doctorLabel;
    m_lineIds.clear();
    m_totals = CheckoutTotals();
    const auto refused = dbfailure::attempt("checkout opening", msgOpenFailed(), m_con, [&] {
        if (!db::isSafeIdentifier(m_scratch))
            throw db::DbError(QStringLiteral("bad scratch table name"), QSqlError(), false, false);
        // The scratch table is this connection's own: on the server its copy is one call, and
        // the prices one statement, with no transaction around them.
        const bool onServer = db::dialectFor(m_con).runsSavesAsRoutines();
        std::optional<db::Transaction> t;
        if (!onServer)
            t.emplace(m_con);
        QList<OpenedLine> lines = onServer ? copyPendingOnServer(m_con, m_scratch, m_clientId, m_operator)
                                           : copyPending(m_con, m_scratch, m_clientId, m_operator);
        QList<std::pair<QString, levels::Priced>> priced;
        for (OpenedLine& l : lines) {
            m_lineIds << l.pkid;
            if (l.rule.kind == levels::Rule::None)
                continue;
            const levels::Priced p = levels::applyRule(l.rule, l.listPrice, l.quantity, l.unitRatio);
            priced.append({l.pkid, p});
            l.amount = p.amount;
        }
        writePrices(priced);
        if (t)
            t->commit();

        // A line's list amount or the bill's sums beyond the largest amount cannot be booked:
        // validate() refuses such a bill.
        m_tooLarge = false;
        for (const OpenedLine& l : lines) {
            bool fits = true;
            m_totals.total += Money::fromDouble(l.listPrice * l.quantity, &fits);
            m_totals.dueBefore += l.amount;
            m_tooLarge = m_tooLarge || !fits;
        }
        for (const Money m : {m_totals.total, m_totals.dueBefore})
            m_tooLarge = m_tooLarge || m.cents() > Money::kMaxCents || m.cents() < -Money::kMaxCents;
        m_totals.discount = m_totals.total - m_totals.dueBefore;
        const checkout::Rounded r = checkout::roundDue(m_totals.dueBefore, m_rounding);
        m_totals.due = r.amount;
        m_totals.dueText = r.text;
        m_totals.rounding = m_totals.dueBefore - m_totals.due;
    });
    if (refused) {
        m_lineIds.clear();
        m_totals = CheckoutTotals();
        if (error)
            *error = refused->message;
        return false;
    }
    m_opened = true;
    return true;
}

// The priced lines written to the scratch table, a bounded number of lines per statement.
void Checkout::writePrices(const QList<std::pair<QString, levels::Priced>>& priced)
{
    constexpr int kPerStatement = 64;
    for (int from = 0; from < priced.size(); from += kPerStatement) {
        const int n = std::min<int>(kPerStatement, priced.size() - from);
        // Room for a power of two of lines, the last line repeated to fill it: a few texts serve
        // every bill and stay prepared on the connection.
        int size = 1;
        while (size < n)
            size *= 2;
        QString ratio, price, amount, ids;
        for (int i = 0; i < size; ++i) {
            const QString id = QStringLiteral(":i%1").arg(i);
            ratio += QStringLiteral(" WHEN %1 THEN CAST(:r%2 AS NUMERIC)").arg(id).arg(i);
            price += QStringLiteral(" WHEN %1 THEN CAST(:p%2 AS NUMERIC)").arg(id).arg(i);
            amount += QStringLiteral(" WHEN %1 THEN CAST(:a%2 AS NUMERIC)").arg(id).arg(i);
            ids += (i ? QStringLiteral(",") : QString()) + id;
        }
        db::Sql q(m_con, QStringLiteral("UPDATE %1 SET dzbl=CASE Pkid%2 END, dqdj=CASE Pkid%3 END, xfje=CASE Pkid%4 END"
                                        " WHERE Pkid IN (%5)")
                             .arg(m_scratch, ratio, price, amount, ids));
        for (int i = 0; i < size; ++i) {
            const auto& [pkid, p] = priced.at(from + std::min(i, n - 1));
            q.bind(QStringLiteral(":i%1").arg(i), pkid)
                .bind(QStringLiteral(":r%1").arg(i), p.ratio)
                .bind(QStringLiteral(":p%1").arg(i), p.unitPrice)
                .bind(QStringLiteral(":a%1").arg(i), p.amount);
        }
        q.exec();
    }
}

Checkout::Outcome Checkout::checkPayments(const CheckoutPayments& p) const
{
    Outcome o;
    o.status = Outcome::Refused;
    o.change = p.tendered - p.cash;
    if (!m_opened || m_lineIds.isEmpty()) {
        o.message = msgNoLines();
        return o;
    }
    if (m_tooLarge) {
        o.message = msgAmountTooLarge();
        return o;
    }
    // Every payment is an amount received; none may be negative.
    const std::array<std::pair<Money, Field>, 5> paid{{{p.card, Field::Card},
                                                        {p.methods[0], Field::Method1},
                                                        {p.methods[1], Field::Method2},
                                                        {p.methods[2], Field::Method3},
                                                        {p.cash, Field::Cash}}};
    for (const auto& [amount, field] : paid)
        if (amount < Money()) {
            o.message = msgBadAmount();
            o.field = field;
            return o;
        }
    for (int i = 0; i < 3; ++i)
        if (!p.methods[i].isZero() && m_methods.value(i).isEmpty()) {
            o.message = msgUnnamedMethod();
            o.field = methodField(i);
            return o;
        }
    if (isWalkIn() && !p.card.isZero()) {
        o.message = msgWalkInCard();
        o.field = Field::Card;
        return o;
    }
    if (p.sum() < m_totals.due) {
        o.message = msgPaymentShort();
        return o;
    }
    // The payments recorded add up to the amount due; change comes out of the tendered amount.
    if (p.sum() > m_totals.due) {
        o.message = msgPaymentOver();
        o.field = Field::Cash;
        return o;
    }
    if (p.tendered < p.cash) {
        o.message = msgTenderedShort();
        o.field = Field::Tendered;
        return o;
    }
    o.status = Outcome::Ok;
    return o;
}

Checkout::Outcome Checkout::validate(const CheckoutPayments& p) const
{
    Outcome o = checkPayments(p);
    if (o.status != Outcome::Ok)
        return o;
    if (!isWalkIn()) {
        const ClientRow c = readClient(m_con, m_clientId);
        if (!c.found) {
            o.status = Outcome::Refused;
            o.message = msgNoClient();
            return o;
        }
        // A failure as the settlement itself would meet it, on either engine (lockClientForUpdate).
        if (!c.balanceIsAmount) {
            o.status = Outcome::Failed;
            o.message = msgBalanceOutOfRange();
            return o;
        }
        if (const QString refusal = rangeRefusal(c, p.card, billPoints()); !refusal.isEmpty()) {
            o.status = Outcome::Refused;
            o.message = refusal;
            return o;
        }
        o.balance = c.balance;
        if (p.card > c.balance && p.card > Money()) {
            o.status = Outcome::NeedsOverdraftConfirm;
            o.message = msgOverdraft();
            o.field = Field::Card;
            return o;
        }
    }
    return o;
}

// A refusal raised by the server's settlement routine, as the steps below raise it.
[[noreturn]] static void throwRoutineRefusal(const QString& reason)
{
    if (reason == QLatin1String("no_client"))
        throw Refusal(Checkout::msgNoClient());
    if (reason == QLatin1String("overdraft"))
        throw overdraftQuestion();
    if (reason == QLatin1String("lines_changed"))
        throw billFailed(Checkout::msgLinesChanged());
    if (reason == QLatin1String("balance_range"))
        throw billFailed(Checkout::msgBalanceOutOfRange());
    if (reason == QLatin1String("card_range"))
        throw Refusal(Checkout::msgCardBeyondRange());
    if (reason == QLatin1String("points_range"))
        throw Refusal(Checkout::msgPointsBeyondRange());
    throw billFailed(Checkout::msgFailed());
}

// The log line of a card payment beyond the balance: bill, client name, client id, balance,
// card payment, overdraft, each amount in the "0.00" form. The server's routine writes it from
// this same text (serverSettleCall; checkout_settle in db/server_routines.sql).
static const QString kOverdraftLogText = QStringLiteral("账单%1客户%2[%3]储值卡余额%4,刷卡%5,透支%6");

// Draws the bill number and reads the server's clock. Twin: the bill number and bill_time at the
// head of checkout_settle in db/server_routines.sql; a change here is a change there.
void Checkout::drawBill(Bill& bill, const QString& prefix)
{
    bill.no = m_dm.NextCode(QStringLiteral("Zdh"), QStringLiteral("Jzzd"), prefix, QStringLiteral("0000"));
    bill.time = m_dm.ServerNow(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Locks the client's row for update and reads it; the row is held for the rest of the bill
// before any line is taken: a record void of this client (which holds the same row) is either
// done, and its lines are gone, or waits and then finds them settled (db/LockOrder.h, level 2).
// Twin: the client's row held in checkout_settle (db/server_routines.sql), its refusals raised
// as no_client, balance_range, card_range, points_range and overdraft; a change here is a change
// there.
void Checkout::lockClientForUpdate(Bill& bill, const CheckoutPayments& p, bool overdraftConfirmed,
                                   std::int64_t points)
{
    const ClientRow client = readClient(m_con, m_clientId, true);
    if (!client.found)
        throw Refusal(msgNoClient());
    // A balance beyond the largest amount can neither be shown, nor compared, nor debited.
    if (!client.balanceIsAmount)
        throw billFailed(msgBalanceOutOfRange());
    bill.balance = client.balance;
    bill.earnsPoints = client.earnsPoints;
    if (const QString refusal = rangeRefusal(client, p.card, points); !refusal.isEmpty())
        throw Refusal(refusal);
    if (p.card > client.balance && p.card > Money() && !overdraftConfirmed)
        throw overdraftQuestion();
}

// Takes the copied lines off the pending lines and moves them, stamped with the bill, to the
// settled lines. Twin: the lines' step of checkout_settle (db/server_routines.sql); a change here
// is a change there.
void Checkout::moveLines(const Bill& bill)
{
    const QString S = m_scratch;
    // The scratch table still holds exactly the lines copied when the checkout opened.
    QStringList inScratch;
    {
        db::Sql q(m_con, QStringLiteral("SELECT Pkid FROM %1").arg(S));
        q.exec();
        while (q.next())
            inScratch << q.trimmed(QStringLiteral("Pkid"));
    }
    QStringList expected = m_lineIds;
    std::sort(inScratch.begin(), inScratch.end());
    std::sort(expected.begin(), expected.end());
    if (inScratch != expected)
        throw billFailed(msgLinesChanged());

    // Each line only while it is still pending unchanged; a line another station settled,
    // deleted or replaced meanwhile fails the bill. Lines added meanwhile are not in the copy
    // and stay pending.
    db::Sql del(m_con, QStringLiteral("DELETE FROM Tlbxf WHERE EXISTS (SELECT 1 FROM %1 s WHERE s.Pkid=Tlbxf.Pkid"
                                      " AND s.khbh=Tlbxf.khbh AND s.xmbm=Tlbxf.xmbm AND s.xssl=Tlbxf.xssl"
                                      " AND s.xsdj=Tlbxf.xsdj AND COALESCE(s.xfjc,'')=COALESCE(Tlbxf.xfjc,''))")
                           .arg(S));
    del.exec();
    if (del.rowsAffected() != m_lineIds.size())
        throw billFailed(msgLinesChanged());

    db::Sql(m_con, QStringLiteral("UPDATE %1 SET JZdh=:zdh, rjxf=:rjxf, jzsj=:jzsj, jbsj=:jbsj, jbbc=:jbbc,"
                                  " xmjp=:xmjp, khbh=:khbh, khxm=:khxm")
                       .arg(S))
        .bind(QStringLiteral(":zdh"), bill.no)
        .bind(QStringLiteral(":rjxf"), bill.time)
        .bind(QStringLiteral(":jzsj"), bill.time)
        .bind(QStringLiteral(":jbsj"), bill.time)
        .bind(QStringLiteral(":jbbc"), QStringLiteral(""))
        .bind(QStringLiteral(":xmjp"), bill.pinyin)
        .bind(QStringLiteral(":khbh"), m_clientId)
        .bind(QStringLiteral(":khxm"), m_clientName)
        .exec();
    if (chargeline::scratchToSettled(m_con, S) != m_lineIds.size())
        throw billFailed(msgFailed());
}

// Takes the uses of the bill's count lines off the client's count packages: the operator's
// work rows, then each item's uses less the summed quantity of the bill's count lines of that
// item (on one package row per item). Twin: the count packages' step of checkout_settle
// (db/server_routines.sql); a change here is a change there.
void Checkout::takeUses()
{
    const QString S = m_scratch;
    db::Sql(m_con, QStringLiteral("DELETE FROM TLbxf_Temp WHERE lbxfUser=:u")).bind(QStringLiteral(":u"), m_operator).exec();
    db::Sql(m_con, QStringLiteral("INSERT INTO TLbxf_Temp(Lbxfbm,Lbxfid,lbxfsl,lbxfUser)"
                                  " SELECT xmbm, khbh, SUM(xssl), CAST(:u AS VARCHAR(50)) FROM %1"
                                  " WHERE xfjc=:jc GROUP BY xmbm, khbh")
                       .arg(S))
        .bind(QStringLiteral(":u"), m_operator)
        .bind(QStringLiteral(":jc"), chargeline::kCount)
        .exec();
    db::Sql(m_con, QStringLiteral("UPDATE Emp_JcXm SET JcXmcm=ROUND(COALESCE(JcXmcm,0)-(SELECT SUM(s.xssl) FROM %1 s"
                                  " WHERE s.xfjc=:jc AND s.xmbm=Emp_JcXm.JcXmbm),5)"
                                  " WHERE JcXmid IN (SELECT MIN(e.JcXmid) FROM Emp_JcXm e WHERE e.Jckhid=:id"
                                  " AND e.JcXmbm IN (SELECT s2.xmbm FROM %1 s2 WHERE s2.xfjc=:jc2) GROUP BY e.JcXmbm)")
                       .arg(S))
        .bind(QStringLiteral(":jc"), chargeline::kCount)
        .bind(QStringLiteral(":id"), m_clientId)
        .bind(QStringLiteral(":jc2"), chargeline::kCount)
        .exec();
}

// Writes the bill's row. Twin: the INSERT INTO Jzzd of checkout_settle (db/server_routines.sql).
void Checkout::writeBill(const Bill& bill, const CheckoutPayments& p)
{
    db::Sql(m_con, QStringLiteral("INSERT INTO Jzzd(Zdh,zdkhbh,zdkhxm,zdxmjp,Cfdh,xfje,yhje,zsje,mlje,ysje,ssje,zlje,"
                                  "jzbz,jzsj,Users,ZKms,jbsj,jbbc,Blh,rjsj,zdcwmc) VALUES(:Zdh,:zdkhbh,:zdkhxm,"
                                  ":zdxmjp,:Cfdh,:xfje,:yhje,:zsje,:mlje,:ysje,:ssje,:zlje,:jzbz,:jzsj,:Users,:ZKms,"
                                  ":jbsj,:jbbc,:Blh,:rjsj,:zdcwmc)"))
        .bind(QStringLiteral(":Zdh"), bill.no)
        .bind(QStringLiteral(":zdkhbh"), m_clientId)
        .bind(QStringLiteral(":zdkhxm"), m_clientName)
        .bind(QStringLiteral(":zdxmjp"), bill.pinyin)
        .bind(QStringLiteral(":Cfdh"), QStringLiteral(""))
        .bind(QStringLiteral(":xfje"), m_totals.total)
        .bind(QStringLiteral(":yhje"), m_totals.discount)
        .bind(QStringLiteral(":zsje"), Money())
        .bind(QStringLiteral(":mlje"), m_totals.rounding)
        .bind(QStringLiteral(":ysje"), m_totals.due)
        .bind(QStringLiteral(":ssje"), p.tendered)
        .bind(QStringLiteral(":zlje"), p.tendered - p.cash)
        .bind(QStringLiteral(":jzbz"), QStringLiteral(""))
        .bind(QStringLiteral(":jzsj"), bill.time)
        .bind(QStringLiteral(":Users"), m_operator)
        .bind(QStringLiteral(":ZKms"), QStringLiteral(""))
        .bind(QStringLiteral(":jbsj"), bill.time)
        .bind(QStringLiteral(":jbbc"), QStringLiteral("*"))
        .bind(QStringLiteral(":Blh"), QStringLiteral(""))
        .bind(QStringLiteral(":rjsj"), bill.time)
        .bind(QStringLiteral(":zdcwmc"), m_doctorLabel)
        .exec();
}

// Writes the payments, each non-zero one, card first and cash last; the card's share comes off
// the client's balance, and a share beyond the balance is logged. Twin: the payments' step of
// checkout_settle (db/server_routines.sql); a change here is a change there.
void Checkout::takePayments(const Bill& bill, const CheckoutPayments& p)
{
    auto pay = [&](const QString& name, Money amount) {
        db::Sql(m_con, QStringLiteral("INSERT INTO Fkmx(fkZdh,fkcode,fkmc,fkje,Fkkhbh,Fkkhxm,Fkxmjp,Created,Users,syd,"
                                      "symxbm,jbsj,jbbc,gzCode,gzxm) VALUES(:fkZdh,:fkcode,:fkmc,:fkje,:Fkkhbh,"
                                      ":Fkkhxm,:Fkxmjp,:Created,:Users,:syd,:symxbm,:jbsj,:jbbc,:gzCode,:gzxm)"))
            .bind(QStringLiteral(":fkZdh"), bill.no)
            .bind(QStringLiteral(":fkcode"), QStringLiteral(""))
            .bind(QStringLiteral(":fkmc"), name)
            .bind(QStringLiteral(":fkje"), amount)
            .bind(QStringLiteral(":Fkkhbh"), m_clientId)
            .bind(QStringLiteral(":Fkkhxm"), m_clientName)
            .bind(QStringLiteral(":Fkxmjp"), bill.pinyin)
            .bind(QStringLiteral(":Created"), bill.time)
            .bind(QStringLiteral(":Users"), m_operator)
            .bind(QStringLiteral(":syd"), m_station)
            .bind(QStringLiteral(":symxbm"), QStringLiteral("*"))
            .bind(QStringLiteral(":jbsj"), bill.time)
            .bind(QStringLiteral(":jbbc"), QStringLiteral("*"))
            .bind(QStringLiteral(":gzCode"), m_clientId)
            .bind(QStringLiteral(":gzxm"), m_clientName)
            .exec();
    };
    if (!isWalkIn() && !p.card.isZero()) {
        pay(checkout::kCardName, p.card);
        db::Sql upd(m_con, QStringLiteral("UPDATE Emp_jbzl SET Empxfsj=:d, Empje=ROUND(COALESCE(Empje,0)-:je,2)"
                                          " WHERE Empid=:id"));
        upd.bind(QStringLiteral(":d"), bill.time.date())
            .bind(QStringLiteral(":je"), p.card)
            .bind(QStringLiteral(":id"), m_clientId)
            .exec();
        if (upd.rowsAffected() != 1)
            throw Refusal(msgNoClient());
        if (p.card > bill.balance) {
            db::Sql(m_con, QStringLiteral("INSERT INTO xtrz(xtrz_Czy,xtrz_sj,xtrz_nr,xtrz_lb) VALUES(:czy,:sj,:nr,:lb)"))
                .bind(QStringLiteral(":czy"), m_operator)
                .bind(QStringLiteral(":sj"), bill.time)
                .bind(QStringLiteral(":nr"), kOverdraftLogText.arg(bill.no, m_clientName, m_clientId, bill.balance.toString(),
                                                                  p.card.toString(), (p.card - bill.balance).toString()))
                .bind(QStringLiteral(":lb"), checkout::kOverdraftLogKind)
                .exec();
        }
    }
    for (int i = 0; i < 3; ++i)
        if (!p.methods[i].isZero())
            pay(m_methods.value(i), p.methods[i]);
    if (!p.cash.isZero())
        pay(checkout::kCashName, p.cash);
}

// Books the bill's points for a client who earns them; returns the points booked. Twin: the
// points' step at the end of checkout_settle (db/server_routines.sql).
std::int64_t Checkout::bookPoints(const Bill& bill, std::int64_t points)
{
    if (points == 0 || !bill.earnsPoints)
        return 0;
    db::Sql upd(m_con, QStringLiteral("UPDATE Emp_jbzl SET Empjf=ROUND(COALESCE(Empjf,0)+:aa,2) WHERE Empid=:id AND EmpKJF=:ab"));
    upd.bind(QStringLiteral(":aa"), qlonglong(points)).bind(QStringLiteral(":id"), m_clientId).bind(QStringLiteral(":ab"), true).exec();
    if (upd.rowsAffected() != 1)
        return 0;
    db::Sql(m_con, QStringLiteral("INSERT INTO jfmx(jfzdh,Hyid,zdjf,Users,jfsj,jfsyd,jfbm,jfrj,jfjb,Jfjbbc)"
                                  " VALUES(:jfzdh,:Hyid,:zdjf,:Users,:jfsj,:jfsyd,:jfbm,:jfrj,:jfjb,:Jfjbbc)"))
        .bind(QStringLiteral(":jfzdh"), bill.no)
        .bind(QStringLiteral(":Hyid"), m_clientId)
        .bind(QStringLiteral(":zdjf"), qlonglong(points))
        .bind(QStringLiteral(":Users"), m_operator)
        .bind(QStringLiteral(":jfsj"), bill.time)
        .bind(QStringLiteral(":jfsyd"), m_station)
        .bind(QStringLiteral(":jfbm"), checkout::kPointsReason)
        .bind(QStringLiteral(":jfrj"), bill.time)
        .bind(QStringLiteral(":jfjb"), bill.time)
        .bind(QStringLiteral(":Jfjbbc"), QStringLiteral("*"))
        .exec();
    return points;
}

// The steps above as the server's routine takes them, in their order and with their locks, in
// one round trip (db/server_routines.sql).
std::unique_ptr<db::Sql> Checkout::serverSettleCall(const QSqlDatabase& con, const SettleValues& v)
{
    // The routine's log text takes the same places as the embedded engine's.
    QString logFormat = kOverdraftLogText;
    for (int i = 1; i <= 6; ++i)
        logFormat.replace(QStringLiteral("%%1").arg(i), QStringLiteral("%%1$s").arg(i));
    auto call = std::make_unique<db::Sql>(con, QStringLiteral(
        "SELECT bill_no, bill_time, balance, earns_points, points_booked FROM checkout_settle(:prefix,:scratch,:columns,:ids,:client,:khxm,:walkin,"
        ":confirmed,:card,:m1,:m2,:m3,:n1,:n2,:n3,:cash,:tendered,:total,:discount,:rounding,:due,:pinyin,:users,"
        ":station,:doctor,:points,:kind,:cardname,:cashname,:reason,:logkind,:logformat)"));
    const CheckoutPayments& p = v.payments;
    call->bind(QStringLiteral(":prefix"), v.prefix)
        .bind(QStringLiteral(":scratch"), v.scratch)
        .bind(QStringLiteral(":columns"), chargeline::columnList())
        .bind(QStringLiteral(":ids"), v.lineIds.join(QChar(0x1f)))
        .bind(QStringLiteral(":client"), v.clientId)
        .bind(QStringLiteral(":khxm"), v.clientName)
        .bind(QStringLiteral(":walkin"), v.walkIn)
        .bind(QStringLiteral(":confirmed"), v.overdraftConfirmed)
        .bind(QStringLiteral(":card"), p.card)
        .bind(QStringLiteral(":m1"), p.methods[0])
        .bind(QStringLiteral(":m2"), p.methods[1])
        .bind(QStringLiteral(":m3"), p.methods[2])
        .bind(QStringLiteral(":n1"), v.methods.value(0))
        .bind(QStringLiteral(":n2"), v.methods.value(1))
        .bind(QStringLiteral(":n3"), v.methods.value(2))
        .bind(QStringLiteral(":cash"), p.cash)
        .bind(QStringLiteral(":tendered"), p.tendered)
        .bind(QStringLiteral(":total"), v.totals.total)
        .bind(QStringLiteral(":discount"), v.totals.discount)
        .bind(QStringLiteral(":rounding"), v.totals.rounding)
        .bind(QStringLiteral(":due"), v.totals.due)
        .bind(QStringLiteral(":pinyin"), v.pinyin)
        .bind(QStringLiteral(":users"), v.operatorCode)
        .bind(QStringLiteral(":station"), v.station)
        .bind(QStringLiteral(":doctor"), v.doctorLabel)
        .bind(QStringLiteral(":points"), qlonglong(v.points))
        .bind(QStringLiteral(":kind"), chargeline::kCount)
        .bind(QStringLiteral(":cardname"), checkout::kCardName)
        .bind(QStringLiteral(":cashname"), checkout::kCashName)
        .bind(QStringLiteral(":reason"), checkout::kPointsReason)
        .bind(QStringLiteral(":logkind"), checkout::kOverdraftLogKind)
        .bind(QStringLiteral(":logformat"), logFormat);
    return call;
}

std::int64_t Checkout::settleOnServer(Bill& bill, const QString& prefix, const CheckoutPayments& p,
                                      bool overdraftConfirmed, std::int64_t points)
{
    SettleValues v;
    v.prefix = prefix;
    v.scratch = m_scratch;
    v.lineIds = m_lineIds;
    v.clientId = m_clientId;
    v.clientName = m_clientName;
    v.pinyin = bill.pinyin;
    v.doctorLabel = m_doctorLabel;
    v.operatorCode = m_operator;
    v.station = m_station;
    v.walkIn = isWalkIn();
    v.overdraftConfirmed = overdraftConfirmed;
    v.payments = p;
    v.methods = m_methods;
    v.totals = m_totals;
    v.points = points;
    const std::unique_ptr<db::Sql> callOwned = serverSettleCall(m_con, v);
    db::Sql& call = *callOwned;
    QString value;
    const QString refused = db::runRoutine(call, &value);
    if (!refused.isEmpty()) {
        if (!value.isEmpty())
            bill.balance = Money::fromString(value);
        throwRoutineRefusal(refused);
    }
    if (!call.next())
        throw billFailed(msgFailed());
    bill.no = call.trimmed(QStringLiteral("bill_no"));
    bill.time = call.dateTime(QStringLiteral("bill_time"));
    bill.balance = call.money(QStringLiteral("balance"));
    bill.earnsPoints = call.toBool(QStringLiteral("earns_points"));
    return call.value(QStringLiteral("points_booked")).toLongLong();
}

std::int64_t Checkout::billPoints() const
{
    return isWalkIn() ? 0 : checkout::pointsFor(m_totals.due, m_pointsOn, m_pointsRate);
}

Checkout::Outcome Checkout::settle(const CheckoutPayments& p, bool overdraftConfirmed)
{
    if (!m_maySettle) {
        Outcome refused;
        refused.status = Outcome::Refused;
        refused.message = rights::kMsgNoRight;
        return refused;
    }
    // The server's routine asks about the client and the card balance itself, with the client's
    // row held, and refuses as validate() does: there the read before it is left out. Each step
    // below and its twin in checkout_settle run the same rules; tests/frontdesk/tst_routinetwins
    // runs both forms on one server and compares every row they leave.
    const bool onServer = db::dialectFor(m_con).runsSavesAsRoutines();
    Outcome o = onServer ? checkPayments(p) : validate(p);
    if (o.status != Outcome::Ok && !(o.status == Outcome::NeedsOverdraftConfirm && overdraftConfirmed))
        return o;

    const QString prefix = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    const Money change = p.tendered - p.cash;
    // Points, for a client who earns them.
    const std::int64_t points = billPoints();
    const QString pinyin = PinyinCode(m_clientName, 2, 255);
    Bill bill;
    std::int64_t booked = 0;

    // On the server the settlement is one call of its routine, a transaction by itself.
    const auto save = onServer ? dbfailure::transactStatement : dbfailure::transact;
    const auto refused = save("checkout", msgFailed(), m_con, [&] {
        bill = Bill();
        bill.pinyin = pinyin;
        if (onServer) {
            booked = settleOnServer(bill, prefix, p, overdraftConfirmed, points);
            return;
        }
        drawBill(bill, prefix);
        if (!isWalkIn())
            lockClientForUpdate(bill, p, overdraftConfirmed, points);
        moveLines(bill);
        takeUses();
        writeBill(bill, p);
        takePayments(bill, p);
        booked = bookPoints(bill, points);
    });
    if (refused) {
        Outcome f;
        f.status = statusOf(*refused);
        f.message = refused->message;
        f.field = refused->fieldAs<Field>();
        f.change = change;
        // Only the question carries the balance it was asked about; a bill that failed or was
        // refused read none that stands (the server's routine rolled back says none either).
        if (f.status == Outcome::NeedsOverdraftConfirm)
            f.balance = bill.balance;
        return f;
    }

    // The copied lines are settled: this checkout has nothing more to bill.
    m_opened = false;
    o.status = Outcome::Ok;
    o.message.clear();
    o.field = Field::None;
    o.billNo = bill.no;
    o.billTime = bill.time;
    o.points = booked;
    o.change = change;
    o.balance = bill.balance;
    o.clientId = m_clientId;
    o.doctorLabel = m_doctorLabel;
    o.total = m_totals.total;
    o.discount = m_totals.discount;
    o.tendered = p.tendered;
    return o;
}

QString Checkout::msgPaymentShort() { return QStringLiteral("付款金额不足！"); }
QString Checkout::msgPaymentOver() { return QStringLiteral("付款金额超过当前应收,请修改付款金额！"); }
QString Checkout::msgTenderedShort() { return QStringLiteral("宾客支付金额不足！"); }
QString Checkout::msgNoClient() { return QStringLiteral("客户信息不存在！"); }
QString Checkout::msgOverdraft() { return QStringLiteral("储值卡金额不足，是否继续结账?"); }
QString Checkout::msgFailed() { return QStringLiteral("结账失败！"); }
QString Checkout::msgOpenFailed() { return QStringLiteral("读取结账信息失败！"); }
QString Checkout::msgLinesChanged() { return QStringLiteral("结账失败！结账项目已被其他收银点修改或结账,请重新结账！"); }
QString Checkout::msgUnnamedMethod() { return QStringLiteral("付款方式名称未定,不能进行付款！"); }
QString Checkout::msgWalkInCard() { return QStringLiteral("临时客户不能使用储值卡付款！"); }
QString Checkout::msgBadAmount() { return QStringLiteral("付款金额不能为负数！"); }
QString Checkout::msgNoLines() { return QStringLiteral("没有发现有结账的信息！"); }
QString Checkout::msgAmountTooLarge() { return QStringLiteral("账单金额超出允许范围，不能结账！"); }
QString Checkout::msgBalanceOutOfRange() { return msgFailed() + QStringLiteral("\n客户储值卡余额超出允许范围。"); }
QString Checkout::msgCardBeyondRange() { return msgFailed() + QStringLiteral("\n刷卡后客户储值卡余额超出允许范围。"); }
QString Checkout::msgPointsBeyondRange() { return msgFailed() + QStringLiteral("\n结账后客户积分超出允许范围。"); }
