#pragma once
// The client list: the search over Emp_jbzl, the client levels of its filter, the record
// history of one client, and the actions on it: delete a client, void a record (its stock
// goes back to the batches it came from), mark a record's outcome.

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "platform/db/KeysetModel.h"

class QSqlQueryModel;

namespace ClientList {

// The keyword's field groups, in the order of the group box.
const QStringList& fieldGroupCaptions();
// Columns searched by a field group.
QStringList fieldGroupColumns(int group);

struct Filter {
    bool byEntryDate = false;  // "登记日期从"
    QDate from;                // first day, inclusive
    QDate to;                  // last day, inclusive
    int fieldGroup = 0;
    QString keyword;
    QString levelCode;         // empty: every level
};

// The search statement and its bound values.
QString searchSql(const QSqlDatabase& db, const Filter& f, QVariantMap* params);
// The same as the list's paged model takes it (the clients' keys, then the rows of a page),
// its bound values in params.
db::KeysetModel::Source source(const QSqlDatabase& db, const Filter& f, QVariantMap* params);
// Fills the model with the clients found (the columns the list shows, and its hidden Empid,
// EmpCard, Empdj and Empxgsj); the grid fetches further rows as it scrolls. Throws db::DbError.
void search(QSqlQueryModel* model, const QSqlDatabase& db, const Filter& f);
// How many clients the search finds, without reading them: counted up to kCountCap + 1, which
// says "more than kCountCap".
inline constexpr int kCountCap = 10000;
int count(const QSqlDatabase& db, const Filter& f);
// The count's statement over the list's source (its values those of source()).
QString countSql(const db::KeysetModel::Source& source);
// The count as the footer shows it: "10000+" past the cap.
QString countText(int found);
// As the list window searches: the model filled as search() fills it, the clients counted as
// count() counts them, and the client `keepId` (when given) found among them in the same
// reading; its row, -1 when the search leaves it out or none is given. Throws db::DbError.
int searchKeeping(db::KeysetModel* model, const QSqlDatabase& db, const Filter& f, const QString& keepId, int* found);

struct Level {
    QString code;
    QString name;
};
// Every client level and discount scheme, in table order.
QList<Level> levels(const QSqlDatabase& db);

struct RecordEntry {
    QString id;          // BL_id
    QString caption;     // "[初传]25年03月01日" ...
    bool firstVisit = false;
};
// The caption of a record node from its date and its first-visit and contagious marks.
QString recordCaption(const QDate& date, const QString& firstVisit, const QString& contagious);
// The client's records that are not voided, oldest first.
QList<RecordEntry> records(const QSqlDatabase& db, const QString& clientId);

// Why a client may not be deleted, empty when it may: bills, points, pending charge lines, a
// card balance or uses left in a count package.
QString deleteRefusal(const QSqlDatabase& db, const QString& clientId);
// Deletes the client row (the rules tested again in the same transaction). Empty on success,
// else the message to show.
QString deleteClient(const QSqlDatabase& db, const QString& clientId);

// Why a record may not be voided (its prescription is charged), empty when it may.
QString voidRefusal(const QSqlDatabase& db, const QString& recordId);
// Voids a record in one transaction: marks it "撤销", gives every batch back the sum of what the
// record took from it, deletes the record's pending charge lines and writes a log row (kind "SC",
// the session's operator). Empty on success, else the message to show ("操作失败！" when the
// database failed, msgRecordVoidedElsewhere when another workstation voided it meanwhile).
QString voidRecord(const QSqlDatabase& db, const QString& recordId);
QString msgRecordVoidedElsewhere();

// Sets a record's outcome ("治愈", "有效", "无效"); a voided record keeps its mark. True when a
// record was changed.
bool setOutcome(const QSqlDatabase& db, const QString& recordId, const QString& outcome);

} // namespace ClientList
