/*
 * Implements the batch list search, the mapping between grid lines and cell texts, and the save of
 * loss reports, transfers and requisitions. SearchBatches builds one parameterized query over
 * product joined with kcmx for a single warehouse, then fetches every row so BatchAt can read any
 * row as trimmed texts. Lines pass to and from the grid through Cells and FromCells in the order
 * of kLineFields. Save runs Check first, then hands stockcommon::saveDocument a callback that
 * checks each line in use against its stored batch, takes the quantity, writes the line and, for a
 * transfer, credits the receiving warehouse. Throwing Refusal inside that callback abandons the
 * document with the operator's message.
 */
#include "storeroom/StockDocs.h"

#include "core/IMCode.h"
#include "core/Pdm.h"
#include "platform/db/Sql.h"
#include "storeroom/StockCommon.h"
#include "model/StockQuantity.h"

#include <QSqlQueryModel>
#include <QSqlRecord>

namespace {

using stockcommon::nonNull;
using stockcommon::Refusal;

// Looks a column up by its Latin-1 name and trims the text; a field the record lacks yields an
// invalid QVariant and so an empty string.
QString fieldText(const QSqlRecord& rec, const char* field)
{
    return rec.value(QString::fromLatin1(field)).toString().trimmed();
}

// The batch a line names, as stored.
struct StoredBatch {
    qlonglong kcid = 0;
    QString bh, ph, CkNum, dw, pkcode, mc, gg, sccj, pzwh;
    QDateTime yxq, scrq;
    qint64 kc = 0;
};

// Gives nullopt when no kcmx row has this kcid. Save uses it twice: to check a line's batch, and
// after a failed take to report what stock is left.
std::optional<StoredBatch> loadBatch(const QSqlDatabase& con, qlonglong kcid)
{
    db::Sql q(con, QStringLiteral("SELECT kcid, bh, ph, yxq, scrq, CkNum, kc, dw, pkcode, mc, gg, sccj, pzwh"
                                  " FROM kcmx WHERE kcid=:id"));
    q.bind(QStringLiteral(":id"), kcid).exec();
    if (!q.next())
        return std::nullopt;
    StoredBatch b;
    b.kcid = kcid;
    b.bh = q.trimmed(QStringLiteral("bh"));
    b.ph = q.trimmed(QStringLiteral("ph"));
    b.yxq = q.dateTime(QStringLiteral("yxq"));
    b.scrq = q.dateTime(QStringLiteral("scrq"));
    b.CkNum = q.trimmed(QStringLiteral("CkNum"));
    b.dw = q.str(QStringLiteral("dw"));
    b.pkcode = q.str(QStringLiteral("pkcode"));
    b.mc = q.str(QStringLiteral("mc"));
    b.gg = q.str(QStringLiteral("gg"));
    b.sccj = q.str(QStringLiteral("sccj"));
    b.pzwh = q.str(QStringLiteral("pzwh"));
    // kc becomes integer units, so the shortage message can show it with stock::quantityText.
    b.kc = stock::quantityOf(q.value(QStringLiteral("kc")));
    return b;
}

// Binds a date-time column that may be NULL.
void bindOptional(db::Sql& q, const QString& name, const QDateTime& value)
{
    // An invalid date-time is bound as SQL NULL rather than as an invalid value. It is used for
    // yxq and scrq of a newly created receiving batch.
    if (value.isValid())
        q.bind(name, value);
    else
        q.bindNull(name);
}

} // namespace

// ------------------------------------------------------------------------------------ batches

QString StockDocs::QuantityText(const QVariant& value)
{
    qint64 units = 0;
    // NULL, invalid or unparsable input gives an empty cell rather than "0".
    if (!value.isValid() || value.isNull() || !stock::quantityFrom(value, &units))
        return QString();
    return stock::quantityText(units);
}

