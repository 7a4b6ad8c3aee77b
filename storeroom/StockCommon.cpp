/*
 * Implements the shared quantity and date cell readers and the numbered save of one stock
 * document. The quantity reader passes the text on to stock::parseDecimal at the quantity columns'
 * number of places. The date reader first drops a trailing time of day, then accepts either eight
 * digits or a dash- or slash-separated date. saveDocument runs inside one transaction: it draws
 * the document number, takes the server's time, writes the header and then the caller's lines, and
 * turns any refusal into a failed outcome.
 */
#include "storeroom/StockCommon.h"

#include "core/DbFailure.h"
#include "core/Pdm.h"
#include "platform/db/Sql.h"
#include "model/StockQuantity.h"

#include <QRegularExpression>

namespace stockcommon {

bool parseQuantityCell(const QString& text, qint64* units)
{
    return stock::parseDecimal(text, stock::kQuantityPlaces, units, true);
}

bool parseDateCell(const QString& text, QDate* out)
{
    QString t = text.trimmed();
    *out = QDate();
    if (t.isEmpty())
        return true;
    // A date cell that carries a time of day: the day counts.
    static const QRegularExpression withTime(QStringLiteral("^(\\S+)\\s+\\d{1,2}:\\d{2}(:\\d{2})?$"));
    if (const QRegularExpressionMatch m = withTime.match(t); m.hasMatch())
        t = m.captured(1);
    static const QRegularExpression digits(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression separated(QStringLiteral("^(\\d{4})([-/])(\\d{1,2})\\2(\\d{1,2})$"));
    // Each field is checked only by its digit count; a month of 13 or a day of 32 gives an invalid
    // QDate, so the function returns false.
    if (const QRegularExpressionMatch m = digits.match(t); m.hasMatch())
        *out = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    else if (const QRegularExpressionMatch m = separated.match(t); m.hasMatch())
        *out = QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    return out->isValid();
}

SaveOutcome saveDocument(TFdm& dm, MovementKind kind, const QDate& numberDay, StockDocument doc,
                         const std::function<void(const QString& number, const QDateTime& now)>& writeLines)
{
    SaveOutcome result;
    const auto refused = dbfailure::attempt("stock document save", kSaveFailed, dm.ADOCon, [&] {
        dm.Transact([&] {
            const QString number = stock::NextDocumentNumber(dm, kind, numberDay);
            const QDateTime now = dm.ServerNow(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            doc.hddjh = number;
            doc.hdlx = stock::documentKind(kind);
            doc.hdsj = now;
            stock::insertDocument(dm.ADOCon, doc);
            // The lines are written after the header and are given the same number and time that
            // the header got.
            writeLines(number, now);
            result.number = number;
        });
    });
    if (refused) {
        // The number is cleared so the caller never shows the number of a document that was rolled
        // back.
        result.number.clear();
        result.message = refused->message;
        return result;
    }
    result.ok = true;
    result.message = QStringLiteral("保存成功！");
    return result;
}

} // namespace stockcommon
