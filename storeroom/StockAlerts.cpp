/*
 * Builds the SQL of the stock lookup and alert windows and carries out a batch write-off. The
 * query builders share two helpers: categoryCondition adds a case-insensitive contains test on the
 * item's category unless the root category is chosen, and anyContains adds an OR of contains tests
 * over several columns. Each builder returns its SQL and parameters together as a SqlStatement for
 * the caller to run. LevelMark and MarkColour classify an item's stock against its limits for
 * display. WriteOffBatch turns a loss on one batch into a one-line loss document saved by
 * StockDocs::Save, with a kcbs record and a log entry written during that save.
 */
#include "storeroom/StockAlerts.h"

#include "core/Pdm.h"
#include "core/Services.h"
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"
#include "storeroom/StockCommon.h"
#include "storeroom/StockDocs.h"
#include "model/StockQuantity.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// A blank code or YPFL in any letter case means all categories, so no condition is added.
bool isRootCategory(const QString& code)
{
    const QString c = code.trimmed();
    return c.isEmpty() || c.compare(QLatin1String("YPFL"), Qt::CaseInsensitive) == 0;
}

// " AND (c1 LIKE :p1 OR ...)" with each parameter bound to "%" + text + "%".
QString anyContains(const QSqlDatabase& con, const QStringList& columns, const QString& prefix, const QString& text,
                    QVariantMap& params)
{
    QStringList tests;
    for (int i = 0; i < columns.size(); ++i) {
        // Parameters are numbered from 1 behind the prefix, so prefix t over three columns gives
        // :t1, :t2 and :t3, apart from the :kind and :ck names used in the same statement.
        const QString p = QStringLiteral(":%1%2").arg(prefix).arg(i + 1);
        // Every column is tested against the same pattern, each through its own parameter.
        tests << db::likeCi(con, columns[i], p);
        params.insert(p, db::containsPattern(text));
    }
    return QStringLiteral(" AND (") + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString categoryCondition(const QSqlDatabase& con, const QString& categoryCode, QVariantMap& params)
{
    if (isRootCategory(categoryCode))
        return QString();
    // A contains test, so a category code matches every Skinid that contains it anywhere, not only
    // those that begin with it.
    params.insert(QStringLiteral(":kind"), db::containsPattern(categoryCode.trimmed()));
    return QStringLiteral(" AND ") + db::likeCi(con, QStringLiteral("p.Skinid"), QStringLiteral(":kind"));
}

// Shared by BatchesOf and BatchSearch; the batch's pzwh and sccj fall back to the item's when the
// batch value is NULL or empty.
const QString kBatchColumns = QStringLiteral(
    "k.bh, p.name, k.kc, ") + stockcommon::kBatchUnitColumn + QStringLiteral(", p.standard, k.yxq, k.scrq, k.ph,"
    " COALESCE(NULLIF(k.pzwh,''), p.pzwh) AS pzwh, COALESCE(NULLIF(k.sccj,''), p.sccj) AS sccj,"
    " k.kcid, k.CkNum, k.Kcbszt, p.xsj");

// A stock figure or limit, rounded as stock is compared; false for NULL, blank or no number.
bool number(const QVariant& v, qint64* out)
{
    // NULL and blank text count as no number; anything else is left to quantityFrom, whose false
    // also counts as no number.
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return false;
    return stock::quantityFrom(v, out);
}

} // namespace

SqlStatement StockAlerts::ItemStock(const QSqlDatabase& con, const QString& categoryCode, const QString& warehouseCode,
                                    const QString& text)
{
    SqlStatement s;
    // The batches' stock is summed per item first (from the index of (bh, kc) or (CkNum, bh, kc)
    // alone), then the item's columns are joined to the sums and its values are the sum times
    // its prices: one product per item, not one per batch (exact on the server, whose NUMERIC
    // products took most of the statement's time).
    const QString category = categoryCondition(con, categoryCode, s.params);
    // product is joined into the inner query only when a category or text test needs its columns.
    const bool byItem = !category.isEmpty() || !text.trimmed().isEmpty();
    // WHERE 1=1 lets every condition that follows begin with AND.
    s.sql = QStringLiteral("SELECT k.bh, SUM(k.kc) AS sl FROM kcmx k");
    if (byItem)
        s.sql += QStringLiteral(" JOIN product p ON k.bh=p.Proid");
    s.sql += QStringLiteral(" WHERE 1=1") + category;
    if (!warehouseCode.trimmed().isEmpty()) {
        s.sql += QStringLiteral(" AND k.CkNum=:CkNum");
        s.params.insert(QStringLiteral(":CkNum"), warehouseCode.trimmed());
    }
    if (!text.trimmed().isEmpty())
        s.sql += anyContains(con, {QStringLiteral("k.bh"), QStringLiteral("p.name"), QStringLiteral("p.brife")},
                             QStringLiteral("t"), text.trimmed(), s.params);
    // The grouped sums become table s; the inner join to ProdKind leaves out items whose category
    // has no ProdKind row. For example, batches of 3 and 2 with cxj 1.5 give sl 5 and kcje 7.5.
    s.sql = QStringLiteral(
                "SELECT p.Proid, p.name, s.sl, p.degree, p.standard, p.cxj, s.sl*p.cxj AS kcje, p.xsj, s.sl*p.xsj AS xsje,"
                " p.Upweight, pk.kindname, p.downweight, p.sccj, p.pzwh FROM (%1 GROUP BY k.bh) s"
                " JOIN product p ON p.Proid=s.bh JOIN ProdKind pk ON pk.kinid=p.Skinid ORDER BY p.Proid")
                .arg(s.sql);
    return s;
}

