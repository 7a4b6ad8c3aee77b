/*
 * Imports items from a worksheet into product. Run first refuses with a message, pointing at a
 * box, when the file, category, workbook, sheet or any of Headers() is missing. It then makes two
 * passes: one checks every prefixed code against product.Proid and stops the whole import when any
 * are stored; the other, inside one transaction, checks each row, queues sound rows and inserts
 * them in batches, retrying a refused batch row by row. The refused rows are sorted by their sheet
 * position and written out, and the table statistics are refreshed. Categories lists the leaf
 * kinds a window offers.
 */
#include "storeroom/ItemImport.h"

#include "core/DbFailure.h"
#include "core/IMCode.h"
#include "core/Pdm.h"
#include "platform/db/Statistics.h"
#include "platform/db/BatchInsert.h"
#include "platform/db/Sql.h"
#include "platform/excel/ExcelReader.h"
#include "storeroom/ImportFiles.h"
#include "model/ItemStore.h"
#include "storeroom/StockCommon.h"
#include "model/StockQuantity.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using stockcommon::nonNull;

// Applies to the prefixed id, not the sheet code: with prefix "YP", a 49-character code makes 51
// characters and the row is refused.
constexpr int kCodeWidth = 50;   // product.Proid
// The text columns of product and their sizes.
const std::pair<QString, int> kTextWidths[] = {
    {QStringLiteral("名称"), 200},     {QStringLiteral("规格"), 100},     {QStringLiteral("进货单位"), 50},
    {QStringLiteral("成份"), 1000},    {QStringLiteral("用法"), 1000},    {QStringLiteral("功效"), 1000},
    {QStringLiteral("注意事项"), 1000}, {QStringLiteral("批准文号"), 100}, {QStringLiteral("生产厂家"), 200},
    {QStringLiteral("条形码"), 100},
};

// A price cell: its number, 0 when it is not one (empty included); a price below 0 is refused.
// The price columns keep four places: a formula's long fraction (=1/3) is rounded to them, halves
// away from zero, so that both engines store the same price.
std::optional<double> priceCell(const QString& text)
{
    const auto v = ItemStore::number(text);
    if (!v)
        return 0.0;
    if (*v < 0)
        return std::nullopt;
    // Text that stock::parseDecimal reads to four places gives the price in whole ten-thousandths;
    // other numbers go through std::round, e.g. 1/3 → 3333.33 → 3333 → 0.3333.
    qint64 units = 0;
    if (stock::parseDecimal(text, 4, &units, true))
        return double(units) / 10000.0;
    return std::round(*v * 10000.0) / 10000.0;
}

// A limit cell: empty is 0; otherwise a number.
std::optional<double> limitCell(const QString& text)
{
    // Unlike prices, negative limits are accepted; text that is not a number refuses the row.
    if (text.isEmpty())
        return 0.0;
    return ItemStore::number(text);
}

QString errorLine(const QString& code, const QString& name, const QString& reason)
{
    return QStringLiteral("编号---") + code + QStringLiteral("；名称---") + name + QStringLiteral("  错误原因： ")
        + reason;
}

// A row that was refused on purpose: its savepoint is rolled back and the row listed.
struct RowRefused {
    // Thrown from the row checks in Run and caught within the same row, so one bad cell skips only
    // its own row.
    QString reason;
};

} // namespace

const QStringList& ItemImport::Headers()
{
    // The header check stops at the first header missing in this order, so only that one is
    // reported.
    static const QStringList h = {
        QStringLiteral("编号"),     QStringLiteral("名称"),     QStringLiteral("规格"),     QStringLiteral("进货单位"),
        QStringLiteral("下限数量"), QStringLiteral("上限数量"), QStringLiteral("进货价"),   QStringLiteral("成份"),
        QStringLiteral("用法"),     QStringLiteral("功效"),     QStringLiteral("注意事项"), QStringLiteral("批准文号"),
        QStringLiteral("生产厂家"), QStringLiteral("销售价"),   QStringLiteral("条形码")};
    return h;
}

