#pragma once
// The fee standards of hospital stays (Xt_zybz) and boarding (Xt_CWjy): a named price per day
// (or per the standard's unit), optionally billed under a charge item. The stay and boarding
// registers price their records by them; the parameters window lists and deletes them and its
// editor adds and changes them. `Kind` picks the table and its column names.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TFdm;

namespace stays {

enum class Kind { Stay, Boarding };

inline const QString kDayUnit = QStringLiteral("天");

struct FeeStandard {
    QString number;
    QString name;
    QString unit = kDayUnit;
    QString price;             // as typed
    QString remark;            // boarding only
    QString itemCode;          // boarding only: the linked charge item
    QString itemName;
};

enum class StandardField { None, Name, Price, Unit };
struct StandardResult {
    bool ok = false;
    QString message;
    StandardField field = StandardField::None;
    QString number;
};

// The names of a kind's standards, by number.
QStringList standardNames(const QSqlDatabase& con, Kind kind);
bool loadStandard(const QSqlDatabase& con, Kind kind, const QString& name, FeeStandard* out);
// The statement that lists every column of a kind's standards, oldest first (the parameters
// window's list).
QString standardListQuery(Kind kind);

struct Item {
    QString code;
    QString name;
};
// Items the stay standard editor offers (charge items, category "SFXM").
QList<Item> chargeItems(const QSqlDatabase& con);
// Items the boarding standard editor offers (not stock-kept).
QList<Item> unstockedItems(const QSqlDatabase& con);

// Adds a standard (number drawn in the transaction) or changes the price, unit, remark and
// item of the standard with that name.
StandardResult saveStandard(TFdm& dm, Kind kind, const FeeStandard& s, bool adding, const QString& operatorCode);

// A standard that a stay or a boarding record names is kept. One transaction.
enum class FeeDelete { Deleted, InUse, NotFound };
FeeDelete deleteStandard(const QSqlDatabase& con, Kind kind, const QString& name);

} // namespace stays
