/*
 * Keeps the cash book of income and expense entries in IODetail (its list query, the lists for its
 * boxes, the check and the save) and builds the per-item business statistics. For the statistics,
 * StatBuilder runs one INSERT ... SELECT per stock movement and figure into the work table
 * Bb_yytj, each filling a few columns per item and leaving the rest 0. One grouped SELECT then
 * sums those rows per item into StatRow values, and the transaction is rolled back.
 * BuildBusinessStatistics reads sales, purchases, losses and stocktakes by their positions 0 to 3
 * in movements(), so that order must hold.
 */
#include "frontdesk/CashBook.h"

#include "core/Pdm.h"
#include "model/Categories.h"
#include "core/DbFailure.h"
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"

#include <QMap>
#include <QRegularExpression>

namespace cashbook {

QStringList listTypes() { return {kAllTypes, kIncomeType, kExpenseType}; }

// The keyword is matched case-insensitively anywhere in the item name; any type other than income
// or expense, kAllTypes among them, adds no kind condition.
querygrid::Query listQuery(const QSqlDatabase& con, const ListFilter& f)
{
    querygrid::Query q;
    // Entries carry their date only; the end day is taken in whole.
    q.sql = QStringLiteral("SELECT * FROM IODetail WHERE created<=:aa AND created>=:ab");
    q.params.insert(QStringLiteral(":aa"), querygrid::bound(f.to, QTime(23, 59, 59)));
    q.params.insert(QStringLiteral(":ab"), querygrid::bound(f.from, QTime(0, 0, 0)));
    const QString keyword = f.keyword.trimmed();
    if (!keyword.isEmpty()) {
        q.sql += QStringLiteral(" AND ") + db::likeCi(con, QStringLiteral("name"), QStringLiteral(":ac"));
        q.params.insert(QStringLiteral(":ac"), db::containsPattern(keyword));
    }
    if (f.type == kIncomeType || f.type == kExpenseType) {
        q.sql += QStringLiteral(" AND kind=:ad");
        q.params.insert(QStringLiteral(":ad"), f.type == kIncomeType ? QStringLiteral("+") : QStringLiteral("-"));
    }
    q.sql += QStringLiteral(" ORDER BY created, code");
    return q;
}

// The names of one dictionary kind, trimmed, in the order of their codes.
QStringList itemNames(const QSqlDatabase& con, const QString& kind)
{
    QStringList out;
    db::Sql q(con, QStringLiteral("SELECT ZD_name FROM Info_ZD WHERE ZD_Kind=:k ORDER BY ZD_Code"));
    q.bind(QStringLiteral(":k"), kind).exec();
    while (q.next())
        out << q.trimmed(QStringLiteral("ZD_name"));
    return out;
}

QStringList handlerCodes(const QSqlDatabase& con)
{
    QStringList out;
    db::Sql q(con, QStringLiteral("SELECT user_bh FROM Users ORDER BY user_bh"));
    q.exec();
    while (q.next())
        out << q.trimmed(QStringLiteral("user_bh"));
    return out;
}

namespace {

// Only message and field are set; every other member keeps its default.
SaveResult refuse(const QString& message, Field field)
{
    SaveResult r;
    r.message = message;
    r.field = field;
    return r;
}

} // namespace

// The item is checked first, then the amount, then the handler, and only the first failure is
// reported with the field to focus. A zero amount passes and a negative one is refused; an expense
// is returned negated, so "12.50" as an expense gives -12.50.
SaveResult check(const EntryInput& in)
{
    if (in.item.trimmed().isEmpty())
        return refuse(in.expense ? QStringLiteral("费用项目不能为空！") : QStringLiteral("收入项目不能为空！"),
                      Field::Item);
    bool ok = false;
    // Anything beyond the largest amount is no amount (Money::fromString).
    const Money amount = Money::fromString(in.amountText, &ok);
    if (!ok || amount.cents() < 0)
        return refuse(QStringLiteral("非法的金额！"), Field::Amount);
    if (in.handler.trimmed().isEmpty())
        return refuse(QStringLiteral("经手人不能为空！"), Field::Handler);
    SaveResult r;
    r.ok = true;
    r.amount = in.expense ? -amount : amount;
    return r;
}

// Runs check again, so no caller can store an unchecked entry. A missing date means today and a
// blank remark is stored as "*".
SaveResult save(TFdm& dm, const EntryInput& in)
{
    SaveResult r = check(in);
    if (!r.ok)
        return r;
    const QDate date = in.date.isValid() ? in.date : QDate::currentDate();
    const QString remark = in.remark.trimmed().isEmpty() ? QStringLiteral("*") : in.remark;
    QString code;
    const auto refused = dbfailure::attempt("cash book entry save", QStringLiteral("操作失败！"), dm.ADOCon, [&] {
        // The code is drawn from the entry date as yyMMdd and inserted inside one transaction, so
        // taking the code and writing the row succeed or fail together; on failure the entry is
        // refused with no field to focus and code stays empty.
        dm.Transact([&] {
            code = dm.NextCode(QStringLiteral("code"), QStringLiteral("IODetail"), date.toString(QStringLiteral("yyMMdd")),
                               QStringLiteral("0000"));
            db::Sql(dm.ADOCon, QStringLiteral("INSERT INTO IODetail(code,name,created,reamark,jsr,je,kind) "
                                              "VALUES(:code,:name,:created,:reamark,:jsr,:je,:kind)"))
                .bind(QStringLiteral(":code"), code)
                .bind(QStringLiteral(":name"), in.item.trimmed())
                .bind(QStringLiteral(":created"), date)
                .bind(QStringLiteral(":reamark"), remark)
                .bind(QStringLiteral(":jsr"), in.handler.trimmed())
                .bind(QStringLiteral(":je"), r.amount)
                .bind(QStringLiteral(":kind"), in.expense ? QStringLiteral("-") : QStringLiteral("+"))
                .exec();
        });
    });
    if (refused)
        return refuse(refused->message, Field::None);
    r.code = code;
    return r;
}

// ---- Business statistics ----

namespace {

// The order here fixes both the column list and the value list of every statistics insert.
const QStringList& statColumns()
{
    static const QStringList c{
        QStringLiteral("code"), QStringLiteral("mc"),   QStringLiteral("dj"),   QStringLiteral("dw"),
        QStringLiteral("jp"),   QStringLiteral("sl"),   QStringLiteral("sr"),   QStringLiteral("cb"),
        QStringLiteral("lr"),   QStringLiteral("bysl"), QStringLiteral("byje"), QStringLiteral("bssl"),
        QStringLiteral("bsje"), QStringLiteral("kcsl"), QStringLiteral("kcje"), QStringLiteral("jhsl"),
        QStringLiteral("jhje"), QStringLiteral("thsl"), QStringLiteral("thje"), QStringLiteral("qckc"),
        QStringLiteral("qcje"), QStringLiteral("kcbssl"), QStringLiteral("kcbsje")};
    return c;
}

// A stock movement as the statistic reads it: where its rows come from, their quantity and
// value expressions, their time column, the warehouse condition, and whether they bring stock
// in (+1) or take it out (-1).
struct Movement {
    QString from;
    QString where;
    QString qty;
    QString amount;
    QString time;
    QString warehouse;
    int sign = 1;
};

// The movements the storeroom and the desk write. Purchases are receipt lines (kind 1); losses
// (kind 3) and requisitions (kind 5) take stock out at the item's cost price; a stocktake line
// (kind 4) holds the counted quantity and the quantity on record, its difference being the
// surplus or shortfall; a transfer (kind 2) moves stock between two warehouses and counts only
// when one warehouse is chosen; settled charge lines take their base quantity out.
QList<Movement> movements(bool oneWarehouse)
{
    // In the stocktake entry the counted quantity is hdmxsl and the recorded one hdmxdj: counted 8
    // against recorded 10 gives (8-10) = -2 with sign +1, so stock drops by 2.
    const QString hd = QStringLiteral("Hdmx, product");
    const QString hdJoin = QStringLiteral("hdmxbm=Proid AND ");
    QList<Movement> m{
        {QStringLiteral("lbxf, product"), QStringLiteral("xmbm=Proid"), QStringLiteral("Hssl"),
         QStringLiteral("Hssl*COALESCE(xmcb,cxj)"), QStringLiteral("jzsj"),
         QStringLiteral("(xmck=:ck OR lbxf.Kcid IN (SELECT kcmx.kcid FROM kcmx WHERE kcmx.CkNum=:ck2))"), -1},
        {hd, hdJoin + QStringLiteral("hdmxzl=1"), QStringLiteral("hdmxsl"), QStringLiteral("hdmxsl*hdmxdj"),
         QStringLiteral("hdmxsj"), QStringLiteral("hdmxck=:ck"), 1},
        {hd, hdJoin + QStringLiteral("hdmxzl IN (3,5)"), QStringLiteral("hdmxsl"), QStringLiteral("hdmxsl*cxj"),
         QStringLiteral("hdmxsj"), QStringLiteral("hdmxghbm=:ck"), -1},
        {hd, hdJoin + QStringLiteral("hdmxzl=4"), QStringLiteral("(hdmxsl-hdmxdj)"), QStringLiteral("(hdmxsl-hdmxdj)*cxj"),
         QStringLiteral("hdmxsj"), QStringLiteral("hdmxghbm=:ck"), 1}};
    // A transfer is counted out of its source warehouse (hdmxghbm) and into its target (hdmxck);
    // across all warehouses the two halves would cancel, so they are only added when one warehouse
    // is chosen.
    if (oneWarehouse) {
        m << Movement{hd, hdJoin + QStringLiteral("hdmxzl=2"), QStringLiteral("hdmxsl"), QStringLiteral("hdmxsl*cxj"),
                      QStringLiteral("hdmxsj"), QStringLiteral("hdmxghbm=:ck"), -1};
        m << Movement{hd, hdJoin + QStringLiteral("hdmxzl=2"), QStringLiteral("hdmxsl"), QStringLiteral("hdmxsl*cxj"),
                      QStringLiteral("hdmxsj"), QStringLiteral("hdmxck=:ck"), 1};
    }
    return m;
}

class StatBuilder {
public:
    // Both bounds are fixed once, the end at 23:59:59 of its day and the start at 00:00:00, and
    // every insert reuses them.
    StatBuilder(const QSqlDatabase& con, const StatOptions& o) : m_con(con), m_o(o)
    {
        m_end = querygrid::bound(o.to, QTime(23, 59, 59));
        m_start = querygrid::bound(o.from, QTime(0, 0, 0));
    }

