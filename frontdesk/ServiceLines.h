#pragma once
// Pending charge lines that the stay, boarding and grooming registers leave on a client's open
// bill. Each line carries the id of its record in the record's own column (ZYid, JYid, mrid),
// so a register can replace the line of a record it saves again and tell whether the record's
// charge has been settled at the checkout (its lines left Tlbxf for lbxf).

#include "model/ChargeLine.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class TFdm;

namespace servicelines {

enum class Link { Stay, Boarding, Grooming };

// "ZYid", "JYid" or "mrid".
QString linkColumn(Link link);

struct Line {
    Link link = Link::Grooming;
    QString linkId;
    QString itemCode;               // product.Proid; empty or not found: a line without an item
    QString itemName;               // the line's name when it has no item
    std::optional<double> price;    // per unit; none: the item's list price
    QString unit;                   // empty: the item's unit (product.degree)
    double quantity = 0;
    double baseQuantity = 1;        // Hssl
    QString clientName;
    QString petName;
    QString doctorCode;
    QString nurseCode;
    QString operatorCode;
    QString serviceMark = QStringLiteral("*");  // xfzs
};

// Writes one pending line for the held client (list price = unit price, ratio 1, no batch,
// times from the server's clock) inside the caller's transaction and returns its id, drawn
// from the line counter.
QString writePending(TFdm& dm, const chargeline::HeldClient& client, const Line& line);

// Deletes a record's pending lines; the number deleted.
int deletePending(const QSqlDatabase& con, Link link, const QString& id);
bool hasPending(const QSqlDatabase& con, Link link, const QString& id);
// The quantity that the record's settled lines add up to (a void's reversal lines subtract).
double settledQuantity(const QSqlDatabase& con, Link link, const QString& id);
// When the record's last settled line was checked out; invalid when none was.
QDateTime lastSettledAt(const QSqlDatabase& con, Link link, const QString& id);

} // namespace servicelines
