#pragma once
// Payment methods (table Fkfs): the rules behind "付款方式设置" and "付款方式信息". Payments and
// top-ups refer to a method by its name. Every function works on the connection it is given
// and never opens a window; database errors go to the caller and leave nothing behind.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace payments {

struct Method {
    QString Code;              // FKbm
    QString Name;              // Fkfsmc
    int Order = 0;             // fkfspl
    bool BuiltIn = false;      // Status, "系统内置"
    QString State = QStringLiteral("启用");  // Fkfsqy: "启用" or "禁用"
    bool SystemDefault = false;  // xtmr: neither changed nor deleted
    bool Discount = false;     // yhfs "优惠方式"
    bool Voucher = false;      // yhq "是券"
    bool BankCard = false;     // yhk "是银行卡"
    bool Verify = false;       // yz "需要验证"
};

// The states a method can take, as the editor lists them.
const QStringList& states();

// Every method in display order.
QList<Method> list(const QSqlDatabase& con);
std::optional<Method> find(const QSqlDatabase& con, const QString& code);
// The next code: two digits, "00" for the first.
QString nextCode(const QSqlDatabase& con);

enum class SaveResult { Saved, EmptyCode, EmptyName, CodeExists, NameExists, SystemDefault, NotFound };

// A new method (not built in, not a default) placed after the last one, created by the operator
// at the server's time. One transaction.
SaveResult add(const QSqlDatabase& con, const Method& m, const QString& operatorCode);
// Changes the name, state and flags of a method (never its code). A name that another method
// already has is refused. The bill payments made under the old name take the new one and the
// change is logged, all in the same transaction; top-ups keep the name they were made with.
SaveResult change(const QSqlDatabase& con, const Method& m, const QString& operatorCode);

enum class DeleteResult { Deleted, NotFound, SystemDefault, InUse };
// Whether a method may be deleted: not a system default, not named by any payment or top-up.
DeleteResult canRemove(const QSqlDatabase& con, const QString& code);
// Deletes the method when canRemove allows it (checked again in the same transaction).
DeleteResult remove(const QSqlDatabase& con, const QString& code);

} // namespace payments
