/*
 * Builds, reads, writes and saves stocktakes. The grid of text lines is filled from batch records
 * or from an Excel sheet, can be written back as a workbook that ReadSheet reads again, and is
 * validated by Check before Save. FillSystemQuantities stamps undated lines with the batch's stock
 * and the server's time, and dated() later treats that pair as a reading. Inside
 * stockcommon::saveDocument, Save locks the counted items' batches, reads the stocktakes saved
 * since the earliest reading, resolves each line's batch and moves it by the count less the figure
 * the count stands against. Cells and FromCells share one column order, kLineFields, which has to
 * match GridColumn.
 */
#include "storeroom/Stocktake.h"

#include "core/IMCode.h"
#include "core/Pdm.h"
#include "db/LockOrder.h"
#include "platform/db/Statistics.h"
#include "platform/db/Sql.h"
#include "platform/excel/ExcelReader.h"
#include "platform/excel/ExcelWriter.h"
#include "storeroom/StockCommon.h"
#include "model/StockQuantity.h"

#include <QVariant>

#include <QHash>

#include <functional>

namespace {

using stockcommon::nonNull;

// A count of this many lines or more refreshes the planner's figures after it is saved.
constexpr int kBulkLines = 200;

// Grid title of the batch id column; ReadSheet looks up the same title, so ids in a written sheet
// come back in.
const QString kBatchIdHeader = QStringLiteral("位置");
const QString kReadAtHeader = QStringLiteral("读取时间");
// Used both to stamp and to parse read times, so a time written by FillSystemQuantities parses
// again in readTime and ReadSheet; it keeps whole seconds.
const QString kReadAtFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
using stockcommon::parseDateCell;
using stockcommon::Refusal;

// An invalid date becomes an empty string rather than Qt's text for an invalid date, so a
// normalised cell is either yyyy-MM-dd or blank.
QString dateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

bool countedOk(const QString& text, qint64* units)
{
    // A zero count passes; a negative one such as -3 fails even though it parses.
    return stock::parseQuantity(text, units) && *units >= 0;
}

// A sheet's count: any number of places, rounded to the column's five.
bool countedCellOk(const QString& text, qint64* units)
{
    // Used for sheet cells on import; the grid and Save use countedOk instead.
    return stockcommon::parseQuantityCell(text, units) && *units >= 0;
}

// Row numbers (from 1) of the lines failing a test, each followed by ",".
QString failingRows(const QList<Stocktake::Line>& lines, const std::function<bool(const Stocktake::Line&)>& fails)
{
    QString list;
    for (int i = 0; i < lines.size(); ++i) {
        if (fails(lines[i]))
            list += QString::number(i + 1) + QLatin1Char(',');
    }
    return list;
}

bool exists(const QSqlDatabase& con, const QString& sql, const QString& value)
{
    // Binds the single :v placeholder; the test is only whether db::scalar's result is valid, not
    // what it holds.
    return db::scalar(con, sql, {{QStringLiteral(":v"), value}}).isValid();
}

} // namespace

// Blank means every cell is empty after trimming, which is stricter than "not in use": a line
// holding only a name is neither, and ReadSheet rejects it for its missing code.
bool Stocktake::Line::isBlank() const
{
    for (const QString& c : Cells(*this)) {
        if (!c.trimmed().isEmpty())
            return false;
    }
    return true;
}

namespace {

// The grid's columns, in order.
constexpr std::array<QString Stocktake::Line::*, Stocktake::ColCount> kLineFields{
    &Stocktake::Line::code, &Stocktake::Line::name, &Stocktake::Line::standard,
    &Stocktake::Line::counted, &Stocktake::Line::system, &Stocktake::Line::unit,
    &Stocktake::Line::batch, &Stocktake::Line::expiry, &Stocktake::Line::produced, &Stocktake::Line::batchId,
    &Stocktake::Line::readAt};

} // namespace

// Cell c is the field at kLineFields[c], so the indices match the GridColumn values used by
// WriteSheet.
QStringList Stocktake::Cells(const Line& l) { return stockcommon::cellsOf(l, kLineFields); }

Stocktake::Line Stocktake::FromCells(const QStringList& c) { return stockcommon::lineOf(c, kLineFields); }

