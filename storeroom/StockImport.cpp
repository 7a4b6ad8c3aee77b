#include "storeroom/StockImport.h"

#include "core/DbFailure.h"
#include "core/Pdm.h"
#include "platform/db/Statistics.h"
#include "platform/db/Decimal.h"
#include "db/LockOrder.h"
#include "platform/db/Sql.h"
#include "platform/excel/ExcelReader.h"
#include "storeroom/GoodsReceipt.h"
#include "storeroom/ImportFiles.h"
#include "storeroom/StockModel.h"
#include "storeroom/StockCommon.h"
#include "model/StockQuantity.h"

#include <QFileInfo>
#include <QHash>
#include <QVariant>

namespace {

using stockcommon::nonNull;
using stockcommon::parseDateCell;

const QString kWarehouse = QStringLiteral("000");
constexpr qint64 kQtyScale = stock::kQuantityScale;

// A decimal read back from the database (a number, decimal text or NULL) in units of
// 10^-places, rounded half away from zero.
qint64 scaledOf(const QVariant& v, int places)
{
    qint64 units = 0;
    if (!db::decimalFrom(v, places, &units))
        throw db::DbError(QStringLiteral("number not readable: %1").arg(v.toString()), QSqlError(), false, false);
    return units;
}

// Binds an exact decimal, as money is bound.
void bindScaled(db::Sql& q, const QString& name, qint64 units, int places, const QSqlDatabase& con)
{
    db::bindDecimal(con, q, name, units, places);
}

// One sheet row, read and checked before anything is written.
struct Row {
    int sheetRow = 0;
    QString code;        // the sheet's 编号
    QString name;        // the sheet's 名称
    bool empty = false;  // no key to match by
    QString item;        // the item's code
    qint64 quantity = 0;
    Money price;
    QDate expiry;
    QDate produced;
    QString batch;
};

QString rowErrorLine(const Row& r)
{
    return QStringLiteral("信息错误 编号--") + r.code + QStringLiteral("；批号---") + r.batch + QStringLiteral("；有效期---")
        + (r.expiry.isValid() ? r.expiry.toString(QStringLiteral("yyyy-MM-dd")) : QString())
        + QStringLiteral(" 药品资料不存在");
}

QString countsText(int total, int good, int errors, int empty)
{
    return QStringLiteral("共%1条,正确导入%2条,错误%3条,空纪录%4条,点此查看错误的信息！")
        .arg(total)
        .arg(good)
        .arg(errors)
        .arg(empty);
}

// The sale price rule of an item: its own Change_Price row, else the default of xtsz. False when
// there is none or its price base is none of "JHJG", "XSJG", "CBJG".
bool saleRule(const QSqlDatabase& con, const QString& code, QString* base, qint64* rate5, qint64* addend4)
{
    db::Sql own(con, QStringLiteral("SELECT Price_stand, Price_rate, Price_Up FROM Change_Price WHERE Price_bm=:a1"));
    own.bind(QStringLiteral(":a1"), code).exec();
    if (own.next()) {
        *base = own.trimmed(QStringLiteral("Price_stand")).toUpper();
        *rate5 = scaledOf(own.value(QStringLiteral("Price_rate")), 5);
        *addend4 = scaledOf(own.value(QStringLiteral("Price_Up")), 4);
    } else {
        db::Sql def(con, QStringLiteral("SELECT content, xtcs2, xtcs3 FROM xtsz WHERE code=:code AND xtcs1=:a1"));
        def.bind(QStringLiteral(":code"), QStringLiteral("KFXSJG")).bind(QStringLiteral(":a1"), 1).exec();
        if (!def.next())
            return false;
        *base = def.trimmed(QStringLiteral("content")).toUpper();
        *rate5 = scaledOf(def.value(QStringLiteral("xtcs3")), 5);
        *addend4 = scaledOf(def.value(QStringLiteral("xtcs2")), 4);
    }
    return *base == QLatin1String("JHJG") || *base == QLatin1String("XSJG") || *base == QLatin1String("CBJG");
}

// What the import knows of one item while it runs, read once when its first row comes: its
// particulars, its stock in the default warehouse, its batches there by batch number and expiry,
// its sale price rule, and its cost and sale price as the rows so far have set them. The import
// holds the item's row from then on, so only the import changes these; the prices are written
// once, after the last row, instead of a new version of the item's row for every sheet row.
struct ItemState {
    bool found = false;
    QString name, unit, initials, maker, approval;
    qint64 stock = 0;
    QHash<QString, qlonglong> batches;   // batch key -> kcid; 0: made by this import, id not read yet
    bool hasRule = false;
    QString base;
    qint64 rate5 = 0, addend4 = 0;
    Money cost;                          // cxj
    qint64 cost4 = 0;                    // cxj in ten-thousandths
    qint64 sale4 = 0;                    // xsj in ten-thousandths
    bool costChanged = false, saleChanged = false;
};

QString batchKey(const QString& batch, const QDateTime& expiry)
{
    return batch + QChar(0x1f) + (expiry.isValid() ? expiry.toString(Qt::ISODate) : QString());
}

ItemState loadItem(const QSqlDatabase& con, const QString& item)
{
    ItemState s;
    // Hold the item while its cost is worked out.
    db::Sql(con, QStringLiteral("UPDATE product SET Proid=Proid WHERE Proid=:id"))
        .bind(QStringLiteral(":id"), item)
        .exec();
    db::Sql p(con, QStringLiteral("SELECT name,degree,brife,sccj,pzwh,cxj,xsj FROM product WHERE Proid=:Proid"));
    p.bind(QStringLiteral(":Proid"), item).exec();
    if (!p.next())
        return s;
    s.found = true;
    s.name = nonNull(p.trimmed(QStringLiteral("name")));
    s.unit = nonNull(p.trimmed(QStringLiteral("degree")));
    s.initials = nonNull(p.trimmed(QStringLiteral("brife")));
    s.maker = nonNull(p.trimmed(QStringLiteral("sccj")));
    s.approval = nonNull(p.trimmed(QStringLiteral("pzwh")));
    s.cost = p.money(QStringLiteral("cxj"));
    s.cost4 = scaledOf(p.value(QStringLiteral("cxj")), 4);
    s.sale4 = scaledOf(p.value(QStringLiteral("xsj")), 4);

    db::Sql q(con, QStringLiteral("SELECT kcid, ph, yxq, kc FROM kcmx WHERE bh=:bh AND CkNum=:ck ORDER BY kcid"));
    q.bind(QStringLiteral(":bh"), item).bind(QStringLiteral(":ck"), kWarehouse).exec();
    while (q.next()) {
        s.stock += stock::quantityOf(q.value(QStringLiteral("kc")));
        // The first batch of a kind is the one a row adds to.
        const QString key = batchKey(nonNull(q.str(QStringLiteral("ph"))), q.dateTime(QStringLiteral("yxq")));
        if (!s.batches.contains(key))
            s.batches.insert(key, q.value(QStringLiteral("kcid")).toLongLong());
    }
    s.hasRule = saleRule(con, item, &s.base, &s.rate5, &s.addend4);
    return s;
}

// Batch codes: the first drawn as every batch code is, the next ones counted on from it while
// the import holds the batch-code counter; a code that is no plain number is drawn each time.
class BatchCodes {
public:
    BatchCodes(TFdm& dm, const QDate& day) : m_dm(dm), m_pattern(day.toString(QStringLiteral("yyMMdd"))) {}
    QString next()
    {
        bool digits = !m_last.isEmpty();
        for (QChar c : m_last)
            digits = digits && c.isDigit();
        if (digits)
            m_last = QStringLiteral("%1").arg(m_last.toLongLong() + 1, int(m_pattern.size()), 10, QLatin1Char('0'));
        else
            m_last = m_dm.NextCode(QStringLiteral("pkcode"), QStringLiteral("kcmx"), QString(), m_pattern);
        return m_last;
    }
    // A code given back with a row the database refused is drawn again.
    void giveBack(const QString& code)
    {
        if (code == m_last)
            m_last.clear();
    }

private:
    TFdm& m_dm;
    QString m_pattern;
    QString m_last;
};

} // namespace