QString StockDocs::DateText(const QVariant& value)
{
    // Only the date part is kept. NULL or unreadable input gives an empty string.
    const QDateTime dt = db::dateTimeFrom(value);
    return dt.isValid() ? dt.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

void StockDocs::SearchBatches(TFdm& dm, QSqlQueryModel* model, const BatchFilter& f)
{
    const QSqlDatabase& c = dm.ADOCon;
    // %1 is the batch unit column expression that the list reads as "degree". %2 is the dialect's
    // current-time expression, so readat carries the server's clock rather than the client's.
    QString sql = QStringLiteral(
        "SELECT p.Proid, p.name, k.kc, %1, p.standard, k.yxq, p.sccj, k.scrq, k.ph, p.brife, p.BarCode,"
        " k.kcid, k.CkNum, k.dw, %2 AS readat FROM product p JOIN kcmx k ON k.bh=p.Proid WHERE k.CkNum=:ck")
        .arg(stockcommon::kBatchUnitColumn, db::dialectFor(c).nowExpr());
    QVariantMap params{{QStringLiteral(":ck"), f.warehouse.trimmed()}};
    // Rounding to five decimals hides a batch whose stock is only a tiny residue above zero.
    if (f.withStockOnly)
        sql += QStringLiteral(" AND ROUND(k.kc,5)>0");
    const QString kind = f.kind.trimmed();
    // Empty and "YPFL" mean no category condition. Any other code is a case-insensitive contains
    // match on p.Skinid.
    if (!kind.isEmpty() && kind != QLatin1String("YPFL")) {
        sql += QStringLiteral(" AND ") + db::likeCi(c, QStringLiteral("p.Skinid"), QStringLiteral(":kind"));
        params.insert(QStringLiteral(":kind"), db::containsPattern(kind));
    }
    const QString text = f.text.trimmed();
    if (!text.isEmpty()) {
        // Scanned text longer than two characters must equal the bar code exactly. Shorter scanned
        // text, for example "69", falls back to the contains search, as typed text always does.
        if (f.scanned && text.size() > 2) {
            sql += QStringLiteral(" AND p.BarCode=:barcode");
            params.insert(QStringLiteral(":barcode"), text);
        } else {
            sql += QStringLiteral(" AND (%1 OR %2 OR %3)")
                       .arg(db::likeCi(c, QStringLiteral("p.Proid"), QStringLiteral(":t1")),
                            db::likeCi(c, QStringLiteral("p.name"), QStringLiteral(":t2")),
                            db::likeCi(c, QStringLiteral("p.brife"), QStringLiteral(":t3")));
            // Each occurrence gets its own named placeholder, all bound to the same contains
            // pattern.
            for (const char* k : {":t1", ":t2", ":t3"})
                params.insert(QString::fromLatin1(k), db::containsPattern(text));
        }
    }
    // With n = 30 the cutoff is today + 31 days. A batch expiring on day 30 still passes, one on
    // day 31 does not, and already expired batches pass too. Batches with no expiry are excluded.
    // When no server date is given, the client's date is used.
    if (f.expiringWithinDays) {
        // Expiring within n days of today: the expiry date is before the day after today + n.
        const QDate today = f.today.isValid() ? f.today : QDate::currentDate();
        sql += QStringLiteral(" AND k.yxq IS NOT NULL AND k.yxq<:cutoff");
        params.insert(QStringLiteral(":cutoff"),
                      db::toStorage(today.addDays(qint64(*f.expiringWithinDays) + 1)));
    }
    // Batches of one item come together, in ascending kcid.
    sql += QStringLiteral(" ORDER BY p.Proid, k.kcid");
    dm.OpenQuery(model, sql, params);
    // Fetching everything makes rowCount final, so BatchAt and the list can address any row.
    while (model->canFetchMore())
        model->fetchMore();
}

StockDocs::Batch StockDocs::BatchAt(const QSqlQueryModel* model, int row)
{
    const QSqlRecord rec = model->record(row);
    Batch b;
    b.code = fieldText(rec, "Proid");
    b.name = fieldText(rec, "name");
    b.standard = fieldText(rec, "standard");
    // The unit comes from the "degree" alias, not from kcmx.dw.
    b.unit = fieldText(rec, "degree");   // the batch's unit, as the list shows it
    b.batch = fieldText(rec, "ph");
    b.expiry = DateText(rec.value(QStringLiteral("yxq")));
    b.produced = DateText(rec.value(QStringLiteral("scrq")));
    b.quantity = QuantityText(rec.value(QStringLiteral("kc")));
    b.batchId = fieldText(rec, "kcid");
    // An unreadable readat gives an empty string, since an invalid QDateTime formats as empty.
    b.readAt = db::dateTimeFrom(rec.value(QStringLiteral("readat"))).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return b;
}

// ------------------------------------------------------------------------------------ lines

namespace {

// The grid's columns, in order.
constexpr std::array<QString StockDocs::Line::*, StockDocs::ColCount> kLineFields{
    &StockDocs::Line::code, &StockDocs::Line::name, &StockDocs::Line::standard,
    &StockDocs::Line::batch, &StockDocs::Line::produced, &StockDocs::Line::quantity,
    &StockDocs::Line::unit, &StockDocs::Line::expiry, &StockDocs::Line::batchId};

} // namespace

// Both directions use the order of kLineFields, so cell index i is GridColumn i. Reordering the
// array remaps every grid column.
QStringList StockDocs::Cells(const Line& l) { return stockcommon::cellsOf(l, kLineFields); }

StockDocs::Line StockDocs::FromCells(const QStringList& c) { return stockcommon::lineOf(c, kLineFields); }

// Any kind other than Transfer or Requisition, Loss included, gets 报损数.
QStringList StockDocs::GridHeaders(MovementKind kind)
{
    QString quantity;
    switch (kind) {
    case MovementKind::Transfer: quantity = QStringLiteral("调拨数"); break;
    case MovementKind::Requisition: quantity = QStringLiteral("领用数"); break;
    default: quantity = QStringLiteral("报损数"); break;
    }
    return {QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("批号"),
            QStringLiteral("生产日期"), quantity, QStringLiteral("单位"), QStringLiteral("有效期至"),
            QStringLiteral("位置")};
}

StockDocs::Line StockDocs::LineFor(const Batch& b)
{
    Line l;
    l.code = b.code.trimmed();
    l.name = b.name.trimmed();
    l.standard = b.standard.trimmed();
    l.batch = b.batch.trimmed();
    l.produced = b.produced.trimmed();
    l.quantity = b.quantity.trimmed();
    l.unit = b.unit.trimmed();
    l.expiry = b.expiry.trimmed();
    l.batchId = b.batchId.trimmed();
    return l;
}

// The grid is first padded to MaxLines, so the caller's list grows. A list of 3 lines becomes 999.
// Lines are then scanned in order, and the first line that either holds the same non-empty batch
// id or is free decides. A match only resets the quantity to the batch's stock; the other cells
// stay as they were.
int StockDocs::AddBatchLine(QList<Line>* grid, const Batch& batch)
{
    while (grid->size() < MaxLines)
        grid->append(Line());
    const Line fresh = LineFor(batch);
    for (int i = 0; i < MaxLines; ++i) {
        Line& l = (*grid)[i];
        // The batch is told by its id: two batches of one item may share batch number and expiry.
        if (l.inUse() && l.batchId.trimmed() == fresh.batchId && !fresh.batchId.isEmpty()) {
            l.quantity = fresh.quantity;
            return i;
        }
        if (l.inUse())
            continue;
        l = fresh;
        return i;
    }
    // Reached only when all 999 lines are in use and the scan found no line holding this batch.
    return -1;
}

// ------------------------------------------------------------------------------------ save

QString StockDocs::ConfirmText(const Document& d)
{
    // The transfer question shows warehouse names, not codes.
    switch (d.kind) {
    case MovementKind::Transfer:
        return QStringLiteral("确认从") + d.warehouseName + QStringLiteral("调入到") + d.targetName
            + QStringLiteral(" 吗？");
    case MovementKind::Requisition: return QStringLiteral("确认要领用吗？");
    default: return QStringLiteral("确认要报损仓库") + d.warehouseName + QStringLiteral("的以上项目吗？");
    }
}

// Checks run in a fixed order, and the first failure's message is returned. Row numbers are i + 1
// and count unused lines too, so they match grid rows. For example, a quantity of "0" on the third
// row gives "第3行 … 的数量必须是大于0的数字！".
QString StockDocs::Check(const Document& d)
{
    if (d.kind != MovementKind::Loss && d.kind != MovementKind::Transfer && d.kind != MovementKind::Requisition)
        return QStringLiteral("保存失败！");
    if (d.warehouseCode.trimmed().isEmpty())
        return QStringLiteral("请选择仓库！");
    if (d.kind == MovementKind::Transfer) {
        if (d.targetCode.trimmed().isEmpty())
            return QStringLiteral("请选择调入仓库！");
        if (d.targetCode.trimmed() == d.warehouseCode.trimmed())
            return QStringLiteral("同仓库不能进行挑拨！");
    }
    if (d.kind == MovementKind::Requisition && d.staffCode.trimmed().isEmpty())
        return QStringLiteral("请选择领用人！");
    if (d.lines.size() > MaxLines)
        return QStringLiteral("单据最多%1行！").arg(MaxLines);
    for (int i = 0; i < d.lines.size(); ++i) {
        const Line& l = d.lines[i];
        if (!l.inUse())
            continue;
        const QString code = l.code.trimmed();
        qint64 q = 0;
        if (!stock::parseQuantity(l.quantity, &q) || q <= 0)
            return QStringLiteral("第%1行 %2 的数量必须是大于0的数字！").arg(i + 1).arg(code);
        bool idOk = false;
        // Here the batch id only has to be an integer. Whether that batch exists is checked in
        // Save.
        l.batchId.trimmed().toLongLong(&idOk);
        if (!idOk)
            return QStringLiteral("第%1行 %2 的批次不存在！").arg(i + 1).arg(code);
    }
    return QString();
}

StockDocs::Result StockDocs::Save(TFdm& dm, const Document& d, const QDate& numberDay)
{
    Result result;
    // When Check fails nothing is written, ok stays false and the message is returned.
    result.message = Check(d);
    if (!result.message.isEmpty())
        return result;

    const QSqlDatabase& con = dm.ADOCon;
    const MovementKind kind = d.kind;
    const QString source = d.warehouseCode.trimmed();
    const QString target = d.targetCode.trimmed();
    const QString staff = d.staffCode.trimmed();

    // The party columns by kind: the document names the warehouse (loss), the receiving
    // warehouse (transfer) or the person (requisition).
    QString partyName;
    // For a transfer or a requisition the party columns receive the target or staff code; for a
    // loss they receive the warehouse's name.
    switch (kind) {
    case MovementKind::Transfer: partyName = target; break;
    case MovementKind::Requisition: partyName = staff; break;
    default: partyName = d.warehouseName.trimmed(); break;
    }

    StockDocument doc;
    doc.hdghsgm = source;
    doc.hdghsmc = partyName;
    doc.hdczy = d.operatorCode;
    doc.hdbz = nonNull(d.remark.trimmed());
    // The callback receives the new document number and the time that every line is stamped with.
    const stockcommon::SaveOutcome saved = stockcommon::saveDocument(
        dm, kind, numberDay, doc, [&](const QString& number, const QDateTime& now) {
            for (int i = 0; i < d.lines.size(); ++i) {
                const Line& l = d.lines[i];
                if (!l.inUse())
                    continue;
                const int row = i + 1;
                const QString code = l.code.trimmed();
                qint64 qty = 0;
                // The result is ignored because Check has already refused any quantity that does
                // not parse to more than zero.
                stock::parseQuantity(l.quantity, &qty);
                const qlonglong kcid = l.batchId.trimmed().toLongLong();

                // The batch as stored decides: it must be this item's batch in the source warehouse.
                const std::optional<StoredBatch> b = loadBatch(con, kcid);
                // The stored batch must exist, belong to this item (bh is compared trimmed against
                // the trimmed code) and sit in the source warehouse.
                if (!b || b->bh != code || b->CkNum != source)
                    throw Refusal{QStringLiteral("第%1行 %2 的批次不存在！").arg(row).arg(code)};
                // A line counts in its batch's unit: 6 支 never leave a batch kept in 盒.
                const QString unit = l.unit.trimmed();
                // Units are compared only when both sides are non-blank, so a line with no unit
                // passes.
                if (!unit.isEmpty() && !b->dw.trimmed().isEmpty() && unit != b->dw.trimmed())
                    throw Refusal{QStringLiteral("第%1行 %2 的单位%3与批次的单位%4不符！")
                                      .arg(row)
                                      .arg(code, unit, b->dw.trimmed())};

                // Take the quantity; the condition keeps the batch from going below zero even
                // when another workstation took from it meanwhile.
                if (!stock::takeFromBatch(con, kcid, qty)) {
                    // The batch is reloaded to report its current stock; if it has vanished, 0 is
                    // shown.
                    const std::optional<StoredBatch> left = loadBatch(con, kcid);
                    throw Refusal{QStringLiteral("第%1行 %2 批号%3 的库存只有 %4，不能出库 %5！")
                                      .arg(row)
                                      .arg(code, b->ph, stock::quantityText(left ? left->kc : 0),
                                           stock::quantityText(qty))};
                }

                StockDocumentLine line;
                line.Hdmxdh = number;
                // hdmxlsh keeps the batch id, so the line stays tied to the exact batch it was
                // taken from.
                line.hdmxlsh = QString::number(kcid);
                line.hdmxbm = code;
                line.hdmxmc = nonNull(l.name.trimmed());
                line.hdmxjp = PinyinCode(l.name.trimmed(), 2, 255);
                line.hdmxsl = stock::quantityValue(qty);
                line.hdmxje = Money();
                line.hdmxghbm = source;
                line.hdmxbz = nonNull(d.remark);
                line.hdmxsj = now;
                line.hdmxczy = d.operatorCode;
                line.hdmxzl = kind;
                // Expiry, batch number and production date come from the stored batch, not from
                // the grid's cells.
                line.hdmxyxq = b->yxq.date();
                line.hdmxph = nonNull(b->ph);
                line.hdmxscrq = b->scrq.date();
                line.hdmxck = partyName;
                stock::insertLine(con, line);

                // Loss reports and requisitions end each line here; only a transfer credits
                // another warehouse.
                if (kind != MovementKind::Transfer)
                    continue;

                // The receiving side: the first batch of the same item, batch number, unit and
                // expiry there (a batch without expiry matches one without), else a new batch
                // that carries the source batch's particulars.
                QString sql = QStringLiteral("SELECT kcid FROM kcmx WHERE bh=:bh AND CkNum=:ck AND COALESCE(ph,'')=:ph"
                                             " AND COALESCE(dw,'')=:dw AND ");
                // Equality never matches NULL, so a batch without expiry needs IS NULL. The
                // COALESCE terms likewise make NULL and '' equal for ph and dw, which are bound
                // through nonNull.
                sql += b->yxq.isValid() ? QStringLiteral("yxq=:yxq") : QStringLiteral("yxq IS NULL");
                // When several batches match, the one with the lowest kcid takes the quantity.
                sql += QStringLiteral(" ORDER BY kcid LIMIT 1");
                db::Sql find(con, sql);
                find.bind(QStringLiteral(":bh"), code)
                    .bind(QStringLiteral(":ck"), target)
                    .bind(QStringLiteral(":ph"), nonNull(b->ph))
                    .bind(QStringLiteral(":dw"), nonNull(b->dw));
                if (b->yxq.isValid())
                    find.bind(QStringLiteral(":yxq"), b->yxq);
                find.exec();
                if (find.next()) {
                    stock::addToBatch(con, find.value(0).toLongLong(), qty);
                } else {
                    // The new batch starts with kc equal to the quantity moved, created set to now
                    // and Kcbszt false. It copies pkcode, mc, gg, sccj and pzwh from the source
                    // batch.
                    db::Sql ins(con, QStringLiteral(
                                         "INSERT INTO kcmx(bh,ph,yxq,scrq,CkNum,kc,dw,created,Kcbszt,pkcode,mc,gg,sccj,pzwh)"
                                         " VALUES(:bh,:ph,:yxq,:scrq,:ck,:kc,:dw,:created,:zt,:pkcode,:mc,:gg,:sccj,:pzwh)"));
                    ins.bind(QStringLiteral(":bh"), code).bind(QStringLiteral(":ph"), nonNull(b->ph));
                    bindOptional(ins, QStringLiteral(":yxq"), b->yxq);
                    bindOptional(ins, QStringLiteral(":scrq"), b->scrq);
                    ins.bind(QStringLiteral(":ck"), target);
                    stock::bindQuantity(con, ins, QStringLiteral(":kc"), qty);
                    ins.bind(QStringLiteral(":dw"), b->dw)
                        .bind(QStringLiteral(":created"), now)
                        .bind(QStringLiteral(":zt"), false)
                        .bind(QStringLiteral(":pkcode"), b->pkcode)
                        .bind(QStringLiteral(":mc"), b->mc)
                        .bind(QStringLiteral(":gg"), b->gg)
                        .bind(QStringLiteral(":sccj"), b->sccj)
                        .bind(QStringLiteral(":pzwh"), b->pzwh)
                        .exec();
                }
            }
            // Runs once, after every line, with the same number and time as the lines.
            if (d.alsoWrite)
                d.alsoWrite(number, now);
        });
    // The outcome of saveDocument becomes the Result: ok, message and number.
    return stockcommon::resultOf<Result>(saved);
}
