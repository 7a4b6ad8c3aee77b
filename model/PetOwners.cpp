/*
 * Pet owners (Emp_jbzl) are searched by card or by text, and their pets (Emp_Pet) are read for a
 * chosen client. The choice is then copied into the session's CurrentPatientState. chooseClient
 * and chooseOwner start the state afresh, while choosePet only overwrites the pet and owner
 * contact fields. A window typically calls chooseOwner with ownerPets' result and then choosePet
 * when several pets leave the pet open.
 */
#include "model/PetOwners.h"

#include "core/Session.h"
#include "platform/db/Sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QVariantMap>

namespace petowners {

// The list is built once on first call and returned by reference.
const QStringList& searchModeCaptions()
{
    static const QStringList c{QStringLiteral("会员卡号"), QStringLiteral("姓名/自编号/电话")};
    return c;
}

void searchOwners(const QSqlDatabase& con, QSqlQueryModel* model, SearchMode mode, const QString& key)
{
    QString sql = QStringLiteral("SELECT Empid,Empcode,Empname,EmpSex,Emptel FROM Emp_jbzl WHERE 1=1");
    QVariantMap params;
    // Card search is an exact match on the trimmed card. The other mode matches the key as
    // "contains" on code, name, initials and both phone columns, each with its own placeholder.
    if (mode == SearchMode::Card) {
        sql += QStringLiteral(" AND EmpCard=:card");
        params.insert(QStringLiteral(":card"), key.trimmed());
    } else {
        const QStringList cols{QStringLiteral("Empcode"), QStringLiteral("Empname"), QStringLiteral("Emppym"),
                               QStringLiteral("EmpPhone"), QStringLiteral("Emptel")};
        const QString pattern = db::containsPattern(key.trimmed());
        QStringList ors;
        for (int i = 0; i < cols.size(); ++i) {
            const QString p = QStringLiteral(":k%1").arg(i);
            ors << QLatin1Char('(') + db::likeCi(con, cols.at(i), p) + QLatin1Char(')');
            params.insert(p, pattern);
        }
        sql += QStringLiteral(" AND (") + ors.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    sql += QStringLiteral(" ORDER BY Empid");

    db::fillModel(con, model, sql, params);
}

// An empty card returns at once without a query; a card no client has also gives an empty id.
QString findOwnerByCard(const QSqlDatabase& con, const QString& card)
{
    const QString key = card.trimmed();
    if (key.isEmpty())
        return QString();
    const QVariant id = db::scalar(con, QStringLiteral("SELECT Empid FROM Emp_jbzl WHERE EmpCard=:c"),
                                   {{QStringLiteral(":c"), key}});
    return id.isValid() ? id.toString().trimmed() : QString();
}

QList<PetRow> ownerPets(const QSqlDatabase& con, const QString& clientId)
{
    QList<PetRow> out;
    // The join gives one row per pet with the owner's columns repeated, so a client without pets
    // yields an empty list.
    db::Sql q(con, QStringLiteral("SELECT p.Petname,e.Empid,e.Empname,p.PetXB,p.PetMs,p.PetTz,p.PetXX,p.Petbz,"
                                  "p.PetGms,e.Emptel,e.Empdz FROM Emp_jbzl e, Emp_Pet p"
                                  " WHERE p.Petkey=e.Empid AND e.Empid=:id"));
    q.bind(QStringLiteral(":id"), clientId).exec();
    while (q.next()) {
        PetRow r;
        r.clientId = q.trimmed(QStringLiteral("Empid"));
        r.ownerName = q.trimmed(QStringLiteral("Empname"));
        r.petName = q.trimmed(QStringLiteral("Petname"));
        r.sex = q.trimmed(QStringLiteral("PetXB"));
        r.colour = q.trimmed(QStringLiteral("PetMs"));
        r.weight = q.trimmed(QStringLiteral("PetTz"));
        r.bloodType = q.trimmed(QStringLiteral("PetXX"));
        r.remark = q.trimmed(QStringLiteral("Petbz"));
        r.allergies = q.trimmed(QStringLiteral("PetGms"));
        r.phone = q.trimmed(QStringLiteral("Emptel"));
        r.address = q.trimmed(QStringLiteral("Empdz"));
        out << r;
    }
    return out;
}

// Everything is reset except the doctor, which is carried over from the previous state. The id is
// trimmed but the owner name is stored as passed.
void chooseClient(CurrentPatientState& patient, const QString& clientId, const QString& ownerName)
{
    const QString doctor = patient.DoctorCode;
    patient = CurrentPatientState{};
    patient.ClientId = clientId.trimmed();
    patient.OwnerName = ownerName;
    patient.DoctorCode = doctor;
}

// The whole state is reset, doctor included. The owner and pet fields are filled only when the
// client has exactly one pet; with none or several they stay empty for choosePet.
void chooseOwner(CurrentPatientState& patient, const QString& clientId, const QList<PetRow>& pets)
{
    patient = CurrentPatientState{};
    patient.ClientId = clientId.trimmed();
    if (pets.size() != 1)
        return;
    const PetRow& p = pets.first();
    patient.OwnerName = p.ownerName;
    patient.PetName = p.petName;
    patient.PetSex = p.sex;
    patient.PetColour = p.colour;
    patient.PetWeight = p.weight;
    patient.PetBloodType = p.bloodType;
}

// Unlike the choose functions above, nothing is reset here, so ClientId and the doctor stay as
// they were. PetAge is cleared so that an age from an earlier pet does not remain.
void choosePet(CurrentPatientState& patient, const PetRow& pet, const QString& ownerPhone, const QString& ownerName,
               const QString& ownerAddress)
{
    patient.PetName = pet.petName;
    patient.PetSex = pet.sex;
    patient.PetColour = pet.colour;
    patient.PetWeight = pet.weight;
    patient.PetBloodType = pet.bloodType;
    patient.PetAge.clear();
    patient.OwnerAddress = ownerAddress;
    patient.OwnerPhone = ownerPhone;
    patient.OwnerName = ownerName;
}

} // namespace petowners
