/*
 * Reads and writes the shared parameter rows of table xtcs and the settings this computer keeps in
 * its IniFile. A parameter row is found by its trimmed code. load walks every row and fills
 * Params. Each save function deletes and re-inserts its rows inside one db::Transaction and
 * commits only after the last of them is written. The rounding choices pass through two small
 * tables that pair each enum value with its stored text, and storedText and roundingOf read those
 * tables in opposite directions.
 */
#include "core/SystemParams.h"

#include "core/IniFile.h"
#include "core/Services.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"

#include <QDebug>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace sysparams {

namespace {

// Row codes of xtcs. load compares them with the trimmed code column, so a stored code with
// padding still matches.
const QString kJZYSJE = QStringLiteral("JZYSJE");
const QString kCHANGE_PRICE = QStringLiteral("CHANGE_PRICE");
const QString kYUAN_JF = QStringLiteral("YUAN_JF");
const QString kCF_SHOW_JE = QStringLiteral("CF_SHOW_JE");
const QString kCF_HJSF = QStringLiteral("CF_HJSF");
const QString kCF_PRINT = QStringLiteral("CF_PRINT");
const QString kCF_KFGL = QStringLiteral("CF_KFGL");
const QString kJY_HJSF = QStringLiteral("JY_HJSF");

// The stored texts of the rounding choices.
template <typename E>
struct Stored {
    E choice;
    const char* text;
};
// Each choice has exactly one entry. textOf returns the text of the first matching choice, and
// choiceOf returns the choice of the first text equal to the trimmed stored value.
constexpr Stored<RoundTo> kRoundTo[] = {{RoundTo::Fen, "0.00"}, {RoundTo::Jiao, "0.0"}, {RoundTo::Yuan, "0"}};
// Unset's text is empty, so a Zmvalue of spaces only trims to it and reads as Unset rather than as
// unknown.
constexpr Stored<RoundWay> kRoundWay[] = {
    {RoundWay::Unset, ""}, {RoundWay::HalfUp, "45"}, {RoundWay::CutOff, "-"}, {RoundWay::Up, "+"}};

template <typename E, std::size_t N>
QString textOf(const Stored<E> (&table)[N], E choice)
{
    for (const Stored<E>& s : table) {
        if (s.choice == choice)
            return QString::fromLatin1(s.text);
    }
    // Reached only for an enum value missing from its table; every current RoundTo and RoundWay
    // value has an entry.
    throw std::logic_error("rounding choice without a stored text");
}

template <typename E, std::size_t N>
std::optional<E> choiceOf(const Stored<E> (&table)[N], const QString& stored)
{
    // Trimming lets a padded stored value such as "0.0 " match Jiao.
    const QString t = stored.trimmed();
    for (const Stored<E>& s : table) {
        if (t == QLatin1String(s.text))
            return s.choice;
    }
    return std::nullopt;
}

// A parameter is never updated in place: its row is deleted and written again.
void removeRow(const QSqlDatabase& con, const QString& code)
{
    // Deletes every row carrying this code, so duplicate rows collapse into the single row written
    // after this call.
    db::Sql(con, QStringLiteral("DELETE FROM xtcs WHERE code=:code")).bind(QStringLiteral(":code"), code).exec();
}

// The new row holds only code and Bitvalue; no other column of the old row is carried over.
void writeBool(const QSqlDatabase& con, const QString& code, bool value)
{
    removeRow(con, code);
    db::Sql(con, QStringLiteral("INSERT INTO xtcs(code,Bitvalue) VALUES(:code,:aa)"))
        .bind(QStringLiteral(":code"), code)
        .bind(QStringLiteral(":aa"), value)
        .exec();
}

// The settings file could not be written: undoes the open transaction.
struct SettingsNotWritten : std::runtime_error {
    SettingsNotWritten() : std::runtime_error("settings file not written") {}
};

} // namespace

QString storedText(RoundTo to) { return textOf(kRoundTo, to); }
QString storedText(RoundWay way) { return textOf(kRoundWay, way); }

// Each half is resolved on its own, so a known to-what survives an unknown way. Example: way "45"
// and to " 0.5" give HalfUp, Fen (the default) and unknown "Zmvalue1=0.5".
Rounding roundingOf(const QString& way, const QString& to)
{
    Rounding r;
    QStringList unknown;
    if (const std::optional<RoundTo> t = choiceOf(kRoundTo, to))
        r.to = *t;
    else
        unknown << QStringLiteral("Zmvalue1=") + to.trimmed();
    if (const std::optional<RoundWay> w = choiceOf(kRoundWay, way))
        r.way = *w;
    else
        unknown << QStringLiteral("Zmvalue=") + way.trimmed();
    // When both texts are unknown the to-what part comes first, joined by ", ". When both are
    // known the text is empty, and callers test for that.
    r.unknown = unknown.join(QStringLiteral(", "));
    if (!r.unknown.isEmpty())
        qWarning().noquote() << "checkout rounding JZYSJE: no such choice," << r.unknown
                             << "- the till keeps the amount due as it is for an unknown Zmvalue1 and rounds half up"
                                " for an unknown Zmvalue";
    return r;
}

