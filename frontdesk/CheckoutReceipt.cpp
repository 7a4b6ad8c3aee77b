/*
 * Builds the printable receipt fields in two ways: ofCheckout copies them from the outcome a
 * checkout returns, and ofBill reads them back from one Jzzd row. Both format the time through
 * receiptTime and the amounts through the money values' own toString, so the two forms agree. They
 * differ only in Type, in Scheme (always empty versus the stored ZKms) and in Points (the
 * outcome's count versus a fixed "0").
 */
#include "frontdesk/CheckoutReceipt.h"

#include "platform/db/Sql.h"

namespace receipts {

namespace {

// Keeps month, day, hour and minute only; the year and seconds never reach the receipt.
QString receiptTime(const QDateTime& t) { return t.toString(QStringLiteral("MM-dd HH:mm")); }

} // namespace

TFDMRep::ReceiptArgs ofCheckout(const Checkout::Outcome& done)
{
    TFDMRep::ReceiptArgs a;
    a.BillNo = done.billNo;
    a.Time = receiptTime(done.billTime);
    a.Payable = done.total.toString();
    a.Paid = done.tendered.toString();
    a.Change = done.change.toString();
    // The checkout books no discount scheme (ZKms stays empty).
    a.Scheme = QString();
    a.Type = QStringLiteral("结账单");
    a.Discount = done.discount.toString();
    a.HandTag = done.doctorLabel;
    a.ClientId = done.clientId;
    a.Points = QString::number(done.points);
    return a;
}

std::optional<TFDMRep::ReceiptArgs> ofBill(const QSqlDatabase& con, const QString& billNo)
{
    db::Sql b(con, QStringLiteral("SELECT jzsj, Zdh, ZKms, xfje, yhje, ssje, zlje, zdkhbh, zdcwmc FROM Jzzd WHERE Zdh=:z"));
    b.bind(QStringLiteral(":z"), billNo.trimmed()).exec();
    // A bill number that matches no row after trimming yields nullopt rather than a receipt with
    // blank fields.
    if (!b.next())
        return std::nullopt;
    TFDMRep::ReceiptArgs a;
    a.BillNo = b.trimmed(QStringLiteral("Zdh"));
    a.Time = receiptTime(b.dateTime(QStringLiteral("jzsj")));
    a.Payable = b.money(QStringLiteral("xfje")).toString();
    a.Paid = b.money(QStringLiteral("ssje")).toString();
    a.Change = b.money(QStringLiteral("zlje")).toString();
    a.Scheme = b.trimmed(QStringLiteral("ZKms"));
    a.Type = QStringLiteral("补打单");
    a.Discount = b.money(QStringLiteral("yhje")).toString();
    a.HandTag = b.trimmed(QStringLiteral("zdcwmc"));
    a.ClientId = b.trimmed(QStringLiteral("zdkhbh"));
    a.Points = QStringLiteral("0");
    return a;
}

} // namespace receipts
