#pragma once
// Finding an owner and one of the owner's pets for the service desks (vaccinations,
// check-ups, grooming): the owner search by card or by name, code and phone, the owner's pets,
// and what choosing an owner or a pet puts into the session's CurrentPatient.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QSqlQueryModel;
struct CurrentPatientState;

namespace petowners {

// The search modes, in the order of the mode box.
enum class SearchMode { Card = 0, NameCodePhone = 1 };
// "会员卡号", "姓名/自编号/电话".
const QStringList& searchModeCaptions();

// Fills the owner list: Empid, Empcode, Empname, EmpSex, Emptel. By card: the card number
// equals the trimmed key. By name: the key is contained in the code, name, pinyin code, mobile
// or phone number (case-insensitive). Throws db::DbError.
void searchOwners(const QSqlDatabase& con, QSqlQueryModel* model, SearchMode mode, const QString& key);
// The client id of a card number (trimmed), empty when no client holds it.
QString findOwnerByCard(const QSqlDatabase& con, const QString& card);

// One pet of an owner, with the owner's data the pet picker needs (texts trimmed).
struct PetRow {
    QString clientId;    // Empid
    QString ownerName;   // Empname
    QString petName;     // Petname
    QString sex;         // PetXB
    QString colour;      // PetMs
    QString weight;      // PetTz
    QString bloodType;   // PetXX
    QString remark;      // Petbz
    QString allergies;   // PetGms
    QString phone;       // Emptel
    QString address;     // Empdz
};
// The owner's pets, in the order they were entered.
QList<PetRow> ownerPets(const QSqlDatabase& con, const QString& clientId);

// An owner was chosen: the client id is set and every other field emptied; with exactly one pet
// the owner's name and the pet's data are filled in. Several pets leave the choice to the pet
// picker (choosePet).
void chooseOwner(CurrentPatientState& patient, const QString& clientId, const QList<PetRow>& pets);
// A client was chosen without a pet (client window, client editor, checkout, stays): the
// client id and owner name are set, the doctor kept, and the pet and the other owner fields
// emptied, so that no earlier client's pet reaches the next record or charge line.
void chooseClient(CurrentPatientState& patient, const QString& clientId, const QString& ownerName);
// The pet picker's choice: the pet's data, no age, and the owner's phone, name and address as
// the picker was given them.
void choosePet(CurrentPatientState& patient, const PetRow& pet, const QString& ownerPhone, const QString& ownerName,
               const QString& ownerAddress);

} // namespace petowners
