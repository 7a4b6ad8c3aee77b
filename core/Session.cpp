/*
 * Derives the right names from RightsTable once and keeps the process's single Session as a static
 * created at the first Sess() call.
 */
#include "core/Session.h"

#include "core/RightsTable.h"

const QStringList& Rights::names()
{
    static const QStringList n = [] {
        QStringList codes;
        for (const RightDef& r : RightsTable())
            codes << r.Code;
        return codes;
    }();
    return n;
}

void Rights::grantAll()
{
    for (const QString& r : names())
        set(r, true);
}

Session& Sess()
{
    static Session s;
    return s;
}