const QStringList& Stocktake::GridHeaders()
{
    // The same titles as SheetHeaders but with "有效期" for expiry and the batch id and read-time
    // columns added; WriteSheet swaps in the sheet's expiry title.
    static const QStringList h = {QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("规格"),
                                  QStringLiteral("实际数量"), QStringLiteral("软件数量"), QStringLiteral("单位"),
                                  QStringLiteral("批号"), QStringLiteral("有效期"), QStringLiteral("生产日期"),
                                  kBatchIdHeader, kReadAtHeader};
    return h;
}

const QStringList& Stocktake::SheetHeaders()
{
    // Passed to readSheet as the required headers; produced comes before expiry here, unlike the
    // grid. Cells are read by title, not by position.
    static const QStringList h = {QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("规格"),
                                  QStringLiteral("实际数量"), QStringLiteral("软件数量"), QStringLiteral("单位"),
                                  QStringLiteral("批号"), QStringLiteral("生产日期"), QStringLiteral("有效期至")};
    return h;
}

Stocktake::Line Stocktake::LineFor(const StockDocs::Batch& b)
{
    // Counted stays empty. system and readAt come from the batch as given, so the line is dated
    // when the batch carries a read time.
    Line l;
    l.code = b.code.trimmed();
    l.name = b.name.trimmed();
    l.standard = b.standard.trimmed();
    l.system = b.quantity.trimmed();
    l.unit = b.unit.trimmed();
    l.batch = b.batch.trimmed();
    l.expiry = b.expiry.trimmed();
    l.produced = b.produced.trimmed();
    l.batchId = b.batchId.trimmed();
    l.readAt = b.readAt.trimmed();
    return l;
}

int Stocktake::CopyBatch(QList<Line>* grid, const StockDocs::Batch& batch)
{
    // Pads the grid so every index below MaxLines exists; a grid already longer keeps its extra
    // lines untouched.
    while (grid->size() < MaxLines)
        grid->append(Line());
    const Line fresh = LineFor(batch);
    // Lines are visited in order. An in-use line that matches returns at once, another in-use line
    // is passed, and the first free line takes the batch.
    for (int i = 0; i < MaxLines; ++i) {
        Line& l = (*grid)[i];
        // Two batches of one item may share batch number and expiry: the id tells them apart.
        const bool same = !l.batchId.trimmed().isEmpty()
            ? l.batchId.trimmed() == fresh.batchId
            : l.code.trimmed() == fresh.code && l.batch.trimmed() == fresh.batch && l.expiry.trimmed() == fresh.expiry;
        // A batch copied again keeps its line and loses only its count, so the operator counts it
        // afresh.
        if (l.inUse() && same) {
            l.counted.clear();
            return i;
        }
        if (l.inUse())
            continue;
        l = fresh;
        return i;
    }
    // Every one of the MaxLines lines is in use and none holds this batch.
    return -1;
}

void Stocktake::CopyAll(QList<Line>* grid, const QList<StockDocs::Batch>& batches)
{
    while (grid->size() < MaxLines)
        grid->append(Line());
    // Batches beyond MaxLines are dropped, and lines past batches.size() keep whatever they held.
    for (int i = 0; i < batches.size() && i < MaxLines; ++i)
        (*grid)[i] = LineFor(batches[i]);
}

