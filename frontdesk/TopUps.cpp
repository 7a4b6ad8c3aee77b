/*
 * Checks and books three front-desk card operations: a prepaid top-up that credits a client's
 * stored-value balance, a count top-up that adds uses of an item to a client's package (optionally
 * paid from that balance), and a points adjustment. Each save runs in a fixed order. It first
 * checks the operator's right. Then a check function parses the typed fields into a Result or
 * refuses with a message and the field to focus. Then saveChecked runs the operation's writes in
 * one transaction, after drawing the server time and a dated number. A Refusal thrown by the
 * writes comes back as a refused Result; the read-only functions feed the forms' lookups and
 * lists.
 */
#include "frontdesk/TopUps.h"

#include "core/Pdm.h"
#include "core/RightNames.h"
#include "core/Session.h"
#include "frontdesk/Checkout.h"
#include "model/StockQuantity.h"
#include "core/DbFailure.h"
#include "db/LockOrder.h"
#include "platform/db/Locks.h"
#include "platform/db/Sql.h"

#include <QSqlQueryModel>

namespace topups {

namespace {

using dbfailure::Refusal;

// Builds a Result with only a message and a field; ok stays false, so saveChecked passes it
// straight back without opening a transaction.
Result refuse(const QString& message, Field field)
{
    Result r;
    r.message = message;
    r.field = field;
    return r;
}

// An amount typed at a top-up: a plain decimal with at most two decimals, up to the largest
// amount either way (the parser's own limit). "60.005" is refused, not rounded to 60.01.
Money typedAmount(const QString& text, bool* ok)
{
    qint64 cents = 0;
    *ok = stock::parseDecimal(text, 2, &cents, false);
    // On a parse failure the default Money is returned, so callers must test *ok rather than the
    // value.
    return *ok ? Money::fromCents(cents) : Money();
}

bool clientExists(const QSqlDatabase& con, const QString& clientId)
{
    // An empty result gives an invalid QVariant, which reads here as no such client.
    return db::scalar(con, QStringLiteral("SELECT Empid FROM Emp_jbzl WHERE Empid=:aa LIMIT 1"),
                      {{QStringLiteral(":aa"), clientId}})
        .isValid();
}

// The checks that both top-ups start with: the client, then the amount received (into r).
bool checkClientAndReceived(const QSqlDatabase& con, const QString& clientId, const QString& receivedText, Result* r)
{
    // The empty test comes first so that a blank id never reaches the query; both the test and the
    // lookup use the trimmed id.
    if (clientId.trimmed().isEmpty()) {
        *r = refuse(QStringLiteral("充值的客户信息不存在！"), Field::Card);
        return false;
    }
    if (!clientExists(con, clientId.trimmed())) {
        *r = refuse(QStringLiteral("客户信息不存在,充值失败！"), Field::Card);
        return false;
    }
    bool ok = false;
    // The amount is stored before ok is tested, but a refusal replaces the whole Result, so
    // nothing parsed so far survives a failure.
    r->received = typedAmount(receivedText, &ok);
    if (!ok) {
        *r = refuse(QStringLiteral("实收金额有误！"), Field::Received);
        return false;
    }
    return true;
}

// A whole number as typed in "卡内充次：": digits with an optional leading minus.
bool parseUses(const QString& text, int* out)
{
    const QString t = text.trimmed();
    bool ok = false;
    // Parses the trimmed text in base 10: "12" gives 12 and "-3" gives -3. Empty text, "1.5" or a
    // value beyond int fails and leaves *out untouched.
    const int n = t.toInt(&ok, 10);
    if (!ok)
        return false;
    *out = n;
    return true;
}

// Trimmed text, empty rather than NULL.
QString nonNull(const QString& text)
{
    const QString t = text.trimmed();
    // A null string stays null after trimming, so it is swapped for an empty one; the column then
    // receives '' rather than NULL.
    return t.isNull() ? QStringLiteral("") : t;
}

// Writes one EMP_Cz row. The same time goes into CzCreated, Czrjsj and Czjbsj, and Czjbbc is
// always "*".
void insertTopUp(const QSqlDatabase& con, const QString& number, const QString& clientId, Money received,
                 Money credited, const QDateTime& time, const Session& s, const QString& remark,
                 const QString& staff, const QString& method, bool withMethod)
{
    QString sql = QStringLiteral("INSERT INTO EMP_Cz(Czdh,CzHyId,Czssje,Czczje,CzCreated,CzUser,CzRemark,Czbm,CZsyd,"
                                 "Czrjsj,Czjbsj,Czjbbc%1) VALUES(:Czdh,:CzHyId,:Czssje,:Czczje,:CzCreated,:CzUser,"
                                 ":CzRemark,:Czbm,:CZsyd,:Czrjsj,:Czjbsj,:Czjbbc%2)");
    // %1 and %2 receive either the CZfs column and its parameter or two empty strings, which keeps
    // the column list and the value list in step.
    sql = sql.arg(withMethod ? QStringLiteral(",CZfs") : QString(), withMethod ? QStringLiteral(",:CZfs") : QString());
    db::Sql q(con, sql);
    q.bind(QStringLiteral(":Czdh"), number)
        .bind(QStringLiteral(":CzHyId"), clientId)
        .bind(QStringLiteral(":Czssje"), received)
        .bind(QStringLiteral(":Czczje"), credited)
        .bind(QStringLiteral(":CzCreated"), time)
        .bind(QStringLiteral(":CzUser"), s.OperatorCode)
        .bind(QStringLiteral(":CzRemark"), remark)
        .bind(QStringLiteral(":Czbm"), nonNull(staff))
        .bind(QStringLiteral(":CZsyd"), s.StationCode)
        .bind(QStringLiteral(":Czrjsj"), time)
        .bind(QStringLiteral(":Czjbsj"), time)
        .bind(QStringLiteral(":Czjbbc"), QStringLiteral("*"));
    if (withMethod)
        q.bind(QStringLiteral(":CZfs"), nonNull(method));
    q.exec();
}

// The writes of a checked card operation in one transaction, the time and the number (the
// prefix, the date and four digits) drawn first, then `write` with the result so far. A Refusal
// thrown by `write` or a database failure rolls everything back; a lost connection is thrown on.
template <class Write>
Result saveChecked(TFdm& dm, Result r, const QString& numberField, const QString& table, const QString& prefix,
                   const QString& failure, const QString& success, Write&& write)
{
    // A check that already refused is returned as it is: no transaction is opened and no number is
    // drawn.
    if (!r.ok)
        return r;
    // Any Refusal or database failure raised inside the lambda ends up in `refused`, and the
    // transaction's writes are rolled back.
    const std::optional<Refusal> refused = dbfailure::attempt("top-up", failure, dm.ADOCon, [&] {
        db::transact(dm.ADOCon, [&] {
            // The time comes from the server, not the desk's clock, and it is read before the
            // number because the number's date part is taken from it.
            r.time = dm.ServerNow(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // The number is the prefix, then the yyMMdd of r.time, then four digits shaped by the
            // "0000" pattern.
            r.number = dm.NextCode(numberField, table, prefix + r.time.toString(QStringLiteral("yyMMdd")),
                                   QStringLiteral("0000"));
            write(r);
        });
    });
    // fieldAs maps the Refusal's stored field back to this file's Field, so the form can focus the
    // right box.
    if (refused)
        return refuse(refused->message, refused->fieldAs<Field>());
    // ok and the success message are set only after the transaction has returned; the Result also
    // carries the drawn time and number back to the caller.
    r.ok = true;
    r.message = success;
    return r;
}

// A top-up: an "CZ" number in EMP_Cz.
template <class Write>
Result saveTopUp(TFdm& dm, const Result& checked, Write&& write)
{
    return saveChecked(dm, checked, QStringLiteral("Czdh"), QStringLiteral("EMP_Cz"), QStringLiteral("CZ"),
                       QStringLiteral("储值失败！"), QStringLiteral("储值成功！"), std::forward<Write>(write));
}

} // namespace

// Gives the default Money for any text that is not a valid amount, so a form can show a value
// while the user is still typing.
Money amountOrZero(const QString& text)
{
    bool ok = false;
    const Money m = typedAmount(text, &ok);
    return ok ? m : Money();
}

bool findByCard(const QSqlDatabase& con, const QString& card, CardClient* out)
{
    // An empty card returns false without a query. When out is null, only whether the card exists
    // is reported.
    const QString c = card.trimmed();
    if (c.isEmpty())
        return false;
    // A client whose level row is missing is still found; the level then shows empty.
    db::Sql q(con, QStringLiteral("SELECT e.Empid, e.Empname, e.EmpSex, e.Empje, z.zkfsmc FROM Emp_jbzl e"
                                  " LEFT JOIN zkfs z ON z.zkfsbm=e.Empdj WHERE e.EmpCard=:aa"));
    q.bind(QStringLiteral(":aa"), c).exec();
    if (!q.next())
        return false;
    if (out) {
        out->id = q.trimmed(QStringLiteral("Empid"));
        out->name = q.trimmed(QStringLiteral("Empname"));
        out->sex = q.trimmed(QStringLiteral("EmpSex"));
        out->level = q.trimmed(QStringLiteral("zkfsmc"));
        out->balance = q.money(QStringLiteral("Empje"));
    }
    return true;
}

// Tries an exact match on the card or client code first, then a contains search over the code,
// name, both phones and the card. LIMIT 2 is enough to tell one match from several.
Lookup findPointsClient(const QSqlDatabase& con, const QString& text, PointsClient* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Lookup::None;
    // A second row means Several, and then out is not written; only a single match is copied out.
    auto take = [&](db::Sql& q) {
        if (!q.next())
            return Lookup::None;
        PointsClient c;
        c.id = q.trimmed(QStringLiteral("Empid"));
        c.code = q.trimmed(QStringLiteral("Empcode"));
        c.name = q.trimmed(QStringLiteral("Empname"));
        c.points = q.money(QStringLiteral("Empjf"));
        if (q.next())
            return Lookup::Several;
        if (out)
            *out = c;
        return Lookup::Found;
    };
    // A card number or client code typed in full names its client.
    {
        db::Sql q(con, QStringLiteral("SELECT Empid, Empcode, Empname, Empjf FROM Emp_jbzl WHERE EmpCard=:a OR Empcode=:b"
                                      " ORDER BY Empid LIMIT 2"));
        q.bind(QStringLiteral(":a"), t).bind(QStringLiteral(":b"), t).exec();
        const Lookup l = take(q);
        // The partial search runs only when the exact lookup found nothing. A full card number
        // therefore wins even if its digits also appear in other clients' phones.
        if (l != Lookup::None)
            return l;
    }
    const QString sql = QStringLiteral("SELECT Empid, Empcode, Empname, Empjf FROM Emp_jbzl WHERE %1 OR %2 OR %3 OR %4 OR %5"
                                       " ORDER BY Empid LIMIT 2")
                            .arg(db::likeCi(con, QStringLiteral("Empcode"), QStringLiteral(":p1")),
                                 db::likeCi(con, QStringLiteral("Empname"), QStringLiteral(":p2")),
                                 db::likeCi(con, QStringLiteral("EmpPhone"), QStringLiteral(":p3")),
                                 db::likeCi(con, QStringLiteral("Emptel"), QStringLiteral(":p4")),
                                 db::likeCi(con, QStringLiteral("EmpCard"), QStringLiteral(":p5")));
    db::Sql q(con, sql);
    // One contains-pattern is bound to all five parameters. likeCi builds the case-insensitive
    // comparison suited to the connection's database.
    const QString p = db::containsPattern(t);
    for (const char* name : {":p1", ":p2", ":p3", ":p4", ":p5"})
        q.bind(QString::fromLatin1(name), p);
    q.exec();
    return take(q);
}

QList<CountItem> countItems(const QSqlDatabase& con)
{
    QList<CountItem> items;
    // The chosen Proid is read again under a row lock in saveCount, so an item deleted after this
    // list was built is refused there.
    db::Sql q(con, QStringLiteral("SELECT Proid, name FROM product WHERE xmkc=:aa AND xmJC=:ab ORDER BY Proid"));
    q.bind(QStringLiteral(":aa"), false).bind(QStringLiteral(":ab"), true).exec();
    while (q.next())
        items.append({q.trimmed(QStringLiteral("Proid")), q.trimmed(QStringLiteral("name"))});
    return items;
}

QStringList paymentMethodNames(const QSqlDatabase& con)
{
    QStringList names;
    db::Sql q(con, QStringLiteral("SELECT Fkfsmc FROM Fkfs ORDER BY fkfspl, FKbm"));
    q.exec();
    while (q.next())
        names << q.trimmed(QStringLiteral("Fkfsmc"));
    return names;
}

QStringList staffEntries(const QSqlDatabase& con)
{
    // Starts with an empty entry so that the staff box can be left blank; insertTopUp then stores
    // '' in Czbm.
    QStringList codes{QString()};
    db::Sql q(con, QStringLiteral("SELECT yggh FROM ygzl ORDER BY yggh"));
    q.exec();
    while (q.next())
        codes << q.trimmed(QStringLiteral("yggh"));
    return codes;
}

void loadCountBalances(const QSqlDatabase& con, QSqlQueryModel* model, const QString& clientId)
{
    db::Sql q(con, QStringLiteral("SELECT JcXmbm, JcXmmc, JcXmcm FROM Emp_JcXm WHERE Jckhid=:id ORDER BY JcXmbm"));
    q.bind(QStringLiteral(":id"), clientId).exec();
    // The model takes over the executed query; fetching until canFetchMore is false loads every
    // row, so rowCount is complete before the view shows it.
    model->setQuery(q.release());
    while (model->canFetchMore())
        model->fetchMore();
    model->setHeaderData(0, Qt::Horizontal, QStringLiteral("项目编码"));
    model->setHeaderData(1, Qt::Horizontal, QStringLiteral("项目名称"));
    model->setHeaderData(2, Qt::Horizontal, QStringLiteral("可用次数"));
}

// ---- prepaid top-up ----

QString msgBalanceOutOfRange() { return QStringLiteral("充值后卡内余额超出允许范围,充值失败！"); }
QString msgPointsOutOfRange() { return QStringLiteral("调整后客户积分超出允许范围,操作失败！"); }

// The received amount is only parsed, so zero is accepted; the credit must be a valid amount and
// not zero.
Result checkPrepaid(const QSqlDatabase& con, const PrepaidInput& in)
{
    Result r;
    if (!checkClientAndReceived(con, in.clientId, in.receivedText, &r))
        return r;
    bool ok = false;
    r.credited = typedAmount(in.creditedText, &ok);
    if (!ok)
        return refuse(QStringLiteral("卡内充值有误！"), Field::Credited);
    if (r.credited.isZero())
        return refuse(QStringLiteral("卡内充值不能为零！"), Field::Credited);
    // Bonus is the credit beyond what was paid: received 500.00 and credited 600.00 give a bonus
    // of 100.00. A credit below what was received gives a negative bonus.
    r.bonus = r.credited - r.received;
    r.ok = true;
    return r;
}

Result savePrepaid(TFdm& dm, const Session& s, const PrepaidInput& in)
{
    // The right is checked before any database read, so an operator without it sees only the
    // rights message.
    if (!s.Rights.has(rights::kPrepaidTopUp))
        return refuse(rights::kMsgNoRight, Field::None);
    const QSqlDatabase con = dm.ADOCon;
    const QString id = in.clientId.trimmed();
    return saveTopUp(dm, checkPrepaid(con, in), [&](const Result& r) {
        // The credit and the check that the balance stays an amount are one statement: a
        // balance beyond what every amount column and the checkout can carry is never booked.
        db::Sql upd(con, QStringLiteral("UPDATE Emp_jbzl SET Empje=ROUND(COALESCE(Empje,0)+:ab,2) WHERE Empid=:aa"
                                        " AND ABS(ROUND(COALESCE(Empje,0)+:ab2,2))<=:max"));
        upd.bind(QStringLiteral(":ab"), r.credited)
            .bind(QStringLiteral(":aa"), id)
            .bind(QStringLiteral(":ab2"), r.credited)
            .bind(QStringLiteral(":max"), Money::fromCents(Money::kMaxCents))
            .exec();
        // No row changed means either that the client is gone or that the new balance would leave
        // the allowed range. The extra lookup tells the two apart so that the right message and
        // field are shown. Because ABS is used, a negative credit may drive the balance below
        // zero, as long as the result stays within the maximum either way.
        if (upd.rowsAffected() != 1) {
            if (clientExists(con, id))
                throw Refusal{msgBalanceOutOfRange(), Field::Credited};
            throw Refusal{QStringLiteral("客户信息不存在,充值失败！"), Field::Card};
        }
        // A prepaid row has no CZfs column; its remark is kPrepaidRemark.
        insertTopUp(con, r.number, id, r.received, r.credited, r.time, s, kPrepaidRemark, in.staff, QString(), false);
    });
}

// ---- count top-up ----

bool paidByCard(const CountInput& in) { return in.method.trimmed() == checkout::kCardName; }

QString msgCardShort() { return QStringLiteral("储值卡余额不足，充值失败！"); }
QString msgItemGone() { return QStringLiteral("充值项目不存在,充值失败！"); }

// Checks run in a fixed order: client, received, uses, item, then the card rule. The first failure
// decides which field is focused. A negative uses count is accepted; zero is not.
Result checkCount(const QSqlDatabase& con, const CountInput& in)
{
    Result r;
    if (!checkClientAndReceived(con, in.clientId, in.receivedText, &r))
        return r;
    if (!parseUses(in.usesText, &r.uses))
        return refuse(QStringLiteral("卡内充次有误！"), Field::Uses);
    if (r.uses == 0)
        return refuse(QStringLiteral("卡内充次不能为零！"), Field::Uses);
    if (in.itemCode.trimmed().isEmpty())
        return refuse(QStringLiteral("请选择充值项目！"), Field::Item);
    // When paying by card, a negative received amount is refused, because the debit would then add
    // to the balance.
    if (paidByCard(in) && r.received < Money())
        return refuse(QStringLiteral("实收金额有误！"), Field::Received);
    r.ok = true;
    return r;
}

Result saveCount(TFdm& dm, const Session& s, const CountInput& in)
{
    if (!s.Rights.has(rights::kCountTopUp))
        return refuse(rights::kMsgNoRight, Field::None);
    const QSqlDatabase con = dm.ADOCon;
    const QString id = in.clientId.trimmed();
    const QString item = in.itemCode.trimmed();
    return saveTopUp(dm, checkCount(con, in), [&](const Result& r) {
        // The client's row is held for the rest of the top-up: a delete at another desk waits
        // and then sees the package.
        if (!lockorder::lockClient(con, id, lockorder::ClientHold::Changing))
            throw Refusal{QStringLiteral("客户信息不存在,充值失败！"), Field::Card};
        // Example: with a balance of 80.00 and 100.00 received, the WHERE clause matches no row,
        // the Refusal is thrown, and the rollback also undoes the client lock's transaction work.
        if (paidByCard(in)) {
            // Paid from the stored-value balance: the check and the debit are one statement.
            db::Sql debit(con, QStringLiteral("UPDATE Emp_jbzl SET Empje=ROUND(Empje-:a,2)"
                                              " WHERE Empid=:id AND COALESCE(Empje,0)>=:b"));
            debit.bind(QStringLiteral(":a"), r.received).bind(QStringLiteral(":id"), id)
                .bind(QStringLiteral(":b"), r.received).exec();
            if (debit.rowsAffected() != 1)
                throw Refusal{msgCardShort(), Field::Received};
        }
        // MIN picks the lowest id if the client has several rows for the item. Over no rows, MIN
        // still returns one NULL row, which is why isNull is tested as well as isValid.
        const QVariant row = db::scalar(con, QStringLiteral("SELECT MIN(JcXmid) FROM Emp_JcXm WHERE Jckhid=:id AND JcXmbm=:bm"),
                                        {{QStringLiteral(":id"), id}, {QStringLiteral(":bm"), item}});
        if (!row.isValid() || row.isNull()) {
            db::Sql(con, QStringLiteral("INSERT INTO Emp_JcXm(JcXmcm,JcXmbm,JcXmmc,Jckhid) VALUES(:JcXmcm,:JcXmbm,:JcXmmc,:Jckhid)"))
                .bind(QStringLiteral(":JcXmcm"), r.uses)
                .bind(QStringLiteral(":JcXmbm"), item)
                .bind(QStringLiteral(":JcXmmc"), in.itemName.trimmed())
                .bind(QStringLiteral(":Jckhid"), id)
                .exec();
        } else {
            // Uses are added to the existing row; a negative count lowers it, and no floor is
            // applied here.
            db::Sql(con, QStringLiteral("UPDATE Emp_JcXm SET JcXmcm=COALESCE(JcXmcm,0)+:n WHERE JcXmid=:id"))
                .bind(QStringLiteral(":n"), r.uses)
                .bind(QStringLiteral(":id"), row.toLongLong())
                .exec();
        }
        // The item is held from here to the end (items come after packages in the lock order): an
        // item delete waits for this top-up and then finds the package, or has gone first.
        db::Sql held(con, QStringLiteral("SELECT Proid FROM product WHERE Proid=:bm")
                              + db::rowLockClause(con, db::RowLock::KeyShare));
        held.bind(QStringLiteral(":bm"), item).exec();
        // A missing product throws after the debit and the package change, and the transaction's
        // rollback removes both.
        if (!held.next())
            throw Refusal{msgItemGone(), Field::Item};
        // The credited column receives the uses as a whole amount (5 uses are stored as 5.00). The
        // remark is the item code, and the payment method is written to CZfs.
        insertTopUp(con, r.number, id, r.received, Money::fromCents(std::int64_t(r.uses) * 100), r.time, s, item, in.staff, in.method, true);
    });
}

// ---- points adjustment ----

Result checkPoints(const QSqlDatabase&, const PointsInput& in)
{
    // Checks run in this order: card text, points, memo, then the client id. When no client has
    // been looked up yet, the card message is shown again. Unreadable points and zero points give
    // the same message, and negative points pass.
    Result r;
    if (in.cardText.trimmed().isEmpty())
        return refuse(QStringLiteral("请输入会员卡号后回车！"), Field::Card);
    bool ok = false;
    r.points = typedAmount(in.pointsText, &ok);
    if (!ok || r.points.isZero())
        return refuse(QStringLiteral("请输入本次冲减积分！"), Field::Points);
    if (in.memo.trimmed().isEmpty())
        return refuse(QStringLiteral("请输入备注信息！"), Field::Memo);
    if (in.clientId.trimmed().isEmpty())
        return refuse(QStringLiteral("请输入会员卡号后回车！"), Field::Card);
    r.ok = true;
    return r;
}

Result savePoints(TFdm& dm, const Session& s, const PointsInput& in)
{
    if (!s.Rights.has(rights::kPoints))
        return refuse(rights::kMsgNoRight, Field::None);
    const QSqlDatabase con = dm.ADOCon;
    const QString id = in.clientId.trimmed();
    // Same transaction path as the top-ups, but with a "CJ" number drawn against jfmx.jfzdh and
    // this operation's own messages.
    return saveChecked(dm, checkPoints(con, in), QStringLiteral("jfzdh"), QStringLiteral("jfmx"), QStringLiteral("CJ"),
                       QStringLiteral("操作失败！"), QStringLiteral("操作成功！"), [&](const Result& r) {
        // As the prepaid credit: the change and the check that the points stay an amount are one
        // statement, so a total that no amount column can carry is never booked.
        db::Sql upd(con, QStringLiteral("UPDATE Emp_jbzl SET Empjf=ROUND(COALESCE(Empjf,0)+:aa,2) WHERE Empid=:id"
                                        " AND ABS(ROUND(COALESCE(Empjf,0)+:aa2,2))<=:max"));
        upd.bind(QStringLiteral(":aa"), r.points)
            .bind(QStringLiteral(":id"), id)
            .bind(QStringLiteral(":aa2"), r.points)
            .bind(QStringLiteral(":max"), Money::fromCents(Money::kMaxCents))
            .exec();
        // As in savePrepaid, zero rows means a missing client or a total out of range; the lookup
        // chooses the message. A missing client gets the generic failure on the card field.
        if (upd.rowsAffected() != 1) {
            if (clientExists(con, id))
                throw Refusal{msgPointsOutOfRange(), Field::Points};
            throw Refusal{QStringLiteral("操作失败！"), Field::Card};
        }
        // One jfmx row per adjustment: the time fills jfsj, jfrj and jfjb, the reason is
        // kPointsReason, and the memo is stored as typed, without trimming.
        db::Sql(con, QStringLiteral("INSERT INTO jfmx(jfzdh,Hyid,zdjf,Users,jfsj,jfsyd,jfbm,jfrj,jfjb,Jfjbbc,jfbz)"
                                    " VALUES(:jfzdh,:Hyid,:zdjf,:Users,:jfsj,:jfsyd,:jfbm,:jfrj,:jfjb,:Jfjbbc,:jfbz)"))
            .bind(QStringLiteral(":jfzdh"), r.number)
            .bind(QStringLiteral(":Hyid"), id)
            .bind(QStringLiteral(":zdjf"), r.points)
            .bind(QStringLiteral(":Users"), s.OperatorCode)
            .bind(QStringLiteral(":jfsj"), r.time)
            .bind(QStringLiteral(":jfsyd"), s.StationCode)
            .bind(QStringLiteral(":jfbm"), kPointsReason)
            .bind(QStringLiteral(":jfrj"), r.time)
            .bind(QStringLiteral(":jfjb"), r.time)
            .bind(QStringLiteral(":Jfjbbc"), QStringLiteral("*"))
            .bind(QStringLiteral(":jfbz"), in.memo)
            .exec();
    });
}

} // namespace topups