SqlStatement StockAlerts::BatchesOf(const QString& itemCode)
{
    // Every warehouse's batches of the trimmed item code, ordered by warehouse and then by batch
    // id.
    return {QStringLiteral("SELECT %1 FROM kcmx k JOIN product p ON p.Proid=k.bh WHERE k.bh=:bh ORDER BY k.CkNum, k.kcid")
                .arg(kBatchColumns),
            {{QStringLiteral(":bh"), itemCode.trimmed()}}};
}

SqlStatement StockAlerts::BatchSearch(const QSqlDatabase& con, const QString& categoryCode,
                                      const QString& warehouseCode, const QString& text)
{
    SqlStatement s;
    // The batch list with optional warehouse, category and text tests, each of which adds its own
    // parameters.
    s.sql = QStringLiteral("SELECT %1 FROM kcmx k JOIN product p ON p.Proid=k.bh WHERE 1=1").arg(kBatchColumns);
    if (!warehouseCode.trimmed().isEmpty()) {
        s.sql += QStringLiteral(" AND k.CkNum=:a5");
        s.params.insert(QStringLiteral(":a5"), warehouseCode.trimmed());
    }
    s.sql += categoryCondition(con, categoryCode, s.params);
    if (!text.trimmed().isEmpty())
        s.sql += anyContains(con,
                             {QStringLiteral("k.bh"), QStringLiteral("p.brife"), QStringLiteral("p.name"),
                              QStringLiteral("p.BarCode")},
                             QStringLiteral("a"), text, s.params);
    s.sql += QStringLiteral(" ORDER BY k.bh, k.kcid");
    return s;
}

// Low keeps items whose stock is at or below downweight, High those at or above Upweight; for
// example, an item with no batches in scope has a stock of 0 and is listed as Low when its
// downweight is 10.
SqlStatement StockAlerts::LevelAlert(const QSqlDatabase& con, const QString& warehouseCode, const QString& text,
                                     Level level, const QString& categoryCode)
{
    SqlStatement s;
    // One pass over the batches (an index on kcmx(CkNum, bh, kc) answers it for a warehouse
    // without reading the table), joined to the items.
    QString sums = QStringLiteral("SELECT bh, ROUND(SUM(kc),5) AS dqkc FROM kcmx");
    // Without a warehouse code, the sums cover every warehouse.
    if (!warehouseCode.trimmed().isEmpty()) {
        sums += QStringLiteral(" WHERE CkNum=:ck");
        s.params.insert(QStringLiteral(":ck"), warehouseCode.trimmed());
    }
    sums += QStringLiteral(" GROUP BY bh");
    // The left join keeps items without batches, with a stock of 0; of those, only items whose
    // xmkc matches :kept are listed.
    s.sql = QStringLiteral(
                "SELECT p.Proid, p.name, p.sccj, p.pzwh, p.Upweight, p.downweight, p.degree, p.standard,"
                " COALESCE(a.dqkc,0) AS dqkc FROM product p LEFT JOIN (%1) a ON a.bh=p.Proid"
                " WHERE (a.bh IS NOT NULL OR p.xmkc=:kept)")
                .arg(sums);
    s.params.insert(QStringLiteral(":kept"), true);
    s.sql += categoryCondition(con, categoryCode, s.params);
    if (!text.trimmed().isEmpty())
        s.sql += anyContains(con,
                             {QStringLiteral("p.Proid"), QStringLiteral("p.name"), QStringLiteral("p.brife"),
                              QStringLiteral("p.BarCode")},
                             QStringLiteral("t"), text.trimmed(), s.params);
    // A NULL limit makes the comparison unknown, so an item without that limit is not listed.
    if (level == Level::Low)
        s.sql += QStringLiteral(" AND COALESCE(a.dqkc,0)<=p.downweight");
    else if (level == Level::High)
        s.sql += QStringLiteral(" AND COALESCE(a.dqkc,0)>=p.Upweight");
    // Results are ordered by item code whatever level is chosen.
    s.sql += QStringLiteral(" ORDER BY p.Proid");
    return s;
}

