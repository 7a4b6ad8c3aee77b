#include "bench/Cases.h"

#include "bench/Bulk.h"
#include "clients/ClientList.h"
#include "clients/Pkhjbxxgl.h"
#include "core/IMCode.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "frontdesk/Checkout.h"
#include "frontdesk/Phjsf.h"
#include "platform/db/KeysetModel.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "storeroom/StockAlerts.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QHash>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace bench {

namespace {

// Rows a grid shows at once: a list operation paints them, its bare statements read them.
constexpr int kScreenRows = 40;

[[noreturn]] void failed(const QString& what) { throw db::DbError(what, QSqlError(), false, false); }

// The bare statements: prepared, bound and run straight on the connection, every value of
// every row read once.
class Bare {
public:
    // Rows are read the cheapest way each driver offers: straight from the statement on the
    // embedded engine, the whole result in one answer from the server (the driver's row-by-row
    // mode costs a round of calls per row).
    Bare(const QSqlDatabase& con, double slowMs)
        : m_con(con), m_v(con), m_slowMs(slowMs), m_forwardOnly(db::engineOf(con) == db::Engine::Sqlite)
    {
    }

    int rows(const QString& sql, const QVariantList& values = {}, int maxRows = -1, QVariantList* first = nullptr)
    {
        QElapsedTimer t;
        QSqlQuery& q = run(sql, values, m_forwardOnly, t);
        const int n = readAll(q, maxRows, first);
        q.finish();
        slow(t, sql);
        return n;
    }

    // A list statement: its rows as a window shows them, every row stepped through and the
    // values of the first screen read (or only the first screen when maxRows says so).
    int rowsNamed(const QString& sql, const QVariantMap& values, int maxRows = -1, QVariantList* first = nullptr)
    {
        QSqlQuery& q = prepared(sql, m_forwardOnly);
        for (auto it = values.begin(); it != values.end(); ++it)
            q.bindValue(it.key(), it.value().typeId() == QMetaType::QDateTime ? m_v.dt(it.value().toDateTime()) : it.value());
        QElapsedTimer t;
        t.start();
        if (!q.exec())
            fail(q, sql);
        const int n = readAll(q, maxRows, first, kScreenRows);
        q.finish();
        slow(t, sql);
        return n;
    }

    // Every row's values.
    QList<QVariantList> table(const QString& sql, const QVariantList& values = {})
    {
        QElapsedTimer t;
        QSqlQuery& q = run(sql, values, m_forwardOnly, t);
        QList<QVariantList> out;
        const int cols = q.record().count();
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < cols; ++c)
                row << q.value(c);
            out << row;
        }
        q.finish();
        slow(t, sql);
        return out;
    }

    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        QVariantList first;
        rows(sql, values, 1, &first);
        return first.value(0);
    }

    int exec(const QString& sql, const QVariantList& values = {})
    {
        QElapsedTimer t;
        QSqlQuery& q = run(sql, values, true, t);
        slow(t, sql);
        const int n = q.numRowsAffected();
        q.finish();
        return n;
    }

    // Transaction statements go unprepared (the server takes no PREPARE of BEGIN).
    void begin() { db::exec(m_con, db::dialectFor(m_con).beginSql()); }
    void commit() { db::exec(m_con, QStringLiteral("COMMIT")); }
    const Values& v() const { return m_v; }

private:
    // The statement bound by position and run; `t` times the run.
    QSqlQuery& run(const QString& sql, const QVariantList& values, bool forwardOnly, QElapsedTimer& t)
    {
        QSqlQuery& q = prepared(sql, forwardOnly);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        t.start();
        if (!q.exec())
            fail(q, sql);
        return q;
    }

    // Each text prepared once on the connection, as the program's statements are.
    QSqlQuery& prepared(const QString& sql, bool forwardOnly)
    {
        auto it = m_prepared.find(sql);
        if (it == m_prepared.end()) {
            QSqlQuery q(m_con);
            q.setForwardOnly(forwardOnly);
            if (!q.prepare(sql))
                fail(q, sql);
            it = m_prepared.insert(sql, q);
        }
        return *it;
    }
    void slow(QElapsedTimer& t, const QString& sql) const
    {
        if (m_slowMs > 0 && double(t.nsecsElapsed()) / 1e6 >= m_slowMs)
            std::fprintf(stderr, "slow: %.2f ms %s\n", double(t.nsecsElapsed()) / 1e6, qPrintable(sql.simplified().left(120)));
    }
    // Steps through the rows (up to maxRows) and reads every value of the first valueRows.
    static int readAll(QSqlQuery& q, int maxRows, QVariantList* first, int valueRows = -1)
    {
        int n = 0;
        const int cols = q.record().count();
        while ((maxRows < 0 || n < maxRows) && q.next()) {
            if (valueRows < 0 || n < valueRows) {
                for (int c = 0; c < cols; ++c) {
                    const QVariant v = q.value(c);
                    if (n == 0 && first)
                        first->append(v);
                }
            }
            ++n;
        }
        return n;
    }
    [[noreturn]] void fail(const QSqlQuery& q, const QString& sql)
    {
        throw db::DbError(q.lastError().text() + QStringLiteral(" [") + sql.left(200) + QLatin1Char(']'), q.lastError(),
                          false, !m_con.isOpen());
    }

    QSqlDatabase m_con;
    QHash<QString, QSqlQuery> m_prepared;
    Values m_v;
    double m_slowMs = 0;   // statements at least this slow are printed; 0: none
    bool m_forwardOnly = true;
};

QString yymmdd(const QDate& d) { return d.toString(QStringLiteral("yyMMdd")); }

// The next code after the greatest with that prefix, as the data module draws it.
QString nextCode(const QString& prefix, const QVariant& max, int width)
{
    const QString m = max.toString().trimmed();
    const qlonglong n = m.isEmpty() ? -1 : m.mid(prefix.size()).toLongLong();
    return prefix + QStringLiteral("%1").arg(n + 1, width, 10, QLatin1Char('0'));
}

// Reads what a grid shows of its model: every cell of the first `rows` rows.
void paint(QSqlQueryModel& m, int rows)
{
    const int cols = m.columnCount();
    for (int r = 0; r < std::min(rows, m.rowCount()); ++r)
        for (int c = 0; c < cols; ++c)
            (void)m.data(m.index(r, c));
}

void fillAll(QSqlQueryModel& m)
{
    while (m.canFetchMore())
        m.fetchMore();
}

// The line the pricing screen adds: one base unit of a batch in the store.
NewChargeLine lineFor(const Facts::Batch& b, const Facts::Client& c)
{
    NewChargeLine l;
    l.itemCode = b.item;
    l.quantity = QStringLiteral("1");
    l.kind = chargeline::kNormal;
    l.petName = QStringLiteral("豆豆");
    l.unitRatio = QStringLiteral("1");
    l.baseQuantity = QStringLiteral("1");
    l.baseUnit = b.unit;
    l.doctorCode = QStringLiteral("001");
    l.batchId = QString::number(b.kcid);
    l.unitPrice = QString::number(b.price, 'f', 2);
    l.saleUnit = b.unit;
    l.clientId = c.id;
    l.clientName = c.name;
    l.operatorCode = kOperator;
    return l;
}

