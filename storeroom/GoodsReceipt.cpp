/*
 * Receipt arithmetic, line cell parsing, the Excel import, supplier and item searches, and the
 * save. Quantities are integers scaled by kQtyScale and money is whole cents, so products and
 * averages are formed in 128 bits and rounded half away from zero. Check validates the text cells.
 * Save then parses the same cells again, drops zero quantities, and in its saveDocument callback
 * updates each item's prices, writes a document line and adds to or opens a stock batch.
 */
#include "storeroom/GoodsReceipt.h"

#include "core/IMCode.h"
#include "core/Pdm.h"
#include "platform/db/Sql.h"
#include "platform/excel/ExcelReader.h"
#include "storeroom/StockModel.h"
#include "storeroom/StockCommon.h"
#include "model/StockQuantity.h"

#include <QVariant>

#include <cstdlib>

namespace {

using stockcommon::nonNull;
using stockcommon::Refusal;

constexpr qint64 kQtyScale = stock::kQuantityScale;

// Rounds n / d to the nearest integer, halves away from zero (d > 0).
qint64 divRound(__int128 n, __int128 d)
{
    // Works on the magnitude so that halves round away from zero both ways: -7/2 becomes 7/2 =
    // 3.5, rounded to 4 and returned as -4. A remainder of at least half of d rounds up: 5/3
    // leaves 2, and 4 ≥ 3 gives 2.
    const bool negative = n < 0;
    if (negative)
        n = -n;
    __int128 q = n / d;
    if ((n % d) * 2 >= d)
        ++q;
    return qint64(negative ? -q : q);
}

// A date cell of a line: empty or a valid "yyyy-MM-dd".
bool lineDate(const QString& cell, QDate* date)
{
    // *date is reset first, so an empty cell returns true with a null date, which Save stores as
    // no date.
    const QString t = cell.trimmed();
    *date = QDate();
    if (t.isEmpty())
        return true;
    *date = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    return date->isValid();
}

bool parsePrice(const QString& text, Money* price)
{
    bool ok = false;
    *price = Money::fromString(text, &ok);
    // Zero is accepted; text Money cannot read and any negative price are refused.
    return ok && price->cents() >= 0;
}

} // namespace

const QStringList& GoodsReceipt::SheetHeaders()
{
    // Built once. ReadSheet passes it to readSheet as the headers the sheet must have, and also
    // checks every one of them to tell blank rows.
    static const QStringList h = {QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("数量"),
                                  QStringLiteral("单位"), QStringLiteral("有效期至"), QStringLiteral("进价"),
                                  QStringLiteral("批号"), QStringLiteral("生产日期")};
    return h;
}

GoodsReceipt::Line GoodsReceipt::LineForItem(const QString& code, const QString& name, const QString& unit,
                                             Money purchasePrice)
{
    // The quantity is 1, so the amount equals the price; both are Money's own text form, which
    // AmountText and Total read back.
    Line l;
    l.code = code.trimmed();
    l.name = name.trimmed();
    l.unit = unit.trimmed();
    l.quantity = QStringLiteral("1");
    l.price = purchasePrice.toString();
    l.amount = purchasePrice.toString();
    return l;
}

Money GoodsReceipt::LineAmount(qint64 quantityUnits, Money price)
{
    // The product is formed in 128 bits before dividing by the scale. For example, 2.5 at 3.33 is
    // 2.5 × 333 = 832.5 cents, rounded to 833.
    return Money::fromCents(divRound(__int128(quantityUnits) * price.cents(), kQtyScale));
}

QString GoodsReceipt::AmountText(const QString& quantity, const QString& price)
{
    qint64 q = 0;
    bool priceOk = false;
    const Money p = Money::fromString(price, &priceOk);
    // If either cell is unreadable, the price text is shown as the amount, so a quantity typed as
    // letters leaves the cell holding the price.
    if (!stock::parseQuantity(quantity, &q) || !priceOk)
        return price;
    return LineAmount(q, p).toString();
}

Money GoodsReceipt::Total(const QList<Line>& lines)
{
    Money sum;
    for (const Line& l : lines) {
        bool ok = false;
        const Money m = Money::fromString(l.amount, &ok);
        if (ok)
            sum += m;
    }
    return sum;
}

