#include "storeroom/StockCommon.h"

#include "core/Pdm.h"
#include "platform/db/Sql.h"

namespace stockcommon {

bool parseDateCell(const QString& text, QDate* out)
{
    const QString t = text.trimmed();
    *out = QDate();
    if (t.isEmpty())
        return true;
    if (t.size() == 8)
        *out = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    else if (t.size() == 10)
        *out = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    else if (t.size() == 19)
        *out = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss")).date();
    return out->isValid();
}

SaveOutcome saveDocument(TFdm& dm, MovementKind kind, const QDate& numberDay, StockDocument doc,
                         const std::function<void(const QString& number, const QDateTime& now)>& writeLines)
{
    SaveOutcome result;
    try {
        dm.Transact([&] {
            const QString number = stock::NextDocumentNumber(dm, kind, numberDay);
            const QDateTime now = dm.ServerNow(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            doc.hddjh = number;
            doc.hdlx = stock::documentKind(kind);
            doc.hdsj = now;
            stock::insertDocument(dm.ADOCon, doc);
            writeLines(number, now);
            result.number = number;
        });
    } catch (const Refusal& r) {
        result.number.clear();
        result.message = r.message;
        return result;
    } catch (const db::DbError&) {
        // A lost connection shows here as a failed save too; the next statement of the program
        // meets it again and the application ends with its message.
        result.number.clear();
        result.message = QStringLiteral("保存失败！");
        return result;
    }
    result.ok = true;
    result.message = QStringLiteral("保存成功！");
    return result;
}

} // namespace stockcommon