    // One INSERT ... SELECT: one row per item of `from`/`where`, the given columns computed,
    // every other one 0. `warehouse` is the source's warehouse condition.
    void insert(const QString& from, const QString& where, const QString& warehouse, const QMap<QString, QString>& exprs,
                const QVariantMap& params = {})
    {
        QStringList values;
        // code, mc, dw and jp always come from the product; the other columns take the given
        // expression or 0.
        for (const QString& c : statColumns()) {
            if (c == QLatin1String("code"))
                values << QStringLiteral("Proid");
            else if (c == QLatin1String("mc"))
                values << QStringLiteral("product.name");
            else if (c == QLatin1String("dw"))
                values << QStringLiteral("product.degree");
            else if (c == QLatin1String("jp"))
                values << QStringLiteral("product.brife");
            else if (exprs.contains(c))
                values << exprs.value(c);
            else
                values << QStringLiteral("0");
        }
        QString sql = QStringLiteral("INSERT INTO Bb_yytj(%1) SELECT %2 FROM %3 WHERE %4")
                          .arg(statColumns().join(QLatin1Char(',')), values.join(QLatin1Char(',')), from, where);
        QVariantMap p = params;
        const QString kind = m_o.categoryCode.trimmed();
        // The root category means every category, so it adds no condition.
        if (!kind.isEmpty() && kind != Categories::RootCode) {
            sql += QStringLiteral(" AND ") + db::likeCi(m_con, QStringLiteral("Skinid"), QStringLiteral(":kind"));
            p.insert(QStringLiteral(":kind"), db::containsPattern(kind));
        }
        const QString ck = m_o.warehouseCode.trimmed();
        // The source's warehouse condition is appended only when a warehouse is chosen; :ck2 is
        // bound only when the condition uses it, as the sales condition does.
        if (!ck.isEmpty()) {
            sql += QStringLiteral(" AND ") + warehouse;
            p.insert(QStringLiteral(":ck"), ck);
            if (warehouse.contains(QLatin1String(":ck2")))
                p.insert(QStringLiteral(":ck2"), ck);
        }
        sql += QStringLiteral(" GROUP BY Proid, product.name, product.degree, product.brife");
        db::Sql q(m_con, sql);
        for (auto it = p.begin(); it != p.end(); ++it)
            q.bind(it.key(), it.value());
        q.exec();
    }

