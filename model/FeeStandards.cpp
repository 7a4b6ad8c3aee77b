/*
 * Reads, saves and deletes stay and boarding fee standards. names() maps a Kind to its table and
 * column names, which statements splice in as identifiers while every value goes through a bound
 * parameter. saveStandard checks the form, then inside dbfailure::transact either inserts under a
 * freshly drawn number or updates the row with that name. A Refusal thrown inside comes back from
 * transact and becomes the result's message. deleteStandard keeps any standard that a stay or
 * boarding record still names.
 */
#include "model/FeeStandards.h"

#include "core/DbFailure.h"
#include "core/Pdm.h"
#include "platform/db/Money.h"
#include "platform/db/Sql.h"

#include <QDateTime>
#include <QVariantMap>

namespace stays {
namespace {

// The column names of one kind's standards (fixed names, never from data).
struct Names {
    // name is the key that lookups, the update, the number read-back and the delete match on;
    // number orders the names list and is drawn for new rows.
    QString table, number, name, price, unit, item, itemName;
};

// Any Kind other than Stay gets the boarding names; both sets are built on first use.
const Names& names(Kind k)
{
    static const Names stay{QStringLiteral("Xt_zybz"), QStringLiteral("bzbh"), QStringLiteral("bzmc"),
                            QStringLiteral("bzDj"),    QStringLiteral("bzdw"), QStringLiteral("bzGlbm"),
                            QStringLiteral("bzGlmc")};
    static const Names boarding{QStringLiteral("Xt_CWjy"), QStringLiteral("jybh"),   QStringLiteral("jymc"),
                                QStringLiteral("jyDj"),    QStringLiteral("jydw"),   QStringLiteral("JYGlbm"),
                                QStringLiteral("JYGlmc")};
    return k == Kind::Stay ? stay : boarding;
}

using dbfailure::Refusal;

const QString kMsgSaveFailed = QStringLiteral("保存失败！");

// Binds each entry of p under its key, then collects the trimmed Proid and name of every row; no
// rows gives an empty list.
QList<Item> items(const QSqlDatabase& con, const QString& sql, const QVariantMap& p)
{
    QList<Item> out;
    db::Sql q(con, sql);
    for (auto it = p.begin(); it != p.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    while (q.next())
        out.append({q.trimmed(QStringLiteral("Proid")), q.trimmed(QStringLiteral("name"))});
    return out;
}

} // namespace

QStringList standardNames(const QSqlDatabase& con, Kind kind)
{
    const Names& n = names(kind);
    QStringList out;
    db::Sql q(con, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(n.name, n.table, n.number));
    q.exec();
    while (q.next())
        out << q.value(0).toString().trimmed();
    return out;
}

// With out null only existence is answered, which is how saveStandard makes its duplicate checks;
// the name is trimmed first and only the first matching row is read.
bool loadStandard(const QSqlDatabase& con, Kind kind, const QString& name, FeeStandard* out)
{
    const Names& n = names(kind);
    db::Sql q(con, QStringLiteral("SELECT * FROM %1 WHERE %2=:n").arg(n.table, n.name));
    q.bind(QStringLiteral(":n"), name.trimmed()).exec();
    if (!q.next())
        return false;
    if (out) {
        FeeStandard s;
        s.number = q.trimmed(n.number);
        s.name = q.trimmed(n.name);
        s.unit = q.trimmed(n.unit);
        s.price = q.money(n.price).toString();
        s.itemCode = q.trimmed(n.item);
        s.itemName = q.trimmed(n.itemName);
        if (kind == Kind::Boarding)
            s.remark = q.trimmed(QStringLiteral("Jybz"));
        *out = s;
    }
    return true;
}

// Skinid is matched through db::likeCi against db::containsPattern of "SFXM", and that pattern is
// bound as a value rather than spliced into the text.
QList<Item> chargeItems(const QSqlDatabase& con)
{
    return items(con,
                 QStringLiteral("SELECT Proid,name FROM product WHERE %1 ORDER BY Proid")
                     .arg(db::likeCi(con, QStringLiteral("Skinid"), QStringLiteral(":k"))),
                 {{QStringLiteral(":k"), db::containsPattern(QStringLiteral("SFXM"))}});
}

QList<Item> unstockedItems(const QSqlDatabase& con)
{
    // Both parameters are false, so a row whose xmkc is NULL counts as not stock-kept and is
    // listed too.
    return items(con, QStringLiteral("SELECT Proid,name FROM product WHERE COALESCE(xmkc,:f)=:aa ORDER BY Proid"),
                 {{QStringLiteral(":f"), false}, {QStringLiteral(":aa"), false}});
}

// Checks run name, duplicate, price, unit, and the first that fails returns its message with the
// field the editor should point at. A price of "0" passes; "", "-1" or text that Money::fromString
// rejects is refused.
StandardResult saveStandard(TFdm& dm, Kind kind, const FeeStandard& s, bool adding, const QString& operatorCode)
{
    StandardResult r;
    const Names& n = names(kind);
    const QSqlDatabase& con = dm.ADOCon;
    const QString name = s.name.trimmed();
    const QString exists = QStringLiteral("标准名称已经存在！");
    auto refuse = [&r](const QString& m, StandardField f) {
        r.message = m;
        r.field = f;
        return r;
    };
    if (name.isEmpty())
        return refuse(QStringLiteral("标准名称不能为空！"), StandardField::Name);
    // This early duplicate check spares a transaction. It is repeated inside the transaction,
    // since another desk may add the same name in between.
    if (adding && loadStandard(con, kind, name, nullptr))
        return refuse(exists, StandardField::Name);
    bool ok = false;
    const Money price = Money::fromString(s.price.trimmed(), &ok);
    if (!ok || s.price.trimmed().isEmpty() || price < Money())
        return refuse(kind == Kind::Stay ? QStringLiteral("住院标准有误，请填写有效的数字！")
                                         : QStringLiteral("寄养标准有误，请填写有效的数字！"),
                      StandardField::Price);
    if (s.unit.trimmed().isEmpty())
        return refuse(QStringLiteral("请选择项目！"), StandardField::Unit);
    const auto refused = dbfailure::transact("stay standard save", kMsgSaveFailed, con, [&] {
        // Taken once inside the transaction and bound as the creation time on insert or the change
        // time on update.
        const QDateTime now = dm.ServerNow();
        if (adding) {
            if (loadStandard(con, kind, name, nullptr))
                throw Refusal{exists};
            // Drawn from dm.NextCode for the kind's number column and table inside the
            // transaction, and returned in r.number.
            r.number = dm.NextCode(n.number, n.table, QString(), QStringLiteral("00"));
            db::Sql ins(con, kind == Kind::Stay
                                 ? QStringLiteral("INSERT INTO Xt_zybz(bzbh,bzmc,bzDj,bzdw,bzcj,bzczy,bzGlbm,bzGlmc)"
                                                  " VALUES(:bh,:mc,:dj,:dw,:cj,:czy,:glbm,:glmc)")
                                 : QStringLiteral("INSERT INTO Xt_CWjy(jybh,jymc,jyDj,jydw,jycj,jyczy,Jybz,JYGlbm,"
                                                  "JYGlmc) VALUES(:bh,:mc,:dj,:dw,:cj,:czy,:bz,:glbm,:glmc)"));
            ins.bind(QStringLiteral(":bh"), r.number)
                .bind(QStringLiteral(":mc"), name)
                .bind(QStringLiteral(":dj"), price)
                .bind(QStringLiteral(":dw"), s.unit.trimmed())
                .bind(QStringLiteral(":cj"), now)
                .bind(QStringLiteral(":czy"), operatorCode)
                .bind(QStringLiteral(":glbm"), s.itemCode.trimmed())
                .bind(QStringLiteral(":glmc"), s.itemName.trimmed());
            // Only the boarding statement has :bz, so the remark is bound for boarding alone.
            if (kind == Kind::Boarding)
                ins.bind(QStringLiteral(":bz"), s.remark.trimmed());
            ins.exec();
        } else {
            db::Sql upd(con, kind == Kind::Stay
                                 ? QStringLiteral("UPDATE Xt_zybz SET bzDj=:dj,bzdw=:dw,xgsj=:sj,xgczy=:czy,"
                                                  "bzGlbm=:glbm,bzGlmc=:glmc WHERE bzmc=:mc")
                                 : QStringLiteral("UPDATE Xt_CWjy SET jyDj=:dj,jydw=:dw,xgsj=:sj,xgczy=:czy,Jybz=:bz,"
                                                  "JYGlbm=:glbm,JYGlmc=:glmc WHERE jymc=:mc"));
            upd.bind(QStringLiteral(":dj"), price)
                .bind(QStringLiteral(":dw"), s.unit.trimmed())
                .bind(QStringLiteral(":sj"), now)
                .bind(QStringLiteral(":czy"), operatorCode)
                .bind(QStringLiteral(":mc"), name)
                .bind(QStringLiteral(":glbm"), s.itemCode.trimmed())
                .bind(QStringLiteral(":glmc"), s.itemName.trimmed());
            if (kind == Kind::Boarding)
                upd.bind(QStringLiteral(":bz"), s.remark.trimmed());
            upd.exec();
            // Zero rows (the standard was deleted meanwhile) or several rows sharing the name both
            // refuse the save.
            if (upd.rowsAffected() != 1)
                throw Refusal{kMsgSaveFailed};
            // The editor sends only the name, so the number of the changed row is read back for
            // the result.
            r.number = db::scalar(con, QStringLiteral("SELECT %1 FROM %2 WHERE %3=:n")
                                           .arg(n.number, n.table, n.name),
                                  {{QStringLiteral(":n"), name}})
                           .toString()
                           .trimmed();
        }
    });
    // r is reset so that no number drawn before the refusal leaks out. Only the duplicate-name
    // refusal points at the Name field; any other points at none.
    if (refused) {
        r = StandardResult();
        return refuse(refused->message, refused->message == exists ? StandardField::Name : StandardField::None);
    }
    r.ok = true;
    return r;
}

QString standardListQuery(Kind kind)
{
    const Names& n = names(kind);
    // Ordered by the creation column (bzcj or jycj), which gives oldest first.
    return QStringLiteral("SELECT * FROM %1 ORDER BY %2")
        .arg(n.table, kind == Kind::Stay ? QStringLiteral("bzcj") : QStringLiteral("jycj"));
}

// The use check runs before the existence check, so a name a record uses reports InUse. The early
// returns leave without committing, so nothing is deleted.
FeeDelete deleteStandard(const QSqlDatabase& con, Kind kind, const QString& name)
{
    const Names& n = names(kind);
    // The register whose records name the standard.
    const QString use = kind == Kind::Stay ? QStringLiteral("SELECT ZYid FROM EMP_ZY WHERE zyFee=:n LIMIT 1")
                                           : QStringLiteral("SELECT JYid FROM EMP_JY WHERE JYFee=:n LIMIT 1");
    const QVariantMap key{{QStringLiteral(":n"), name.trimmed()}};
    db::Transaction t(con);
    // One record naming the standard is enough; LIMIT 1 stops at it.
    if (db::scalar(con, use, key).isValid())
        return FeeDelete::InUse;
    if (!db::scalar(con, QStringLiteral("SELECT %1 FROM %2 WHERE %1=:n").arg(n.name, n.table), key).isValid())
        return FeeDelete::NotFound;
    db::Sql(con, QStringLiteral("DELETE FROM %1 WHERE %2=:n").arg(n.table, n.name)).bind(QStringLiteral(":n"), name.trimmed()).exec();
    t.commit();
    return FeeDelete::Deleted;
}

} // namespace stays
