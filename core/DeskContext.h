#pragma once
// One desk as a rule sees it: the database connection, the logged-in operator's session, the
// numbering (the data module's counters, drawn inside the caller's transaction) and the
// database server's clock. A rule that takes a DeskContext reaches for no global: a window hands
// it DeskContext::current(), a test a context of its own data module and session (two desks are
// two contexts).

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

class TFdm;
struct Session;

class DeskContext {
public:
    DeskContext(TFdm& dm, const Session& session) : m_dm(&dm), m_session(&session) {}
    // The program's own desk: the data module (Fdm) and the logged-in session (Sess()).
    static DeskContext current();

    const QSqlDatabase& con() const;
    const Session& session() const { return *m_session; }
    // Numbering: TFdm::NextCode and TFdm::NextLineId on this desk's connection.
    QString nextCode(const QString& field, const QString& table, const QString& prefix, const QString& pattern) const;
    QString nextLineId(const QString& prefix, const QString& kind) const;
    // The server's clock, to the second.
    QDateTime serverNow() const;

private:
    TFdm* m_dm;
    const Session* m_session;
};
