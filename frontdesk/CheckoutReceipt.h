#pragma once
// The texts of a checkout receipt: from the bill a checkout has just written ("结账单") and from
// a stored bill for its reprint ("补打单"). Both take the amounts as the bill books them, so a
// receipt and its reprint show the same figures in the same form.

#include "core/PdmRep.h"
#include "frontdesk/Checkout.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace receipts {

// The receipt of a settled checkout (done.ok()).
TFDMRep::ReceiptArgs ofCheckout(const Checkout::Outcome& done);

// The reprint of bill billNo (trimmed) as Jzzd keeps it; none when there is no such bill. The
// bill does not keep its points: the reprint shows "0".
std::optional<TFDMRep::ReceiptArgs> ofBill(const QSqlDatabase& con, const QString& billNo);

} // namespace receipts