const QStringList& StockImport::Headers()
{
    static const QStringList h = {QStringLiteral("编号"),     QStringLiteral("名称"), QStringLiteral("数量"),
                                  QStringLiteral("进价"),     QStringLiteral("有效期至"), QStringLiteral("批号"),
                                  QStringLiteral("生产日期")};
    return h;
}

qint64 StockImport::RuledPrice(qint64 base4, qint64 rate5, qint64 addend4)
{
    // base x rate has nine decimals; with the addend raised to nine, round back to four.
    const __int128 v = __int128(base4) * rate5 + __int128(addend4) * kQtyScale;
    const __int128 d = kQtyScale;
    const bool negative = v < 0;
    const __int128 a = negative ? -v : v;
    __int128 q = a / d;
    if ((a % d) * 2 >= d)
        ++q;
    return qint64(negative ? -q : q);
}

namespace {

// The row's item by the key the import matches on; a row that names no item or several is listed
// in missing. A row without the key is marked empty.
void findItem(const QSqlDatabase& con, StockImport::MatchBy match, Row& row, QStringList* missing)
{
    const bool byName = match == StockImport::MatchBy::Name;
    const QString key = byName ? row.name : row.code;
    if (key.isEmpty()) {
        row.empty = true;
        return;
    }
    db::Sql q(con, byName ? QStringLiteral("SELECT Proid FROM product WHERE name=:key")
                          : QStringLiteral("SELECT Proid FROM product WHERE Proid=:key"));
    q.bind(QStringLiteral(":key"), key).exec();
    int found = 0;
    while (q.next() && found < 2) {
        row.item = q.trimmed(QStringLiteral("Proid"));
        ++found;
    }
    const QString who = QStringLiteral("信息错误 编号--") + row.code + QStringLiteral("；名称---") + row.name;
    if (found == 0)
        *missing << who + QStringLiteral("；错误原因 该药品资料不存在");
    else if (found > 1)
        *missing << who + QStringLiteral("；错误原因 该药品资料存在多条信息,但是系统要求必须唯一");
}

// The row's batch number, quantity, price and dates; each cell that cannot be taken is listed
// in unreadable.
void readCells(const std::function<QString(const char*)>& cell, Row& row, QStringList* unreadable)
{
    const QString where = QStringLiteral("Excel第%1行 编号--%2：").arg(row.sheetRow).arg(row.code);
    if (row.batch.size() > 50)   // kcmx.ph
        *unreadable << where + QStringLiteral("批号超过50个字符");
    const QString qty = cell("数量");
    // A row of quantity 0 is added like the others.
    if (!stockcommon::parseQuantityCell(qty, &row.quantity) || row.quantity < 0)
        *unreadable << where + QStringLiteral("数量 %1 必须是不小于0的数字").arg(qty);
    const QString price = cell("进价");
    bool priceOk = true;
    row.price = price.isEmpty() ? Money() : Money::fromString(price, &priceOk);
    if (!priceOk || row.price.cents() < 0)
        *unreadable << where + QStringLiteral("进价 %1 必须是不小于0的数字").arg(price);
    for (const auto& [header, date] : {std::pair<const char*, QDate*>{"有效期至", &row.expiry},
                                       std::pair<const char*, QDate*>{"生产日期", &row.produced}}) {
        if (!parseDateCell(cell(header), date))
            *unreadable << where + QString::fromUtf8(header) + QLatin1Char(' ') + cell(header)
                    + QStringLiteral(" 不是合法的日期");
    }
}

// Each row of the sheet (rows: one per row that is not blank) with its item and its cells.
void readRows(const QSqlDatabase& con, const excel::SheetTable& t, StockImport::MatchBy match, QList<Row>& rows,
              QStringList* missing, QStringList* unreadable, const std::function<void(int done)>& step)
{
    int k = 0;
    for (int i = 0; i < t.rowCount(); ++i) {
        if (t.isBlankRow(i))
            continue;
        Row& row = rows[k++];
        auto cell = [&](const char* header) { return nonNull(t.value(i, QString::fromUtf8(header)).trimmed()); };
        row.code = cell("编号");
        row.name = cell("名称");
        row.batch = cell("批号");
        findItem(con, match, row, missing);
        if (!row.empty)
            readCells(cell, row, unreadable);
        step(k);
    }
}

// The stock pass, the body of one transaction: per row a batch and a document line, then each
// item's prices as its last row left them, then the document. A row the database refuses goes
// back to its savepoint and is listed; anything else undoes it all. Run again from the start
// when the transaction is tried again.
class StockPass {
public:
    using Report = std::function<void(int done, const QString& text)>;

