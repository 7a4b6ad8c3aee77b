#pragma once
// Operators (table Users), their rights row (UserQx) and the discount plans each may grant
// (ZKQx), with the password rules of the lock screen and the password change. Every function
// works on the connection it is given and never opens a window. Database errors go to the
// caller (db::DbError); a save that fails leaves nothing behind.

#include "core/Session.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace operators {

// The operator the database is delivered with; it can be neither changed nor deleted.
inline const QString kSystemDefault = QStringLiteral("Admin");
// The state of an operator who may log in.
inline const QString kEnabled = QStringLiteral("可用");

// Exact, case-sensitive comparison of the trimmed code with "Admin".
bool isSystemDefault(const QString& code);
// Whether the acting operator may maintain operators and their rights (JC_YHSZ).
bool mayManage(const Rights& actor);

struct Operator {
    QString Code;    // user_bh
    QString Name;    // user_mc
    QString State;   // user_ztmc, as stored
    ::Rights Rights;
};

// The operators that have a rights row, by code (an operator without one is not listed).
QList<Operator> list(const QSqlDatabase& con);
// One operator with its rights (empty rights when it has no rights row); none when absent.
std::optional<Operator> find(const QSqlDatabase& con, const QString& code);

enum class SaveResult { Saved, NoRight, EmptyCode, CodeExists, SystemDefault, NotFound };
// A new operator: the Users row (state "可用", no password) and its rights row, in one
// transaction. A code taken meanwhile by another workstation is refused as CodeExists.
SaveResult add(const QSqlDatabase& con, const Rights& actor, const QString& code, const QString& name,
               const Rights& rights);
// New name and rights for an operator; the state becomes "可用" again. The rights row is
// rewritten whole in the same transaction as the Users row. NotFound when the operator is gone.
SaveResult change(const QSqlDatabase& con, const Rights& actor, const QString& code, const QString& name,
                  const Rights& rights);

enum class DeleteResult { Deleted, NoRight, SystemDefault, NotFound };
// Deletes an operator with its rights row and its discount plans, in one transaction.
DeleteResult remove(const QSqlDatabase& con, const Rights& actor, const QString& code);

struct DiscountPlan {
    QString Code;   // zkfs.zkfsbm
    QString Name;   // zkfs.zkfsmc
};
// The plans that can be granted: checkout plans (jzxz) of kind "NORMAL" that have begun by
// `today`, in the order of their start.
QList<DiscountPlan> offeredPlans(const QSqlDatabase& con, const QDate& today);
// The plans an operator holds.
QList<DiscountPlan> grantedPlans(const QSqlDatabase& con, const QString& code);

enum class PlanResult { Saved, NoRight, NotFound };
// Replaces the operator's plans with `plans`, in one transaction.
PlanResult setPlans(const QSqlDatabase& con, const Rights& actor, const QString& code,
                    const QList<DiscountPlan>& plans);
// Removes every plan of the operator.
PlanResult clearPlans(const QSqlDatabase& con, const Rights& actor, const QString& code);

// The lock screen: only the operator's own password unlocks it.
enum class UnlockResult { Unlocked, NoSuchOperator, Disabled, WrongPassword };
UnlockResult checkUnlock(const QSqlDatabase& con, const QString& code, const QString& typed);
// What the operator is told when the password check refuses; empty for Unlocked.
QString unlockRefusalText(UnlockResult r);
// The log text of an unlock (kind "DL").
QString unlockLogText(const QString& code);

// The password change: the new password twice and the old one; all three are trimmed and
// the new one is stored as its salted hash.
enum class PasswordChange { Changed, EmptyNew, Mismatch, NoSuchOperator, WrongOld, HashFailed };
PasswordChange changePassword(const QSqlDatabase& con, const QString& code, const QString& oldPassword,
                              const QString& newPassword, const QString& confirmation);

// The message the windows show for a refused action of an operator without the right.
QString noRightText();

} // namespace operators
