/*
 * Reads and edits the Info_ZD pick lists through db::Sql on the caller's connection. kinds() is a
 * fixed list, and isKind guards add and rename against it; entries and names read one kind ordered
 * by ZD_Code. add and rename look for a duplicate text and then write, both inside one
 * db::transact call, so the check and the write share a transaction. remove deletes without that
 * check and without testing the kind against the list.
 */
#include "core/Dictionaries.h"

#include "platform/db/Sql.h"

namespace dict {

const QList<Kind>& kinds()
{
    // A function-local static: it is built once on the first call, and the returned reference
    // stays valid for the rest of the program.
    static const QList<Kind> k{
        {QStringLiteral("JLDW"), QStringLiteral("计量单位")},
        {QStringLiteral("GG"), QStringLiteral("药品规格")},
        {QStringLiteral("KHLY"), QStringLiteral("客户来源")},
        {QStringLiteral("QSXZB"), QStringLiteral("心脏病")},
        {QStringLiteral("QSXYB"), QStringLiteral("血液病")},
        {QStringLiteral("QSCRB"), QStringLiteral("传染病")},
        {QStringLiteral("YGZLXL"), QStringLiteral("学历")},
        {QStringLiteral("FYXM"), QStringLiteral("支出项目")},
        {QStringLiteral("SRXM"), QStringLiteral("收入项目")},
    };
    return k;
}

bool isKind(const QString& code)
{
    for (const Kind& k : kinds())
        if (k.Code == code)
            return true;
    return false;
}

QList<Entry> entries(const QSqlDatabase& con, const QString& kind)
{
    QList<Entry> out;
    db::Sql q(con, QStringLiteral("SELECT ZD_Code, ZD_name FROM Info_ZD WHERE ZD_Kind=:kind ORDER BY ZD_Code"));
    q.bind(QStringLiteral(":kind"), kind).exec();
    while (q.next())
        out.append({q.value(QStringLiteral("ZD_Code")).toLongLong(), q.trimmed(QStringLiteral("ZD_name"))});
    return out;
}

QStringList names(const QSqlDatabase& con, const QString& kind)
{
    QStringList out;
    for (const Entry& e : entries(con, kind))
        out << e.Name;
    return out;
}

namespace {

// True when another entry of the same kind already holds the text; a found row gives a valid
// scalar. except leaves out the entry being renamed, and add passes -1 so that every entry counts.
bool taken(const QSqlDatabase& con, const QString& kind, const QString& name, qlonglong except)
{
    return db::scalar(con, QStringLiteral("SELECT ZD_Code FROM Info_ZD WHERE ZD_Kind=:k AND ZD_name=:n AND ZD_Code<>:c"),
                      {{QStringLiteral(":k"), kind}, {QStringLiteral(":n"), name}, {QStringLiteral(":c"), except}})
        .isValid();
}

} // namespace

Result add(const QSqlDatabase& con, const QString& kind, const QString& name)
{
    const QString n = name.trimmed();
    if (!isKind(kind))
        return Result::UnknownKind;
    if (n.isEmpty())
        return Result::EmptyName;
    // Another workstation adding the same text meanwhile: the unique key refuses the row and the
    // second round finds the text taken.
    Result r = Result::Done;
    db::transact(con, [&] {
        // r is captured by reference so the lambda's verdict outlives the transaction; returning
        // early writes nothing.
        r = taken(con, kind, n, -1) ? Result::Exists : Result::Done;
        if (r != Result::Done)
            return;
        db::Sql(con, QStringLiteral("INSERT INTO Info_ZD(ZD_Kind,ZD_name) VALUES(:aa,:ab)"))
            .bind(QStringLiteral(":aa"), kind)
            .bind(QStringLiteral(":ab"), n)
            .exec();
    });
    return r;
}

Result rename(const QSqlDatabase& con, const QString& kind, qlonglong code, const QString& name)
{
    const QString n = name.trimmed();
    if (!isKind(kind))
        return Result::UnknownKind;
    if (n.isEmpty())
        return Result::EmptyName;
    Result r = Result::Done;
    db::transact(con, [&] {
        r = taken(con, kind, n, code) ? Result::Exists : Result::Done;
        if (r != Result::Done)
            return;
        db::Sql u(con, QStringLiteral("UPDATE Info_ZD SET ZD_name=:n WHERE ZD_Code=:c AND ZD_Kind=:k"));
        u.bind(QStringLiteral(":n"), n).bind(QStringLiteral(":c"), code).bind(QStringLiteral(":k"), kind).exec();
        // A code that does not exist, or that belongs to another kind, updates no row and gives
        // NotFound, while the transaction still completes.
        if (u.rowsAffected() != 1)
            r = Result::NotFound;
    });
    return r;
}

Result remove(const QSqlDatabase& con, const QString& kind, qlonglong code)
{
    db::Sql d(con, QStringLiteral("DELETE FROM Info_ZD WHERE ZD_Code=:ab AND ZD_Kind=:k"));
    d.bind(QStringLiteral(":ab"), code).bind(QStringLiteral(":k"), kind).exec();
    // There is no isKind check here: an unknown kind simply matches no row and gives NotFound.
    return d.rowsAffected() > 0 ? Result::Done : Result::NotFound;
}

} // namespace dict