    StockPass(TFdm& dm, const QDateTime& now, const QString& operatorCode, int total, const Report& report)
        : m_dm(dm), m_con(dm.ADOCon), m_now(now),
          m_stamp(QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()))),
          m_operator(operatorCode), m_total(total), m_report(report)
    {
    }

    void run(const QList<Row>& rows);

    // What the last run stored.
    QStringList lines;   // rows the database refused
    int good = 0, errors = 0, empty = 0;
    Money amount;
    QString number;

private:
    void step(int k) const { m_report(k + 1, countsText(m_total, good, errors, empty)); }
    ItemState& holdItem(const QString& code);
    bool storeRow(const Row& row, ItemState& state, BatchCodes& batchCodes);
    qlonglong madeBatchId(const Row& row);
    QString newBatch(const Row& row, const ItemState& state, BatchCodes& batchCodes);
    void writeLine(const Row& row, const ItemState& state, const Money& lineAmount);
    void followPrices(const Row& row, ItemState& state) const;
    void writePrices();
    void writeDocument();

    TFdm& m_dm;
    const QSqlDatabase& m_con;
    const QDateTime m_now;
    const QDateTime m_stamp;
    const QString m_operator;
    const int m_total;
    const Report m_report;
    QString m_costRule;
    QHash<QString, ItemState> m_items;
    QStringList m_itemOrder;
};