Money GoodsReceipt::AverageCost(qint64 quantityUnits, Money price, qint64 stockUnits, Money cost)
{
    // Stock sold below zero has no cost of its own to average with: the receipt prices it.
    if (stockUnits <= 0)
        return price;
    // Moving average: with 10 in stock at 2.00 and 30 received at 3.00, (30 × 300 + 10 × 200) / 40
    // = 275 cents. The quantity scale is in both sums and cancels.
    const __int128 total = __int128(quantityUnits) + stockUnits;
    // Guards the division: a negative quantityUnits could make the sum zero or below, and the
    // receipt price is then kept.
    if (total <= 0)
        return price;
    const __int128 value = __int128(quantityUnits) * price.cents() + __int128(stockUnits) * cost.cents();
    return Money::fromCents(divRound(value, total));
}

GoodsReceipt::DateEntry GoodsReceipt::EnterDate(const QString& digits, QString* cell)
{
    const QString t = digits.trimmed();
    if (t.isEmpty()) {
        cell->clear();
        return DateEntry::Cleared;
    }
    // Only exactly eight characters are parsed; shorter or longer text is Invalid and leaves the
    // cell untouched.
    if (t.size() != 8)
        return DateEntry::Invalid;
    const QDate d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    if (!d.isValid())
        return DateEntry::Invalid;
    *cell = d.toString(QStringLiteral("yyyy-MM-dd"));
    return DateEntry::Set;
}

