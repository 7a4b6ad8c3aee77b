/*
 * Passes the desk's connection, numbering and server clock through to the data module the context
 * was built on; current() pairs the global data module with the session.
 */
#include "core/DeskContext.h"

#include "core/Pdm.h"
#include "core/Session.h"

// The context keeps pointers to *Fdm and to what Sess() returns, so it must not outlive either of
// them.
DeskContext DeskContext::current() { return DeskContext(*Fdm, Sess()); }

const QSqlDatabase& DeskContext::con() const { return m_dm->ADOCon; }

QString DeskContext::nextCode(const QString& field, const QString& table, const QString& prefix,
                              const QString& pattern) const
{
    return m_dm->NextCode(field, table, prefix, pattern);
}

QString DeskContext::nextLineId(const QString& prefix, const QString& kind) const
{
    return m_dm->NextLineId(prefix, kind);
}

QDateTime DeskContext::serverNow() const { return m_dm->ServerNow(); }