Stocktake::Result Stocktake::ReadSheet(const QString& fileName, QList<Line>* rows, const QString& sheet)
{
    Result r;
    // rows is emptied first and only assigned at the end, so each failure below leaves it empty.
    rows->clear();
    excel::ExcelReader x;
    excel::SheetTable t;
    // A missing file, sheet or required header is reported with the reader's own error text.
    if (!x.open(fileName) || !x.readSheet(sheet, &t, SheetHeaders())) {
        r.message = x.errorString();
        return r;
    }
    QList<Line> read;
    int leftOut = 0;
    for (int i = 0; i < t.rowCount(); ++i) {
        auto cell = [&](const char* header) { return t.value(i, QString::fromUtf8(header)).trimmed(); };
        Line l;
        l.code = cell("编码");
        l.name = cell("名称");
        l.standard = cell("规格");
        l.counted = cell("实际数量");
        l.system = cell("软件数量");
        l.unit = cell("单位");
        l.batch = cell("批号");
        l.expiry = cell("有效期至");
        l.produced = cell("生产日期");
        l.batchId = cell("位置");
        l.readAt = cell("读取时间");
        // Blank rows are skipped before the limit check, so they neither take a line nor count as
        // left out.
        if (l.isBlank())
            continue;
        // Once MaxLines rows are kept, later non-blank rows are only counted, not checked:
        // MaxLines + 6 non-blank rows give leftOut 6 and no error for those six.
        if (read.size() == MaxLines) {
            ++leftOut;
            continue;
        }
        // i is the data index from 0; with headerRow 0 the first data row is reported as row 2.
        const int sheetRow = t.headerRow + i + 2;
        if (!l.inUse()) {
            r.message = QStringLiteral("Excel第%1行缺少编码！").arg(sheetRow);
            return r;
        }
        qint64 units = 0;
        // An empty count is allowed here (Check demands it later); a given count is rewritten in
        // quantityText's form.
        if (!l.counted.isEmpty()) {
            if (!countedCellOk(l.counted, &units)) {
                r.message = QStringLiteral("Excel第%1行的实际数量 %2 不合法！").arg(sheetRow).arg(l.counted);
                return r;
            }
            l.counted = stock::quantityText(units);
        }
        // Only checked to be an integer here; batchOf later requires it to name a batch of this
        // item in the warehouse.
        if (!l.batchId.isEmpty()) {
            bool idOk = false;
            l.batchId.toLongLong(&idOk);
            if (!idOk) {
                r.message = QStringLiteral("Excel第%1行的位置 %2 不合法！").arg(sheetRow).arg(l.batchId);
                return r;
            }
        }
        // The read time has to match kReadAtFormat exactly, or the whole import fails.
        if (!l.readAt.isEmpty() && !QDateTime::fromString(l.readAt, kReadAtFormat).isValid()) {
            r.message = QStringLiteral("Excel第%1行的读取时间 %2 不合法！").arg(sheetRow).arg(l.readAt);
            return r;
        }
        // Unlike the count, a system quantity is not required to be zero or more; units is reused
        // as scratch.
        if (!l.system.isEmpty()) {
            if (!stockcommon::parseQuantityCell(l.system, &units)) {
                r.message = QStringLiteral("Excel第%1行的软件数量 %2 不合法！").arg(sheetRow).arg(l.system);
                return r;
            }
            l.system = stock::quantityText(units);
        }
        // Both dates go through parseDateCell and are rewritten as yyyy-MM-dd; the header text
        // names the cell in the message.
        for (const auto& [header, target] : {std::pair<const char*, QString*>{"有效期至", &l.expiry},
                                             std::pair<const char*, QString*>{"生产日期", &l.produced}}) {
            QDate d;
            if (!parseDateCell(*target, &d)) {
                r.message = QStringLiteral("Excel第%1行的%2 %3 不是合法的日期！")
                                .arg(sheetRow)
                                .arg(QString::fromUtf8(header), *target);
                return r;
            }
            *target = dateText(d);
        }
        read << l;
    }
    *rows = read;
    r.ok = true;
    // Success can still carry a message (rows left out), so callers must test ok rather than
    // whether message is empty.
    if (leftOut > 0)
        r.message = QStringLiteral("盘点单最多%1行，Excel表格后面的%2行没有导入！").arg(MaxLines).arg(leftOut);
    return r;
}

void Stocktake::PlaceRows(QList<Line>* grid, const QList<Line>& rows)
{
    // Pads the grid to MaxLines, as CopyBatch does, before placing the rows.
    while (grid->size() < MaxLines)
        grid->append(Line());
    for (int i = 0; i < rows.size() && i < MaxLines; ++i)
        (*grid)[i] = rows[i];
}

QString Stocktake::SheetFileName(const QDateTime& localTime)
{
    // yyMMddHHmm gives ten digits, so two sheets named within the same minute get the same name.
    return QStringLiteral("库房盘点表") + localTime.toString(QStringLiteral("yyMMddHHmm")) + QStringLiteral(".xlsx");
}

