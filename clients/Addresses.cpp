/*
 * Reads and edits the tree of address parts in PP_Addres, where each row names its parent code in
 * PP_Parent. children and hasChildren query one level at a time. addNode draws a dated code and
 * inserts inside dm's transaction, while renameNode and deleteNode change one row by code. The
 * writes go through dbfailure::done, which turns a database failure into false, or an empty code,
 * with the message in *failure.
 */
#include "clients/Addresses.h"

#include "core/IMCode.h"
#include "core/Pdm.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"


namespace addresses {

QList<Node> children(const QSqlDatabase& con, const QString& parentCode)
{
    // For parts added here the code is the date followed by a sequence, so ordering by code lists
    // them oldest first.
    db::Sql q(con, QStringLiteral("SELECT pp_code, pp_mc FROM PP_Addres WHERE PP_Parent=:p ORDER BY pp_code"));
    q.bind(QStringLiteral(":p"), parentCode.trimmed()).exec();
    QList<Node> out;
    while (q.next())
        out << Node{q.trimmed(QStringLiteral("pp_code")), q.trimmed(QStringLiteral("pp_mc"))};
    return out;
}

bool hasChildren(const QSqlDatabase& con, const QString& code)
{
    // Any row naming this parent is enough; only whether a value came back matters, not the value
    // itself.
    return db::scalar(con, QStringLiteral("SELECT 1 FROM PP_Addres WHERE PP_Parent=:p"),
                      {{QStringLiteral(":p"), code.trimmed()}})
        .isValid();
}

QString addNode(TFdm& dm, const QString& parentCode, QString* failure)
{
    QString code;
    // code is captured by reference, so the value drawn in the round that finally succeeds is the
    // one returned.
    if (!dbfailure::done("address add", QStringLiteral("添加失败！"), dm.ADOCon, [&] {
        dm.Transact([&] {
            // The server's clock, not this computer's, so every workstation draws from the same
            // day's sequence: six date digits plus the four-digit sequence make ten characters,
            // the length of kRootCode.
            const QString prefix = dm.ServerNow().toString(QStringLiteral("yyMMdd"));
            code = dm.NextCode(QStringLiteral("pp_code"), QStringLiteral("PP_Addres"), prefix, QStringLiteral("0000"));
            db::Sql(dm.ADOCon, QStringLiteral("INSERT INTO PP_Addres(pp_code,pp_mc,PP_Parent,PP_jp) VALUES(:c,:n,:p,:j)"))
                .bind(QStringLiteral(":c"), code)
                .bind(QStringLiteral(":n"), kNewName)
                .bind(QStringLiteral(":p"), parentCode.trimmed())
                .bind(QStringLiteral(":j"), PinyinCode(kNewName, 2, 255))
                .exec();
        });
    }, failure))
        return QString();
    return code;
}

bool renameNode(const QSqlDatabase& con, const QString& code, const QString& name, QString* failure)
{
    const QString text = name.trimmed();
    // An empty name returns false before any database work, so *failure is left untouched in that
    // case.
    if (text.isEmpty())
        return false;
    return dbfailure::done("address rename", QStringLiteral("操作失败！"), con, [&] {
        db::Sql(con, QStringLiteral("UPDATE PP_Addres SET pp_mc=:n, PP_jp=:j WHERE pp_code=:c"))
            .bind(QStringLiteral(":n"), text)
            .bind(QStringLiteral(":j"), PinyinCode(text, 2, 255))
            .bind(QStringLiteral(":c"), code.trimmed())
            .exec();
    }, failure);
}

bool deleteNode(const QSqlDatabase& con, const QString& code, QString* failure)
{
    return dbfailure::done("address delete", QStringLiteral("删除失败！"), con, [&] {
        db::Sql(con, QStringLiteral("DELETE FROM PP_Addres WHERE pp_code=:c")).bind(QStringLiteral(":c"), code.trimmed()).exec();
    }, failure);
}

// For example, {"A区", "B街"} becomes "A区B街"; an empty list gives an empty string.
QString joinPath(const QStringList& namesTopDown) { return namesTopDown.join(QString()); }

} // namespace addresses