// The checks run in a fixed order, so a later match replaces an earlier one: with upper 10 and
// lower 10, a stock of 10 gives AtUpper; with upper 10, a stock of 12 gives AboveUpper; with lower
// 5, a stock of 3 gives AtLower.
StockAlerts::Mark StockAlerts::LevelMark(const QVariant& stock, const QVariant& upper, const QVariant& lower)
{
    qint64 kc = 0, up = 0, down = 0;
    // Without a stock figure, no mark is given whatever the limits are.
    if (!number(stock, &kc))
        return Mark::None;
    const bool hasUp = number(upper, &up);
    const bool hasDown = number(lower, &down);
    Mark m = Mark::None;
    if (hasUp && kc > up)
        m = Mark::AboveUpper;
    if (hasDown && kc <= down)
        m = Mark::AtLower;
    if (hasUp && kc == up)
        m = Mark::AtUpper;
    return m;
}

// Mark::None gives a default QColor, which is invalid.
QColor StockAlerts::MarkColour(Mark mark)
{
    switch (mark) {
    case Mark::AboveUpper:
        return QColor(220, 101, 123);
    case Mark::AtLower:
        return QColor(185, 137, 123);
    case Mark::AtUpper:
        return QColor(252, 124, 56);
    case Mark::None:
        break;
    }
    return QColor();
}

SqlStatement StockAlerts::Expiring(const QString& warehouseCode, const QDate& today, int days)
{
    // Within n days: the expiry date is before the start of the day after today + n.
    const int n = std::clamp(days, 0, 100000);
    // The cut-off is the start of the day after today plus n, so with 30 days a batch expiring on
    // day 30 is listed and one on day 31 is not. Batches already past their date are also before
    // the cut-off, so they are listed too. Batches without an expiry date are left out.
    return {QStringLiteral("SELECT p.Proid, p.name, ") + stockcommon::kBatchUnitColumn
                + QStringLiteral(", p.standard, k.yxq, k.ph, k.scrq, k.kc, k.kcid"
                                 " FROM kcmx k JOIN product p ON p.Proid=k.bh"
                                 " WHERE k.CkNum=:ck AND k.yxq IS NOT NULL AND k.yxq<:cut ORDER BY k.yxq, k.kcid"),
            {{QStringLiteral(":ck"), warehouseCode.trimmed()},
             {QStringLiteral(":cut"), db::toStorage(today.addDays(qint64(n) + 1))}}};
}