    // COALESCE turns the sum of an empty group into 0 instead of NULL.
    static QString sum(const QString& expr) { return QStringLiteral("COALESCE(SUM(%1),0)").arg(expr); }

    // Stock as of a moment: the current stock less every movement after it (strictly after the
    // end of the window; at or after its start).
    void stockAsOf(const QString& qtyCol, const QString& amountCol, bool atEnd)
    {
        insert(QStringLiteral("kcmx, product"), QStringLiteral("bh=Proid"), QStringLiteral("CkNum=:ck"),
               {{qtyCol, sum(QStringLiteral("kc"))},
                {amountCol, sum(QStringLiteral("kc*cxj"))},
                {QStringLiteral("dj"), QStringLiteral("MAX(cxj)")}});
        for (const Movement& m : movements(!m_o.warehouseCode.trimmed().isEmpty())) {
            // Each movement after the moment is undone with the opposite sign: stock 10, sales of
            // 3 after it (sign -1, added back) and purchases of 5 after it (sign +1, subtracted)
            // give 10 + 3 - 5 = 8.
            const QString neg = m.sign > 0 ? QStringLiteral("-") : QString();
            // The closing stock undoes movements strictly after the end; the opening stock also
            // undoes those at the start itself.
            insert(m.from,
                   m.where + QStringLiteral(" AND %1%2:t").arg(m.time, atEnd ? QStringLiteral(">") : QStringLiteral(">=")),
                   m.warehouse,
                   {{qtyCol, neg + sum(m.qty)}, {amountCol, neg + sum(m.amount)}},
                   {{QStringLiteral(":t"), atEnd ? m_end : m_start}});
        }
    }

