/*
 * Reads and writes operators in the Users table, their one-row right sets in UserQx and their
 * granted discount plans in ZKQx, all on the connection passed in. Each maintaining call first
 * checks the actor's JC_YHSZ right through mayManage() and trims the code. The multi-statement
 * saves run inside a transaction committed only at the end, so an early return leaves no partial
 * change. Rights move between rows and Rights objects through readRights() and writeRights(), both
 * driven by RightsTable(). The lock screen and the password change go through VerifyPassword() and
 * HashPassword().
 */
#include "core/Operators.h"

#include "core/PasswordHash.h"
#include "core/RightsTable.h"
#include "platform/db/Sql.h"

namespace operators {

// Leading and trailing blanks are ignored but case is not, so " Admin " matches and "admin" does
// not.
bool isSystemDefault(const QString& code) { return code.trimmed() == kSystemDefault; }

bool mayManage(const Rights& actor) { return actor.has(QStringLiteral("JC_YHSZ")); }

QString noRightText() { return QStringLiteral("你没有此项操作的权限！"); }

namespace {

bool userExists(const QSqlDatabase& con, const QString& code)
{
    // Existence is read as a valid value from db::scalar. The code is bound as given, so callers
    // pass it trimmed.
    return db::scalar(con, QStringLiteral("SELECT user_bh FROM Users WHERE user_bh=:c"), {{QStringLiteral(":c"), code}})
        .isValid();
}

void readRights(const db::Sql& q, Rights& into)
{
    // Each right in RightsTable() is read from the column of the same code in the current row.
    // Rights outside that list keep whatever value `into` already had.
    for (const RightDef& r : RightsTable())
        into.set(r.Code, q.toBool(r.Code));
}

// Deletes and inserts the rights row of `code` (inside the caller's transaction).
void writeRights(const QSqlDatabase& con, const QString& code, const Rights& rights)
{
    // Deleting before inserting keeps exactly one rights row per code, whether or not one existed.
    db::Sql del(con, QStringLiteral("DELETE FROM UserQx WHERE Usercode=:c"));
    del.bind(QStringLiteral(":c"), code).exec();

    // A right without a box cannot be given, so it is stored off whatever `rights` says.
    const QList<RightDef>& table = RightsTable();
    QStringList cols{QStringLiteral("Usercode")};
    QStringList values{QStringLiteral(":Usercode")};
    for (int i = 0; i < table.size(); ++i) {
        cols << table[i].Code;
        // Placeholders are named by table index, not by right code. With three rights where the
        // second has no box, the statement is INSERT INTO UserQx(Usercode,A,B,C)
        // VALUES(:Usercode,:q0,FALSE,:q2).
        values << (table[i].hasBox() ? QStringLiteral(":q%1").arg(i) : QStringLiteral("FALSE"));
    }
    db::Sql ins(con, QStringLiteral("INSERT INTO UserQx(%1) VALUES(%2)")
                         .arg(cols.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
    ins.bind(QStringLiteral(":Usercode"), code);
    // Binds exactly the placeholders created above, using the same indexes.
    for (int i = 0; i < table.size(); ++i)
        if (table[i].hasBox())
            ins.bind(QStringLiteral(":q%1").arg(i), rights.has(table[i].Code));
    ins.exec();
}

} // namespace

QList<Operator> list(const QSqlDatabase& con)
{
    QList<Operator> out;
    // The inner join drops operators without a rights row. SELECT * brings every right column next
    // to the Users fields for readRights().
    db::Sql q(con, QStringLiteral("SELECT * FROM Users, UserQx WHERE Usercode=user_bh ORDER BY user_bh"));
    q.exec();
    while (q.next()) {
        Operator o;
        o.Code = q.trimmed(QStringLiteral("user_bh"));
        o.Name = q.trimmed(QStringLiteral("user_mc"));
        o.State = q.str(QStringLiteral("user_ztmc"));
        readRights(q, o.Rights);
        out << o;
    }
    return out;
}

std::optional<Operator> find(const QSqlDatabase& con, const QString& code)
{
    // The lookup uses the trimmed code; the returned Code and Name are the stored values, trimmed.
    const QString c = code.trimmed();
    Operator o;
    {
        db::Sql q(con, QStringLiteral("SELECT user_bh, user_mc, user_ztmc FROM Users WHERE user_bh=:c"));
        q.bind(QStringLiteral(":c"), c).exec();
        if (!q.next())
            return std::nullopt;
        o.Code = q.trimmed(QStringLiteral("user_bh"));
        o.Name = q.trimmed(QStringLiteral("user_mc"));
        o.State = q.str(QStringLiteral("user_ztmc"));
    }
    // A missing rights row leaves o.Rights default-constructed instead of failing the lookup.
    db::Sql r(con, QStringLiteral("SELECT * FROM UserQx WHERE Usercode=:c"));
    r.bind(QStringLiteral(":c"), c).exec();
    if (r.next())
        readRights(r, o.Rights);
    return o;
}

SaveResult add(const QSqlDatabase& con, const Rights& actor, const QString& code, const QString& name,
               const Rights& rights)
{
    if (!mayManage(actor))
        return SaveResult::NoRight;
    const QString c = code.trimmed();
    if (c.isEmpty())
        return SaveResult::EmptyCode;
    // Another workstation saving the same code between the check and the insert: the unique key
    // refuses the row and the second round finds the code taken.
    SaveResult r = SaveResult::Saved;
    // The existence check and the insert share one transaction. r is written inside the lambda and
    // read only after db::transact returns.
    db::transact(con, [&] {
        r = userExists(con, c) ? SaveResult::CodeExists : SaveResult::Saved;
        if (r != SaveResult::Saved)
            return;
        db::Sql ins(con, QStringLiteral("INSERT INTO Users(user_bh,user_mc,user_ztmc) VALUES(:user_bh,:user_mc,:user_ztmc)"));
        ins.bind(QStringLiteral(":user_bh"), c)
            .bind(QStringLiteral(":user_mc"), name.trimmed())
            .bind(QStringLiteral(":user_ztmc"), kEnabled)
            .exec();
        // The rights row is written together with the new operator, since list() shows only
        // operators that have both rows.
        writeRights(con, c, rights);
    });
    return r;
}

SaveResult change(const QSqlDatabase& con, const Rights& actor, const QString& code, const QString& name,
                  const Rights& rights)
{
    if (!mayManage(actor))
        return SaveResult::NoRight;
    const QString c = code.trimmed();
    if (c.isEmpty())
        return SaveResult::EmptyCode;
    // The system default operator can be neither renamed nor given other rights here; add() has no
    // such check.
    if (isSystemDefault(c))
        return SaveResult::SystemDefault;
    db::Transaction t(con);
    // Saving also resets the state to kEnabled, so editing a disabled operator enables it again.
    db::Sql up(con, QStringLiteral("UPDATE Users SET user_mc=:user_mc, user_ztmc=:user_ztmc WHERE user_bh=:user_bh"));
    up.bind(QStringLiteral(":user_mc"), name.trimmed())
        .bind(QStringLiteral(":user_ztmc"), kEnabled)
        .bind(QStringLiteral(":user_bh"), c)
        .exec();
    // Deleted meanwhile at another workstation: no rights row for an operator that is gone.
    if (up.rowsAffected() < 1)
        return SaveResult::NotFound;
    writeRights(con, c, rights);
    t.commit();
    return SaveResult::Saved;
}

DeleteResult remove(const QSqlDatabase& con, const Rights& actor, const QString& code)
{
    if (!mayManage(actor))
        return DeleteResult::NoRight;
    // An empty code is not refused here; the DELETEs then match only rows whose code is empty.
    const QString c = code.trimmed();
    if (isSystemDefault(c))
        return DeleteResult::SystemDefault;
    db::Transaction t(con);
    db::Sql rq(con, QStringLiteral("DELETE FROM UserQx WHERE Usercode=:c"));
    rq.bind(QStringLiteral(":c"), c).exec();
    // The count is read before the next statement runs. A row removed from either table counts, so
    // an operator left with only one of its two rows is still reported as Deleted.
    const int rightsRows = rq.rowsAffected();
    db::Sql u(con, QStringLiteral("DELETE FROM Users WHERE user_bh=:c"));
    u.bind(QStringLiteral(":c"), c).exec();
    const int userRows = u.rowsAffected();
    // A later operator with the same code must not inherit these plans.
    db::Sql z(con, QStringLiteral("DELETE FROM ZKQx WHERE ZKgh=:c"));
    z.bind(QStringLiteral(":c"), c).exec();
    t.commit();
    return rightsRows + userRows > 0 ? DeleteResult::Deleted : DeleteResult::NotFound;
}

QList<DiscountPlan> offeredPlans(const QSqlDatabase& con, const QDate& today)
{
    QList<DiscountPlan> out;
    // Only plans with jzxz true, of kind NORMAL and with zkBeg on or before today qualify. Plans
    // starting the same day are ordered by plan code.
    db::Sql q(con, QStringLiteral("SELECT zkfsbm, zkfsmc FROM zkfs WHERE jzxz=:on AND djLb=:lb AND zkBeg<=:zkBeg "
                                  "ORDER BY zkBeg, zkfsbm"));
    q.bind(QStringLiteral(":on"), true)
        .bind(QStringLiteral(":lb"), QStringLiteral("NORMAL"))
        .bind(QStringLiteral(":zkBeg"), today)
        .exec();
    while (q.next())
        out << DiscountPlan{q.trimmed(QStringLiteral("zkfsbm")), q.trimmed(QStringLiteral("zkfsmc"))};
    return out;
}

QList<DiscountPlan> grantedPlans(const QSqlDatabase& con, const QString& code)
{
    QList<DiscountPlan> out;
    // Joining Users hides plans still stored under a code that has no operator.
    db::Sql q(con, QStringLiteral("SELECT ZKbm, zkmc FROM Users, ZKQx WHERE ZKgh=user_bh AND ZKgh=:c ORDER BY ZKbm"));
    q.bind(QStringLiteral(":c"), code.trimmed()).exec();
    while (q.next())
        out << DiscountPlan{q.trimmed(QStringLiteral("ZKbm")), q.trimmed(QStringLiteral("zkmc"))};
    return out;
}

PlanResult setPlans(const QSqlDatabase& con, const Rights& actor, const QString& code,
                    const QList<DiscountPlan>& plans)
{
    if (!mayManage(actor))
        return PlanResult::NoRight;
    const QString c = code.trimmed();
    // The existence check runs in the same transaction as the rewrite. An unknown code returns
    // NotFound before anything is deleted.
    db::Transaction t(con);
    if (!userExists(con, c))
        return PlanResult::NotFound;
    db::Sql del(con, QStringLiteral("DELETE FROM ZKQx WHERE ZKgh=:c"));
    del.bind(QStringLiteral(":c"), c).exec();
    // Plans are inserted as given, trimmed. An empty list leaves the operator with no plans, as
    // clearPlans() does.
    for (const DiscountPlan& p : plans) {
        db::Sql ins(con, QStringLiteral("INSERT INTO ZKQx(ZKgh,ZKbm,zkmc) VALUES(:ZKgh,:ZKbm,:zkmc)"));
        ins.bind(QStringLiteral(":ZKgh"), c)
            .bind(QStringLiteral(":ZKbm"), p.Code.trimmed())
            .bind(QStringLiteral(":zkmc"), p.Name.trimmed())
            .exec();
    }
    t.commit();
    return PlanResult::Saved;
}

PlanResult clearPlans(const QSqlDatabase& con, const Rights& actor, const QString& code)
{
    if (!mayManage(actor))
        return PlanResult::NoRight;
    // Unlike setPlans(), the code is not looked up, so an unknown code also reports Saved.
    db::Transaction t(con);
    db::Sql del(con, QStringLiteral("DELETE FROM ZKQx WHERE ZKgh=:c"));
    del.bind(QStringLiteral(":c"), code.trimmed()).exec();
    t.commit();
    return PlanResult::Saved;
}

UnlockResult checkUnlock(const QSqlDatabase& con, const QString& code, const QString& typed)
{
    // Unlike the maintaining functions, this one binds the code untrimmed.
    db::Sql q(con, QStringLiteral("SELECT user_ztmc, user_pass FROM Users WHERE user_bh=:a1"));
    q.bind(QStringLiteral(":a1"), code).exec();
    if (!q.next())
        return UnlockResult::NoSuchOperator;
    // The state is compared as stored.
    if (q.str(QStringLiteral("user_ztmc")) != kEnabled)
        return UnlockResult::Disabled;
    // Both the typed and the stored password are trimmed. An empty stored password unlocks only
    // with an empty typed one.
    return VerifyPassword(typed.trimmed(), q.trimmed(QStringLiteral("user_pass"))) ? UnlockResult::Unlocked
                                                                                    : UnlockResult::WrongPassword;
}

QString unlockRefusalText(UnlockResult r)
{
    switch (r) {
    case UnlockResult::NoSuchOperator:
        return QStringLiteral("当前用户不存在！");
    case UnlockResult::Disabled:
        return QStringLiteral("当前用户已被停用！");
    case UnlockResult::WrongPassword:
        return QStringLiteral("用户密码错误！");
    // Unlocked falls out of the switch to the empty text.
    case UnlockResult::Unlocked:
        break;
    }
    return QString();
}

QString unlockLogText(const QString& code)
{
    return QStringLiteral("操作员") + code + QStringLiteral("通过锁屏窗口进入系统");
}

PasswordChange changePassword(const QSqlDatabase& con, const QString& code, const QString& oldPassword,
                              const QString& newPassword, const QString& confirmation)
{
    // The checks run in this order: new password present, confirmation equal, operator found, old
    // password correct, hash made. The first one that fails is reported.
    const QString fresh = newPassword.trimmed();
    if (fresh.isEmpty())
        return PasswordChange::EmptyNew;
    if (fresh != confirmation.trimmed())
        return PasswordChange::Mismatch;
    const QString c = code.trimmed();
    QString stored;
    {
        db::Sql q(con, QStringLiteral("SELECT user_pass FROM Users WHERE user_bh=:aa"));
        q.bind(QStringLiteral(":aa"), c).exec();
        if (!q.next())
            return PasswordChange::NoSuchOperator;
        stored = q.trimmed(QStringLiteral("user_pass"));
    }
    if (!VerifyPassword(oldPassword.trimmed(), stored))
        return PasswordChange::WrongOld;
    // An empty hash is refused rather than stored, because an empty stored value matches the empty
    // password.
    const QString hash = HashPassword(fresh);
    if (hash.isEmpty())
        return PasswordChange::HashFailed;
    db::Sql up(con, QStringLiteral("UPDATE Users SET user_pass=:a1 WHERE user_bh=:aa"));
    up.bind(QStringLiteral(":a1"), hash).bind(QStringLiteral(":aa"), c).exec();
    // If no row was updated, the operator disappeared between the read and the update; this is
    // reported as NoSuchOperator.
    return up.rowsAffected() > 0 ? PasswordChange::Changed : PasswordChange::NoSuchOperator;
}

} // namespace operators
