#pragma once
// Pending lines as the pricing screen lists them (ChargeLines::loadPendingModel) and hands one
// of them to a delete (ChargeLines::shownRow).

#include "model/ChargeLines.h"

#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace testlines {

// The ids of a client's pending lines as the desk of `lines` lists them, newest first.
inline QStringList listed(const ChargeLines& lines, const QString& clientId)
{
    QSqlQueryModel m;
    lines.loadPendingModel(&m, clientId);
    QStringList ids;
    for (int r = 0; r < m.rowCount(); ++r)
        ids << m.record(r).value(QStringLiteral("Pkid")).toString().trimmed();
    return ids;
}

// The line `pkid` as the desk shows it in the client's list; false when it is not listed.
inline bool shown(const ChargeLines& lines, const QString& clientId, const QString& pkid, ShownLine* out = nullptr)
{
    QSqlQueryModel m;
    lines.loadPendingModel(&m, clientId);
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.record(r).value(QStringLiteral("Pkid")).toString().trimmed() == pkid.trimmed()) {
            if (out)
                *out = ChargeLines::shownRow(&m, r, clientId);
            return true;
        }
    return false;
}

} // namespace testlines