void StockPass::run(const QList<Row>& rows)
{
    lines.clear();
    good = errors = empty = 0;
    amount = Money();
    m_items.clear();
    m_itemOrder.clear();
    number = stock::NextDocumentNumber(m_dm, MovementKind::Purchase, m_now.date());
    // The batch-code counter with the other counters, before any item or batch.
    lockorder::lockCounter(m_con, QStringLiteral("kcmx"));

    db::Sql rule(m_con, QStringLiteral("SELECT content FROM xtsz WHERE code=:code"));
    rule.bind(QStringLiteral(":code"), QStringLiteral("CBHS")).exec();
    m_costRule = rule.next() ? rule.trimmed(QStringLiteral("content")) : QString();
    BatchCodes batchCodes(m_dm, m_now.date());

    for (int k = 0; k < rows.size(); ++k) {
        const Row& row = rows[k];
        if (row.empty) {
            ++empty;
            step(k);
            continue;
        }
        ItemState& state = holdItem(row.item);
        if (!state.found) {   // deleted since the check
            step(k);
            continue;
        }
        if (storeRow(row, state, batchCodes)) {
            followPrices(row, state);
            ++good;
            amount += GoodsReceipt::LineAmount(row.quantity, row.price);
        }
        step(k);
    }
    writePrices();
    writeDocument();
}

// The item, held by the import from its first row on.
ItemState& StockPass::holdItem(const QString& code)
{
    if (!m_items.contains(code)) {
        m_items.insert(code, loadItem(m_con, code));
        m_itemOrder << code;
    }
    return m_items[code];
}

// The row's batch and document line under a savepoint. False: the database refused the row, which
// is listed and leaves nothing behind.
bool StockPass::storeRow(const Row& row, ItemState& state, BatchCodes& batchCodes)
{
    QString batchCode;
    const QString key = batchKey(row.batch, row.expiry.isValid() ? QDateTime(row.expiry, QTime(0, 0)) : QDateTime());
    const bool stored = dbfailure::rowAccepted(m_con, [&] {
        // The batch: item, expiry and batch number in the default warehouse; a row without
        // expiry matches a batch without expiry.
        const auto known = state.batches.constFind(key);
        if (known != state.batches.cend()) {
            qlonglong kcid = *known;
            if (kcid == 0) {
                kcid = madeBatchId(row);
                state.batches[key] = kcid;
            }
            stock::addToBatch(m_con, kcid, row.quantity);
        } else {
            batchCode = newBatch(row, state, batchCodes);
        }
        writeLine(row, state, GoodsReceipt::LineAmount(row.quantity, row.price));
    }, [](const db::DbError& e) { return e.isUniqueViolation(); });
    if (!stored) {
        batchCodes.giveBack(batchCode);
        lines << rowErrorLine(row);
        ++errors;
        return false;
    }
    if (!batchCode.isEmpty())
        state.batches.insert(key, 0);
    return true;
}