const QString kLineFields = QStringLiteral(
    "Pkid,xmbm,xmmc,xfjc,xsdw,ysgh,Users,fth,Cfid,xsdj,dzbl,dqdj,xssl,Hssl,xfje,Kcid,xfsj");

// The statements of ChargeLines::addLine for a batch line.
QString bareAddLine(Bare& s, const QSqlDatabase& con, const NewChargeLine& l)
{
    if (db::dialectFor(con).runsSavesAsRoutines()) {
        // On the server the line add is the one call of its routine the program makes.
        QString refused;
        const std::unique_ptr<db::Sql> call = ChargeLines::serverAddCall(con, l, &refused);
        if (!call)
            failed(QStringLiteral("bare line: ") + refused);
        if (!call->exec().next())
            failed(QStringLiteral("bare line: no id"));
        return call->value(0).toString().trimmed();
    }
    const QString now = db::dialectFor(con).nowExpr();
    const QString prefix = yymmdd(QDate::currentDate());
    s.begin();
    QVariantList item;
    s.rows(QStringLiteral("SELECT p.Skinid, k.kindname, p.Proid, p.name, p.brife FROM product p"
                          " LEFT JOIN ProdKind k ON k.kinid=p.Skinid WHERE p.Proid=?"),
           {l.itemCode}, -1, &item);
    s.exec(QStringLiteral("UPDATE LbOrder SET code=code WHERE lb=?"), {chargeline::kLineCounter});
    const QString id = nextCode(prefix,
                                s.scalar(QStringLiteral("SELECT code FROM LbOrder WHERE SUBSTR(code,1,6)=?"
                                                        " ORDER BY LENGTH(code) DESC, code DESC LIMIT 1"),
                                         {prefix}),
                                5);
    s.exec(QStringLiteral("UPDATE LbOrder SET code=? WHERE lb=?"), {id, chargeline::kLineCounter});
    s.rows(QStringLiteral("SELECT 1 FROM Tlbxf WHERE Pkid=? UNION ALL SELECT 1 FROM lbxf WHERE Pkid=?"), {id, id});
    s.exec(QStringLiteral("INSERT INTO Tlbxf(Pkid,fth,sjdh,lbbm,lbmc,xmbm,xmmc,jp,xsdj,dzbl,dqdj,xsdw,xssl,xfje,"
                          "Users,xfsj,xfbz,ysgh,khbh,khxm,Hsgh,jbsj,jbbc,jzsj,rjxf,xmjp,Kcid,Hssl,Hsdw,Hsbl,"
                          "Cwmc,xfzs,xfmr,xmzs,xfjc) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,%1,'*',?,?,?,?,%1,'*',"
                          "%1,%1,'*',?,?,?,?,?,'*','*',0,?)")
               .arg(now),
           {id, l.prescriptionNo, l.caseNo, item.value(0), item.value(1), item.value(2), item.value(3), item.value(4),
            l.unitPrice.toDouble(), 1.0, l.unitPrice.toDouble(), l.saleUnit, 1.0, s.v().money(l.unitPrice.toDouble()),
            l.operatorCode, l.doctorCode, l.clientId, l.clientName, l.nurseCode, l.batchId.toInt(), 1.0, l.baseUnit, 1.0,
            l.petName, l.kind});
    s.exec(QStringLiteral("UPDATE product SET Usesl=COALESCE(Usesl,0)+1 WHERE Proid=?"), {l.itemCode});
    if (s.exec(QStringLiteral("UPDATE kcmx SET kc=ROUND(kc-?,5) WHERE kcid=? AND bh=? AND ROUND(kc,5)>=?"),
               {1.0, l.batchId.toInt(), l.itemCode, 1.0})
        != 1)
        failed(QStringLiteral("bare line: batch short"));
    s.commit();
    return id;
}

// The statements of ChargeLines::deleteLine.
void bareDeleteLine(Bare& s, const QString& pkid)
{
    s.begin();
    QVariantList line;
    s.rows(QStringLiteral("SELECT %1 FROM Tlbxf WHERE Pkid=?").arg(kLineFields), {pkid}, -1, &line);
    s.exec(QStringLiteral("DELETE FROM Tlbxf WHERE Pkid=?"), {pkid});
    s.exec(QStringLiteral("UPDATE kcmx SET kc=ROUND(kc+?,5) WHERE kcid=?"), {line.value(13).toDouble(), line.value(15).toInt()});
    s.commit();
}

struct Payments {
    Money card, method, cash, tendered;
};
// Three payments for an amount due: a fifth by card (no more than the balance), three tenths
// by the first method, the rest in cash out of a round sum.
Payments split(Money due, double balance)
{
    Payments p;
    p.card = Money::fromCents(std::max<std::int64_t>(0, std::min<std::int64_t>(due.cents() / 5, Money::fromDouble(balance).cents())));
    p.method = Money::fromCents(due.cents() * 3 / 10);
    p.cash = due - p.card - p.method;
    p.tendered = Money::fromCents((p.cash.cents() + 9999) / 10000 * 10000);
    return p;
}

// A checkout's ten lines for a client, the i-th checkout's batches.
void addCheckoutLines(TFdm& dm, const Facts& f, const Facts::Client& c, int i)
{
    ChargeLines cl(DeskContext(dm, Sess()));
    for (int k = 0; k < 10; ++k) {
        const ChargeLineResult r = cl.addLine(lineFor(f.batches[std::size_t(i * 10 + k) % f.batches.size()], c));
        if (!r.ok)
            failed(QStringLiteral("checkout lines: ") + r.message);
    }
}

// The client of the i-th checkout: side 0 for the operation, 1 for its bare statements.
const Facts::Client& checkoutClient(const Facts& f, int i, int side)
{
    return f.checkoutClients[std::size_t(i * 2 + side) % f.checkoutClients.size()];
}