Stocktake::Result Stocktake::WriteSheet(const QString& fileName, const QList<Line>& grid)
{
    Result r;
    // last is the index of the last line with content; an all-blank grid leaves -1 and a sheet of
    // headers only.
    int last = -1;
    for (int i = 0; i < grid.size(); ++i) {
        if (!grid[i].isBlank())
            last = i;
    }
    QList<QVariantList> rows;
    // Blank lines above the last line with content are written as rows of empty text.
    for (int i = 0; i <= last; ++i) {
        QVariantList row;
        const QStringList cells = Cells(grid[i]);
        for (int c = 0; c < cells.size(); ++c) {
            const QString text = cells[c].trimmed();
            qint64 units = 0;
            // Quantities as numbers; codes and batch numbers stay text ("001").
            if ((c == ColCounted || c == ColSystem) && stock::parseQuantity(text, &units))
                row << QVariant(stock::quantityValue(units));
            else
                row << QVariant(text);
        }
        rows << row;
    }
    // The sheet carries the import's expiry header so that it reads back as it was saved.
    QStringList headers = GridHeaders();
    headers[ColExpiry] = QStringLiteral("有效期至");
    QString error;
    // On failure the message names only the file; the writer's error text is not used.
    if (!excel::writeXlsx(fileName, QStringLiteral("Sheet1"), headers, rows, &error)) {
        r.message = QStringLiteral("文件 %1 保存失败！").arg(fileName);
        return r;
    }
    r.ok = true;
    r.message = QStringLiteral("保存成功！");
    return r;
}

// Returns at the first category with a failure, so later categories are not reported until it is
// cleared.
QString Stocktake::Check(const QSqlDatabase& con, const Count& count)
{
    const QList<Line>& lines = count.lines;
    // The line limit and the warehouse are checked before any query runs.
    if (lines.size() > MaxLines)
        return QStringLiteral("盘点单最多%1行！").arg(MaxLines);
    if (count.warehouseCode.trimmed().isEmpty())
        return QStringLiteral("请选择仓库！");

    // One product query per line in use, matched on the trimmed code.
    QString list = failingRows(lines, [&](const Line& l) {
        return l.inUse()
            && !exists(con, QStringLiteral("SELECT Proid FROM product WHERE Proid=:v"), l.code.trimmed());
    });
    if (!list.isEmpty())
        return QStringLiteral("第") + list + QStringLiteral("行编码不存在！");

    // Names are checked on every line with a name, including lines without a code.
    list = failingRows(lines, [&](const Line& l) {
        return !l.name.trimmed().isEmpty()
            && !exists(con, QStringLiteral("SELECT name FROM product WHERE name=:v"), l.name.trimmed());
    });
    if (!list.isEmpty())
        return QStringLiteral("第") + list + QStringLiteral("行名称不存在！");

    // A line in use needs a count; a count is a number of zero or more.
    list = failingRows(lines, [](const Line& l) {
        const QString t = l.counted.trimmed();
        qint64 u = 0;
        // Examples: a line in use with an empty count fails; a line without a code but counted
        // "-1" fails; a line with neither a code nor a count passes.
        return (l.inUse() && t.isEmpty()) || (!t.isEmpty() && !countedOk(t, &u));
    });
    if (!list.isEmpty())
        return QStringLiteral("第") + list + QStringLiteral("行实际数量不合法！");

    list = failingRows(lines, [](const Line& l) {
        const QString t = l.system.trimmed();
        qint64 u = 0;
        // Only lines in use with a system quantity are tested, and only for parsing: a negative
        // figure passes.
        return l.inUse() && !t.isEmpty() && !stock::parseQuantity(t, &u);
    });
    if (!list.isEmpty())
        return QStringLiteral("第") + list + QStringLiteral("行软件数量不合法！");

    list = failingRows(lines, [](const Line& l) {
        QDate d;
        return l.inUse() && !parseDateCell(l.expiry, &d);
    });
    if (!list.isEmpty())
        return QStringLiteral("第") + list + QStringLiteral("行有效期不合法！");

    list = failingRows(lines, [](const Line& l) {
        QDate d;
        return l.inUse() && !parseDateCell(l.produced, &d);
    });
    if (!list.isEmpty())
        return QStringLiteral("第") + list + QStringLiteral("行生产日期不合法！");
    // An empty string is the only pass; Save returns any other text unchanged with ok false.
    return QString();
}