// The id of the batch an earlier row made, read once.
qlonglong StockPass::madeBatchId(const Row& row)
{
    QString sql = QStringLiteral("SELECT kcid FROM kcmx WHERE bh=:a1 AND COALESCE(ph,'')=:a4"
                                 " AND CkNum=:CkNum AND ");
    sql += row.expiry.isValid() ? QStringLiteral("yxq=:a2") : QStringLiteral("yxq IS NULL");
    sql += QStringLiteral(" ORDER BY kcid LIMIT 1");
    db::Sql find(m_con, sql);
    find.bind(QStringLiteral(":a1"), row.item)
        .bind(QStringLiteral(":a4"), row.batch)
        .bind(QStringLiteral(":CkNum"), kWarehouse);
    if (row.expiry.isValid())
        find.bind(QStringLiteral(":a2"), row.expiry);
    find.exec();
    if (!find.next())
        throw db::DbError(QStringLiteral("batch made by this import not found"), QSqlError(), false, false);
    return find.value(0).toLongLong();
}

// A new batch of the row in the default warehouse; returns its batch code.
QString StockPass::newBatch(const Row& row, const ItemState& state, BatchCodes& batchCodes)
{
    const QString batchCode = batchCodes.next();
    db::Sql ins(m_con, QStringLiteral(
                           "INSERT INTO kcmx(pkcode,bh,mc,kc,dw,yxq,scrq,gg,ph,sccj,pzwh,created,CkNum,Kcbszt)"
                           " VALUES(:aa,:a1,:a2,:a3,:a4,:a5,:a6,:a7,:a8,:a9,:a10,:a11,:CkNum,:zt)"));
    ins.bind(QStringLiteral(":aa"), batchCode)
        .bind(QStringLiteral(":a1"), row.item)
        .bind(QStringLiteral(":a2"), state.name);
    stock::bindQuantity(m_con, ins, QStringLiteral(":a3"), row.quantity);
    ins.bind(QStringLiteral(":a4"), state.unit)
        .bind(QStringLiteral(":a5"), row.expiry)
        .bind(QStringLiteral(":a6"), row.produced)
        .bind(QStringLiteral(":a7"), QStringLiteral("*"))
        .bind(QStringLiteral(":a8"), row.batch)
        .bind(QStringLiteral(":a9"), state.maker)
        .bind(QStringLiteral(":a10"), state.approval)
        .bind(QStringLiteral(":a11"), m_stamp)
        .bind(QStringLiteral(":CkNum"), kWarehouse)
        .bind(QStringLiteral(":zt"), false)
        .exec();
    return batchCode;
}

// The row's line of the purchase document.
void StockPass::writeLine(const Row& row, const ItemState& state, const Money& lineAmount)
{
    db::Sql line(m_con, QStringLiteral(
                            "INSERT INTO hdmx(lsh,djh,code,name,sl,jhj,je,rq,sj,ckbh,sccj,pzwh,jp,yxq,ph,Kind,scrq,jhdw)"
                            " VALUES(:lsh,:djh,:code,:name,:sl,:jhj,:je,:rq,:sj,:ckbh,:sccj,:pzwh,:jp,:yxq,:ph,"
                            ":Kind,:scrq,:jhdw)"));
    line.bind(QStringLiteral(":lsh"), number + QString::number(good))
        .bind(QStringLiteral(":djh"), number)
        .bind(QStringLiteral(":code"), row.item)
        .bind(QStringLiteral(":name"), state.name);
    stock::bindQuantity(m_con, line, QStringLiteral(":sl"), row.quantity);
    line.bind(QStringLiteral(":jhj"), row.price)
        .bind(QStringLiteral(":je"), lineAmount)
        .bind(QStringLiteral(":rq"), m_now.date())
        .bind(QStringLiteral(":sj"), m_stamp)
        .bind(QStringLiteral(":ckbh"), kWarehouse)
        .bind(QStringLiteral(":sccj"), state.maker)
        .bind(QStringLiteral(":pzwh"), state.approval)
        .bind(QStringLiteral(":jp"), state.initials)
        .bind(QStringLiteral(":yxq"), row.expiry)
        .bind(QStringLiteral(":ph"), row.batch)
        .bind(QStringLiteral(":Kind"), QStringLiteral("JH"))
        .bind(QStringLiteral(":scrq"), row.produced)
        .bind(QStringLiteral(":jhdw"), state.unit)
        .exec();
}

