#pragma once
// Vaccinations (YmZs): the list of a pet's vaccinations, one vaccination as its editor shows
// it, and its save. A save stores the vaccination, replaces its pending charge line at the
// item's list price (no stock is taken) and, when a reminder text is given, replaces its
// reminder for the next dose (EMP_Wake), all in one transaction.
//
// Nothing here opens a window.

#include "core/DeskContext.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class QSqlQueryModel;
class TFdm;

namespace vaccines {

inline const QString kAwaitingCharge = QStringLiteral("待收");   // Zszt when written
inline const QString kVaccineBranch = QStringLiteral("ZSYM");    // category branch of the vaccines
inline const QString kReminderMark = QStringLiteral("疫苗");     // wakemr of a vaccination reminder
inline constexpr int kReminderKind = 0;                          // Wakelb: "疫苗注射提醒"

// The pet's vaccinations, newest first: Zsid, zssj, Zsmc, Zssl, zsdw, zsys, zsbz, Zszt, zszrmc, zscw.
void loadVaccinations(const QSqlDatabase& con, QSqlQueryModel* model, const QString& clientId,
                      const QString& petName);

// A stored vaccination with its active reminder, as the editor shows it for a change.
struct Vaccination {
    QString id;
    QString itemCode, itemName, unit;
    double quantity = 0;
    QString clientId, ownerName, petName;
    QString doctorCode, nurseCode, remark, state;
    QDateTime at;
    bool hasReminder = false;
    QDateTime remindAt;
    QString reminderText;
};
bool loadVaccination(const QSqlDatabase& con, const QString& id, Vaccination* out);

// Whether the vaccination's charge has been settled: a settled line carries its id and no
// pending line does.
bool isCharged(const QSqlDatabase& con, const QString& id);

// What the editor hands to the save.
struct Draft {
    QString id;              // empty: a new vaccination
    QString itemCode;        // product.Proid of the chosen vaccine
    QString quantity;        // as typed
    QString clientId;        // CurrentPatient.ClientId (new vaccinations)
    QString ownerName;       // the owner label (new vaccinations)
    QString petName;         // the pet label (new vaccinations)
    QString doctorCode;
    QString nurseCode;
    QString remark;
    QDateTime remindAt;      // "下次提醒", kept to the second
    QString reminderText;    // empty: no reminder is written and an earlier one stays
    QString operatorCode;
};

enum class Field { None, Vaccine, Quantity };

struct Outcome {
    bool ok = false;
    QString message;         // the message to show when !ok
    Field field = Field::None;
    QString id;              // the vaccination saved
};

// Messages.
QString msgNoVaccine();      // "请填写疫苗名称！"
QString msgBadQuantity();    // "数量不合法！"
QString msgSaveFailed();     // "保存失败！"
QString msgCharged();        // a charged vaccination cannot be changed

class VaccinationStore {
public:
    explicit VaccinationStore(const DeskContext& desk);

    // A new vaccination (id "yyyymmdd" + four digits) or a change of a stored one. A change keeps
    // the vaccination's owner, pet and time and takes the new item, quantity, staff and remark;
    // a vaccination whose charge is settled refuses the change. Either way the vaccination's
    // pending charge line is replaced, and its reminder when a reminder text is given. Refusals
    // write nothing; a database failure rolls everything back ("保存失败！").
    Outcome save(const Draft& draft);

    // Test hook: called inside the transaction after "vaccination", "line" and "reminder"; a
    // throw rolls the save back like any failure.
    std::function<void(const QString& step)> stepHook;

private:
    void step(const QString& name) const;

    DeskContext m_desk;
    QSqlDatabase m_con;
};

} // namespace vaccines