QString ItemImport::MissingHeaderMessage(const QString& header)
{
    // Each header has its own wording (the spaces differ); the ones not listed take the usual form.
    static const QHash<QString, QString> messages = {
        {QStringLiteral("编号"), QStringLiteral("Execl文件缺少表头 编号 ,请到Excel文件增加该表头！")},
        {QStringLiteral("名称"), QStringLiteral("Execl文件缺少表头 名称 ,请到Excel文件增加该表头 ！")},
        {QStringLiteral("规格"), QStringLiteral("Execl文件缺少表头 规格  ,请到Excel文件增加该表头！")},
        {QStringLiteral("进货单位"), QStringLiteral("Execl文件缺少表头 进货单位  ,请到Excel文件增加该表头！")},
        {QStringLiteral("下限数量"), QStringLiteral("Execl文件缺少表头 下限数量  ,请到Excel文件增加该表头！")},
        {QStringLiteral("上限数量"), QStringLiteral("Execl文件缺少表头 上限数量  ,请到Excel文件增加该表头！")},
        {QStringLiteral("进货价"), QStringLiteral("Execl文件缺少表头 进货价  ,请到Excel文件增加该表头！")},
        {QStringLiteral("成份"), QStringLiteral("Execl文件缺少表头 成份  ,请到Excel文件增加该表头！")},
        {QStringLiteral("用法"), QStringLiteral("Execl文件缺少表头 用法  ,请到Excel文件增加该表头！")},
        {QStringLiteral("功效"), QStringLiteral("Execl文件缺少表头 功效  ,请到Excel文件增加该表头！")},
        {QStringLiteral("注意事项"), QStringLiteral("Execl文件缺少表头  注意事项 ,请到Excel文件增加该表头！")},
        {QStringLiteral("批准文号"), QStringLiteral("Execl文件缺少表头  批准文号 ,请到Excel文件增加该表头！")},
        {QStringLiteral("生产厂家"), QStringLiteral("Execl文件缺少表头  生产厂家 ,请到Excel文件增加该表头！")},
        {QStringLiteral("销售价"), QStringLiteral("Execl文件缺少表头  销售价 ,请到Excel文件增加该表头！")},
        {QStringLiteral("条形码"), QStringLiteral("Execl文件缺少表头  条形码 ,请到Excel文件增加该表头！")},
    };
    // Headers without their own wording get the reader's general message.
    return messages.value(header, excel::ExcelReader::missingHeaderMessage(header));
}

QList<ItemImport::Category> ItemImport::Categories(const QSqlDatabase& con)
{
    QList<Category> list;
    // On failure the list is emptied, so the caller never gets part of the categories.
    if (!dbfailure::done("item categories", [&] {
        // Parent is NULL on no row of a sound tree, but a NULL must not empty the NOT IN.
        db::Sql q(con, QStringLiteral("SELECT kinid, kindname FROM ProdKind WHERE NOT (")
                           + db::likeCi(con, QStringLiteral("kinid"), QStringLiteral(":aa"))
                           + QStringLiteral(") AND kinid NOT IN (SELECT Parent FROM ProdKind WHERE Parent IS NOT NULL)"
                                            " ORDER BY id"));
        // Kinds matching the "CF" pattern are left out, as is any kind named as another's Parent,
        // leaving the leaves in id order.
        q.bind(QStringLiteral(":aa"), db::containsPattern(QStringLiteral("CF"))).exec();
        while (q.next())
            list << Category{q.trimmed(QStringLiteral("kinid")), q.trimmed(QStringLiteral("kindname"))};
    }))
        list.clear();
    return list;
}