// The item's cost and sale price as they stand after a stored row, and its stock.
void StockPass::followPrices(const Row& row, ItemState& state) const
{
    // Cost: "1" moving average over the stock of the default warehouse, "2" the
    // purchase price; otherwise it stays.
    if (m_costRule == QLatin1String("1") || m_costRule == QLatin1String("2")) {
        const bool change = m_costRule == QLatin1String("2") || state.stock + row.quantity > 0;
        if (change) {
            state.cost = m_costRule == QLatin1String("1")
                ? GoodsReceipt::AverageCost(row.quantity, row.price, state.stock, state.cost)
                : row.price;
            state.cost4 = state.cost.cents() * 100;
            state.costChanged = true;
        }
    }
    state.stock += row.quantity;
    // Sale price by the item's rule or the default one, on the price, the sale price
    // or the cost as they stand after this row.
    if (state.hasRule) {
        const qint64 base4 = state.base == QLatin1String("JHJG") ? row.price.cents() * 100
            : state.base == QLatin1String("XSJG")                ? state.sale4
                                                                 : state.cost4;
        state.sale4 = StockImport::RuledPrice(base4, state.rate5, state.addend4);
        state.saleChanged = true;
    }
}

// Each item's cost and sale prices as the last of its rows left them.
void StockPass::writePrices()
{
    for (const QString& code : m_itemOrder) {
        const ItemState& state = m_items[code];
        if (state.costChanged) {
            db::Sql(m_con, QStringLiteral("UPDATE product SET cxj=:aa WHERE Proid=:a1"))
                .bind(QStringLiteral(":aa"), state.cost)
                .bind(QStringLiteral(":a1"), code)
                .exec();
        }
        if (state.saleChanged) {
            db::Sql sp(m_con, QStringLiteral("UPDATE product SET xsj=:aa WHERE Proid=:a1"));
            bindScaled(sp, QStringLiteral(":aa"), state.sale4, 4, m_con);
            sp.bind(QStringLiteral(":a1"), code).exec();
            // Every extra unit pro rata; a unit without a ratio keeps its price.
            db::Sql up(m_con, QStringLiteral("UPDATE ypdw SET Price=CAST(:aa AS NUMERIC(18,4))/hsbl"
                                             " WHERE Ypid=:a1 AND hsbl<>0"));
            bindScaled(up, QStringLiteral(":aa"), state.sale4, 4, m_con);
            up.bind(QStringLiteral(":a1"), code).exec();
        }
    }
}

// The purchase document of the import, from the default supplier.
void StockPass::writeDocument()
{
    db::Sql hd(m_con, QStringLiteral(
                          "INSERT INTO hd(hddjh,djh,kinid,kinmc,ysje,ssje,yfje,sfje,jsr,ghsmc,ghsbh,ckbh,rq,sj,remark)"
                          " VALUES(:hddjh,:djh,:kinid,:kinmc,:ysje,:ssje,:yfje,:sfje,:jsr,:ghsmc,:ghsbh,:ckbh,:rq,:sj,"
                          ":remark)"));
    hd.bind(QStringLiteral(":hddjh"), number)
        .bind(QStringLiteral(":djh"), number)
        .bind(QStringLiteral(":kinid"), QStringLiteral("JH"))
        .bind(QStringLiteral(":kinmc"), QStringLiteral("进货"))
        .bind(QStringLiteral(":ysje"), Money())
        .bind(QStringLiteral(":ssje"), Money())
        .bind(QStringLiteral(":yfje"), amount)
        .bind(QStringLiteral(":sfje"), amount)
        .bind(QStringLiteral(":jsr"), nonNull(m_operator.trimmed()))
        .bind(QStringLiteral(":ghsmc"), QStringLiteral("默认供货商"))
        .bind(QStringLiteral(":ghsbh"), QStringLiteral("000"))
        .bind(QStringLiteral(":ckbh"), kWarehouse)
        .bind(QStringLiteral(":rq"), m_now.date())
        .bind(QStringLiteral(":sj"), m_stamp)
        .bind(QStringLiteral(":remark"), QStringLiteral("批量导入"))
        .exec();
}

} // namespace