QString GoodsReceipt::DateDigits(const QString& cell)
{
    const QDate d = QDate::fromString(cell.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString();
}

GoodsReceipt::Result GoodsReceipt::ReadSheet(const QString& fileName, QList<Line>* lines, const QString& sheet,
                                             excel::ReadWaiter* reading)
{
    Result r;
    // Cleared first and filled only from `read` after every row has passed, so any refusal leaves
    // *lines empty.
    lines->clear();
    excel::ExcelReader x;
    excel::SheetTable t;
    // The waiter goes to open, so the window waits as the waiter decides. Either failure returns
    // the reader's errorString as the message.
    if (!x.open(fileName, reading) || !x.readSheet(sheet, &t, SheetHeaders())) {
        r.message = x.errorString();
        return r;
    }
    QList<Line> read;
    for (int i = 0; i < t.rowCount(); ++i) {
        auto cell = [&](const char* header) { return t.value(i, QString::fromUtf8(header)).trimmed(); };
        // A row is blank only when all eight header cells are empty after trimming. Such rows are
        // skipped without error, so stray empty rows between lines do no harm.
        bool blank = true;
        for (const QString& h : SheetHeaders())
            blank = blank && t.value(i, h).trimmed().isEmpty();
        if (blank)
            continue;
        // The row number the spreadsheet shows: with headerRow 0, the first data row (i 0) is
        // reported as row 2.
        const int sheetRow = t.headerRow + i + 2;
        Line l;
        l.code = cell("编码");
        l.name = cell("名称");
        l.unit = cell("单位");
        l.batch = cell("批号");
        if (l.code.isEmpty()) {
            r.message = QStringLiteral("Excel第%1行缺少编码！").arg(sheetRow);
            return r;
        }
        // A quantity of 0 is taken; the save passes such a line over.
        qint64 q = 0;
        const QString qtyText = cell("数量");
        // Sheet cells use stockcommon's cell parser rather than the window's stock::parseQuantity;
        // negatives are refused here as Check refuses them.
        if (!stockcommon::parseQuantityCell(qtyText, &q) || q < 0) {
            r.message = QStringLiteral("Excel第%1行的数量 %2 必须是不小于0的数字！").arg(sheetRow).arg(qtyText);
            return r;
        }
        Money p;
        const QString priceText = cell("进价");
        if (!parsePrice(priceText, &p)) {
            r.message = QStringLiteral("Excel第%1行的进价 %2 必须是不小于0的数字！").arg(sheetRow).arg(priceText);
            return r;
        }
        for (const auto& [header, target] : {std::pair<const char*, QString*>{"有效期至", &l.expiry},
                                             std::pair<const char*, QString*>{"生产日期", &l.produced}}) {
            // A date the reader cannot make out leaves the cell empty; only eight characters
            // that are no date stop the import, as the window's date boxes would refuse them.
            const QString text = cell(header);
            QDate d;
            if (!stockcommon::parseDateCell(text, &d) && text.size() == 8) {
                r.message = QStringLiteral("Excel第%1行的%2 %3 不是合法的日期！")
                                .arg(sheetRow)
                                .arg(QString::fromUtf8(header), text);
                return r;
            }
            *target = d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        }
        // The amount is always computed here, because the sheet has no amount column.
        l.quantity = stock::quantityText(q);
        l.price = p.toString();
        l.amount = LineAmount(q, p).toString();
        read << l;
    }
    *lines = read;
    r.ok = true;
    return r;
}

void GoodsReceipt::SearchSuppliers(TFdm& dm, QSqlQueryModel* model, const QString& text)
{
    const QSqlDatabase& c = dm.ADOCon;
    QStringList where;
    QVariantMap params;
    // One contains-pattern of the trimmed text is bound under a separate name for each column (:a0
    // to :a6). The conditions are ORed, so a supplier that matches in any one column is listed.
    const QString pattern = db::containsPattern(text.trimmed());
    int i = 0;
    for (const char* column : {"Ghscode", "ghsname", "Jp", "Telphone", "Address", "lxr", "tax"}) {
        const QString param = QStringLiteral(":a%1").arg(i++);
        where << QLatin1Char('(') + db::likeCi(c, QString::fromLatin1(column), param) + QLatin1Char(')');
        params.insert(param, pattern);
    }
    dm.OpenQuery(model,
                 QStringLiteral("SELECT Ghscode, ghsname, Jp, Address FROM ghs WHERE ") + where.join(QStringLiteral(" OR "))
                     + QStringLiteral(" ORDER BY Ghscode"),
                 params);
}

void GoodsReceipt::SearchItems(TFdm& dm, QSqlQueryModel* model, const QString& text, const QString& kind)
{
    const QSqlDatabase& c = dm.ADOCon;
    // sl sums kc over every kcmx row of the item, in all warehouses; an item with no rows gets
    // NULL. The inner join with ProdKind leaves out items whose Skinid has no category row.
    QString sql = QStringLiteral(
        "SELECT p.Proid, p.name, p.degree, p.jhj, (SELECT SUM(k.kc) FROM kcmx k WHERE k.bh=p.Proid) AS sl,"
        " p.sccj, p.standard FROM product p JOIN ProdKind pk ON pk.kinid=p.Skinid WHERE 1=1");
    QVariantMap params;
    const QString t = text.trimmed();
    // The text conditions are added only when text remains after trimming; the three placeholders
    // get the same pattern.
    if (!t.isEmpty()) {
        sql += QStringLiteral(" AND (%1 OR %2 OR %3)")
                   .arg(db::likeCi(c, QStringLiteral("p.Proid"), QStringLiteral(":t1")),
                        db::likeCi(c, QStringLiteral("p.name"), QStringLiteral(":t2")),
                        db::likeCi(c, QStringLiteral("p.brife"), QStringLiteral(":t3")));
        for (const char* k : {":t1", ":t2", ":t3"})
            params.insert(QString::fromLatin1(k), db::containsPattern(t));
    }
    // The root code YPFL adds no category filter, just like an empty kind. Any other kind lists
    // every item whose Skinid contains it.
    if (!kind.isEmpty() && kind != QLatin1String("YPFL")) {
        sql += QStringLiteral(" AND ") + db::likeCi(c, QStringLiteral("p.Skinid"), QStringLiteral(":kind"));
        params.insert(QStringLiteral(":kind"), db::containsPattern(kind));
    }
    sql += QStringLiteral(" ORDER BY p.Usesl DESC, p.Proid");
    dm.OpenQuery(model, sql, params);
}

QString GoodsReceipt::Check(const Receipt& receipt)
{
    if (receipt.supplierCode.trimmed().isEmpty())
        return QStringLiteral("请输入要保存的供货商信息！");
    bool any = false;
    for (int i = 0; i < receipt.lines.size(); ++i) {
        const Line& l = receipt.lines[i];
        // A line with no code is an empty row of the list, so it is skipped, not refused. n is the
        // one-based row shown in messages.
        if (l.code.trimmed().isEmpty())
            continue;
        any = true;
        const int n = i + 1;
        const QString code = l.code.trimmed();
        qint64 q = 0;
        // Zero passes here; Save then leaves such a line out.
        if (!stock::parseQuantity(l.quantity, &q) || q < 0)
            return QStringLiteral("第%1行 %2 的数量必须是不小于0的数字！").arg(n).arg(code);
        Money p;
        if (!parsePrice(l.price, &p))
            return QStringLiteral("第%1行 %2 的进价必须是不小于0的数字！").arg(n).arg(code);
        QDate d;
        if (!lineDate(l.expiry, &d))
            return QStringLiteral("第%1行 %2 的有效期至不是合法的日期！").arg(n).arg(code);
        if (!lineDate(l.produced, &d))
            return QStringLiteral("第%1行 %2 的生产日期不是合法的日期！").arg(n).arg(code);
    }
    if (!any)
        return QStringLiteral("没有要保存的进货信息！");
    return QString();
}

GoodsReceipt::Result GoodsReceipt::Save(TFdm& dm, const Receipt& receipt, const QDate& numberDay)
{
    Result result;
    // Check runs before anything is written, so a refused receipt touches no table.
    result.message = Check(receipt);
    if (!result.message.isEmpty())
        return result;

    const QSqlDatabase& con = dm.ADOCon;
    const QString supplier = receipt.supplierCode.trimmed();
    const QString warehouse = receipt.warehouse.trimmed();

    // Lines to write, parsed once; Check has vouched for every value.
    struct Parsed {
        int row;
        Line line;
        qint64 quantity;
        Money price;
        Money amount;
        QDate expiry;
        QDate produced;
    };
    QList<Parsed> parsed;
    Money total;
    for (int i = 0; i < receipt.lines.size(); ++i) {
        const Line& l = receipt.lines[i];
        if (l.code.trimmed().isEmpty())
            continue;
        Parsed p{i + 1, l, 0, Money(), Money(), QDate(), QDate()};
        // The results are ignored because these are the same cells Check has just accepted for
        // every line with a code.
        stock::parseQuantity(l.quantity, &p.quantity);
        // A line of quantity 0 writes nothing.
        if (p.quantity == 0)
            continue;
        parsePrice(l.price, &p.price);
        lineDate(l.expiry, &p.expiry);
        lineDate(l.produced, &p.produced);
        p.amount = LineAmount(p.quantity, p.price);
        // The document total is the sum of the line amounts already rounded, so the header and the
        // lines agree to the cent.
        total += p.amount;
        parsed << p;
    }

    StockDocument doc;
    doc.hdghsgm = supplier;
    doc.hdghsmc = receipt.supplierName.trimmed();
    doc.hdys = total;
    doc.hdss = total;
    doc.hdczy = receipt.operatorCode;
    doc.hdbz = receipt.remark;
    // saveDocument gives the callback the document number and time. A line stops the save by
    // throwing Refusal, and resultOf turns the outcome into the Result.
    const stockcommon::SaveOutcome saved = stockcommon::saveDocument(
        dm, MovementKind::Purchase, numberDay, doc, [&](const QString& number, const QDateTime& now) {
            for (const Parsed& p : parsed) {
                const QString code = p.line.code.trimmed();
                const QString name = p.line.name.trimmed();
                // Never a null text: an empty unit or batch number is stored and matched as ''.
                const QString unit = nonNull(p.line.unit.trimmed());
                const QString batch = nonNull(p.line.batch.trimmed());

                // Hold the item's row while its cost is worked out, so that two receipts of the
                // same item on two workstations average one after the other.
                db::Sql(con, QStringLiteral("UPDATE product SET Proid=Proid WHERE Proid=:id"))
                    .bind(QStringLiteral(":id"), code)
                    .exec();
                db::Sql item(con, QStringLiteral("SELECT cxj, jhj FROM product WHERE Proid=:id"));
                item.bind(QStringLiteral(":id"), code).exec();
                // An unknown item code stops the whole save, naming the line's row in the list.
                if (!item.next())
                    throw Refusal{QStringLiteral("第%1行的项目 %2 不存在！").arg(p.row).arg(code)};
                const Money cost = item.money(QStringLiteral("cxj"));
                const Money lastPrice = item.money(QStringLiteral("jhj"));

                // Stock over every warehouse before this line: the cost is one per item.
                db::Sql stockQ(con, QStringLiteral("SELECT SUM(kc) AS zsl FROM kcmx WHERE bh=:bh"));
                stockQ.bind(QStringLiteral(":bh"), code).exec();
                // This is read before this line's batch is added to, but after earlier lines of
                // the same receipt were. A second line of one item therefore averages against
                // stock and cost that already include the first.
                const qint64 onHand = stockQ.next() ? stock::quantityOf(stockQ.value(0)) : 0;

                const Money newCost = AverageCost(p.quantity, p.price, onHand, cost);
                // xmjhj=jhj comes before jhj is set, so it keeps the previous purchase price; xmtj
                // records whether this price differs from it.
                db::Sql upd(con, QStringLiteral("UPDATE product SET xmjhj=jhj, cxj=:ad, jhj=:ab, xmtj=:ac WHERE Proid=:id"));
                upd.bind(QStringLiteral(":ad"), newCost)
                    .bind(QStringLiteral(":ab"), p.price)
                    .bind(QStringLiteral(":ac"), p.price != lastPrice)
                    .bind(QStringLiteral(":id"), code)
                    .exec();

                StockDocumentLine line;
                line.Hdmxdh = number;
                line.hdmxbm = code;
                line.hdmxmc = name;
                line.hdmxjp = PinyinCode(name, 2, 255);
                line.hdmxsl = stock::quantityValue(p.quantity);
                line.hdmxdj = p.price.toDouble();
                line.hdmxje = p.amount;
                line.hdmxghbm = supplier;
                line.hdmxbz = QStringLiteral("*");
                line.hdmxsj = now;
                line.hdmxczy = receipt.operatorCode;
                line.hdmxzl = MovementKind::Purchase;
                line.hdmxyxq = p.expiry;
                line.hdmxph = batch;
                line.hdmxscrq = p.produced;
                line.hdmxck = warehouse;
                stock::insertLine(con, line);

                // The batch: same item, batch number, unit and expiry in this warehouse; a line
                // without expiry matches a batch without expiry.
                QString sql = QStringLiteral("SELECT kcid FROM kcmx WHERE bh=:bh AND CkNum=:ck"
                                             " AND COALESCE(ph,'')=:ph AND COALESCE(dw,'')=:dw AND ");
                // An empty expiry uses IS NULL, since = NULL matches nothing in SQL. ph and dw are
                // COALESCEd to '' so they match the '' that nonNull stores.
                sql += p.expiry.isValid() ? QStringLiteral("yxq=:yxq") : QStringLiteral("yxq IS NULL");
                sql += QStringLiteral(" ORDER BY kcid LIMIT 1");
                db::Sql find(con, sql);
                find.bind(QStringLiteral(":bh"), code)
                    .bind(QStringLiteral(":ck"), warehouse)
                    .bind(QStringLiteral(":ph"), batch)
                    .bind(QStringLiteral(":dw"), unit);
                if (p.expiry.isValid())
                    find.bind(QStringLiteral(":yxq"), p.expiry);
                find.exec();
                if (find.next()) {
                    const qlonglong kcid = find.value(0).toLongLong();
                    stock::addToBatch(con, kcid, p.quantity);
                } else {
                    // With no matching batch, a new row is made in the receipt's warehouse,
                    // starting at this line's quantity and stamped with the document time.
                    db::Sql ins(con, QStringLiteral(
                                         "INSERT INTO kcmx(bh,kc,dw,yxq,scrq,ph,created,CkNum,Kcbszt)"
                                         " VALUES(:bh,:kc,:dw,:yxq,:scrq,:ph,:created,:ck,:zt)"));
                    ins.bind(QStringLiteral(":bh"), code);
                    stock::bindQuantity(con, ins, QStringLiteral(":kc"), p.quantity);
                    ins.bind(QStringLiteral(":dw"), unit)
                        .bind(QStringLiteral(":yxq"), p.expiry)
                        .bind(QStringLiteral(":scrq"), p.produced)
                        .bind(QStringLiteral(":ph"), batch)
                        .bind(QStringLiteral(":created"), now)
                        .bind(QStringLiteral(":ck"), warehouse)
                        .bind(QStringLiteral(":zt"), false)
                        .exec();
                }
            }
        });
    return stockcommon::resultOf<Result>(saved);
}