const QString& dueRoundingSql()
{
    // The constant found column lets a caller that reads this together with other rows tell
    // whether the row existed. LIMIT 1 keeps at most one row even when the code is duplicated.
    // Returned by reference to one static string.
    static const QString sql = QStringLiteral("SELECT 1 AS found, Zmvalue, Zmvalue1 FROM xtcs WHERE TRIM(code)=:code LIMIT 1");
    return sql;
}

// The values for the statement's single placeholder, the same one dueRounding binds.
QVariantMap dueRoundingParams() { return {{QStringLiteral(":code"), kJZYSJE}}; }

Rounding dueRounding(const QSqlDatabase& con)
{
    db::Sql q(con, dueRoundingSql());
    q.bind(QStringLiteral(":code"), kJZYSJE).exec();
    // With no row the result is a default Rounding: Fen, Unset, no unknown text and no warning.
    return q.next() ? roundingOf(q.str(QStringLiteral("Zmvalue")), q.str(QStringLiteral("Zmvalue1"))) : Rounding();
}

// Rows with other codes are skipped. When a code appears more than once, the later row in result
// order overwrites the field. A missing row keeps the default from Params.
Params load(const QSqlDatabase& con)
{
    Params p;
    db::Sql q(con, QStringLiteral("SELECT * FROM xtcs"));
    q.exec();
    while (q.next()) {
        const QString code = q.trimmed(QStringLiteral("code"));
        if (code == kJZYSJE) {
            p.DueRounding = roundingOf(q.str(QStringLiteral("Zmvalue")), q.str(QStringLiteral("Zmvalue1")));
        } else if (code == kCHANGE_PRICE) {
            p.LockSalePrice = q.toBool(QStringLiteral("Bitvalue"));
        } else if (code == kYUAN_JF) {
            p.PointsRate = q.toInt(QStringLiteral("Intvalue"));
        } else if (code == kCF_SHOW_JE) {
            p.HidePrescriptionAmounts = q.toBool(QStringLiteral("Bitvalue"));
        } else if (code == kCF_HJSF) {
            p.NoChargeFromRecord = q.toBool(QStringLiteral("Bitvalue"));
        } else if (code == kCF_PRINT) {
            // The isNull test keeps a null column from counting as NeverPrint, whatever toInt
            // returns for it. A stored 0 or 2 is kept; any other value, such as 5, becomes
            // AskToPrint.
            const int v = q.toInt(QStringLiteral("Intvalue1"));
            p.PrescriptionPrint = (v == NeverPrint || v == PrintAtOnce) && !q.value(QStringLiteral("Intvalue1")).isNull()
                ? v
                : AskToPrint;
        } else if (code == kCF_KFGL) {
            p.StoreroomEnabled = q.toBool(QStringLiteral("Bitvalue"));
        } else if (code == kJY_HJSF) {
            p.EndBoardingOnCheckout = q.toBool(QStringLiteral("Bitvalue"));
        }
    }
    return p;
}

bool saveFrontDesk(const QSqlDatabase& con, const Params& p)
{
    // Checked before the transaction opens, so a rejected rate writes nothing. Both 0 and
    // kMaxPointsRate are accepted.
    if (p.PointsRate < 0 || p.PointsRate > kMaxPointsRate)
        return false;
    db::Transaction t(con);
    // Both texts come from storedText, so this row always reads back as known choices.
    removeRow(con, kJZYSJE);
    db::Sql(con, QStringLiteral("INSERT INTO xtcs(Zmvalue,code,Zmvalue1) VALUES(:Zmvalue,:code,:Zmvalue1)"))
        .bind(QStringLiteral(":Zmvalue"), storedText(p.DueRounding.way))
        .bind(QStringLiteral(":code"), kJZYSJE)
        .bind(QStringLiteral(":Zmvalue1"), storedText(p.DueRounding.to))
        .exec();
    writeBool(con, kCHANGE_PRICE, p.LockSalePrice);
    removeRow(con, kYUAN_JF);
    db::Sql(con, QStringLiteral("INSERT INTO xtcs(code,Intvalue) VALUES(:code,:aa)"))
        .bind(QStringLiteral(":code"), kYUAN_JF)
        .bind(QStringLiteral(":aa"), p.PointsRate)
        .exec();
    // The commit follows all three rows, so a DbError from any statement leaves the transaction
    // uncommitted.
    t.commit();
    return true;
}

