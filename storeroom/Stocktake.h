#pragma once
// Stocktakes ("PD"): the counting grid filled from the batch list or from an Excel sheet of
// counts, the sheet saved as a workbook, the checks before a save, and the save that records
// the counted and the system quantity of each line and sets each batch to the counted figure.

#include "storeroom/StockDocs.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TFdm;

class Stocktake {
public:
    static constexpr int MaxLines = StockDocs::MaxLines;

    // A grid line, text cells. A line is in use when its code is not blank.
    struct Line {
        QString code;       // 0 编码
        QString name;       // 1 名称
        QString standard;   // 2 规格
        QString counted;    // 3 实际数量, typed by the operator
        QString system;     // 4 软件数量, the batch's stock when the line was filled
        QString unit;       // 5 单位
        QString batch;      // 6 批号
        QString expiry;     // 7 有效期 ("yyyy-MM-dd" or empty)
        QString produced;   // 8 生产日期
        QString batchId;    // 9 位置 (kcmx.kcid) of a line copied from the batch list; empty for a typed line
        QString readAt;     // 10 读取时间: the server's time when the system quantity was read
                            // ("yyyy-MM-dd HH:mm:ss"), empty when not known
        bool inUse() const { return !code.trimmed().isEmpty(); }
        bool isBlank() const;
    };
    enum GridColumn { ColCode, ColName, ColStandard, ColCounted, ColSystem, ColUnit, ColBatch, ColExpiry, ColProduced,
                      ColBatchId, ColReadAt, ColCount };
    static QStringList Cells(const Line& line);
    static Line FromCells(const QStringList& cells);

    // The grid's titles.
    static const QStringList& GridHeaders();
    // The headers a sheet of counts must carry, in the order they are checked.
    static const QStringList& SheetHeaders();

    // The line a batch gives: no count yet, the system quantity its stock.
    static Line LineFor(const StockDocs::Batch& batch);
    // Copies one batch: a line that already holds it (the same batch id; for a line without one,
    // the same code, batch number and expiry) gets its count emptied, otherwise the first free
    // line takes it. The row used, -1 when full.
    static int CopyBatch(QList<Line>* grid, const StockDocs::Batch& batch);
    // Copies every listed batch: batch k into line k, whatever that line held; later lines stay.
    static void CopyAll(QList<Line>* grid, const QList<StockDocs::Batch>& batches);

    struct Result {
        bool ok = false;
        QString message;
        QString number;
    };

    // Reads the counts of a sheet ("Sheet1") of an .xls or .xlsx workbook; blank rows are passed
    // over, the batch id and the time the system quantity was read come from columns "位置" and
    // "读取时间" when the sheet has them. All or nothing: a
    // missing file, sheet or header, or a row that cannot be read, gives a message naming it and
    // no rows. Rows after the 999th are left out; the message then says how many.
    static Result ReadSheet(const QString& fileName, QList<Line>* rows, const QString& sheet = QStringLiteral("Sheet1"));
    // Puts sheet row k into line k; lines after the last row keep their content.
    static void PlaceRows(QList<Line>* grid, const QList<Line>& rows);
    // Lines in use whose system quantity carries no read time (a sheet in the import's layout,
    // typed by hand or made elsewhere) and whose batch is in the warehouse take its stock now as
    // their system quantity, read now; the others stay as they are.
    static void FillSystemQuantities(TFdm& dm, const QString& warehouseCode, QList<Line>* lines);

    // "库房盘点表" + the local time as yyMMddHHmm + ".xlsx".
    static QString SheetFileName(const QDateTime& localTime = QDateTime::currentDateTime());
    // Writes the grid as a workbook (sheet "Sheet1", the import's headers and the batch ids,
    // lines up to the last one with content) that ReadSheet reads back.
    static Result WriteSheet(const QString& fileName, const QList<Line>& grid);

    struct Count {
        QString warehouseCode;
        QString warehouseName;
        QString remark;
        QString operatorCode;
        QList<Line> lines;
    };

    // The checks in their order: codes, names, counted quantities (a line in use needs a count
    // of zero or more), system quantities, dates. Each names every failing line ("第2,5,行编码
    // 不存在！"); empty when the stocktake may be saved.
    static QString Check(const QSqlDatabase& con, const Count& count);
    // Saves in one transaction, numbered "PD" + yymmdd of `numberDay` + eight digits: one line per
    // line in use with the counted and the system quantity. Each line finds its batch by its
    // batch id (a typed line by item, batch number and expiry in the warehouse, which must then
    // name one batch or none) and moves it by the count less the figure the count is set against,
    // so that what was sold or received since the sheet was read stays in the books. That figure
    // is the line's system quantity when the line carries the time it was read; a line without
    // one is read now, against the batch's stock, and so leaves the batch at the count. When a
    // stocktake of the batch was saved after the line's system quantity was read, the count
    // already stands in the books and the figure is that stocktake's count. Either way a count
    // moves a batch once: the same count saved again changes nothing, a corrected count moves the
    // batch by the correction. A batch that does not exist is made with the count. Two lines for
    // one batch are refused. Nothing remains on failure.
    static Result Save(TFdm& dm, const Count& count, const QDate& numberDay = QDate::currentDate());
};
