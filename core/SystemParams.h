#pragma once
// System parameters (table xtcs, shared by every workstation) and the settings that only this
// computer keeps in its settings file: its warehouse and its reminder switches. Plain rules
// behind the parameters window; every function works on the connection it is given and never
// opens a window. Database errors reach the caller as db::DbError, and a save that fails
// leaves every parameter as it was.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

class IniFile;

namespace sysparams {

// Rounding of the amount due at the checkout (row JZYSJE): to what (Zmvalue1) and which way
// (Zmvalue). Choices and stored texts are mapped to each other only in SystemParams.cpp.
enum class RoundTo { Fen, Jiao, Yuan };              // "0.00" (no rounding), "0.0" "应收金额保留到角", "0" "应收金额保留到元"
enum class RoundWay { Unset, HalfUp, CutOff, Up };   // "" (no box ticked), "45" "四舍五入", "-" "直接舍去", "+" "进一法"
struct Rounding {
    RoundTo to = RoundTo::Fen;
    RoundWay way = RoundWay::Unset;
    // A stored text that no choice has ("Zmvalue1=0.5"), empty when both are known. The row is
    // then read as the till has always read it: an unknown "to what" as no rounding, an unknown
    // way as no way chosen (the till rounds half up).
    QString unknown;
};
// A choice as it is stored.
QString storedText(RoundTo to);
QString storedText(RoundWay way);
// The row's two texts (compared trimmed) as choices; a text that no choice has is reported as a
// warning and read as Rounding::unknown says.
Rounding roundingOf(const QString& way, const QString& to);

// What a prescription does after it is saved (row CF_PRINT, column Intvalue1).
enum PrescriptionPrint { NeverPrint = 0, AskToPrint = 1, PrintAtOnce = 2 };

inline constexpr int kMaxPointsRate = 10000000;
inline constexpr int kMinExpiryDays = -1;     // -1: no expiry reminder
inline constexpr int kMaxExpiryDays = 10000;

// The parameters as the program uses them; a missing row gives the value shown here.
struct Params {
    Rounding DueRounding;                        // JZYSJE
    bool LockSalePrice = false;                  // CHANGE_PRICE
    int PointsRate = 1;                          // YUAN_JF: money per point, 0 = no points
    bool HidePrescriptionAmounts = false;        // CF_SHOW_JE
    bool NoChargeFromRecord = false;             // CF_HJSF
    int PrescriptionPrint = AskToPrint;          // CF_PRINT
    bool StoreroomEnabled = true;                // CF_KFGL
    bool EndBoardingOnCheckout = false;          // JY_HJSF
};

// Reads every row of xtcs by trimmed code: the rounding row through roundingOf, a print mode
// other than 0 and 2 as "ask".
Params load(const QSqlDatabase& con);
// The rounding row alone, read as load() reads it, in one statement kept prepared (the checkout
// reads it each time it opens).
Rounding dueRounding(const QSqlDatabase& con);
// Its statement (columns found, Zmvalue, Zmvalue1; at most one row) and bound values, for a caller that
// reads it together with other rows in one statement.
const QString& dueRoundingSql();
QVariantMap dueRoundingParams();

// "前台收费设置": JZYSJE, CHANGE_PRICE and YUAN_JF in one transaction. False (nothing written)
// when a value is outside what the window offers.
bool saveFrontDesk(const QSqlDatabase& con, const Params& p);
// "病历/处方设置": CF_SHOW_JE, CF_HJSF and CF_PRINT in one transaction; false as above.
bool savePrescription(const QSqlDatabase& con, const Params& p);
// "库房设置": CF_KFGL with its log row ("启用药房管理" / "关闭药房管理") and this computer's
// warehouse ([BASE] BASE), all or nothing: false when the warehouse code is empty or the
// settings file cannot be written, and then the database is left as it was. The log row goes
// through WriteLog, so `con` is the program's connection.
bool saveStoreroom(const QSqlDatabase& con, bool storeroomEnabled, IniFile& settings, const QString& warehouseCode);
// Boarding ends at checkout (JY_HJSF), with its log row, in one transaction.
void saveBoarding(const QSqlDatabase& con, bool endOnCheckout);

// This computer's reminder switches, each key alone in its own section.
struct Reminders {
    bool Vaccination = true;   // [YMTX] YMTX "疫苗提醒"
    bool Appointment = true;   // [YYTX] YYTX "预约提醒"
    bool Grooming = true;      // [MRTX] MRTX "美容提醒"
    bool Checkup = true;       // [TJTX] TJTX "体检提醒"
    bool StockAlarm = true;    // [KCBJ] KCBJ "库存报警"
    bool BoardingDue = true;   // [JYTX] JYTX "寄养到期提醒"
    bool StayDue = true;       // [ZYTX] ZYTX "住院到期提醒"
    bool Notices = true;       // [TZGG] TZGG "通知公告"
    int ExpiryDays = -1;       // [YXQTX] YXQTX, days before expiry; -1 = off
};
Reminders loadReminders(const IniFile& settings);
// False when the expiry days are out of range (nothing written) or a key cannot be written.
bool saveReminders(IniFile& settings, const Reminders& r);

// The warehouses this computer can work from (table base), by code.
struct Warehouse {
    QString Code;
    QString Name;
};
QList<Warehouse> warehouses(const QSqlDatabase& con);
// This computer's warehouse ([BASE] BASE, default "000").
QString thisWarehouse(const IniFile& settings);

} // namespace sysparams