ItemImport::Result ItemImport::Run(TFdm& dm, const Options& o, const Progress& progress)
{
    Result r;
    // Returns a copy of r, so the fields filled so far stay in the result.
    auto refuse = [&](Field field, const QString& message) {
        r.outcome = Outcome::Refused;
        r.field = field;
        r.message = message;
        return r;
    };
    // r.label is set even without a callback, so the caller can show the last text afterwards.
    auto report = [&](int done, const QString& text) {
        r.label = text;
        if (progress)
            progress(done, r.total, text);
    };

    const QString fileName = o.fileName.trimmed();
    if (fileName.isEmpty())
        return refuse(Field::File, imports::kChooseWorkbook);
    if (!QFileInfo::exists(fileName))
        return refuse(Field::File, imports::kWorkbookMissing);
    const QString kind = o.kindCode.trimmed();
    if (kind.isEmpty())
        return refuse(Field::Kind, QStringLiteral("请选择药品类别！"));
    const QString prefix = o.prefix.trimmed();

    excel::ExcelReader x;
    // An empty message here can only mean the reading was cancelled, which becomes Cancelled
    // rather than Refused.
    if (QString message; !imports::openWorkbook(&x, fileName, o.reading, &message)) {
        if (!message.isEmpty())
            return refuse(Field::File, message);
        r.outcome = Outcome::Cancelled; // the operator cancelled the reading
        return r;
    }
    excel::SheetTable t;
    if (!x.readSheet(o.sheet.trimmed(), &t))
        return refuse(Field::Sheet, x.errorString());
    for (const QString& h : Headers()) {
        if (!t.hasHeader(h))
            return refuse(Field::Sheet, MissingHeaderMessage(h));
    }

    // Every row up to the last one with content counts; a wholly blank row is an empty record.
    QList<int> rows;
    // rows[k] is always k, so the positions stored later are sheet rows; blank rows are counted
    // here and become empty records.
    for (int i = 0; i < t.rowCount(); ++i)
        rows << i;
    r.total = int(rows.size());
    auto cell = [&](int row, const QString& header) { return nonNull(t.value(row, header).trimmed()); };
    const QString hCode = QStringLiteral("编号"), hName = QStringLiteral("名称");
    const QSqlDatabase& con = dm.ADOCon;

    // Codes the database already holds refuse the whole sheet.
    const auto refused = dbfailure::attempt("item import", QStringLiteral("导入失败！"), dm.ADOCon, [&] {
        report(0, QStringLiteral("共有 %1条 正在检测是否有重复的编号存在，请等待......").arg(r.total));
        QStringList ids;
        for (int k = 0; k < rows.size(); ++k) {
            const QString code = cell(rows[k], hCode);
            if (!code.isEmpty())
                ids << prefix + code;
        }
        // One lookup for all the prefixed ids of the sheet; rows without a code are not asked
        // about.
        const QStringList stored = db::existingValues(con, QStringLiteral("product"), QStringLiteral("Proid"), ids);
        QSet<QString> existing;
        // Stored ids are trimmed before comparison, so one held with trailing spaces still matches
        // the sheet code.
        for (const QString& id : stored)
            existing.insert(id.trimmed());
        // Counts the codes not yet stored; a code repeated within the sheet is not caught in this
        // pass but by `seen` in the next.
        int free = 0;
        for (int k = 0; k < rows.size(); ++k) {
            const QString code = cell(rows[k], hCode);
            if (!code.isEmpty()) {
                if (existing.contains(prefix + code)) {
                    r.errorLines << errorLine(code, cell(rows[k], hName), QStringLiteral("该药品编号数据库已经存在"));
                    ++r.errors;
                } else {
                    ++free;
                }
            }
            report(k + 1, QStringLiteral("共%1条,正在检测第%2条,重复[错误]已检测%3条，点此查看错误的信息！")
                              .arg(r.total)
                              .arg(free)
                              .arg(r.errors));
        }
    });
    // A database failure drops the lines and count gathered so far, so only the message remains.
    if (refused) {
        r.outcome = Outcome::Failed;
        r.message = refused->message;
        r.errorLines.clear();
        r.errors = 0;
        return r;
    }
    // Any stored code stops the import before anything is written to product; when the list cannot
    // be written, errorFile stays empty but the message is still returned.
    if (!r.errorLines.isEmpty()) {
        r.outcome = Outcome::Duplicates;
        r.message = QStringLiteral("检测到数据库已经存在以下药品编号，请纠正后再重新导入！");
        if (imports::writeLines(dm.AppDir + imports::kDuplicateCodesFile, r.errorLines))
            r.errorFile = dm.AppDir + imports::kDuplicateCodesFile;
        return r;
    }

    // Every sound row in one transaction, inserted a batch at a time; a batch the database
    // refuses is rolled back to its savepoint and tried row by row, and the rows it refuses
    // are listed in the sheet's order.
    r.errors = 0;
    // Rows refused by the checks are added as they are met, rows refused by the database only when
    // their batch is flushed, so the list is out of order until the sort below.
    QList<std::pair<int, QString>> refusedRows;   // sheet row, error line
    int good = 0, errors = 0, empty = 0;
    struct Pending {
        int row;
        QString code, name, id;
        QVariantList values;
    };
    QList<Pending> batch;
    // Must match the order of the values built for each row: Upweight takes the upper limit,
    // downweight the lower, jhj and cxj both the purchase price, brife the code made from the
    // name, and Fylx and Skinid the chosen kind.
    const QStringList columns = {
        QStringLiteral("Proid"),     QStringLiteral("name"),    QStringLiteral("kinid"),   QStringLiteral("standard"),
        QStringLiteral("degree"),    QStringLiteral("Upweight"), QStringLiteral("downweight"), QStringLiteral("jhj"),
        QStringLiteral("cxj"),       QStringLiteral("xsj"),     QStringLiteral("brife"),   QStringLiteral("element"),
        QStringLiteral("manual"),    QStringLiteral("efficacy"), QStringLiteral("tip"),     QStringLiteral("pzwh"),
        QStringLiteral("sccj"),      QStringLiteral("Fylx"),    QStringLiteral("Skinid"),  QStringLiteral("BarCode")};
    auto valuesOf = [](const QList<Pending>& part) {
        QList<QVariantList> values;
        for (const Pending& p : part)
            values << p.values;
        return values;
    };
    // A database that is busy, read-only or full refuses every row: the import stops and says why.
    auto flush = [&] {
        if (batch.isEmpty())
            return;
        // The whole batch in one insert; if it is accepted, every row in it counts as imported.
        if (dbfailure::rowAccepted(con, [&] { db::insertRows(con, QStringLiteral("product"), columns, valuesOf(batch)); })) {
            good += int(batch.size());
        } else {
            for (const Pending& p : batch) {
                // Each row of the refused batch is tried alone, so one bad row no longer takes its
                // batch with it.
                if (dbfailure::rowAccepted(con, [&] { db::insertRows(con, QStringLiteral("product"), columns, {p.values}); })) {
                    ++good;
                    continue;
                }
                // Another workstation may have stored the code meanwhile, or a text is
                // longer than its column.
                refusedRows.append({p.row, errorLine(p.code, p.name,
                                                     ItemStore::exists(con, p.id)
                                                         ? QStringLiteral("该药品编号数据库已经存在")
                                                         : QStringLiteral("数据库拒绝保存该行"))});
                ++errors;
            }
        }
        batch.clear();
    };
    auto progressText = [&] {
        return QStringLiteral("共%1条,正确导入%2条,错误%3条,空纪录%4条,点此查看错误的信息！")
            .arg(r.total)
            .arg(good)
            .arg(errors)
            .arg(empty);
    };
    // Counts only queued sound rows, so refused and empty rows do not bring a flush forward.
    constexpr int kBatchRows = 100;
    const auto stopped = dbfailure::attempt("item import", QStringLiteral("导入失败！"), dm.ADOCon, [&] {
        // Nothing is committed before tx.commit(), so a stop part way leaves no rows of this run
        // behind.
        db::Transaction tx(con);
        // Only ids that passed every check enter it, so a repeat of a refused row is judged on its
        // own cells.
        QSet<QString> seen;
        report(0, QStringLiteral("有 %1条 正在导入......").arg(r.total));
        for (int k = 0; k < rows.size(); ++k) {
            const int row = rows[k];
            const QString code = cell(row, hCode);
            const QString name = cell(row, hName);
            // A row without a code counts as empty even when its other cells hold text.
            if (code.isEmpty()) {
                ++empty;
            } else {
                try {
                    const QString id = prefix + code;
                    if (name.isEmpty())
                        throw RowRefused{QStringLiteral("名称为空")};
                    if (id.size() > kCodeWidth)
                        throw RowRefused{QStringLiteral("编号超过%1个字符").arg(kCodeWidth)};
                    // Texts longer than their columns: refused alike on both engines.
                    for (const auto& [header, width] : kTextWidths) {
                        if (cell(row, header).size() > width)
                            throw RowRefused{header + QStringLiteral("超过%1个字符").arg(width)};
                    }
                    // Checked after the widths, so a repeated id that is also too long is listed
                    // with the width reason.
                    if (seen.contains(id))
                        throw RowRefused{QStringLiteral("该药品编号在表格中重复")};
                    const auto jhj = priceCell(cell(row, QStringLiteral("进货价")));
                    if (!jhj)
                        throw RowRefused{QStringLiteral("进货价必须是不小于0的数字")};
                    const auto xsj = priceCell(cell(row, QStringLiteral("销售价")));
                    if (!xsj)
                        throw RowRefused{QStringLiteral("销售价必须是不小于0的数字")};
                    const auto lower = limitCell(cell(row, QStringLiteral("下限数量")));
                    if (!lower)
                        throw RowRefused{QStringLiteral("下限数量必须是数字")};
                    const auto upper = limitCell(cell(row, QStringLiteral("上限数量")));
                    if (!upper)
                        throw RowRefused{QStringLiteral("上限数量必须是数字")};
                    seen.insert(id);
                    batch.append({k, code, name, id,
                                  {id, name, kind, cell(row, QStringLiteral("规格")), cell(row, QStringLiteral("进货单位")),
                                   *upper, *lower, *jhj, *jhj, *xsj, nonNull(PinyinCode(name, 2, 255)),
                                   cell(row, QStringLiteral("成份")), cell(row, QStringLiteral("用法")),
                                   cell(row, QStringLiteral("功效")), cell(row, QStringLiteral("注意事项")),
                                   cell(row, QStringLiteral("批准文号")), cell(row, QStringLiteral("生产厂家")), kind, kind,
                                   cell(row, QStringLiteral("条形码"))}});
                } catch (const RowRefused& refused) {
                    refusedRows.append({k, errorLine(code, name, refused.reason)});
                    ++errors;
                }
            }
            // With 250 sound rows, flushes come after the 100th, after the 200th and at the last
            // row, each followed by a progress report.
            if (batch.size() >= kBatchRows || k + 1 == rows.size()) {
                flush();
                r.errors = errors;
                report(k + 1, progressText());
            }
        }
        flush();
        tx.commit();
    });
    if (stopped) {
        r.outcome = Outcome::Failed;
        r.message = stopped->message;
        r.errors = 0;
        return r;
    }
    // A stable sort by sheet row: e.g. row 50 refused by the checks was listed before row 10
    // refused in its batch's flush, and now follows it.
    std::stable_sort(refusedRows.begin(), refusedRows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList lines;
    for (const auto& refused : refusedRows)
        lines << refused.second;

    // Statistics for product and ypdw are refreshed only after a committed import.
    db::refreshStatistics(dm.ADOCon, {QStringLiteral("product"), QStringLiteral("ypdw")});
    r.outcome = Outcome::Imported;
    r.message = QStringLiteral("恭喜你，导入完成！");
    r.good = good;
    r.errors = errors;
    r.empty = empty;
    r.errorLines = lines;
    // The file is written only when rows were refused; errorFile stays empty when none were or
    // when writing fails.
    if (!lines.isEmpty() && imports::writeLines(dm.AppDir + imports::kItemErrorsFile, lines))
        r.errorFile = dm.AppDir + imports::kItemErrorsFile;
    return r;
}
