/*
 * Backs the position tree (Zwjb) and the staff register (ygzl) with plain SQL through db::Sql.
 * Position reads all pass their executed query to readPositions. Edits check first and refuse
 * system defaults (sign "0" or kRootCode). They then run their statement inside a dbfailure
 * helper, which turns a database refusal into a Result carrying a message and a field. saveStaff
 * validates the required fields and then, in one transaction, draws the proposed code, checks it
 * is not taken, stamps the server time and inserts or updates. The grid lists share staffColumns,
 * and doctors and service staff are found by a contains-match on the position code.
 */
#include "model/Staff.h"

#include "core/IMCode.h"
#include "core/Pdm.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"

#include <QSqlQuery>
#include <QSqlQueryModel>

namespace staff {

namespace {

// The same pattern goes to ProposeCode and to DrawProposedCode, so the code the editor proposes
// and the code saveStaff draws follow one rule.
const QString kCodePattern = QStringLiteral("000");

// ok stays false. An empty message is allowed (renamePosition uses it for a blank name), and field
// tells the window which box gets the focus.
Result refuse(const QString& message, Field field = Field::None)
{
    Result r;
    r.message = message;
    r.field = field;
    return r;
}

// ok is set and code carries what was made or saved back to the window.
Result done(const QString& code = QString())
{
    Result r;
    r.ok = true;
    r.code = code;
    return r;
}

// Used only with "SELECT 1 …" queries, so any first row counts as found; a missing row gives an
// invalid QVariant from scalar.
bool exists(const QSqlDatabase& con, const QString& sql, const QVariantMap& params)
{
    return db::scalar(con, sql, params).isValid();
}

// Reads the database's own clock through the dialect's now expression, so zjsj/xgsj do not depend
// on the workstation's clock.
QDateTime serverNow(const QSqlDatabase& con)
{
    return db::dateTimeFrom(
        db::scalar(con, QStringLiteral("SELECT %1 FROM ver").arg(db::dialectFor(con).nowExpr())));
}

// Consumes an already executed query to its end; depth comes from leve.
QList<Position> readPositions(db::Sql& q)
{
    QList<Position> out;
    while (q.next()) {
        Position p;
        p.code = q.trimmed(QStringLiteral("kinid"));
        p.name = q.trimmed(QStringLiteral("kindname"));
        p.sign = q.trimmed(QStringLiteral("sign"));
        p.depth = q.toInt(QStringLiteral("leve"));
        out << p;
    }
    return out;
}

// The mark may appear anywhere in ygzw, sorted by yggh. A position code ends with its ancestors'
// codes, so staff on any position below one whose code holds the mark are included too.
QList<Member> staffByMark(const QSqlDatabase& con, const QString& mark)
{
    db::Sql q(con, QStringLiteral("SELECT yggh, ygxm FROM ygzl WHERE ") + db::likeCi(con, QStringLiteral("ygzw"), QStringLiteral(":zw"))
                       + QStringLiteral(" ORDER BY yggh"));
    q.bind(QStringLiteral(":zw"), db::containsPattern(mark)).exec();
    QList<Member> out;
    while (q.next())
        out << Member{q.trimmed(QStringLiteral("yggh")), q.trimmed(QStringLiteral("ygxm"))};
    return out;
}

} // namespace

// ---------------------------------------------------------------- position tree

QList<Position> childPositions(const QSqlDatabase& con, const QString& parentCode)
{
    // The parent code is compared trimmed; top-level positions carry kRootCode as their Parent.
    // ORDER BY id gives creation order because ids grow with each insert.
    db::Sql q(con, QStringLiteral("SELECT kinid, kindname, sign, leve FROM Zwjb WHERE Parent=:p ORDER BY id"));
    q.bind(QStringLiteral(":p"), parentCode.trimmed()).exec();
    return readPositions(q);
}

// A leaf is a kinid that no row names as its Parent; this includes a freshly added position, which
// has no children yet.
QList<Position> leafPositions(const QSqlDatabase& con)
{
    // Rows without a parent must not empty the list (NOT IN over a NULL matches nothing).
    db::Sql q(con, QStringLiteral("SELECT kinid, kindname, sign, leve FROM Zwjb WHERE kinid NOT IN"
                                  " (SELECT Parent FROM Zwjb WHERE Parent IS NOT NULL) ORDER BY id"));
    q.exec();
    return readPositions(q);
}

bool positionHasChildren(const QSqlDatabase& con, const QString& code)
{
    // Direct children only: Parent must equal the code, unlike the branch-wide LIKE in
    // staffOfPosition.
    return exists(con, QStringLiteral("SELECT 1 FROM Zwjb WHERE Parent=:p"), {{QStringLiteral(":p"), code.trimmed()}});
}

bool positionHasStaff(const QSqlDatabase& con, const QString& code)
{
    // Exact match on ygzw, so staff on a position further down the branch do not count here.
    return exists(con, QStringLiteral("SELECT 1 FROM ygzl WHERE ygzw=:p"), {{QStringLiteral(":p"), code.trimmed()}});
}

QString nextPositionCode(const QSqlDatabase& con, const QString& parentCode)
{
    // Takes the current greatest id, not one above it. With a greatest id of 12 and parent
    // "0003ZWJB" the code is "0012" + "0003ZWJB" = "00120003ZWJB". An empty table gives NULL, read
    // as 0, so the code is "0000ZWJB". Ids above 9999 give more than four digits, since 4 is only
    // the minimum width.
    const QVariant max = db::scalar(con, QStringLiteral("SELECT MAX(id) AS bh FROM Zwjb"));
    const qlonglong bh = (max.isValid() && !max.isNull()) ? max.toLongLong() : 0;
    return QStringLiteral("%1").arg(bh, 4, 10, QLatin1Char('0')) + parentCode.trimmed();
}

// The staff check concerns the parent itself and runs before the transaction. Reading MAX(id) and
// inserting share one transaction, so the code is drawn against the rows that transaction sees.
// The literal '1' marks the row as added by a user.
Result addPosition(const QSqlDatabase& con, const QString& parentCode, int depth, bool checkStaff)
{
    const QString parent = parentCode.trimmed();
    if (checkStaff && positionHasStaff(con, parent))
        return refuse(QStringLiteral("当前目录已经存在员工资料,不能再添加子目录！"));
    QString code;
    const auto refused = dbfailure::attempt("position add", QStringLiteral("添加失败！"), con, [&] {
        db::transact(con, [&] {
            code = nextPositionCode(con, parent);
            db::Sql(con, QStringLiteral("INSERT INTO Zwjb(kindname,kinid,Parent,sign,leve) VALUES(:n,:k,:p,'1',:l)"))
                .bind(QStringLiteral(":n"), kNewPositionName)
                .bind(QStringLiteral(":k"), code)
                .bind(QStringLiteral(":p"), parent)
                .bind(QStringLiteral(":l"), depth)
                .exec();
        });
    });
    // The database refusal's message and field (via fieldAs) become the Result; code stays empty.
    if (refused)
        return refuse(refused->message, refused->fieldAs<Field>());
    return done(code);
}

// A blank name refuses with an empty message, so the caller shows nothing and only restores the
// stored name. Untrimmed input such as "  护士 " is saved as "护士".
Result renamePosition(const QSqlDatabase& con, const QString& code, const QString& sign, const QString& name)
{
    if (sign.trimmed() == QLatin1String("0") || code.trimmed() == kRootCode)
        return refuse(QStringLiteral("系统默认的目录不能被修改！"));
    const QString text = name.trimmed();
    if (text.isEmpty())
        return refuse(QString());
    // Refused, the tree goes back to the stored name.
    const auto refused = dbfailure::attempt("position rename", QStringLiteral("操作失败！"), con, [&] {
        db::Sql(con, QStringLiteral("UPDATE Zwjb SET kindname=:n WHERE kinid=:k"))
            .bind(QStringLiteral(":n"), text)
            .bind(QStringLiteral(":k"), code.trimmed())
            .exec();
    });
    if (refused)
        return refuse(refused->message, refused->fieldAs<Field>());
    // The trimmed code is returned so the caller can find the renamed node.
    return done(code.trimmed());
}

// The checks run in this order and the first one that fails decides the message: system default,
// then child positions, then staff on the position itself.
Result checkPositionDeletable(const QSqlDatabase& con, const QString& code, const QString& sign)
{
    if (sign.trimmed() == QLatin1String("0") || code.trimmed() == kRootCode)
        return refuse(QStringLiteral("系统默认的目录不能被删除！"));
    if (positionHasChildren(con, code))
        return refuse(QStringLiteral("请删除当前目录下的分类！"));
    if (positionHasStaff(con, code))
        return refuse(QStringLiteral("请删除列表的员工信息后再删除此目录！"));
    return done(code.trimmed());
}

// Checks nothing itself; it relies on checkPositionDeletable having passed. The return value and
// *failure come straight from dbfailure::done.
bool deletePosition(const QSqlDatabase& con, const QString& code, QString* failure)
{
    return dbfailure::done("position delete", QStringLiteral("删除失败！"), con, [&] {
        db::Sql(con, QStringLiteral("DELETE FROM Zwjb WHERE kinid=:k")).bind(QStringLiteral(":k"), code.trimmed()).exec();
    }, failure);
}

// ---------------------------------------------------------------- staff

bool loadStaff(const QSqlDatabase& con, const QString& code, StaffMember* out)
{
    // Every column is read, but only the ones copied below reach StaffMember.
    db::Sql q(con, QStringLiteral("SELECT * FROM ygzl WHERE yggh=:g"));
    q.bind(QStringLiteral(":g"), code.trimmed()).exec();
    // No row leaves *out untouched.
    if (!q.next())
        return false;
    StaffMember m;
    m.code = q.trimmed(QStringLiteral("yggh"));
    m.name = q.trimmed(QStringLiteral("ygxm"));
    m.position = q.trimmed(QStringLiteral("ygzw"));
    m.sex = q.trimmed(QStringLiteral("ygxb"));
    const QDateTime birth = q.dateTime(QStringLiteral("ygsr"));
    // A NULL or unreadable ygsr becomes an invalid QDate, which StaffMember takes to mean no birth
    // date.
    m.birth = birth.isValid() ? birth.date() : QDate();
    m.address = q.trimmed(QStringLiteral("lxdz"));
    m.mobile = q.trimmed(QStringLiteral("ygphone"));
    m.phone = q.trimmed(QStringLiteral("ygtel"));
    m.education = q.trimmed(QStringLiteral("ygxl"));
    m.pinyin = q.trimmed(QStringLiteral("ygjp"));
    m.state = q.trimmed(QStringLiteral("dqzt"));
    m.note = q.trimmed(QStringLiteral("ygbz"));
    *out = m;
    return true;
}

QString namePinyin(const QString& name) { return PinyinCode(name, 1, 255); }

QString proposeStaffCode(TFdm& dm)
{
    // Same column, table and pattern that saveStaff passes to DrawProposedCode.
    return dm.ProposeCode(QStringLiteral("yggh"), QStringLiteral("ygzl"), QString(), kCodePattern);
}

Result saveStaff(const QSqlDatabase& con, const StaffMember& m, bool adding, const QString& operatorCode,
                 const QString& proposed)
{
    // These checks run before any database work. Their order decides which box gets the focus when
    // several are empty: code first, then name, then position.
    const QString code = m.code.trimmed();
    if (code.isEmpty())
        return refuse(QStringLiteral("工号不能为空！"), Field::Code);
    if (m.name.trimmed().isEmpty())
        return refuse(QStringLiteral("姓名不能为空！"), Field::Name);
    if (m.position.trimmed().isEmpty())
        return refuse(QStringLiteral("职务级别不能为空！"), Field::Position);
    const QString taken = QStringLiteral("员工工号已存在！");
    // Another workstation saving the same code in between: the unique key refuses the row and
    // the second round finds the code taken.
    QString proposal;
    const auto refused = dbfailure::transact("staff save", QStringLiteral("保存失败！"), con, [&] {
        // The code is drawn only when adding with exactly the proposed code. An empty result lets
        // the save go on; a non-empty one refuses with MsgCodeDrawnMeanwhile and is handed back
        // through r.proposal.
        if (adding && code == proposed.trimmed()) {
            proposal = DrawProposedCode(con, QStringLiteral("yggh"), QStringLiteral("ygzl"), kCodePattern, code);
            if (!proposal.isEmpty())
                throw dbfailure::Refusal{MsgCodeDrawnMeanwhile(), Field::Code};
        }
        // Only adding checks for a taken code; an update addresses the existing row by yggh.
        if (adding && exists(con, QStringLiteral("SELECT 1 FROM ygzl WHERE yggh=:g"), {{QStringLiteral(":g"), code}}))
            throw dbfailure::Refusal{taken, Field::Code};
        // One server time per save, bound as :sj to zjsj on insert or to xgsj on update.
        const QDateTime now = serverNow(con);
        // The insert names zjr/zjsj and ygStatus, the update xgr/xgsj; ygStatus is never touched
        // by an update.
        db::Sql q(con, adding ? QStringLiteral("INSERT INTO ygzl(yggh,ygxm,ygzw,ygxb,lxdz,ygxl,ygphone,ygtel,ygjp,ygbz,dqzt,"
                                               "zjr,zjsj,ygsr,ygStatus) VALUES (:yggh,:ygxm,:ygzw,:ygxb,:lxdz,:ygxl,"
                                               ":ygphone,:ygtel,:ygjp,:ygbz,:dqzt,:op,:sj,:ygsr,:st)")
                              : QStringLiteral("UPDATE ygzl SET ygxm=:ygxm,ygzw=:ygzw,ygxb=:ygxb,dqzt=:dqzt,lxdz=:lxdz,"
                                               "ygxl=:ygxl,ygsr=:ygsr,ygphone=:ygphone,ygtel=:ygtel,ygjp=:ygjp,ygbz=:ygbz,"
                                               "xgr=:op,xgsj=:sj WHERE yggh=:yggh"));
        q.bind(QStringLiteral(":yggh"), code)
            .bind(QStringLiteral(":ygxm"), m.name.trimmed())
            .bind(QStringLiteral(":ygzw"), m.position.trimmed())
            .bind(QStringLiteral(":ygxb"), m.sex.trimmed())
            .bind(QStringLiteral(":lxdz"), m.address.trimmed())
            .bind(QStringLiteral(":ygxl"), m.education.trimmed())
            .bind(QStringLiteral(":ygphone"), m.mobile.trimmed())
            .bind(QStringLiteral(":ygtel"), m.phone.trimmed())
            .bind(QStringLiteral(":ygjp"), m.pinyin.trimmed())
            .bind(QStringLiteral(":ygbz"), m.note.trimmed())
            .bind(QStringLiteral(":dqzt"), m.state.trimmed())
            .bind(QStringLiteral(":op"), operatorCode)
            .bind(QStringLiteral(":sj"), now);
        // An invalid birth date is stored as NULL rather than as an empty date.
        if (m.birth.isValid())
            q.bind(QStringLiteral(":ygsr"), m.birth);
        else
            q.bindNull(QStringLiteral(":ygsr"));
        // :st exists only in the INSERT text, so it is bound only when adding.
        if (adding)
            q.bind(QStringLiteral(":st"), QStringLiteral("闲"));
        q.exec();
        // Zero rows updated means no row with this code exists any more, so the save is refused.
        if (!adding && q.rowsAffected() == 0)
            throw dbfailure::Refusal{QStringLiteral("保存失败！")};   // the row is gone meanwhile
    });
    // proposal is copied on every refusal; it is empty unless DrawProposedCode returned a new
    // code.
    if (refused) {
        Result r = refuse(refused->message, refused->fieldAs<Field>());
        r.proposal = proposal;
        return r;
    }
    return done(code);
}

// The code goes to DeleteCodedRow as given, while the Result carries it trimmed.
Result deleteStaff(const QSqlDatabase& con, const QString& code)
{
    const auto refused = dbfailure::transact("staff delete", QStringLiteral("删除失败！"), con, [&] {
        // The bills and records that name this staff code stay: it is never proposed again.
        DeleteCodedRow(con, QStringLiteral("ygzl"), QStringLiteral("yggh"), code);
    });
    if (refused)
        return refuse(refused->message, refused->fieldAs<Field>());
    return done(code.trimmed());
}

// Both grid queries select this list, so the grid's column order follows it.
QString staffColumns()
{
    return QStringLiteral("yggh,ygxm,ygxb,ygsr,lxdz,ygzy,ygxl,ygphone,ygtel,ygks,ygzw,dqzt,ygbz,zjr,zjsj,xgr,xgsj");
}

// Code, name and pinyin each get their own placeholder bound to the same contains-pattern. A blank
// text adds no WHERE and lists all staff, ordered by creation time and then code.
void searchStaff(const QSqlDatabase& con, QSqlQueryModel* model, const QString& text)
{
    const QString t = text.trimmed();
    QString sql = QStringLiteral("SELECT ") + staffColumns() + QStringLiteral(" FROM ygzl");
    QVariantMap params;
    if (!t.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + db::likeCi(con, QStringLiteral("yggh"), QStringLiteral(":a")) + QStringLiteral(" OR ")
               + db::likeCi(con, QStringLiteral("ygxm"), QStringLiteral(":b")) + QStringLiteral(" OR ")
               + db::likeCi(con, QStringLiteral("ygjp"), QStringLiteral(":c"));
        for (const char* p : {":a", ":b", ":c"})
            params.insert(QLatin1String(p), db::containsPattern(t));
    }
    sql += QStringLiteral(" ORDER BY zjsj, yggh");
    db::fillModel(con, model, sql, params);
}

// A contains-match on ygzw covers a whole branch. For example, staff on "00070003ZWJB" contain
// "0003ZWJB" and are listed under it. Root or a blank code applies no filter.
void staffOfPosition(const QSqlDatabase& con, QSqlQueryModel* model, const QString& positionCode)
{
    const QString code = positionCode.trimmed();
    QString sql = QStringLiteral("SELECT ") + staffColumns() + QStringLiteral(" FROM ygzl");
    QVariantMap params;
    if (!code.isEmpty() && code != kRootCode) {
        sql += QStringLiteral(" WHERE ") + db::likeCi(con, QStringLiteral("ygzw"), QStringLiteral(":zw"));
        params.insert(QStringLiteral(":zw"), db::containsPattern(code));
    }
    sql += QStringLiteral(" ORDER BY zjsj, yggh");
    db::fillModel(con, model, sql, params);
}

// Both lists come from staffByMark, sorted by staff code.
QList<Member> doctors(const QSqlDatabase& con) { return staffByMark(con, kDoctorMark); }
QList<Member> serviceStaff(const QSqlDatabase& con) { return staffByMark(con, kServiceMark); }

} // namespace staff
