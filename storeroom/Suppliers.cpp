/*
 * Reads, checks and writes rows of the ghs supplier table for the supplier windows. nextCode
 * proposes a code through TFdm, and save draws that code again inside its transaction when a
 * supplier is added with the proposal unchanged. save returns a Result instead of throwing: an
 * empty code or name is refused before any database work, and refusals thrown inside the
 * transaction come back as its message and field. searchSql only builds SQL text and fills the
 * caller's parameter map, and the caller opens the query.
 */
#include "storeroom/Suppliers.h"

#include "core/DbFailure.h"
#include "core/IMCode.h"
#include "core/Pdm.h"
#include "platform/db/Sql.h"

#include <QStringList>

namespace {
const QString kCodePattern = QStringLiteral("000");
} // namespace

QString Suppliers::nextCode(TFdm& dm)
{
    // As client and staff codes: a deleted supplier's code is never proposed again, so that the
    // receipts naming it never pass to a new supplier.
    return dm.ProposeCode(QStringLiteral("Ghscode"), QStringLiteral("ghs"), QString(), kCodePattern);
}

// Returns nullopt when no row has the code. Only the code is trimmed; the other columns come back
// as stored.
std::optional<Supplier> Suppliers::load(const QSqlDatabase& con, const QString& code)
{
    db::Sql q(con, QStringLiteral("SELECT * FROM ghs WHERE Ghscode=:code"));
    q.bind(QStringLiteral(":code"), code).exec();
    if (!q.next())
        return std::nullopt;
    Supplier s;
    s.Ghscode = q.trimmed(QStringLiteral("Ghscode"));
    s.ghsname = q.str(QStringLiteral("ghsname"));
    s.Address = q.str(QStringLiteral("Address"));
    s.kind = q.str(QStringLiteral("kind"));
    s.Telphone = q.str(QStringLiteral("Telphone"));
    s.lxr = q.str(QStringLiteral("lxr"));
    s.tax = q.str(QStringLiteral("tax"));
    s.account = q.str(QStringLiteral("account"));
    s.jyfw = q.str(QStringLiteral("jyfw"));
    s.status = q.str(QStringLiteral("status"));
    s.zycp = q.str(QStringLiteral("zycp"));
    s.xkzCode = q.str(QStringLiteral("xkzCode"));
    s.zlrz = q.str(QStringLiteral("zlrz"));
    s.Remark = q.str(QStringLiteral("Remark"));
    return s;
}

// The checks run code first, then name, so with both empty only the code is reported and
// Field::Code is chosen for the focus.
Suppliers::Result Suppliers::save(const QSqlDatabase& con, const Supplier& s, bool adding, const QString& proposed)
{
    Result r;
    const QString code = s.Ghscode.trimmed();
    if (code.isEmpty()) {
        r.message = QStringLiteral("单位编号不能为空！");
        r.field = Field::Code;
        return r;
    }
    if (s.ghsname.trimmed().isEmpty()) {
        r.message = QStringLiteral("单位编号名称不能为空！");
        r.field = Field::Name;
        return r;
    }
    const QString sql = adding
        ? QStringLiteral("INSERT INTO ghs(Ghscode,ghsname,Address,kind,Telphone,lxr,account,tax,Remark,jp,xkzCode,"
                         "jyfw,zycp,zlrz,status) VALUES(:Ghscode,:ghsname,:Address,:kind,:Telphone,:lxr,:account,"
                         ":tax,:Remark,:jp,:xkzCode,:jyfw,:zycp,:zlrz,:status)")
        : QStringLiteral("UPDATE ghs SET ghsname=:ghsname,Address=:Address,kind=:kind,Telphone=:Telphone,lxr=:lxr,"
                         "account=:account,tax=:tax,Remark=:Remark,jp=:jp,xkzCode=:xkzCode,jyfw=:jyfw,zycp=:zycp,"
                         "zlrz=:zlrz,status=:status WHERE Ghscode=:Ghscode");
    // A savepoint when the caller has a transaction open.
    const auto refused = dbfailure::transact("supplier save", QStringLiteral("保存失败！"), con, [&] {
        // Only a new supplier carrying the code the editor proposed is drawn; a typed code skips
        // this step. A non-empty proposal means the proposed code was taken meanwhile: the Refusal
        // ends the transaction and the editor can show r.proposal.
        if (adding && code == proposed.trimmed()) {
            r.proposal = DrawProposedCode(con, QStringLiteral("Ghscode"), QStringLiteral("ghs"), kCodePattern, code);
            if (!r.proposal.isEmpty())
                throw dbfailure::Refusal{MsgCodeDrawnMeanwhile(), Field::Code};
        }
        db::Sql q(con, sql);
        q.bind(QStringLiteral(":Ghscode"), code)
            .bind(QStringLiteral(":ghsname"), s.ghsname)
            .bind(QStringLiteral(":Address"), s.Address)
            .bind(QStringLiteral(":kind"), s.kind)
            .bind(QStringLiteral(":Telphone"), s.Telphone)
            .bind(QStringLiteral(":lxr"), s.lxr)
            .bind(QStringLiteral(":account"), s.account)
            .bind(QStringLiteral(":tax"), s.tax)
            .bind(QStringLiteral(":Remark"), s.Remark)
            .bind(QStringLiteral(":jp"), PinyinCode(s.ghsname, 2, 255))
            .bind(QStringLiteral(":xkzCode"), s.xkzCode)
            .bind(QStringLiteral(":jyfw"), s.jyfw)
            .bind(QStringLiteral(":zycp"), s.zycp)
            .bind(QStringLiteral(":zlrz"), s.zlrz)
            .bind(QStringLiteral(":status"), s.status)
            .exec();
        // An UPDATE that matches no row, such as for a supplier deleted meanwhile, raises no
        // error, so zero affected rows is turned into a refusal here.
        if (!adding && q.rowsAffected() <= 0)
            throw dbfailure::Refusal{QStringLiteral("保存失败！")};
    });
    // refused holds the Refusal that left the lambda; fieldAs maps its field back to this class's
    // Field.
    if (refused) {
        r.message = refused->message;
        r.field = refused->fieldAs<Field>();
        return r;
    }
    r.ok = true;
    return r;
}

void Suppliers::remove(const QSqlDatabase& con, const QString& code)
{
    db::transact(con, [&] { DeleteCodedRow(con, QStringLiteral("ghs"), QStringLiteral("Ghscode"), code); });
}

QString Suppliers::searchSql(const QSqlDatabase& con, const QString& text, QVariantMap* params,
                             const QString& columns)
{
    QString sql = QStringLiteral("SELECT %1 FROM ghs").arg(columns);
    // Empty text adds no WHERE and no parameters, so every supplier is listed.
    if (!text.isEmpty()) {
        static const QStringList cols{"ghsname", "Address", "kind", "Telphone", "lxr", "tax", "Remark",
                                      "jp", "xkzCode", "jyfw", "zycp", "zlrz", "status"};
        QStringList terms;
        const QString pat = db::containsPattern(text);
        // Each column gets its own placeholder bound to the same pattern: the 13 columns give :t0
        // to :t12, all bound to containsPattern(text) and joined by OR, so a match in any one
        // column lists the row.
        for (int i = 0; i < cols.size(); ++i) {
            const QString p = QStringLiteral(":t%1").arg(i);
            terms << db::likeCi(con, cols[i], p);
            params->insert(p, pat);
        }
        sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" OR "));
    }
    sql += QStringLiteral(" ORDER BY Ghscode");
    return sql;
}
