#pragma once
// The charge-line record: one layout shared by the pending lines (Tlbxf), the settled lines
// (lbxf) and each operator's scratch table ("LS" + operator code, a temporary table of the
// connection). Rows move between them whole, so every copy names the same 45 columns in the
// same order, taken from here.

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace chargeline {

// The columns in table order.
const QStringList& columns();
inline constexpr int kColumnCount = 45;
// "Pkid,fth,...,tdyy".
QString columnList();
// The column list for a SELECT, with some columns replaced by expressions (for example
// {"xssl", "-xssl"} in a reversal line). Keys are compared without case.
QString selectList(const QHash<QString, QString>& overrides = {});

// Walk-in client.
inline const QString kWalkInId = QStringLiteral("0000000000");
inline const QString kWalkInName = QStringLiteral("临时客户");
// Line kinds (xfjc).
inline const QString kNormal = QStringLiteral("正常");
inline const QString kCount = QStringLiteral("计次");
// Counter kind of the line ids in LbOrder.
inline const QString kLineCounter = QStringLiteral("ZJXF");

// "LS" + operator code, or a name derived from any other code (db::scratchTableName).
QString scratchTableName(const QString& operatorCode);

// Creates the scratch table of this connection with the layout of Tlbxf when it is missing and
// empties it. The table is kept, never dropped: dropping a table fails on the embedded engine
// while any statement of the connection is still open (a list window's). Throws db::DbError when
// the name is not a safe identifier.
void resetScratch(const QSqlDatabase& con, const QString& scratch);

// The condition (on Tlbxf, or on `alias` when given) that picks one client's pending lines as a
// desk sees them: every line of the client, but of the walk-in client, whom every desk sells to,
// only the lines this desk's operator added. Adds its bound values to *params.
QString pendingOf(const QString& clientId, const QString& operatorCode, QVariantMap* params,
                  const QString& alias = QString());

// INSERT INTO to(columns) SELECT columns FROM from [WHERE where]; `overrides` as in
// selectList. Table names are checked; the where text uses bound parameters only.
// Returns the rows copied.
int copyLines(const QSqlDatabase& con, const QString& from, const QString& to, const QString& where = QString(),
              const QVariantMap& params = {}, const QHash<QString, QString>& overrides = {});

// The moves between the three tables.
// A client's pending lines, as this operator's desk sees them (pendingOf), into the emptied
// scratch table (checkout).
int pendingToScratch(const QSqlDatabase& con, const QString& scratch, const QString& clientId,
                     const QString& operatorCode);
// The scratch rows into the settled lines (checkout settlement).
int scratchToSettled(const QSqlDatabase& con, const QString& scratch);
// A bill's settled lines back into the pending lines (void).
int settledToPending(const QSqlDatabase& con, const QString& billNo);
// A bill's settled lines into the emptied scratch table (reprint).
int settledToScratch(const QSqlDatabase& con, const QString& scratch, const QString& billNo);

// The client a save writes pending lines for, held by lockClientKeyShare until the save's
// transaction ends. Line ids are drawn only for a held client (freeLineId).
class HeldClient {
public:
    const QString& id() const { return m_id; }

private:
    friend HeldClient lockClientKeyShare(const QSqlDatabase& con, const QString& clientId, const QString& clientGone);
    explicit HeldClient(QString id) : m_id(std::move(id)) {}
    QString m_id;
};

// The first step of every save that writes a pending line (a line add, a record, a vaccination,
// a stay, a grooming job), before it writes anything: the charge-line counter, the last of the
// counters (level 1), and then the client's row (level 2, a key share: a delete of the client
// waits, a balance change does not) are held until the transaction ends (db/LockOrder.h). A client deleted at another desk meanwhile is refused with `clientGone`, the
// save's own words for it (empty: the line add's message, ChargeLines::msgNoClient), thrown as a
// dbfailure::Refusal, so nothing of the save is written; a delete that comes later waits and then
// finds the client's lines. The walk-in client has no row: only the counter is held.
HeldClient lockClientKeyShare(const QSqlDatabase& con, const QString& clientId,
                              const QString& clientGone = QString());

// Draws line ids until one is carried by no pending or settled line (a line written past the
// counter, by an older workstation or after a restored counter, is stepped over); empty when
// a thousand draws in a row were taken.
QString freeLineId(const QSqlDatabase& con, const HeldClient& client, const std::function<QString()>& draw);

} // namespace chargeline