// The statements of a checkout: Checkout's constructor, open, validate and settle.
void bareCheckout(Bare& s, const QSqlDatabase& con, const Facts::Client& c)
{
    const Values& v = s.v();
    const QString S = chargeline::scratchTableName(kOperator);
    const QString cols = chargeline::columnList();
    // Constructor: its one statement, as it reads it.
    sysparams::Rounding rounding;
    QStringList method;
    checkout::readTill(con, &rounding, &method);
    // Open: copy and price.
    struct Line {
        QString pkid, item;
        double price = 0, qty = 0;
        Money amount;
    };
    QList<Line> lines;
    QHash<QString, QVariantList> rules;
    int copied = 0;
    const bool onServer = db::dialectFor(con).runsSavesAsRoutines();
    if (onServer) {
        // On the server the copy with the level's rules is the one call of its routine the
        // program makes, and the prices one statement, with no transaction around them.
        const std::unique_ptr<db::Sql> open = Checkout::serverOpenCall(con, S, c.id, kOperator);
        open->exec();
        while (open->next()) {
            const QString item = open->trimmed(QStringLiteral("xmbm"));
            lines.append({open->trimmed(QStringLiteral("Pkid")), item, open->toDouble(QStringLiteral("xsdj")),
                          open->toDouble(QStringLiteral("xssl")), open->money(QStringLiteral("xfje"))});
            if (!open->value(QStringLiteral("zkmxcode")).isNull())
                rules.insert(item, {open->value(QStringLiteral("zkmxcode")), open->value(QStringLiteral("xmbl")),
                                    open->value(QStringLiteral("xmhyj")), open->value(QStringLiteral("xmdzzt")), item});
        }
    } else {
        s.begin();
        chargeline::resetScratch(con, S);
        copied = s.exec(QStringLiteral("INSERT INTO %1(%2) SELECT %2 FROM Tlbxf WHERE khbh=?").arg(S, cols), {c.id});
        {
            QSqlQuery q(con);
            q.setForwardOnly(true);
            q.exec(QStringLiteral("SELECT Pkid, xmbm, xfjc, xsdj, xssl, xfje FROM %1 ORDER BY Pkid").arg(S));
            while (q.next())
                lines.append({q.value(0).toString(), q.value(1).toString(), q.value(3).toDouble(), q.value(4).toDouble(),
                              Money::fromVariant(q.value(5))});
        }
        if (lines.size() != copied)
            failed(QStringLiteral("bare checkout: copy"));
        const QString level = s.scalar(QStringLiteral("SELECT Empdj FROM Emp_jbzl WHERE Empid=?"), {c.id}).toString().trimmed();
        // The level's rules for the bill's items in one query, the priced lines in one update.
        QStringList itemMarks, items;
        QVariantList ruleArgs{level};
        for (const Line& l : lines) {
            if (!items.contains(l.item)) {
                items << l.item;
                itemMarks << QStringLiteral("?");
                ruleArgs << l.item;
            }
        }
        for (const QVariantList& row :
             s.table(QStringLiteral("SELECT zkmxcode, xmbl, xmhyj, xmdzzt, xmcode FROM zkmx WHERE zklbbm=? AND xmcode IN (%1)")
                         .arg(itemMarks.join(QLatin1Char(','))),
                     ruleArgs)) {
            const QString item = row.value(4).toString().trimmed();
            if (!rules.contains(item))
                rules.insert(item, row);
        }
    }
    Money total, due, dueBefore;
    QString ratioCase, priceCase, amountCase, idMarks;
    QVariantList ratioArgs, priceArgs, amountArgs, idArgs;
    for (Line& l : lines) {
        if (const auto it = rules.constFind(l.item); it != rules.cend()) {
            const QVariantList& rule = *it;
            const bool ratio = rule.value(3).toString().trimmed() == QStringLiteral("折");
            const double r = ratio ? rule.value(1).toDouble() : 1.0;
            const double unit = ratio ? std::round(r * l.price * 10000.0) / 10000.0 : rule.value(2).toDouble();
            l.amount = Money::fromDouble(l.qty * unit);
            ratioCase += QStringLiteral(" WHEN ? THEN CAST(? AS NUMERIC)");
            priceCase += QStringLiteral(" WHEN ? THEN CAST(? AS NUMERIC)");
            amountCase += QStringLiteral(" WHEN ? THEN CAST(? AS NUMERIC)");
            idMarks += idArgs.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
            ratioArgs << l.pkid << r;
            priceArgs << l.pkid << unit;
            amountArgs << l.pkid << v.money(l.amount);
            idArgs << l.pkid;
        }
        total += Money::fromDouble(l.price * l.qty);
        due += l.amount;
    }
    if (!idArgs.isEmpty())
        s.exec(QStringLiteral("UPDATE %1 SET dzbl=CASE Pkid%2 END, dqdj=CASE Pkid%3 END, xfje=CASE Pkid%4 END WHERE Pkid IN (%5)")
                   .arg(S, ratioCase, priceCase, amountCase, idMarks),
               ratioArgs + priceArgs + amountArgs + idArgs);
    if (!onServer)
        s.commit();
    dueBefore = due;
    due = Money::fromCents((due.cents() + 5) / 10 * 10);
    const Payments p = split(due, c.balance);
    // Validate.
    s.rows(QStringLiteral("SELECT Empje, EmpKJF FROM Emp_jbzl WHERE Empid=?"), {c.id});
    // Settle.
    const QString prefix = yymmdd(QDate::currentDate());
    if (db::dialectFor(con).runsSavesAsRoutines()) {
        // On the server the settlement is the one call of its routine the program makes.
        Checkout::SettleValues sv;
        sv.prefix = prefix;
        sv.scratch = S;
        for (const Line& l : lines)
            sv.lineIds << l.pkid;
        sv.clientId = c.id;
        sv.clientName = c.name;
        sv.pinyin = c.pinyin;
        sv.operatorCode = kOperator;
        sv.station = kStation;
        sv.overdraftConfirmed = true;
        sv.payments.card = p.card;
        sv.payments.methods[0] = p.method;
        sv.payments.cash = p.cash;
        sv.payments.tendered = p.tendered;
        sv.methods << method.value(0);
        sv.totals.total = total;
        sv.totals.discount = total - dueBefore;
        sv.totals.rounding = dueBefore - due;
        sv.totals.due = due;
        sv.points = checkout::pointsFor(due, true, 10);
        const std::unique_ptr<db::Sql> call = Checkout::serverSettleCall(con, sv);
        if (!call->exec().next())
            failed(QStringLiteral("bare checkout: no bill"));
        return;
    }
    s.begin();
    const QString billNo = nextCode(
        prefix,
        s.scalar(QStringLiteral("SELECT Zdh FROM Jzzd WHERE Zdh>=? AND SUBSTR(Zdh,1,6)=?"
                                " ORDER BY LENGTH(Zdh) DESC, Zdh DESC LIMIT 1"),
                 {prefix, prefix}),
        4);
    const QVariant now = s.scalar(QStringLiteral("SELECT %1 AS sj FROM ver").arg(db::dialectFor(con).nowExpr()));
    const QVariant at = v.dt(db::dateTimeFrom(now));
    s.rows(QStringLiteral("SELECT Pkid FROM %1").arg(S));
    if (s.exec(QStringLiteral("DELETE FROM Tlbxf WHERE EXISTS (SELECT 1 FROM %1 s WHERE s.Pkid=Tlbxf.Pkid"
                              " AND s.khbh=Tlbxf.khbh AND s.xmbm=Tlbxf.xmbm AND s.xssl=Tlbxf.xssl"
                              " AND s.xsdj=Tlbxf.xsdj AND COALESCE(s.xfjc,'')=COALESCE(Tlbxf.xfjc,''))")
                   .arg(S))
        != copied)
        failed(QStringLiteral("bare checkout: pending lines"));
    s.exec(QStringLiteral("UPDATE Emp_jbzl SET Empje=Empje WHERE Empid=?"), {c.id});
    s.rows(QStringLiteral("SELECT Empje, EmpKJF FROM Emp_jbzl WHERE Empid=?"), {c.id});
    s.exec(QStringLiteral("UPDATE %1 SET JZdh=?, rjxf=?, jzsj=?, jbsj=?, jbbc=?, xmjp=?, khbh=?, khxm=?").arg(S),
           {billNo, at, at, at, QString(), c.pinyin, c.id, c.name});
    s.exec(QStringLiteral("INSERT INTO lbxf(%2) SELECT %2 FROM %1").arg(S, cols));
    s.exec(QStringLiteral("DELETE FROM TLbxf_Temp WHERE lbxfUser=?"), {kOperator});
    s.exec(QStringLiteral("INSERT INTO TLbxf_Temp(Lbxfbm,Lbxfid,lbxfsl,lbxfUser) SELECT xmbm, khbh, SUM(xssl),"
                          " CAST(? AS VARCHAR(50)) FROM %1 WHERE xfjc=? GROUP BY xmbm, khbh")
               .arg(S),
           {kOperator, chargeline::kCount});
    s.exec(QStringLiteral("UPDATE Emp_JcXm SET JcXmcm=ROUND(COALESCE(JcXmcm,0)-(SELECT SUM(s.xssl) FROM %1 s"
                          " WHERE s.xfjc=? AND s.xmbm=Emp_JcXm.JcXmbm),5)"
                          " WHERE JcXmid IN (SELECT MIN(e.JcXmid) FROM Emp_JcXm e WHERE e.Jckhid=?"
                          " AND e.JcXmbm IN (SELECT s2.xmbm FROM %1 s2 WHERE s2.xfjc=?) GROUP BY e.JcXmbm)")
               .arg(S),
           {chargeline::kCount, c.id, chargeline::kCount});
    s.exec(QStringLiteral("INSERT INTO Jzzd(Zdh,zdkhbh,zdkhxm,zdxmjp,Cfdh,xfje,yhje,zsje,mlje,ysje,ssje,zlje,"
                          "jzbz,jzsj,Users,ZKms,jbsj,jbbc,Blh,rjsj,zdcwmc) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
           {billNo, c.id, c.name, c.pinyin, QString(), v.money(total), v.money(total - due), v.money(Money()),
            v.money(Money()), v.money(due), v.money(p.tendered), v.money(p.tendered - p.cash), QString(), at, kOperator,
            QString(), at, QStringLiteral("*"), QString(), at, QString()});
    auto pay = [&](const QString& name, Money amount) {
        s.exec(QStringLiteral("INSERT INTO Fkmx(fkZdh,fkcode,fkmc,fkje,Fkkhbh,Fkkhxm,Fkxmjp,Created,Users,syd,"
                              "symxbm,jbsj,jbbc,gzCode,gzxm) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               {billNo, QString(), name, v.money(amount), c.id, c.name, c.pinyin, at, kOperator, kStation,
                QStringLiteral("*"), at, QStringLiteral("*"), c.id, c.name});
    };
    if (!p.card.isZero()) {
        pay(checkout::kCardName, p.card);
        s.exec(QStringLiteral("UPDATE Emp_jbzl SET Empxfsj=?, Empje=ROUND(COALESCE(Empje,0)-?,2) WHERE Empid=?"),
               {at, v.money(p.card), c.id});
    }
    pay(method.value(0), p.method);
    pay(checkout::kCashName, p.cash);
    const qlonglong points = checkout::pointsFor(due, true, 10);
    if (points > 0 && s.exec(QStringLiteral("UPDATE Emp_jbzl SET Empjf=COALESCE(Empjf,0)+? WHERE Empid=? AND EmpKJF=?"),
                             {points, c.id, true})
                          == 1)
        s.exec(QStringLiteral("INSERT INTO jfmx(jfzdh,Hyid,zdjf,Users,jfsj,jfsyd,jfbm,jfrj,jfjb,Jfjbbc)"
                              " VALUES(?,?,?,?,?,?,?,?,?,?)"),
               {billNo, c.id, points, kOperator, at, kStation, checkout::kPointsReason, at, at, QStringLiteral("*")});
    s.commit();
}

// The client list window's statements, as its model runs them: the first page of rows (the
// grid's model reads a page at a time) and the footer count; or, with a client kept, the count
// with the client's place, then the page around it (or the first page when it is near the top).
struct ListStatements {
    db::KeysetModel::Source source;
    QVariantMap params;
    db::Engine engine;
};
ListStatements listStatements(const QSqlDatabase& con, const ClientList::Filter& f)
{
    ListStatements s;
    s.engine = db::engineOf(con);
    s.source = ClientList::source(con, f, &s.params);
    return s;
}

void bareList(Bare& bare, const ListStatements& st)
{
    bare.rowsNamed(db::KeysetModel::firstPageSql(st.source), st.params, db::KeysetModel::kPageRows);
    bare.rowsNamed(ClientList::countSql(st.source), st.params);
}

void bareListKeeping(Bare& bare, const ListStatements& st, const QString& keep)
{
    QVariantMap at = st.params;
    at.insert(QStringLiteral(":keyset_at"), keep);
    QVariantList counted;
    bare.rowsNamed(db::KeysetModel::countingSql(st.source, ClientList::kCountCap, st.engine), at, -1, &counted);
    if (counted.value(2).toInt() == 1 && counted.value(1).toInt() >= db::KeysetModel::kRowsBefore)
        bare.rowsNamed(db::KeysetModel::aroundSql(st.source), at, db::KeysetModel::kPageRows);
    else
        bare.rowsNamed(db::KeysetModel::firstPageSql(st.source), st.params, db::KeysetModel::kPageRows);
}

// pricing::searchItems's statement and values, for its bare runs.
struct ItemStatement {
    QString sql;
    QVariantMap params;
};
// A client's pending lines as the pricing screen lists them and hands one to a delete.
QList<ShownLine> shownLines(TFdm& dm, const QString& clientId)
{
    QSqlQueryModel m;
    ChargeLines(DeskContext(dm, Sess())).loadPendingModel(&m, clientId);
    QList<ShownLine> out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << ChargeLines::shownRow(&m, r, clientId);
    return out;
}

ItemStatement itemStatement(const QSqlDatabase& con, const QString& store, const QString& text, const QString& kind)
{
    ItemStatement s;
    s.sql = pricing::itemSearchSql(con, pricing::itemSearchColumns(), text, kind, store, &s.params);
    return s;
}

} // namespace