namespace {

// The batch a counted line stands for, in its warehouse: by its batch id, or for a typed line by
// item, batch number and expiry (none matches none). 0 when there is none yet.
qlonglong batchOf(const QSqlDatabase& con, const Stocktake::Line& l, int row, const QString& warehouse,
                  const QDate& expiry)
{
    const QString code = l.code.trimmed();
    if (!l.batchId.trimmed().isEmpty()) {
        // The id must also belong to this item and warehouse, so an id of another warehouse or
        // item is refused rather than moved.
        db::Sql q(con, QStringLiteral("SELECT kcid FROM kcmx WHERE kcid=:id AND bh=:bh AND CkNum=:ck"));
        q.bind(QStringLiteral(":id"), l.batchId.trimmed().toLongLong())
            .bind(QStringLiteral(":bh"), code)
            .bind(QStringLiteral(":ck"), warehouse)
            .exec();
        if (!q.next())
            throw Refusal{QStringLiteral("第%1行 %2 的批次不存在！").arg(row).arg(code)};
        return q.value(0).toLongLong();
    }
    // A NULL batch number in kcmx compares as '' here.
    QString sql = QStringLiteral("SELECT kcid FROM kcmx WHERE bh=:bh AND CkNum=:ck AND COALESCE(ph,'')=:ph AND ");
    // With no valid expiry only batches whose yxq is NULL match, since = never matches NULL.
    sql += expiry.isValid() ? QStringLiteral("yxq=:yxq") : QStringLiteral("yxq IS NULL");
    // Two rows are enough to tell one match from several.
    sql += QStringLiteral(" ORDER BY kcid LIMIT 2");
    db::Sql find(con, sql);
    find.bind(QStringLiteral(":bh"), code)
        .bind(QStringLiteral(":ck"), warehouse)
        .bind(QStringLiteral(":ph"), nonNull(l.batch.trimmed()));
    if (expiry.isValid())
        find.bind(QStringLiteral(":yxq"), expiry);
    find.exec();
    if (!find.next())
        return 0;
    const qlonglong kcid = find.value(0).toLongLong();
    // A second match makes the typed line ambiguous; the message points the operator at exporting
    // from the batch list, which gives each line its id.
    if (find.next())
        throw Refusal{QStringLiteral("第%1行 %2 批号%3 有多个批次，请从批次列表导出后再盘点！")
                          .arg(row)
                          .arg(code, l.batch.trimmed())};
    return kcid;
}

qint64 stockOf(const QSqlDatabase& con, qlonglong kcid)
{
    // The batch's stock as it stands now, through stock::quantityOf.
    return stock::quantityOf(
        db::scalar(con, QStringLiteral("SELECT kc FROM kcmx WHERE kcid=:id"), {{QStringLiteral(":id"), kcid}}));
}

// Invalid when readAt is empty or not in kReadAtFormat.
QDateTime readTime(const Stocktake::Line& l) { return QDateTime::fromString(l.readAt.trimmed(), kReadAtFormat); }

// A system quantity stands for the books only with the time it was read there. A figure without
// one (a sheet typed by hand or made by another program) cannot tell whether a count saved since
// is already in it, so the line is counted against the stock as it is when it is read again.
bool dated(const Stocktake::Line& l) { return !l.system.trimmed().isEmpty() && readTime(l).isValid(); }

// The count of each batch's latest stocktake saved at or after the earliest time a line's
// system quantity was read, with the time it was saved.
struct LastCount {
    QDateTime saved;
    qint64 counted = 0;
};
// The earliest read time is taken over lines in use only; any line with a valid read time counts,
// whatever its system quantity.
QHash<qlonglong, LastCount> countsSince(const QSqlDatabase& con, const QList<Stocktake::Line>& lines)
{
    QHash<qlonglong, LastCount> last;
    QDateTime earliest;
    for (const Stocktake::Line& l : lines) {
        const QDateTime t = readTime(l);
        if (l.inUse() && t.isValid() && (!earliest.isValid() || t < earliest))
            earliest = t;
    }
    // No line carries a read time, so no earlier counts are looked up.
    if (!earliest.isValid())
        return last;
    // Rows are ordered by time, then document number, so a later stocktake of a batch overwrites
    // an earlier one in the map, leaving the latest.
    db::Sql q(con, QStringLiteral("SELECT hdmxlsh, hdmxsl, hdmxsj FROM Hdmx WHERE hdmxzl=:zl AND hdmxsj>=:t"
                                  " ORDER BY hdmxsj, Hdmxdh"));
    q.bind(QStringLiteral(":zl"), int(MovementKind::Stocktake)).bind(QStringLiteral(":t"), earliest).exec();
    while (q.next()) {
        bool ok = false;
        // hdmxlsh holds the batch id as text; a value that does not parse is skipped.
        const qlonglong kcid = q.trimmed(QStringLiteral("hdmxlsh")).toLongLong(&ok);
        if (ok)
            last[kcid] = {q.dateTime(QStringLiteral("hdmxsj")), stock::quantityOf(q.value(QStringLiteral("hdmxsl")))};
    }
    return last;
}

} // namespace

