#pragma once
// Bathing and grooming jobs (table Xzmr): the desk's client search, a pet's past jobs, and the
// job save that writes the job, its pending charge line (mrid = the job id) and, when asked,
// its reminder (EMP_Wake, kind 1) in one transaction.

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class QSqlQueryModel;
class TFdm;

namespace grooming {

inline const QString kAwaitingPayment = QStringLiteral("待收");
inline const QString kMsgNoItem = QStringLiteral("请填写美容项目！");
inline const QString kMsgBadQuantity = QStringLiteral("数量不合法！");
inline const QString kMsgSaveFailed = QStringLiteral("保存失败！");
inline const QString kMsgCharged = QStringLiteral("该项目已经收费，不能修改！");
inline const int kReminderKind = 1;   // EMP_Wake.Wakelb of grooming reminders

// The desk's search modes, in the order of its box.
enum class SearchMode { Card = 0, Name = 1 };

// Clients by card number (exact) or by code, name, initials or phones: Empid, Empcode, Empname,
// EmpSex, Emptel.
void searchClients(const QSqlDatabase& con, QSqlQueryModel* model, SearchMode mode, const QString& text);
// The client holding a card; false when none does.
bool clientByCard(const QSqlDatabase& con, const QString& card, QString* clientId);

struct Pet {
    QString name, sex, colour, weight, bloodType, note;
    QString ownerName, ownerPhone, ownerAddress;
};
// The client's pets with the owner's name, phone and address (texts trimmed).
QList<Pet> petsOf(const QSqlDatabase& con, const QString& clientId);

// A pet's jobs, newest first (every Xzmr column).
void loadJobs(const QSqlDatabase& con, QSqlQueryModel* model, const QString& clientId, const QString& petName);

struct JobInput {
    QString jobId;            // empty: a new job
    QString itemCode;
    QString quantity;         // as typed
    QString clientId;
    QString ownerName;        // as shown on the form
    QString petName;
    QString groomerCode;
    QString nurseCode;
    QString remark;
    QString reminderText;     // blank: no reminder
    QDateTime reminderAt;
    QString operatorCode;
};

enum class Field { None, Item, Quantity };

struct JobResult {
    bool ok = false;
    QString message;
    Field field = Field::None;
    QString jobId;
    QString lineId;
};

// Checks and saves a job. A new job draws its id inside the transaction; a saved job is written
// again with its pending line replaced (refused once its charge has been settled). The unit is
// the item's own (product.degree). A refusal or failure leaves nothing.
JobResult saveJob(TFdm& dm, const JobInput& in);

} // namespace grooming
