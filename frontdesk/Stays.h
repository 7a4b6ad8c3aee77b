#pragma once
// Hospital stays (EMP_ZY) and boarding (EMP_JY), each priced by a named fee standard (Xt_zybz,
// Xt_CWjy, model/FeeStandards). The two registers have the same shape; `Kind` picks the table,
// its column names, its state words and its messages.
//
// A stay or boarding leaves one pending charge line on the client's open bill: its standard's
// price per day times the days not yet charged (the days less what settled lines already cover),
// carrying the record's id in ZYid or JYid. It counts as settled once no line of it is pending
// and its settled lines cover its days; only then may it be discharged.

#include "model/FeeStandards.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QSqlQueryModel;
class TFdm;

namespace stays {

// States.
inline const QString kInStay = QStringLiteral("住院");
inline const QString kBoarding = QStringLiteral("寄养");
inline const QString kConcluded = QStringLiteral("具结");   // a boarding that was edited
inline const QString kSettled = QStringLiteral("已结");
inline const QString kLeft = QStringLiteral("出院");

// Messages.
QString msgNumberEmpty(Kind k);      // "住院号不能为空！" / "寄养单号不能为空！"
QString msgNumberExists(Kind k);     // "住院号已经存在！" / "寄养单号已经存在！"
QString msgAlreadyIn(Kind k);        // "该客户住院信息已经存在！" / "该寄养信息已经存在！"
QString msgNoStandard(Kind k);       // "请选择住院标准！" / "请选择寄养标准！"
QString msgBadDays();                // "预离日期不能早于入院日期！"
inline const QString kMsgSaveFailed = QStringLiteral("保存失败！");
inline const QString kMsgDone = QStringLiteral("操作成功！");
inline const QString kMsgFailed = QStringLiteral("操作失败！");
inline const QString kMsgSettleFirst = QStringLiteral("请先结算后，再进行此操作！");
inline const QString kMsgConfirmLeave = QStringLiteral("确认出院吗？");

// ---- lists ----

struct ListFilter {
    bool discharged = false;   // the second tab: rows that have left
    bool byDate = false;       // "入院日期从" / "寄养日期从": that one day only
    QDate day;
    QString owner;             // code, card, name, phones, initials
    QString pet;
};

// Fills the model with the register's rows and their owners' names, in the table's order.
void search(const QSqlDatabase& con, QSqlQueryModel* model, Kind kind, const ListFilter& f);

struct StayRow {
    int id = 0;
    QString number;
    QString clientId;
    QString ownerName;
    QString mobile;
    QString pet;
    QString state;
    QString standard;
    QString remark;
    QDate start;
    QDate leave;
    int days = 0;
};
bool loadStay(const QSqlDatabase& con, Kind kind, int id, StayRow* out);

// ---- admission / boarding save ----

enum class Field { None, Number, Owner, Standard, Dates };

struct SaveResult {
    bool ok = false;
    QString message;
    Field field = Field::None;
    int id = 0;                // the record saved
    QString lineId;            // its new pending line; empty when nothing is left to charge
};

struct StayInput {
    QString number;
    QString clientId;
    QString pet;
    QString standard;
    QString remark;
    QString operatorCode;
    QDate start;
    QDate leave;               // stays only; a boarding leaves start + days
    int days = 0;              // boarding only; a stay's days come from its dates
};

// The days box of the admission form: DaysBetween(start, end) rounded as format "0" does.
int daysBetween(const QDateTime& start, const QDateTime& end);
// The days a record is charged: a stay from its admission to its leaving date (a stay that
// leaves on the day it came counts one day; -1 when it would leave before it came); a boarding
// its days as entered, at least one.
int chargedDays(Kind kind, const QDate& start, const QDate& leave, int days);

// Saves a new record (adding) or the record with the input's number, with its pending line, in
// one transaction. A refusal or a failure writes nothing.
SaveResult saveStay(TFdm& dm, Kind kind, const StayInput& in, bool adding);

// Deletes a record and its pending lines (settled lines stay with their bills). False when the
// record is not there; a database failure throws db::DbError with nothing deleted.
bool deleteStay(const QSqlDatabase& con, Kind kind, int id);

// Whether the record may leave: state "已结", or its charge settled as told above.
bool isSettled(const QSqlDatabase& con, Kind kind, int id);
enum class Leave { Done, NotSettled, NotFound };
// Marks a settled record "出院", stamping its settlement time when it has none (the time of
// its last bill, else the server's clock), in one transaction.
Leave discharge(const QSqlDatabase& con, Kind kind, int id);

// ---- client picker of the forms ----

// Up to 100 clients matching a text (initials, phones, name, card, code): Empid, Empname,
// EmpPhone, Emptel, EmpSex, Empdz.
void searchClients(const QSqlDatabase& con, QSqlQueryModel* model, const QString& text);
QStringList petNames(const QSqlDatabase& con, const QString& clientId);

} // namespace stays
