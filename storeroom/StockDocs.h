#pragma once
// Loss reports ("BS"), transfers ("DB") and requisitions ("LY"): the batch list the document
// windows pick from, the document lines as their grid holds them, and the save that writes the
// document, its lines and the batch quantities in one transaction. Stock moves batch by batch,
// by relative updates, and no batch is taken below zero.

#include "platform/db/Sql.h"
#include "storeroom/StockModel.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QSqlQueryModel;
class TFdm;

class StockDocs {
public:
    // The lines a document grid holds, below its title row.
    static constexpr int MaxLines = 999;

    // One batch of the batch list: an item joined with one of its batches, as trimmed texts
    // (dates "yyyy-MM-dd" or empty, quantities without trailing zeros).
    struct Batch {
        QString code, name, standard, unit, batch, expiry, produced, quantity, batchId;
        QString readAt;   // the server's time when the list was read, "yyyy-MM-dd HH:mm:ss"
    };

    // What the batch list shows: the batches of one warehouse, of a category branch (all for
    // "YPFL" or empty), matching a text in code, name or initials (or, for scanned input, the
    // bar code). Document windows list only batches with stock; the stocktake lists them all.
    struct BatchFilter {
        QString warehouse;
        QString kind;
        QString text;
        bool scanned = false;
        bool withStockOnly = true;
        // Loss report: only batches that expire within this many days of the server's date
        // (or have expired).
        std::optional<int> expiringWithinDays;
        QDate today;                       // the server's date for the expiry filter
    };
    // Fills the model with columns Proid, name, kc, degree (the batch's unit), standard, yxq, sccj,
    // scrq, ph (in the order the list shows them), then brife, BarCode, kcid, CkNum, dw, and
    // readat (the server's clock as the rows were read).
    static void SearchBatches(TFdm& dm, QSqlQueryModel* model, const BatchFilter& filter);
    // Row `row` of a model filled by SearchBatches.
    static Batch BatchAt(const QSqlQueryModel* model, int row);

    // A quantity column as read (a number or decimal text) as the grid shows it; empty for NULL
    // or anything unreadable.
    static QString QuantityText(const QVariant& value);
    // A date column as "yyyy-MM-dd"; empty for NULL.
    static QString DateText(const QVariant& value);

    // A grid line; every cell is text, trimmed. A line is in use when its code is not blank.
    struct Line {
        QString code;       // 0 编码
        QString name;       // 1 名称
        QString standard;   // 2 规格
        QString batch;      // 3 批号
        QString produced;   // 4 生产日期
        QString quantity;   // 5 报损数 / 调拨数 / 领用数
        QString unit;       // 6 单位
        QString expiry;     // 7 有效期至
        QString batchId;    // 8 位置 (kcmx.kcid)
        bool inUse() const { return !code.trimmed().isEmpty(); }
    };
    enum GridColumn { ColCode, ColName, ColStandard, ColBatch, ColProduced, ColQuantity, ColUnit, ColExpiry, ColBatchId,
                      ColCount };
    static QStringList Cells(const Line& line);
    static Line FromCells(const QStringList& cells);

    // The grid's titles for a kind (the quantity column is "报损数", "调拨数" or "领用数").
    static QStringList GridHeaders(MovementKind kind);
    // The line a batch gives: the quantity preset to the batch's whole stock.
    static Line LineFor(const Batch& batch);
    // Puts a batch into the grid: a line that already holds this batch gets its quantity reset to
    // the batch's stock, otherwise the first free line takes it. The row used, -1 when the grid
    // is full.
    static int AddBatchLine(QList<Line>* grid, const Batch& batch);

    struct Document {
        MovementKind kind = MovementKind::Loss;
        QString warehouseCode;    // the warehouse the batches are taken from
        QString warehouseName;
        QString targetCode;       // transfer: the receiving warehouse
        QString targetName;
        QString staffCode;        // requisition: who takes the goods
        QString remark;
        QString operatorCode;
        QList<Line> lines;        // grid lines in order; lines not in use are passed over
        // Written after the lines, inside the save's transaction (a record of its own kind).
        std::function<void(const QString& number, const QDateTime& now)> alsoWrite;
    };

    struct Result {
        bool ok = false;
        QString message;          // what to tell the operator
        QString number;           // the number of a saved document
    };

    // The yes/no question asked before a save.
    static QString ConfirmText(const Document& doc);
    // The checks made before anything is written; empty when the document may be saved.
    static QString Check(const Document& doc);
    // Saves in one transaction, numbered kind + yymmdd of `numberDay` + eight digits. Each line
    // takes its quantity from its batch (refused when the batch has less); a transfer adds it to
    // the receiving warehouse's batch of the same item, batch number and expiry, or makes one.
    // On any failure nothing remains and the result carries the message.
    static Result Save(TFdm& dm, const Document& doc, const QDate& numberDay = QDate::currentDate());
};
