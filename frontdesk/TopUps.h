#pragma once
// Member card operations: the prepaid top-up (money onto the stored-value balance), the count
// top-up (uses of a counted service onto the client's count package) and the points
// adjustment. Each save checks its input, draws its number inside its transaction and changes
// the balance, the package or the points by a relative update together with its record row.
// Each save is refused ("没有该操作的权限！") when the session's operator lacks its right
// (KH_yfk, KH_JC, KH_CJJF).
//
// The windows (TFhycz, TFjccz, TFcjjf) ask their yes/no question between check and save.

#include "platform/db/Money.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QSqlQueryModel;
class TFdm;
struct Session;

namespace topups {

// The reasons of the points entries written here.
inline const QString kPointsReason = QStringLiteral("冲减积分");
// The remark of a prepaid top-up; a count top-up notes its item code there instead.
inline const QString kPrepaidRemark = QStringLiteral("*");

// A client found by card number, with the level's name.
struct CardClient {
    QString id;
    QString name;
    QString sex;
    QString level;
    Money balance;
};
// Exactly the card number (trimmed); false when no client holds it.
bool findByCard(const QSqlDatabase& con, const QString& card, CardClient* out);

struct PointsClient {
    QString id;
    QString code;
    QString name;
    Money points;   // Empjf, two decimals
};
enum class Lookup { Found, None, Several };
// The points window's look-up: a client whose card number or code is exactly the text, else
// the one client whose code, name, phone, telephone or card contains it. More than one match
// is not guessed at.
Lookup findPointsClient(const QSqlDatabase& con, const QString& text, PointsClient* out);

struct CountItem {
    QString code;
    QString name;
};
// Counted items that are not stock-kept, in code order.
QList<CountItem> countItems(const QSqlDatabase& con);
// Every payment method name, in the methods' order.
QStringList paymentMethodNames(const QSqlDatabase& con);
// An empty entry, then every staff code.
QStringList staffEntries(const QSqlDatabase& con);
// The client's count packages: JcXmbm "项目编码", JcXmmc "项目名称", JcXmcm "可用次数".
void loadCountBalances(const QSqlDatabase& con, QSqlQueryModel* model, const QString& clientId);

// Which field a refusal concerns, so that the window can put the focus there.
enum class Field { None, Card, Received, Credited, Uses, Item, Points, Memo };

struct Result {
    bool ok = false;
    QString message;       // the refusal, or "储值成功！"/"操作成功！" and the failures
    Field field = Field::None;
    QString number;        // the top-up ("CZ...") or adjustment ("CJ...") number
    QDateTime time;
    Money received;        // prepaid and count: the amount received
    Money credited;        // prepaid: the amount credited
    Money bonus;           // prepaid: credited - received
    int uses = 0;          // count: the uses added
    Money points;          // points: the signed points
};

struct PrepaidInput {
    QString clientId;      // empty when no client was looked up
    QString receivedText;  // "实收现金："
    QString creditedText;  // "卡内充值："
    QString staff;         // "介绍员工：", empty for none
};
// Checks without writing (ok: the values parsed into the result).
Result checkPrepaid(const QSqlDatabase& con, const PrepaidInput& in);
// Checks again and credits the card with its EMP_Cz row in one transaction. A credit that would
// leave the balance beyond the largest amount (either way) is refused, nothing written
// (msgBalanceOutOfRange).
Result savePrepaid(TFdm& dm, const Session& session, const PrepaidInput& in);
QString msgBalanceOutOfRange();

struct CountInput {
    QString clientId;
    QString itemCode;      // "充值项目："
    QString itemName;
    QString receivedText;  // "实收现金："
    QString usesText;      // "卡内充次：", a whole number
    QString method;        // "付款方式："
    QString staff;
};
Result checkCount(const QSqlDatabase& con, const CountInput& in);
// Adds the uses to the client's package for the item (creating it) with its EMP_Cz row. Paid
// with "储值卡", the amount received comes off the client's balance in the same transaction;
// a balance short of it refuses the whole top-up (msgCardShort). An item deleted since the
// window listed it is refused (msgItemGone): a package of a deleted code would pass its uses to
// the next item saved under that code.
Result saveCount(TFdm& dm, const Session& session, const CountInput& in);
bool paidByCard(const CountInput& in);
QString msgCardShort();   // "储值卡余额不足，充值失败！"
QString msgItemGone();    // "充值项目不存在,充值失败！"

struct PointsInput {
    QString cardText;      // "会员卡号："
    QString clientId;      // the client looked up, empty when none
    QString pointsText;    // "本次冲减：", negative to deduct
    QString memo;          // "备    注："
};
Result checkPoints(const QSqlDatabase& con, const PointsInput& in);
// Changes the client's points with a jfmx row ("CJ" number, reason "冲减积分") in one transaction.
// A change that would leave the points beyond the largest amount (either way) is refused, nothing
// written (msgPointsOutOfRange).
Result savePoints(TFdm& dm, const Session& session, const PointsInput& in);
QString msgPointsOutOfRange();

// "0.00" of a text that may not be a number (0 then): the bonus shown while typing.
Money amountOrZero(const QString& text);

} // namespace topups
