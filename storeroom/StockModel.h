#pragma once
// Stock documents and their lines (Hd, Hdmx): the movement kinds, the document numbers and
// the rows as plain records. Numbers are drawn inside the save's transaction; Hd.hddjh carries
// a unique key, so a number two workstations drew at once makes the later save retry
// (TFdm::Transact) with the next one.

#include "platform/db/Money.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

class TFdm;

// Values of Hdmx.hdmxzl.
enum class MovementKind { Purchase = 1, Transfer = 2, Loss = 3, Stocktake = 4, Requisition = 5 };

namespace stock {

// "JH", "DB", "BS", "PD", "LY" for the kinds above.
QString documentKind(MovementKind kind);

// Number prefix: the kind followed by the workstation's date as "yymmdd".
QString documentPrefix(MovementKind kind, const QDate& day);
// Zero pattern of the sequence: four places for receipts, eight for the other kinds.
QString numberPattern(MovementKind kind);

// The next document number of the kind for that day ("JH2612140000", "BS26121400000000" ...).
// Call it inside the transaction that stores the document (TFdm::Transact), so that a
// collision with another workstation retries the whole save.
QString NextDocumentNumber(TFdm& dm, MovementKind kind, const QDate& day = QDate::currentDate());

} // namespace stock

// One stock document (Hd).
struct StockDocument {
    QString hddjh;        // number
    QString hdlx;         // kind code
    QString hdghsgm;      // party code: supplier for receipts, a warehouse otherwise
    QString hdghsmc;      // party name
    Money hdys;           // amount payable
    Money hdss;           // amount paid
    QString hdczy;        // operator
    QString hdbz;         // remark
    QDateTime hdsj;       // server time
};

// One line of a stock document (Hdmx).
struct StockDocumentLine {
    QString Hdmxdh;       // document number
    QString hdmxlsh;      // batch id (kcmx.kcid) in loss, transfer and requisition lines
    QString hdmxbm;       // item code
    QString hdmxmc;       // item name
    QString hdmxjp;       // item initials
    double hdmxsl = 0;    // quantity
    double hdmxdj = 0;    // unit price
    Money hdmxje;         // line amount
    QString hdmxghbm;     // party code
    QString hdmxbz;       // remark
    QDateTime hdmxsj;     // the document's time
    QString hdmxczy;      // operator
    MovementKind hdmxzl = MovementKind::Purchase;
    QDate hdmxyxq;        // expiry date (invalid: none)
    QString hdmxph;       // batch number
    QDate hdmxscrq;       // production date (invalid: none)
    QString hdmxck;       // warehouse or party, by kind
};

namespace stock {

// Plain inserts; run them inside the save's transaction. Throw db::DbError.
void insertDocument(const QSqlDatabase& con, const StockDocument& doc);
void insertLine(const QSqlDatabase& con, const StockDocumentLine& line);

} // namespace stock