void Stocktake::FillSystemQuantities(TFdm& dm, const QString& warehouseCode, QList<Line>* lines)
{
    const QSqlDatabase& con = dm.ADOCon;
    // One server time stamps every line filled in this pass.
    const QString now = dm.ServerNow().toString(kReadAtFormat);
    for (int i = 0; i < lines->size(); ++i) {
        Line& l = (*lines)[i];
        QDate expiry;
        // Lines not in use, lines already dated and lines whose expiry does not parse keep what
        // they hold.
        if (!l.inUse() || dated(l) || !parseDateCell(l.expiry, &expiry))
            continue;
        qlonglong kcid = 0;
        try {
            kcid = batchOf(con, l, i + 1, warehouseCode.trimmed(), expiry);
        } catch (const Refusal&) {
            continue;   // the save names what is wrong with the line
        }
        // No batch yet: the line stays undated and Save makes the batch with the count.
        if (kcid == 0)
            continue;
        // Setting both fields makes dated() true for the line from now on.
        l.system = stock::quantityText(stockOf(con, kcid));
        l.readAt = now;
    }
}

Stocktake::Result Stocktake::Save(TFdm& dm, const Count& count, const QDate& numberDay)
{
    Result result;
    const QSqlDatabase& con = dm.ADOCon;
    // Check runs on the connection before the document is built; any text it returns is handed
    // back with ok false.
    result.message = Check(con, count);
    if (!result.message.isEmpty())
        return result;

    const QString warehouse = count.warehouseCode.trimmed();
    const QString warehouseName = nonNull(count.warehouseName.trimmed());

    StockDocument doc;
    doc.hdghsgm = warehouse;
    doc.hdghsmc = warehouseName;
    doc.hdczy = count.operatorCode;
    doc.hdbz = nonNull(count.remark.trimmed());
    // The callback gets the document number and the save time; a Refusal thrown inside it ends the
    // save, and resultOf turns the outcome into a Result.
    const stockcommon::SaveOutcome saved = stockcommon::saveDocument(
        dm, MovementKind::Stocktake, numberDay, doc, [&](const QString& number, const QDateTime& now) {
            // Detects two lines that resolve to the same batch, whether by id or by item, batch
            // number and expiry.
            QHash<qlonglong, int> taken;   // batch -> the line that counted it
            // The counted items' batches are held before the earlier counts are read: a second
            // desk saving the same sheet waits, then finds this count in the books.
            QStringList codes;
            for (const Line& l : count.lines)
                if (l.inUse())
                    codes << l.code.trimmed();
            lockorder::lockItemsAndBatches(con, codes, warehouse);
            // Read after the locks, so a stocktake saved meanwhile by another desk is seen here.
            const QHash<qlonglong, LastCount> counted = countsSince(con, count.lines);
            for (int i = 0; i < count.lines.size(); ++i) {
                const Line& l = count.lines[i];
                if (!l.inUse())
                    continue;
                const int row = i + 1;
                const QString code = l.code.trimmed();
                const QString name = l.name.trimmed();
                const QString batch = nonNull(l.batch.trimmed());
                qint64 figure = 0;
                qint64 system = 0;
                QDate expiry;
                QDate produced;
                // Check has vouched for each of these.
                if (!countedOk(l.counted, &figure) || !parseDateCell(l.expiry, &expiry)
                    || !parseDateCell(l.produced, &produced))
                    throw Refusal{stockcommon::kSaveFailed};
                // Check has already confirmed that a non-empty system quantity parses, so the
                // result is not tested.
                const bool hasSystem = dated(l);
                if (hasSystem)
                    stock::parseQuantity(l.system, &system);

                // May throw for an id that names no batch here, or for a typed line that matches
                // several batches.
                qlonglong kcid = batchOf(con, l, row, warehouse, expiry);
                if (kcid != 0) {
                    if (const auto seen = taken.constFind(kcid); seen != taken.cend())
                        throw Refusal{QStringLiteral("第%1行和第%2行是同一批次 %3，不能重复盘点！")
                                          .arg(*seen)
                                          .arg(row)
                                          .arg(code)};
                    // The figure the count is set against: what moved since it was read stays.
                    // An undated line is read now, so the batch ends at the count.
                    if (!hasSystem)
                        system = stockOf(con, kcid);
                    // Example: read at 10, 3 sold since (books 7), counted 8: the batch moves by 8
                    // − 10 = −2 to 5. A stocktake of 8 saved after the reading makes against 8, so
                    // saving the same sheet again moves nothing and a count of 9 moves it by +1.
                    // An undated line read now at 7 and counted 8 moves by +1, to 8.
                    qint64 against = system;
                    if (const auto last = counted.constFind(kcid);
                        hasSystem && last != counted.cend() && last->saved >= readTime(l))
                        against = last->counted;   // counted since: that count is in the books
                    // Equal figures write no movement to the batch.
                    if (figure != against)
                        stock::addToBatch(con, kcid, figure - against);
                } else {
                    // Only a typed line gets here: a line with a batch id either resolved or
                    // threw. The new batch starts at the count.
                    db::Sql ins(con, QStringLiteral("INSERT INTO kcmx(bh,ph,yxq,scrq,CkNum,kc,dw,created,Kcbszt)"
                                                    " VALUES(:bh,:ph,:yxq,:scrq,:ck,:kc,:dw,:created,:zt)"));
                    ins.bind(QStringLiteral(":bh"), code)
                        .bind(QStringLiteral(":ph"), batch)
                        .bind(QStringLiteral(":yxq"), expiry)
                        .bind(QStringLiteral(":scrq"), produced)
                        .bind(QStringLiteral(":ck"), warehouse);
                    stock::bindQuantity(con, ins, QStringLiteral(":kc"), figure);
                    ins.bind(QStringLiteral(":dw"), nonNull(l.unit.trimmed()))
                        .bind(QStringLiteral(":created"), now)
                        .bind(QStringLiteral(":zt"), false)
                        .exec();
                    // The new batch is found again by item, batch number and expiry to learn its
                    // id; system stays 0, or the line's figure when it is dated.
                    kcid = batchOf(con, l, row, warehouse, expiry);
                }
                // Recorded after both branches, so a later line that resolves to the same new
                // batch is refused too.
                taken.insert(kcid, row);

                // The line keeps both figures: the count in the quantity, the system quantity
                // beside it in the price column.
                StockDocumentLine line;
                line.Hdmxdh = number;
                line.hdmxlsh = QString::number(kcid);
                line.hdmxbm = code;
                line.hdmxmc = nonNull(name);
                line.hdmxjp = PinyinCode(name, 2, 255);
                line.hdmxsl = stock::quantityValue(figure);
                line.hdmxdj = stock::quantityValue(system);
                line.hdmxje = Money();
                line.hdmxghbm = warehouse;
                line.hdmxbz = nonNull(count.remark);
                line.hdmxsj = now;
                line.hdmxczy = count.operatorCode;
                line.hdmxzl = MovementKind::Stocktake;
                line.hdmxyxq = expiry;
                line.hdmxph = batch;
                line.hdmxscrq = produced;
                line.hdmxck = warehouseName;
                stock::insertLine(con, line);
            }
        });
    // A whole shelf counted at once moves many batches: the server plans with their new figures.
    if (saved.ok && count.lines.size() >= kBulkLines)
        db::refreshStatistics(con, {QStringLiteral("kcmx"), QStringLiteral("Hdmx")});
    // Carries the outcome of saveDocument over into this class's Result.
    return stockcommon::resultOf<Result>(saved);
}