StockAlerts::WriteOff StockAlerts::WriteOffBatch(TFdm& dm, qlonglong kcid, const QString& quantityText,
                                                 const QString& operatorCode, const QDate& day, QString* reason)
{
    // The quantity is parsed into stock's integer units; text that does not parse, zero and
    // negatives are refused before anything is read.
    qint64 units = 0;
    if (!stock::parseQuantity(quantityText, &units) || units <= 0)
        return WriteOff::BadQuantity;
    const QSqlDatabase& con = dm.ADOCon;

    // The batch, its item and its warehouse as they stand now; the document and the record
    // copy them.
    db::Sql b(con, QStringLiteral("SELECT k.bh, p.name, k.yxq, k.scrq, k.ph, COALESCE(NULLIF(k.sccj,''), p.sccj) AS sccj,"
                                  " COALESCE(NULLIF(k.pzwh,''), p.pzwh) AS pzwh, k.CkNum, p.cxj, w.mc"
                                  " FROM kcmx k LEFT JOIN product p ON p.Proid=k.bh LEFT JOIN Base w ON w.code=k.CkNum"
                                  " WHERE k.kcid=:id"));
    // The batch id is bound as a number, and the row also brings the item name, the costing price
    // and the warehouse name.
    b.bind(QStringLiteral(":id"), kcid).exec();
    // A batch that no longer exists is reported as OverStock.
    if (!b.next())
        return WriteOff::OverStock;

    // A loss report of one line: the take is checked against the batch as stored when it runs,
    // so another workstation's take in between cannot drive the batch below zero.
    StockDocs::Document doc;
    // The document's warehouse code and name come from the batch's own row.
    doc.kind = MovementKind::Loss;
    doc.warehouseCode = b.trimmed(QStringLiteral("CkNum"));
    doc.warehouseName = b.trimmed(QStringLiteral("mc"));
    doc.operatorCode = operatorCode;
    // The record's values are copied out now, because alsoWrite runs later inside Save, after this
    // query has been finished.
    const QVariant bm = b.value(QStringLiteral("bh")), ph = b.value(QStringLiteral("ph")),
                   sccj = b.value(QStringLiteral("sccj")), pzwh = b.value(QStringLiteral("pzwh")),
                   ck = b.value(QStringLiteral("CkNum")), cbj = b.value(QStringLiteral("cxj"));
    const QDateTime yxq = b.dateTime(QStringLiteral("yxq")), scrq = b.dateTime(QStringLiteral("scrq"));
    StockDocs::Line line;
    line.code = b.trimmed(QStringLiteral("bh"));
    line.name = b.trimmed(QStringLiteral("name"));
    line.batch = b.trimmed(QStringLiteral("ph"));
    line.quantity = stock::quantityText(units);
    line.batchId = QString::number(kcid);
    doc.lines << line;
    // The callback captures locals by reference; they remain valid because it runs only inside the
    // Save call below, and it receives the document number used in the log entry.
    doc.alsoWrite = [&](const QString& number, const QDateTime&) {
        db::Sql rec(con, QStringLiteral(
                             "INSERT INTO kcbs(Kcbs_bm,Kcbs_sl,Kcbs_yxq,Kcbs_scrq,Kcbs_ph,Kcbs_sccj,Kcbs_pzwh,Kcbs_kcid,"
                             "Kcbs_ck,Kcbs_cbj,Kcbs_date,Kcbs_czy)"
                             " VALUES(:bm,:sl,:yxq,:scrq,:ph,:sccj,:pzwh,:kcid,:ck,:cbj,:rq,:czy)"));
        rec.bind(QStringLiteral(":bm"), bm);
        stock::bindQuantity(con, rec, QStringLiteral(":sl"), units);
        rec.bind(QStringLiteral(":yxq"), yxq)
            .bind(QStringLiteral(":scrq"), scrq)
            .bind(QStringLiteral(":ph"), ph)
            .bind(QStringLiteral(":sccj"), sccj)
            .bind(QStringLiteral(":pzwh"), pzwh)
            .bind(QStringLiteral(":kcid"), kcid)
            .bind(QStringLiteral(":ck"), ck)
            .bind(QStringLiteral(":cbj"), cbj)
            .bind(QStringLiteral(":rq"), day)
            .bind(QStringLiteral(":czy"), operatorCode)
            .exec();
        WriteLog(QStringLiteral("批次报损：%1 %2 批号%3 数量%4")
                     .arg(number, line.code, line.batch, stock::quantityText(units)),
                 QStringLiteral("BS"));
    };
    // The read query is finished before Save, which uses the same connection.
    b.query().finish();
    // Save checks the take against the batch as stored and writes the document, its line and the
    // alsoWrite record together.
    const StockDocs::Result saved = StockDocs::Save(dm, doc, day);
    // A save that succeeds is reported as Done.
    if (saved.ok)
        return WriteOff::Done;
    // A refused save's message is "保存失败！", with the database's reason on the next line.
    if (!saved.message.startsWith(stockcommon::kSaveFailed))
        return WriteOff::OverStock;
    // The reason is the text after the kSaveFailed prefix, trimmed of the line break, and is
    // written only when the caller asked for it.
    if (reason)
        *reason = saved.message.mid(stockcommon::kSaveFailed.size()).trimmed();
    return WriteOff::Failed;
}

// Failed has no text of its own; it is 操作失败！, with the reason on a second line when one is given.
QString StockAlerts::Message(WriteOff result, const QString& reason)
{
    switch (result) {
    case WriteOff::Done:
        return QStringLiteral("操作成功！");
    case WriteOff::BadQuantity:
        return QStringLiteral("报损的数量不正确，该操作无效！");
    case WriteOff::OverStock:
        return QStringLiteral("报损的数量超过当前库存，该操作无效！");
    case WriteOff::Failed:
        break;
    }
    const QString failed = QStringLiteral("操作失败！");
    return reason.isEmpty() ? failed : failed + QLatin1Char('\n') + reason;
}
