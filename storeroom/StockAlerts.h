#pragma once
// Current stock and the stock alerts: stock per item and per batch, the items whose stock
// reached a limit, the batches that expire soon, and the write-off of part of one batch
// (table kcbs). Each list is one statement with bound values.

#include "storeroom/StockQueries.h"

#include <QColor>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class TFdm;

class StockAlerts {
public:
    // Stock per item over its batches (in one warehouse, or all when warehouseCode is empty),
    // of a category branch (none for an empty code or "YPFL"), matching a text in code, name
    // or short name. Columns: Proid, name, sl, degree, standard, cxj, kcje, xsj, xsje,
    // Upweight, kindname, downweight, sccj, pzwh.
    static SqlStatement ItemStock(const QSqlDatabase& con, const QString& categoryCode, const QString& warehouseCode,
                                  const QString& text);
    // Every batch of one item in every warehouse. Columns as BatchSearch.
    static SqlStatement BatchesOf(const QString& itemCode);
    // Batches of any stock (0 included), by warehouse, category branch and a text in code,
    // short name, name or bar code. Columns: bh, name, kc, degree, standard, yxq, scrq, ph,
    // pzwh, sccj, kcid, CkNum, Kcbszt, xsj. A batch without its own maker or approval number
    // shows the item's.
    static SqlStatement BatchSearch(const QSqlDatabase& con, const QString& categoryCode, const QString& warehouseCode,
                                    const QString& text);

    enum class Level { All, Low, High };
    // Items with their summed stock (one warehouse, or all) and their limits: Low lists stock at
    // or below the lower limit, High stock at or above the upper limit. An empty limit is no
    // limit; a limit of 0 is a limit. A stock-kept item without a batch there stands at 0 (it is
    // the first to run out); charge items without stock are not listed. A category other than the
    // root narrows the list to that branch. Columns: Proid, name, sccj, pzwh, Upweight,
    // downweight, degree, standard, dqkc.
    static SqlStatement LevelAlert(const QSqlDatabase& con, const QString& warehouseCode, const QString& text,
                                   Level level, const QString& categoryCode = QString());

    // How a row of the level alert is marked: stock above the upper limit, at or below the lower
    // limit, at the upper limit (which wins when both limits are equal), or not at all. A NULL
    // limit marks nothing.
    enum class Mark { None, AboveUpper, AtLower, AtUpper };
    static Mark LevelMark(const QVariant& stock, const QVariant& upper, const QVariant& lower);
    static QColor MarkColour(Mark mark);   // invalid for None

    // Batches of a warehouse whose expiry date lies at most `days` days after `today` (expired
    // ones included), whatever their stock, soonest first. Columns: Proid, name, degree,
    // standard, yxq, ph, scrq, kc, kcid.
    static SqlStatement Expiring(const QString& warehouseCode, const QDate& today, int days);

    enum class WriteOff { Done, BadQuantity, OverStock, Failed };
    // Writes off `quantityText` of batch `kcid`: the batch's stock goes down by exactly that
    // quantity, a kcbs row records the batch and the item's cost price, and the log gets a row,
    // all in one transaction. BadQuantity for anything but a number above 0; OverStock when the
    // batch (as stored when the write happens) holds less or is gone; Failed when the database
    // refused (nothing of it remains; `reason` then gets the database's reason, when it gave one).
    // A lost connection is thrown.
    static WriteOff WriteOffBatch(TFdm& dm, qlonglong kcid, const QString& quantityText, const QString& operatorCode,
                                  const QDate& day = QDate::currentDate(), QString* reason = nullptr);
    // The message a write-off result shows, the database's reason on a line of its own.
    static QString Message(WriteOff result, const QString& reason = QString());
};