bool savePrescription(const QSqlDatabase& con, const Params& p)
{
    // Only the values 0, 1 and 2 pass, and the check runs before any row is deleted.
    if (p.PrescriptionPrint < NeverPrint || p.PrescriptionPrint > PrintAtOnce)
        return false;
    db::Transaction t(con);
    writeBool(con, kCF_SHOW_JE, p.HidePrescriptionAmounts);
    writeBool(con, kCF_HJSF, p.NoChargeFromRecord);
    // The print mode goes into Intvalue1, the column load reads it from.
    removeRow(con, kCF_PRINT);
    db::Sql(con, QStringLiteral("INSERT INTO xtcs(code,Intvalue1) VALUES(:code,:aa)"))
        .bind(QStringLiteral(":code"), kCF_PRINT)
        .bind(QStringLiteral(":aa"), p.PrescriptionPrint)
        .exec();
    t.commit();
    return true;
}

bool saveStoreroom(const QSqlDatabase& con, bool storeroomEnabled, IniFile& settings, const QString& warehouseCode)
{
    // The code is trimmed before both the emptiness test and the write, so a code of spaces alone
    // counts as empty.
    const QString code = warehouseCode.trimmed();
    if (code.isEmpty())
        return false;
    try {
        db::Transaction t(con);
        writeBool(con, kCF_KFGL, storeroomEnabled);
        WriteLog(storeroomEnabled ? QStringLiteral("启用药房管理") : QStringLiteral("关闭药房管理"), LogKind::Delete);
        // The settings file last: when it refuses, the rows above go back.
        if (!settings.writeString(cfg::BASE, code))
            throw SettingsNotWritten();
        t.commit();
    } catch (const SettingsNotWritten&) {
        // Only a refused settings write turns into false. A database error is not caught here and
        // reaches the caller.
        return false;
    }
    return true;
}

// Takes no value that needs checking and returns nothing; database errors reach the caller.
void saveBoarding(const QSqlDatabase& con, bool endOnCheckout)
{
    db::Transaction t(con);
    writeBool(con, kJY_HJSF, endOnCheckout);
    WriteLog(endOnCheckout ? QStringLiteral("开启结账后结束寄养") : QStringLiteral("关闭结账后结束寄养"), LogKind::Boarding);
    t.commit();
}

Reminders loadReminders(const IniFile& s)
{
    Reminders r;
    // Every switch defaults to on when its key is absent. The expiry days default to -1, which
    // means no expiry reminder.
    r.Vaccination = s.readBool(cfg::YMTX, true);
    r.Appointment = s.readBool(cfg::YYTX, true);
    r.Grooming = s.readBool(cfg::MRTX, true);
    r.Checkup = s.readBool(cfg::TJTX, true);
    r.StockAlarm = s.readBool(cfg::KCBJ, true);
    r.BoardingDue = s.readBool(cfg::JYTX, true);
    r.StayDue = s.readBool(cfg::ZYTX, true);
    r.Notices = s.readBool(cfg::TZGG, true);
    r.ExpiryDays = s.readInteger(cfg::YXQTX, -1);
    return r;
}

bool saveReminders(IniFile& s, const Reminders& r)
{
    // An out-of-range value returns before any key is written; kMinExpiryDays and kMaxExpiryDays
    // are themselves accepted.
    if (r.ExpiryDays < kMinExpiryDays || r.ExpiryDays > kMaxExpiryDays)
        return false;
    bool ok = s.writeBool(cfg::YMTX, r.Vaccination);
    // Each write comes before "&& ok", so one failed key does not stop the later writes. ok ends
    // false if any of them failed.
    ok = s.writeBool(cfg::YYTX, r.Appointment) && ok;
    ok = s.writeBool(cfg::MRTX, r.Grooming) && ok;
    ok = s.writeBool(cfg::TJTX, r.Checkup) && ok;
    ok = s.writeBool(cfg::KCBJ, r.StockAlarm) && ok;
    ok = s.writeInteger(cfg::YXQTX, r.ExpiryDays) && ok;
    ok = s.writeBool(cfg::JYTX, r.BoardingDue) && ok;
    ok = s.writeBool(cfg::ZYTX, r.StayDue) && ok;
    ok = s.writeBool(cfg::TZGG, r.Notices) && ok;
    return ok;
}

QList<Warehouse> warehouses(const QSqlDatabase& con)
{
    QList<Warehouse> out;
    db::Sql q(con, QStringLiteral("SELECT code,mc FROM base ORDER BY code"));
    q.exec();
    while (q.next())
        out.append({q.trimmed(QStringLiteral("code")), q.trimmed(QStringLiteral("mc"))});
    return out;
}

QString thisWarehouse(const IniFile& settings)
{
    const QString code = settings.readString(cfg::BASE, cfg::kDefaultCode).trimmed();
    // Both a missing key and a blank value fall back to cfg::kDefaultCode.
    return code.isEmpty() ? cfg::kDefaultCode : code;
}

} // namespace sysparams