    // A movement within the window.
    void inWindow(const Movement& m, const QString& extraWhere, const QMap<QString, QString>& exprs)
    {
        // Both ends of the window are inclusive.
        insert(m.from, m.where + extraWhere + QStringLiteral(" AND %1<=:a1 AND %1>=:a2").arg(m.time), m.warehouse, exprs,
               {{QStringLiteral(":a1"), m_end}, {QStringLiteral(":a2"), m_start}});
    }

private:
    QSqlDatabase m_con;
    // A reference, so the builder must not outlive the options it was given.
    const StatOptions& m_o;
    QDateTime m_end;
    QDateTime m_start;
};

} // namespace

StatResult BuildBusinessStatistics(const QSqlDatabase& con, const StatOptions& o)
{
    StatResult result;
    // Rows an earlier run left behind go for good; this run's rows live only inside its own
    // transaction, emptied again first.
    db::exec(con, QStringLiteral("DELETE FROM Bb_yytj"));
    db::Transaction t(con);
    db::exec(con, QStringLiteral("DELETE FROM Bb_yytj"));
    StatBuilder b(con, o);
    // Built without transfers, so the positions 0 to 3 read below are the sales, purchase, loss
    // and stocktake movements.
    const QList<Movement> moves = movements(false);
    const Movement& sales = moves.at(0);
    const Movement& purchase = moves.at(1);
    const Movement& loss = moves.at(2);
    const Movement& count = moves.at(3);
    // shownFields lists the summed aliases to show; the money aliases are added only when amounts
    // are asked for.
    auto show = [&](bool amounts, const QStringList& qty, const QStringList& money) {
        result.shownFields << qty;
        if (amounts)
            result.shownFields << money;
    };

    if (o.stock) {
        show(o.amounts, {QStringLiteral("kcsl1")}, {QStringLiteral("kcje1")});
        b.stockAsOf(QStringLiteral("kcsl"), QStringLiteral("kcje"), true);
    }
    if (o.sales) {
        show(o.amounts, {QStringLiteral("sl1")}, {QStringLiteral("sr1"), QStringLiteral("cb1"), QStringLiteral("lr1")});
        const QString revenue = QStringLiteral("dqdj*xssl");
        b.inWindow(sales, QString(),
                   {{QStringLiteral("sl"), StatBuilder::sum(sales.qty)},
                    {QStringLiteral("sr"), StatBuilder::sum(revenue)},
                    {QStringLiteral("cb"), StatBuilder::sum(sales.amount)},
                    {QStringLiteral("lr"), StatBuilder::sum(revenue) + QLatin1Char('-') + StatBuilder::sum(sales.amount)}});
    }
    if (o.consumption) {
        // Losses and requisitions write into the sales columns: their quantity adds to sl, their
        // cost to cb, and it is taken off lr. This option adds nothing to shownFields.
        b.inWindow(loss, QString(),
                   {{QStringLiteral("sl"), StatBuilder::sum(loss.qty)},
                    {QStringLiteral("cb"), StatBuilder::sum(loss.amount)},
                    {QStringLiteral("lr"), QLatin1Char('-') + StatBuilder::sum(loss.amount)}});
    }
    if (o.shortfall) {
        show(o.amounts, {QStringLiteral("bssl1")}, {QStringLiteral("bsje1")});
        // Only lines recorded above their count are read, so bssl and bsje hold positive
        // shortfalls.
        b.inWindow(count, QStringLiteral(" AND hdmxdj>hdmxsl"),
                   {{QStringLiteral("bssl"), StatBuilder::sum(QStringLiteral("hdmxdj-hdmxsl"))},
                    {QStringLiteral("bsje"), StatBuilder::sum(QStringLiteral("(hdmxdj-hdmxsl)*cxj"))}});
    }
    if (o.surplus) {
        show(o.amounts, {QStringLiteral("bysl1")}, {QStringLiteral("byje1")});
        // Only lines counted above their record are read, so bysl and bysj hold positive
        // surpluses.
        b.inWindow(count, QStringLiteral(" AND hdmxsl>hdmxdj"),
                   {{QStringLiteral("bysl"), StatBuilder::sum(QStringLiteral("hdmxsl-hdmxdj"))},
                    {QStringLiteral("byje"), StatBuilder::sum(QStringLiteral("(hdmxsl-hdmxdj)*cxj"))}});
    }
    if (o.purchases) {
        show(o.amounts, {QStringLiteral("jhl")}, {QStringLiteral("jhje1")});
        b.inWindow(purchase, QString(),
                   {{QStringLiteral("jhsl"), StatBuilder::sum(purchase.qty)},
                    {QStringLiteral("jhje"), StatBuilder::sum(purchase.amount)}});
    }
    // The storeroom books no returns to suppliers: their columns stay 0.
    if (o.returns)
        show(o.amounts, {QStringLiteral("thl")}, {QStringLiteral("thje1")});
    if (o.opening) {
        show(o.amounts, {QStringLiteral("qckc1")}, {QStringLiteral("qcje1")});
        b.stockAsOf(QStringLiteral("qckc"), QStringLiteral("qcje"), false);
    }

    // Sums the partial rows of each item, one row per item ordered by code, whichever options
    // wrote them.
    db::Sql q(con, QStringLiteral(
                       "SELECT code, mc, dw, jp, SUM(jhsl) AS jhl, SUM(jhje) AS jhje1, SUM(thsl) AS thl, SUM(thje) AS thje1,"
                       " SUM(sl) AS sl1, SUM(sr) AS sr1, SUM(cb) AS cb1, SUM(lr) AS lr1, SUM(bysl) AS bysl1,"
                       " SUM(byje) AS byje1, SUM(bssl) AS bssl1, SUM(bsje) AS bsje1, SUM(kcsl) AS kcsl1,"
                       " SUM(kcje) AS kcje1, SUM(qckc) AS qckc1, SUM(qcje) AS qcje1, SUM(kcbssl) AS kcbssl1,"
                       " SUM(kcbsje) AS kcbsje1 FROM Bb_yytj GROUP BY code, mc, dw, jp ORDER BY code"));
    q.exec();
    // Each quantity goes through querygrid::numberText and back to a double, so it carries that
    // text's rounding.
    auto qty = [&q](const char* f) { return querygrid::numberText(q.toDouble(QString::fromLatin1(f))).toDouble(); };
    while (q.next()) {
        StatRow r;
        r.code = q.trimmed(QStringLiteral("code"));
        r.mc = q.trimmed(QStringLiteral("mc"));
        r.dw = q.trimmed(QStringLiteral("dw"));
        r.jp = q.trimmed(QStringLiteral("jp"));
        r.jhl = qty("jhl");
        r.jhje1 = q.money(QStringLiteral("jhje1"));
        r.thl = qty("thl");
        r.thje1 = q.money(QStringLiteral("thje1"));
        r.sl1 = qty("sl1");
        r.sr1 = q.money(QStringLiteral("sr1"));
        r.cb1 = q.money(QStringLiteral("cb1"));
        r.lr1 = q.money(QStringLiteral("lr1"));
        r.bysl1 = qty("bysl1");
        r.byje1 = q.money(QStringLiteral("byje1"));
        r.bssl1 = qty("bssl1");
        r.bsje1 = q.money(QStringLiteral("bsje1"));
        r.kcsl1 = qty("kcsl1");
        r.kcje1 = q.money(QStringLiteral("kcje1"));
        r.qckc1 = qty("qckc1");
        r.qcje1 = q.money(QStringLiteral("qcje1"));
        r.kcbssl1 = qty("kcbssl1");
        r.kcbsje1 = q.money(QStringLiteral("kcbsje1"));
        result.rows << r;
    }
    // The work rows are read: nothing of this run stays in the shared table.
    t.rollback();
    return result;
}

} // namespace cashbook
