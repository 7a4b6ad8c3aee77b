/*
 * Keeps payment methods in table Fkfs and the rules around them. list and find read rows through
 * fromRow. add and change take trimmed code and name, refuse empty or duplicate values and write
 * inside a transaction. canRemove and remove look for the method's name in Fkmx (bill payments)
 * and EMP_Cz (top-ups). add runs in db::transact, whose lambda returns early on a refusal. change
 * and remove hold a db::Transaction that is committed only on the success path, so every early
 * return leaves without commit.
 */
#include "frontdesk/PfkfsMethods.h"

#include "core/Pdm.h"
#include "core/Services.h"
#include "platform/db/Sql.h"

namespace payments {

namespace {

// Maps one row to a Method: BuiltIn comes from Status, State is the trimmed Fkfsqy text, and the
// remaining flags are read as booleans.
Method fromRow(const db::Sql& q)
{
    Method m;
    m.Code = q.trimmed(QStringLiteral("FKbm"));
    m.Name = q.trimmed(QStringLiteral("Fkfsmc"));
    m.Order = q.toInt(QStringLiteral("fkfspl"));
    m.BuiltIn = q.toBool(QStringLiteral("Status"));
    m.State = q.trimmed(QStringLiteral("Fkfsqy"));
    m.SystemDefault = q.toBool(QStringLiteral("xtmr"));
    m.Discount = q.toBool(QStringLiteral("yhfs"));
    m.Voucher = q.toBool(QStringLiteral("yhq"));
    m.BankCard = q.toBool(QStringLiteral("yhk"));
    m.Verify = q.toBool(QStringLiteral("yz"));
    return m;
}

// Another method (not `exceptCode`) already has this name.
bool nameTaken(const QSqlDatabase& con, const QString& name, const QString& exceptCode)
{
    // Matches on the exact name as bound and skips only rows whose trimmed FKbm equals exceptCode.
    // With an empty exceptCode, as add passes, any row counts. For example, renaming code "01" to
    // a name held by "01" itself passes, while one held by "02" returns true.
    db::Sql q(con, QStringLiteral("SELECT FKbm FROM Fkfs WHERE Fkfsmc=:mc"));
    q.bind(QStringLiteral(":mc"), name).exec();
    while (q.next())
        if (q.trimmed(QStringLiteral("FKbm")) != exceptCode)
            return true;
    return false;
}

} // namespace

const QStringList& states()
{
    static const QStringList s{QStringLiteral("禁用"), QStringLiteral("启用")};
    return s;
}

QList<Method> list(const QSqlDatabase& con)
{
    QList<Method> out;
    // Ties in fkfspl fall back to code order, so the list order is stable.
    db::Sql q(con, QStringLiteral("SELECT * FROM Fkfs ORDER BY fkfspl, FKbm"));
    q.exec();
    while (q.next())
        out << fromRow(q);
    return out;
}

std::optional<Method> find(const QSqlDatabase& con, const QString& code)
{
    db::Sql q(con, QStringLiteral("SELECT * FROM Fkfs WHERE FKbm=:bm"));
    // The code is trimmed before the lookup; only the first matching row is read.
    q.bind(QStringLiteral(":bm"), code.trimmed()).exec();
    if (!q.next())
        return std::nullopt;
    return fromRow(q);
}

QString nextCode(const QSqlDatabase&)
{
    return Fdm->NextCode(QStringLiteral("FKbm"), QStringLiteral("Fkfs"), QString(), QStringLiteral("00"));
}

SaveResult add(const QSqlDatabase& con, const Method& m, const QString& operatorCode)
{
    const QString code = m.Code.trimmed();
    const QString name = m.Name.trimmed();
    // Both empty checks run before any database access.
    if (code.isEmpty())
        return SaveResult::EmptyCode;
    if (name.isEmpty())
        return SaveResult::EmptyName;
    // Another workstation taking the code between the check and the insert: the unique key
    // refuses the row and the second round finds the code taken.
    SaveResult r = SaveResult::Saved;
    db::transact(con, [&] {
        // The code check comes before the name check, so a request that clashes on both reports
        // CodeExists. A refusal returns from the lambda without inserting.
        r = find(con, code) ? SaveResult::CodeExists
            : nameTaken(con, name, QString()) ? SaveResult::NameExists
                                              : SaveResult::Saved;
        if (r != SaveResult::Saved)
            return;
        // MAX+1 places the new method last, e.g. a highest order of 4 gives 5. On an empty table
        // MAX is NULL, which toInt turns into 0, so the first method gets 1.
        const int order = db::scalar(con, QStringLiteral("SELECT MAX(fkfspl) FROM Fkfs")).toInt() + 1;
        // Status and xtmr are bound false, so an added method is never built in or a system
        // default. The creation time is the server's now expression spliced into the SQL text, not
        // a bound value.
        db::Sql(con, QStringLiteral("INSERT INTO Fkfs(Fkfsmc,fkfspl,FKbm,Status,Fkfsqy,cjr,cjsj,yz,yhk,yhq,yhfs,xtmr) "
                                    "VALUES(:Fkfsmc,:fkfspl,:FKbm,:Status,:Fkfsqy,:cjr,%1,:yz,:yhk,:yhq,:yhfs,:xtmr)")
                         .arg(db::dialectFor(con).nowExpr()))
            .bind(QStringLiteral(":Fkfsmc"), name)
            .bind(QStringLiteral(":fkfspl"), order)
            .bind(QStringLiteral(":FKbm"), code)
            .bind(QStringLiteral(":Status"), false)
            .bind(QStringLiteral(":Fkfsqy"), m.State.trimmed())
            .bind(QStringLiteral(":cjr"), operatorCode)
            .bind(QStringLiteral(":yz"), m.Verify)
            .bind(QStringLiteral(":yhk"), m.BankCard)
            .bind(QStringLiteral(":yhq"), m.Voucher)
            .bind(QStringLiteral(":yhfs"), m.Discount)
            .bind(QStringLiteral(":xtmr"), false)
            .exec();
    });
    return r;
}

SaveResult change(const QSqlDatabase& con, const Method& m, const QString& operatorCode)
{
    const QString code = m.Code.trimmed();
    const QString name = m.Name.trimmed();
    if (code.isEmpty())
        return SaveResult::EmptyCode;
    if (name.isEmpty())
        return SaveResult::EmptyName;
    db::Transaction t(con);
    const std::optional<Method> old = find(con, code);
    if (!old)
        return SaveResult::NotFound;
    // The default flag is taken from the stored row, not from the caller's Method.
    if (old->SystemDefault)
        return SaveResult::SystemDefault;
    // Two methods of one name would merge their payment history.
    if (nameTaken(con, name, code))
        return SaveResult::NameExists;
    // The code, order, Status and xtmr are never written here; only the name, state and the four
    // flags change, with the editor and the server time.
    db::Sql(con, QStringLiteral("UPDATE Fkfs SET Fkfsmc=:Fkfsmc,Fkfsqy=:Fkfsqy,xgr=:xgr,xgsj=%1,yz=:yz,yhk=:yhk,"
                                "yhq=:yhq,yhfs=:yhfs WHERE FKbm=:FKbm")
                     .arg(db::dialectFor(con).nowExpr()))
        .bind(QStringLiteral(":Fkfsmc"), name)
        .bind(QStringLiteral(":Fkfsqy"), m.State.trimmed())
        .bind(QStringLiteral(":xgr"), operatorCode)
        .bind(QStringLiteral(":yz"), m.Verify)
        .bind(QStringLiteral(":yhk"), m.BankCard)
        .bind(QStringLiteral(":yhq"), m.Voucher)
        .bind(QStringLiteral(":yhfs"), m.Discount)
        .bind(QStringLiteral(":FKbm"), code)
        .exec();
    // Bill payments in Fkmx are renamed only when the name really changes. EMP_Cz is not touched.
    if (old->Name != name)
        db::Sql(con, QStringLiteral("UPDATE Fkmx SET fkmc=:new WHERE fkmc=:old"))
            .bind(QStringLiteral(":new"), name)
            .bind(QStringLiteral(":old"), old->Name)
            .exec();
    // The log entry is written on every successful save, also one that keeps the name.
    WriteLog(QStringLiteral("把付款方式") + old->Name + QStringLiteral("更换为") + name, LogKind::PaymentRename);
    t.commit();
    return SaveResult::Saved;
}

DeleteResult canRemove(const QSqlDatabase& con, const QString& code)
{
    const std::optional<Method> m = find(con, code);
    if (!m)
        return DeleteResult::NotFound;
    if (m->SystemDefault)
        return DeleteResult::SystemDefault;
    // Both tables refer to a method by name. LIMIT 1 with isValid only asks whether a row exists,
    // e.g. one Fkmx payment named as the method is enough for InUse.
    const QVariantMap p{{QStringLiteral(":mc"), m->Name}};
    if (db::scalar(con, QStringLiteral("SELECT fkmc FROM Fkmx WHERE fkmc=:mc LIMIT 1"), p).isValid()
        || db::scalar(con, QStringLiteral("SELECT CZfs FROM EMP_Cz WHERE CZfs=:mc LIMIT 1"), p).isValid())
        return DeleteResult::InUse;
    // Deleted here only means the delete is allowed; nothing has been removed yet.
    return DeleteResult::Deleted;
}

DeleteResult remove(const QSqlDatabase& con, const QString& code)
{
    db::Transaction t(con);
    // The check runs again inside this transaction, so a use recorded after an earlier canRemove
    // still blocks the delete.
    const DeleteResult r = canRemove(con, code);
    if (r != DeleteResult::Deleted)
        return r;
    // The code is trimmed as find trims it, so the row that was checked is the row deleted.
    db::Sql(con, QStringLiteral("DELETE FROM Fkfs WHERE FKbm=:bm")).bind(QStringLiteral(":bm"), code.trimmed()).exec();
    t.commit();
    return DeleteResult::Deleted;
}

} // namespace payments