StockImport::Result StockImport::Run(TFdm& dm, const Options& o, const Progress& progress)
{
    Result r;
    auto refuse = [&](Field field, const QString& message) {
        r.outcome = Outcome::Refused;
        r.field = field;
        r.message = message;
        return r;
    };
    auto report = [&](int done, const QString& text) {
        r.label = text;
        if (progress)
            progress(done, r.total, text);
    };
    const QString errorFile = dm.AppDir + imports::kStockErrorsFile;
    auto writeErrors = [&](const QStringList& lines) {
        if (imports::writeLines(errorFile, lines) && !lines.isEmpty())
            r.errorFile = errorFile;
    };

    const QString fileName = o.fileName.trimmed();
    if (fileName.isEmpty())
        return refuse(Field::File, imports::kChooseWorkbook);
    if (!QFileInfo::exists(fileName))
        return refuse(Field::File, imports::kWorkbookMissing);
    excel::ExcelReader x;
    if (QString message; !imports::openWorkbook(&x, fileName, o.reading, &message)) {
        if (!message.isEmpty())
            return refuse(Field::File, message);
        r.outcome = Outcome::Cancelled; // the operator cancelled the reading
        return r;
    }
    excel::SheetTable t;
    if (!x.readSheet(o.sheet.trimmed(), &t, Headers()))
        return refuse(Field::Sheet, x.errorString());

    const QSqlDatabase& con = dm.ADOCon;
    const QDateTime now = o.now.isValid() ? o.now : QDateTime::currentDateTime();

    // Read every row and find its item; nothing is written yet.
    QList<Row> rows;
    for (int i = 0; i < t.rowCount(); ++i) {
        if (t.isBlankRow(i))
            continue;
        Row row;
        row.sheetRow = t.headerRow + i + 2;
        rows << row;
    }
    r.total = int(rows.size());
    const QString failed = QStringLiteral("导入失败，原因可能是信息有误，请检查日至文件！");
    QStringList missing, unreadable;
    if (const auto refused = dbfailure::attempt("stock import", failed, con, [&] {
            const QString reading = QStringLiteral("有 %1条 正在导入......").arg(r.total);
            report(0, reading);
            readRows(con, t, o.match, rows, &missing, &unreadable, [&](int done) { report(done, reading); });
        })) {
        r.outcome = Outcome::Failed;
        r.message = refused->message;
        return r;
    }
    if (!missing.isEmpty()) {
        r.outcome = Outcome::MissingItems;
        r.message = QStringLiteral("检测到药品资料不存在下药品信息，请纠正后再重新导入！");
        r.errorLines = missing;
        r.errors = int(missing.size());
        if (imports::writeLines(dm.AppDir + imports::kMissingItemsFile, missing))
            r.errorFile = dm.AppDir + imports::kMissingItemsFile;
        return r;
    }
    if (!unreadable.isEmpty()) {
        r.outcome = Outcome::Failed;
        r.message = failed;
        r.errorLines = unreadable;
        r.errors = int(unreadable.size());
        writeErrors(unreadable);
        return r;
    }

    // The stock pass: batches, lines, prices and the document in one transaction.
    StockPass pass(dm, now, o.operatorCode, r.total, report);
    if (const auto refused = dbfailure::transact("stock import", failed, con, [&] { pass.run(rows); })) {
        r.outcome = Outcome::Failed;
        r.message = refused->message;
        r.errorLines = pass.lines;
        r.errors = int(pass.lines.size());
        writeErrors(pass.lines);
        return r;
    }

    db::refreshStatistics(dm.ADOCon, {QStringLiteral("kcmx"), QStringLiteral("product"), QStringLiteral("Hdmx")});
    r.outcome = Outcome::Imported;
    r.message = QStringLiteral("批量导入成功！");
    r.good = pass.good;
    r.errors = pass.errors;
    r.empty = pass.empty;
    r.number = pass.number;
    r.amount = pass.amount;
    r.errorLines = pass.lines;
    r.label = countsText(r.total, pass.good, pass.errors, pass.empty);
    writeErrors(pass.lines);
    return r;
}