std::vector<Case> makeCases(Context& ctx)
{
    std::vector<Case> out;
    const QSqlDatabase con = ctx.con;
    TFdm* dm = ctx.dm;
    const Facts* F = &ctx.facts;   // lives as long as the cases
    const Facts& f = *F;
    auto bare = std::make_shared<Bare>(con, ctx.slowMs);
    auto model = std::make_shared<QSqlQueryModel>();
    auto listModel = std::make_shared<db::KeysetModel>();   // the client list window's model
    auto reps = [&ctx](int normal) { return ctx.reps > 0 ? ctx.reps : ctx.quick ? std::max(5, normal / 5) : normal; };
    auto client = [F](int i) -> const Facts::Client& { return F->clients[std::size_t(i * 7919) % F->clients.size()]; };

    // Client searches: the client list window (field groups) and the pricing screen's picker.
    // A desk searches for the same clients again during the day: every keyword comes twice, the
    // first time on a connection that has not read its rows yet.
    auto repeated = [](const Case& c, std::function<QString(int)> keyword) {
        const int pool = std::max(1, c.reps / 2);
        return [pool, keyword](int i) { return keyword(i % pool); };
    };
    auto listSearch = [&](const QString& name, int group, std::function<QString(int)> everyKeyword) {
        Case c;
        c.name = name;
        c.group = QStringLiteral("search");
        c.reps = reps(100);
        c.targetMs = 20;
        const auto keyword = repeated(c, everyKeyword);
        // As the window searches: the rows into its model, then the footer count.
        c.run = [=](int i) {
            ClientList::Filter fl;
            fl.fieldGroup = group;
            fl.keyword = keyword(i);
            int found = 0;
            ClientList::searchKeeping(listModel.get(), con, fl, QString(), &found);
            paint(*listModel, kScreenRows);
        };
        c.bare = [=](int i) {
            ClientList::Filter fl;
            fl.fieldGroup = group;
            fl.keyword = keyword(i);
            bareList(*bare, listStatements(con, fl));
        };
        out.push_back(c);
    };
    listSearch(QStringLiteral("client list: by pinyin initials"), 0, [=](int i) { return client(i).pinyin; });
    listSearch(QStringLiteral("client list: by phone fragment"), 1, [=](int i) { return client(i).phone.mid(3, 4); });

    auto pickerSearch = [&](const QString& name, std::function<QString(int)> everyText) {
        Case c;
        c.name = name;
        c.group = QStringLiteral("search");
        c.reps = reps(100);
        c.targetMs = 20;
        const auto text = repeated(c, everyText);
        c.run = [=](int i) {
            pricing::searchClients(con, model.get(), text(i));
            paint(*model, kScreenRows);
        };
        c.bare = [=](int i) {
            QVariantMap params;
            const QString sql = pricing::clientSearchSql(con, text(i), &params);
            bare->rowsNamed(sql, params);
        };
        out.push_back(c);
    };
    pickerSearch(QStringLiteral("client picker: by pinyin initials"), [=](int i) { return client(i).pinyin; });
    pickerSearch(QStringLiteral("client picker: by phone fragment"), [=](int i) { return client(i).phone.mid(3, 4); });
    pickerSearch(QStringLiteral("client picker: by card number"), [=](int i) { return client(i).card; });

    // Item search at the pricing screen, with this warehouse's stock.
    {
        Case c;
        c.name = QStringLiteral("item search: text");
        c.group = QStringLiteral("search");
        c.reps = reps(100);
        c.targetMs = 20;
        const QStringList texts = f.itemTexts;
        const QString store = f.store;
        c.run = [=](int i) {
            pricing::searchItems(con, model.get(), texts[i % texts.size()], QString(), store);
            paint(*model, kScreenRows);
        };
        c.bare = [=](int i) {
            const ItemStatement st = itemStatement(con, store, texts[i % texts.size()], QString());
            bare->rowsNamed(st.sql, st.params);
        };
        if (!texts.isEmpty())
            out.push_back(c);
    }
    {
        Case c;
        c.name = QStringLiteral("item search: category branch");
        c.group = QStringLiteral("search");
        c.reps = reps(100);
        c.targetMs = 20;
        const QStringList kinds = f.categories;
        const QString store = f.store;
        c.run = [=](int i) {
            pricing::searchItems(con, model.get(), QString(), kinds[i % kinds.size()], store);
            paint(*model, kScreenRows);
        };
        c.bare = [=](int i) {
            const ItemStatement st = itemStatement(con, store, QString(), kinds[i % kinds.size()]);
            bare->rowsNamed(st.sql, st.params);
        };
        if (!kinds.isEmpty())
            out.push_back(c);
    }
    // What 添加 reads before the line dialog opens: the item with the client's uses and its
    // batches in the store (one statement), then the dialog's sale units (the item handed over).
    {
        Case c;
        c.name = QStringLiteral("line dialog: item, units, batches");
        c.group = QStringLiteral("line");
        c.reps = reps(100);
        const QString store = f.store;
        c.run = [=](int i) {
            const Facts::Batch& b = F->batches[std::size_t(i) % F->batches.size()];
            pricing::ItemToAdd known;
            if (!pricing::readItemToAdd(con, b.item, client(i).id, store, &known))
                failed(QStringLiteral("line dialog: item not found"));
            pricing::unitsOf(con, known.item);
        };
        c.bare = [=](int i) {
            const Facts::Batch& b = F->batches[std::size_t(i) % F->batches.size()];
            QVariantMap params;
            bare->rowsNamed(pricing::itemToAddSql(b.item, client(i).id, store, &params), params);
            bare->rows(QStringLiteral("SELECT xsdw, Price, hsbl FROM ypdw WHERE Ypid=?"), {b.item});
        };
        if (!f.batches.empty() && !f.clients.empty())
            out.push_back(c);
    }

    // Adding a line with its batch, and deleting it.
    if (!f.batches.empty() && !f.clients.empty()) {
        auto pkid = std::make_shared<QString>();
        auto shown = std::make_shared<ShownLine>();
        auto line = [F, client](int i) { return lineFor(F->batches[std::size_t(i) % F->batches.size()], client(i)); };
        auto add = [dm, pkid](const NewChargeLine& l) {
            const ChargeLineResult r = ChargeLines(DeskContext(*dm, Sess())).addLine(l);
            if (!r.ok)
                failed(QStringLiteral("add line: ") + r.message);
            *pkid = r.pkid;
        };
        // The line as the pricing screen's list shows it, read before the delete is timed.
        auto show = [dm, pkid, shown, line](int i) {
            for (const ShownLine& l : shownLines(*dm, line(i).clientId))
                if (l.pkid == *pkid) {
                    *shown = l;
                    return;
                }
            failed(QStringLiteral("line not pending"));
        };
        auto remove = [dm, shown] {
            const ChargeLineResult r = ChargeLines(DeskContext(*dm, Sess())).deleteLine(*shown);
            if (!r.ok)
                failed(QStringLiteral("delete line: ") + r.message);
        };
        Case a;
        a.name = QStringLiteral("charge line: add with batch");
        a.group = QStringLiteral("line");
        a.reps = reps(200);
        a.targetMs = 10;
        a.run = [=](int i) { add(line(i)); };
        a.teardown = [=](int i) {
            show(i);
            remove();
        };
        a.bare = [=](int i) { *pkid = bareAddLine(*bare, con, line(i)); };
        a.bareTeardown = [=](int) { bareDeleteLine(*bare, *pkid); };
        out.push_back(a);

        Case d;
        d.name = QStringLiteral("charge line: delete");
        d.group = QStringLiteral("line");
        d.reps = reps(200);
        d.setup = [=](int i) {
            add(line(i));
            show(i);
        };
        d.run = [=](int) { remove(); };
        d.bareSetup = [=](int i) { *pkid = bareAddLine(*bare, con, line(i)); };
        d.bare = [=](int) { bareDeleteLine(*bare, *pkid); };
        out.push_back(d);
    }

    // A checkout of ten lines for a client of the level with rules: priced by the level,
    // paid by card, a payment method and cash, earning points.
    if (f.checkoutClients.size() >= 2 && f.batches.size() >= 10) {
        auto lines = [dm, F](const Facts::Client& c, int i) { addCheckoutLines(*dm, *F, c, i); };
        auto who = [F](int i, int side) -> const Facts::Client& { return checkoutClient(*F, i, side); };
        Case c;
        c.name = QStringLiteral("checkout: 10 lines, level, 3 payments, points");
        c.group = QStringLiteral("checkout");
        c.reps = reps(100);
        c.targetMs = 30;
        c.setup = [=](int i) { lines(who(i, 0), i); };
        c.run = [=](int i) {
            const Facts::Client& cl = who(i, 0);
            Checkout co(*dm, Sess());
            QString error;
            if (!co.open(cl.id, cl.name, QStringLiteral("001"), &error))
                failed(QStringLiteral("checkout open: ") + error);
            const Payments p = split(co.totals().due, cl.balance);
            CheckoutPayments pay;
            pay.card = p.card;
            pay.methods[0] = p.method;
            pay.cash = p.cash;
            pay.tendered = p.tendered;
            const Checkout::Outcome v = co.validate(pay);
            if (v.status == Checkout::Outcome::Refused)
                failed(QStringLiteral("checkout validate: ") + v.message);
            const Checkout::Outcome o = co.settle(pay, true);
            if (!o.ok())
                failed(QStringLiteral("checkout settle: ") + o.message);
        };
        c.bareSetup = [=](int i) { lines(who(i, 1), i); };
        c.bare = [=](int i) { bareCheckout(*bare, con, who(i, 1)); };
        out.push_back(c);
    }

    // Current stock and the stock alerts, every row of the list.
    auto stockList = [&](const QString& name, std::function<SqlStatement()> statement) {
        Case c;
        c.name = name;
        c.group = QStringLiteral("stock");
        c.reps = reps(30);
        c.targetMs = 200;
        c.run = [=](int) {
            const SqlStatement s = statement();
            dm->OpenQuery(model.get(), s.sql, s.params);
            fillAll(*model);
            paint(*model, kScreenRows);
        };
        c.bare = [=](int) {
            const SqlStatement s = statement();
            bare->rowsNamed(s.sql, s.params);
        };
        out.push_back(c);
    };
    const QString store = f.store;
    const QDate today = ctx.today;
    stockList(QStringLiteral("stock: current stock per item, all stores"),
              [con] { return StockAlerts::ItemStock(con, QString(), QString(), QString()); });
    stockList(QStringLiteral("stock alert: low stock, all stores"),
              [con] { return StockAlerts::LevelAlert(con, QString(), QString(), StockAlerts::Level::Low); });
    stockList(QStringLiteral("stock alert: low stock, this store"),
              [con, store] { return StockAlerts::LevelAlert(con, store, QString(), StockAlerts::Level::Low); });
    stockList(QStringLiteral("stock alert: expiring within 30 days"),
              [store, today] { return StockAlerts::Expiring(store, today, 30); });

    // The client list window as it opens: every client, the first screen painted and the
    // footer count; on the server engine the first page of rows only.
    {
        Case c;
        c.name = QStringLiteral("list window: first screen of all clients");
        c.group = QStringLiteral("list");
        c.reps = reps(100);
        c.targetMs = 100;
        const ListStatements st = listStatements(con, ClientList::Filter());
        c.run = [=](int) {
            int found = 0;
            ClientList::searchKeeping(listModel.get(), con, ClientList::Filter(), QString(), &found);
            paint(*listModel, kScreenRows);
        };
        c.bare = [=](int) { bareList(*bare, st); };
        c.note = QStringLiteral("ClientList::searchKeeping (rows and count) with no keyword; 40 rows painted");
        out.push_back(c);
    }

    // The windows' own paths. The client list window (客户管理): a client is current (found
    // by an earlier search), a keyword is typed and 查找 pressed: the rows, the footer count and
    // the same client current again, then the screen of rows around it painted.
    if (!f.clients.empty()) {
        auto listWindow = std::make_shared<std::unique_ptr<TFkhjbxxgl>>();
        // The i-th search: its client (current before it) and its keyword.
        using Pick = std::function<const Facts::Client&(int)>;
        using Keyword = std::function<QString(int)>;
        auto windowSearch = [&](const QString& name, int reps, const Pick& who, const Keyword& keyword) -> Case& {
            Case c;
            c.name = name;
            c.group = QStringLiteral("list");
            c.reps = reps;
            c.targetMs = 100;
            c.setup = [=](int i) {
                if (!*listWindow)
                    *listWindow = std::make_unique<TFkhjbxxgl>();
                TFkhjbxxgl& w = **listWindow;
                w.RzEdit2->clear();
                w.RzBitBtn4Click();
                if (!w.selectClient(who(i).id))
                    failed(QStringLiteral("list window: client not found"));
                w.RzEdit2->setText(keyword(i));
            };
            c.run = [=](int) {
                TFkhjbxxgl& w = **listWindow;
                w.RzBitBtn4Click();
                // The screen around the current row, as the grid paints it.
                const QAbstractItemModel* m = w.DBGridEh1->model();
                const int at = std::max(0, w.DBGridEh1->currentIndex().row() - kScreenRows / 2);
                for (int r = at; r < std::min(at + kScreenRows, m->rowCount()); ++r)
                    for (int col = 0; col < m->columnCount(); ++col)
                        (void)m->data(m->index(r, col));
            };
            c.bare = [=](int i) {
                ClientList::Filter fl;
                fl.keyword = keyword(i);
                bareListKeeping(*bare, listStatements(con, fl), who(i).id);
            };
            c.note = QStringLiteral("TFkhjbxxgl: 查找 with the previous client kept current; bare: the count with"
                                    " the client's place, the page around it");
            out.push_back(c);
            return out.back();
        };
        for (int letters : {1, 2})
            windowSearch(letters == 1 ? QStringLiteral("list window: 查找 one letter, client kept")
                                      : QStringLiteral("list window: 查找 two letters, client kept"),
                         reps(30), client, [client, letters](int i) { return client(i).pinyin.left(letters); });

        // Every initial the clients' names start with, each searched alike in turn (a client
        // of that initial current before), with each initial's median and p95 printed.
        auto initials = std::make_shared<QMap<QString, std::vector<const Facts::Client*>>>();
        for (const Facts::Client& one : F->clients)
            if (!one.pinyin.isEmpty())
                (*initials)[one.pinyin.left(1).toLower()].push_back(&one);
        if (!initials->isEmpty()) {
            const QStringList letters = initials->keys();
            const int n = int(letters.size());
            auto letterOf = [letters, n](int i) { return letters.at(i % n); };
            Case& c = windowSearch(
                QStringLiteral("list window: 查找 each initial, client kept"), ctx.quick ? n : 10 * n,
                [initials, letterOf, n](int i) -> const Facts::Client& {
                    const auto& of = initials->value(letterOf(i));
                    return *of.at(std::size_t(i / n) % of.size());
                },
                letterOf);
            // Each search timed by its letter as well; the whole table once the last has run.
            auto byLetter = std::make_shared<QMap<QString, Sample>>();
            const auto run = c.run;
            const int last = 3 + c.reps - 1;   // measure()'s warm-up rounds, then the repetitions
            c.run = [=](int i) {
                QElapsedTimer t;
                t.start();
                run(i);
                if (i >= 3)
                    (*byLetter)[letterOf(i)].ms.push_back(double(t.nsecsElapsed()) / 1e6);
            };
            c.teardown = [=](int i) {
                if (i != last)
                    return;
                double lowest = 1e9, highest = 0;
                QString lines;
                for (auto it = byLetter->cbegin(); it != byLetter->cend(); ++it) {
                    lowest = std::min(lowest, it->median());
                    highest = std::max(highest, it->median());
                    lines += QStringLiteral(" %1 %2/%3").arg(it.key()).arg(it->median(), 0, 'f', 1).arg(it->p95(), 0, 'f', 1);
                }
                std::printf("  by initial (median/p95 ms):%s; highest median / lowest %.2f\n", qPrintable(lines),
                            lowest > 0 ? highest / lowest : 0.0);
                std::fflush(stdout);
            };
            c.note = QStringLiteral("TFkhjbxxgl: 查找 of each initial in turn, a client of it current before");
        }

        // The pricing screen's picker as the screen runs it on a keystroke.
        auto pricingWindow = std::make_shared<std::unique_ptr<TFhjsf>>();
        auto screen = [pricingWindow]() -> TFhjsf& {
            if (!*pricingWindow)
                *pricingWindow = std::make_unique<TFhjsf>();
            return **pricingWindow;
        };
        {
            Case c;
            c.name = QStringLiteral("pricing screen: client picker as typed");
            c.group = QStringLiteral("search");
            c.reps = reps(100);
            c.targetMs = 20;
            const auto text = repeated(c, [client](int i) { return client(i).pinyin; });
            c.run = [=](int i) { screen().FindClientOrDoctor(text(i)); };
            c.bare = [=](int i) {
                QVariantMap params;
                const QString sql = pricing::clientSearchSql(con, text(i), &params);
                bare->rowsNamed(sql, params);
            };
            c.note = QStringLiteral("TFhjsf::FindClientOrDoctor on the client page");
            out.push_back(c);
        }
        // A line added at the pricing screen and its pending lines shown again.
        if (!f.batches.empty()) {
            auto before = std::make_shared<QStringList>();
            Case c;
            c.name = QStringLiteral("pricing screen: line added, pending lines reloaded");
            c.group = QStringLiteral("line");
            c.reps = reps(100);
            c.targetMs = 10;
            c.setup = [=](int i) {
                const Facts::Client& who = client(i);
                TFhjsf& w = screen(); // made first: a new screen starts at the walk-in client
                Sess().CurrentPatient.ClientId = who.id;
                w.LoadPendingLines(who.id, QString(), who.name);
                before->clear();
                for (const ShownLine& l : shownLines(*dm, who.id))
                    *before << l.pkid;
            };
            c.run = [=](int i) {
                const Facts::Batch& b = F->batches[std::size_t(i) % F->batches.size()];
                const Facts::Client& who = client(i);
                TFhjsf& w = screen();
                if (!w.AddChargeLine(b.item, QStringLiteral("1"), chargeline::kNormal, QStringLiteral("豆豆"),
                                     QStringLiteral("1"), QStringLiteral("1"), b.unit, QString(), QString(), QString(),
                                     QStringLiteral("001"), QString::number(b.kcid), QString::number(b.price, 'f', 2),
                                     b.unit))
                    failed(QStringLiteral("pricing screen: line not added"));
                w.LoadPendingLines(who.id, QString(), who.name);
            };
            c.teardown = [=](int i) {
                // The line added, not the client's open bill from before.
                for (const ShownLine& l : shownLines(*dm, client(i).id))
                    if (!before->contains(l.pkid))
                        ChargeLines(DeskContext(*dm, Sess())).deleteLine(l);
            };
            c.note = QStringLiteral("TFhjsf::AddChargeLine then LoadPendingLines, as after the line dialog");
            out.push_back(c);
        }
        // The window's modal dialogs answered as an operator does: the batch list's first batch
        // taken, the checkout window's 结账 pressed with the amount due in cash.
        auto answer = [](std::function<int(QDialog*)> how) {
            if (auto* a = dynamic_cast<ui::ScriptedAnswerer*>(ui::answerer()))
                a->onModal = std::move(how);
        };
        auto press = [](QDialog* d, const char* button) {
            if (auto* b = d->findChild<QPushButton*>(QLatin1String(button)))
                b->click();
            return d->result();
        };
        // 添加 at the pricing screen: the item found and current, the button pressed; the
        // whole cycle up to the item box empty again. With prices locked no dialog opens; by
        // default the line dialog does (after the batch list when the item has several batches),
        // each answered by 确定.
        for (const bool lockPrices : {true, false}) {
            if (f.batches.empty())
                break;
            auto before = std::make_shared<QStringList>();
            auto locked = std::make_shared<bool>(false);
            Case c;
            c.name = lockPrices ? QStringLiteral("pricing screen: 添加, prices locked")
                                : QStringLiteral("pricing screen: 添加 with the line dialog");
            c.group = QStringLiteral("line");
            c.reps = reps(100);
            c.targetMs = 10;
            c.setup = [=](int i) {
                const Facts::Batch& b = F->batches[std::size_t(i) % F->batches.size()];
                const Facts::Client& who = client(i);
                *locked = Sess().LockSalePrice;
                Sess().LockSalePrice = lockPrices;
                TFhjsf& w = screen(); // made first: a new screen starts at the walk-in client
                Sess().CurrentPatient.ClientId = who.id;
                w.LoadPendingLines(who.id, QString(), who.name);
                w.SearchItems(b.item, QString());
                auto* grid = w.findChild<QTableView*>(QStringLiteral("DBGridEh2"));
                const QAbstractItemModel* m = grid->model();
                for (int r = 0; r < m->rowCount(); ++r)
                    if (m->data(m->index(r, 0)).toString().trimmed() == b.item)
                        grid->setCurrentIndex(m->index(r, 0));
                before->clear();
                for (const ShownLine& l : shownLines(*dm, who.id))
                    *before << l.pkid;
                answer([press](QDialog* d) { return press(d, "RzBitBtn1"); });
            };
            c.run = [=](int) { screen().AddCurrentItem(); };
            c.teardown = [=](int i) {
                answer({});
                Sess().LockSalePrice = *locked;
                int added = 0;
                for (const ShownLine& l : shownLines(*dm, client(i).id))
                    if (!before->contains(l.pkid)) {
                        ChargeLines(DeskContext(*dm, Sess())).deleteLine(l);
                        ++added;
                    }
                if (added != 1) {
                    const auto* a = dynamic_cast<ui::ScriptedAnswerer*>(ui::answerer());
                    failed(QStringLiteral("pricing screen: 添加 added %1 lines of %2 for %3 (%4)")
                               .arg(added)
                               .arg(F->batches[std::size_t(i) % F->batches.size()].item, client(i).id,
                                    a ? a->messages.join(QLatin1Char('/')) : QString()));
                }
            };
            c.note = lockPrices ? QStringLiteral("TFhjsf::AddCurrentItem, CHANGE_PRICE on: the item read, the batch chosen,"
                                                 " the line added, the pending lines and the empty box's list shown")
                                : QStringLiteral("TFhjsf::AddCurrentItem by default: as with prices locked, and the line"
                                                 " dialog's units read for the item handed over, 确定 pressed");
            out.push_back(c);
        }
        // 结账 at the pricing screen: from the button to the screen back at the walk-in client.
        if (f.checkoutClients.size() >= 2 && f.batches.size() >= 10) {
            // The checkout window is opened by its name, as the program opens it.
            RegisterAllOpeners();
            auto lines = [dm, F](const Facts::Client& c, int i) { addCheckoutLines(*dm, *F, c, i); };
            auto who = [F](int i, int side) -> const Facts::Client& { return checkoutClient(*F, i, side); };
            Case c;
            c.name = QStringLiteral("pricing screen: 结账 through the window");
            c.group = QStringLiteral("checkout");
            c.reps = reps(100);
            c.targetMs = 30;
            c.setup = [=](int i) {
                const Facts::Client& cl = who(i, 0);
                lines(cl, i);
                TFhjsf& w = screen(); // made first: a new screen starts at the walk-in client
                Sess().CurrentPatient.ClientId = cl.id;
                w.LoadPendingLines(cl.id, QString(), cl.name);
                answer([press](QDialog* d) { return press(d, "RzBitBtn2"); });
            };
            c.run = [=](int i) {
                screen().Checkout();
                if (Sess().CurrentPatient.ClientId != chargeline::kWalkInId) {
                    const auto* a = dynamic_cast<ui::ScriptedAnswerer*>(ui::answerer());
                    failed(QStringLiteral("pricing screen: 结账 did not settle %1: %2")
                               .arg(who(i, 0).id, a ? a->last() : QString()));
                }
            };
            c.teardown = [=](int) { answer({}); };
            c.bareSetup = [=](int i) { lines(who(i, 1), i); };
            c.bare = [=](int i) { bareCheckout(*bare, con, who(i, 1)); };
            c.note = QStringLiteral("TFhjsf::Checkout: the checkout window made and opened, 结账 pressed (cash), the"
                                    " screen back at the walk-in client");
            out.push_back(c);
        }
    }

    // PinyinCode over a million names.
    {
        auto names = std::make_shared<QStringList>();
        Case c;
        c.name = QStringLiteral("PinyinCode over 1,000,000 names");
        c.group = QStringLiteral("cpu");
        c.reps = ctx.quick ? 2 : 5;
        c.setup = [names](int) {
            if (!names->isEmpty())
                return;
            Rng rng(99);
            names->reserve(1000000);
            for (int i = 0; i < 1000000; ++i)
                names->append(personName(rng));
        };
        c.run = [names](int) {
            qsizetype total = 0;
            for (const QString& n : *names)
                total += PinyinCode(n, 2, 255).size();
            if (total == 0)
                failed(QStringLiteral("PinyinCode gave nothing"));
        };
        c.note = QStringLiteral("whole million per repetition");
        out.push_back(c);
    }

    // Start-up of the data module on the generated database.
    {
        auto made = std::make_shared<std::unique_ptr<TFdm>>();
        auto bareName = std::make_shared<QString>();
        // Its round trips are those of the connection it opens, each time a new one.
        auto sent = std::make_shared<qint64>(0);
        const db::ConnParams p = ctx.params;
        Case c;
        c.name = QStringLiteral("data module start-up");
        c.group = QStringLiteral("startup");
        c.reps = reps(50);
        c.run = [made, p, sent](int) {
            *made = std::make_unique<TFdm>(p.appDir);
            if (!(*made)->DataModuleCreate())
                failed(QStringLiteral("data module did not connect"));
            // Ready: the first query answered.
            db::scalar((*made)->ADOCon, QStringLiteral("SELECT ver1 FROM ver"));
            *sent += db::roundTrips((*made)->ADOCon);
        };
        c.trips = [sent] { return *sent; };
        c.teardown = [made](int) { made->reset(); };
        c.bare = [p, bareName](int) {
            *bareName = QStringLiteral("bare_") + QUuid::createUuid().toString(QUuid::Id128);
            QSqlDatabase d = QSqlDatabase::addDatabase(p.isEmbedded() ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"),
                                                       *bareName);
            if (p.isEmbedded()) {
                d.setDatabaseName(p.embeddedFile());
            } else {
                d.setHostName(p.host());
                d.setPort(p.port());
                d.setDatabaseName(p.database);
                d.setUserName(p.user);
                d.setPassword(p.password);
            }
            if (!d.open())
                failed(d.lastError().text());
            // The first statement on a connection reads the schema: ready means able to query.
            QSqlQuery q(d);
            if (!q.exec(QStringLiteral("SELECT ver1 FROM ver")) || !q.next())
                failed(q.lastError().text());
        };
        c.bareTeardown = [bareName](int) { db::closeDatabase(*bareName); };
        c.note = QStringLiteral("TFdm reading System.ini, DataModuleCreate, a first query; bare: the driver's open and the same query");
        out.push_back(c);
    }
    return out;
}

} // namespace bench
