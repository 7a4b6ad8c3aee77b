#pragma once
// The state of the logged-in operator and of this workstation that every window reads and
// writes: rights, station, warehouse, the chosen client and the charge line being added.
// One instance per process (Sess()), kept by the main window.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The 45 rights flags, named after the UserQx columns.
class Rights {
public:
    // The right names (the UserQx columns) in the order of core/RightsTable.h.
    static const QStringList& names();
    bool has(const QString& right) const { return m_flags.value(right.toUpper(), false); }
    void set(const QString& right, bool on) { m_flags.insert(right.toUpper(), on); }
    void clear() { m_flags.clear(); }
    void grantAll();

private:
    QHash<QString, bool> m_flags;
};

struct CurrentPatientState {
    QString ClientId;      // Emp_jbzl.Empid; "0000000000" is the walk-in client
    QString DoctorCode;
    QString PetName;
    QString PetSex;
    QString PetAge;
    QString PetColour;
    QString OwnerAddress;
    QString OwnerPhone;
    QString OwnerName;
    QString PetWeight;
    QString PetBloodType;
};

struct ChargeLineDraftState {
    QString PrescriptionNo;
    QString BatchId = QStringLiteral("-1");  // kcmx.kcid, "-1" for none
    QString ItemCode;
    QString Quantity;
    QString UnitPrice;
    QString UnitRatio = QStringLiteral("1");
    QString SaleUnit;
    QString BaseUnit;
    QString BaseQuantity;
    QString CaseNo;
};

struct Session {
    ::Rights Rights;
    QStringList WarehouseCodes;
    QStringList DoctorCodes;
    QStringList ServiceStaffCodes;
    CurrentPatientState CurrentPatient;
    ChargeLineDraftState ChargeLineDraft;
    QString StoreCode;                 // this computer's warehouse ([BASE] BASE)
    bool LoggedIn = false;
    bool PricingClientPreset = false;
    int PointsRate = 0;
    int ExpiryReminderDays = -1;
    QByteArray UdpPacket;
    QString ScratchTable;              // "LS" + OperatorCode
    QString PickedAddressPath;
    QString OperatorCode;
    QString KindCode;
    QString StationCode;               // Syd.Syd_bm of this computer
    QString VersionText;
    bool DialogResultFlag = false;
    bool PointsOn = false;
    bool EndBoardingOnCheckout = false;
    bool LockSalePrice = false;
    bool StoreroomEnabled = true;
};

// The process's session.
Session& Sess();
