#pragma once
// The rules of the checkout ("收费结账"): a client's pending lines are copied into the
// operator's scratch table and priced by the discount rules of the client's level, the amount
// due is rounded by the parameter "JZYSJE", the payments (stored-value card, three payment
// methods, cash) are checked, and the settlement books the bill in one transaction: the lines
// that were copied (by id) move to lbxf, count packages and the card balance are debited,
// points are booked, and the bill Jzzd with its payments Fkmx is written.
//
// The window (TFsfjz) only reads its fields, calls this class and shows what it returns.

#include "core/SystemParams.h"
#include "platform/db/Money.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <utility>

class TFdm;
struct Session;
namespace db {
class Sql;
}
namespace levels {
struct Priced;
}

namespace checkout {

inline const QString kCardName = QStringLiteral("储值卡");
inline const QString kCashName = QStringLiteral("现金");
// Caption of a payment slot that no method fills.
inline const QString kUnnamedSlot = QStringLiteral("自定义付款");
// Reason of the points entries a bill books.
inline const QString kPointsReason = QStringLiteral("结账积分");
// Log kind of a card payment beyond the balance.
inline const QString kOverdraftLogKind = QStringLiteral("TZ");

struct Rounded {
    Money amount;   // the amount due after rounding
    QString text;   // as the window shows it: "12.4" / "13" after "+" and "-", "12.3" / "13" after
                    // half up, the "0.00" form when nothing changed under "+" or without rounding
};
// Rounds exactly in cents by the parameter "JZYSJE": to jiao or whole yuan, up, cut off, or
// half up when no way is chosen. A negative amount rounds by its size, the sign kept.
Rounded roundDue(Money due, const sysparams::Rounding& r);

// Points a bill earns: the amount due divided by the money per point, truncated; 0 when points
// are off or the rate is not positive. Whole points of any amount: never more than the due.
std::int64_t pointsFor(Money due, bool pointsOn, int pointsRate);

// Names of the configurable payment slots: the first three methods in use that are not system
// defaults, by their order; always three entries, empty for a slot no method fills.
QStringList methodSlots(const QSqlDatabase& con);
// What a checkout starts from, read in one statement: the rounding of the amount due
// (sysparams::dueRounding) and the payment slots (methodSlots).
void readTill(const QSqlDatabase& con, sysparams::Rounding* rounding, QStringList* methods);

} // namespace checkout

// The five payments and the amount the client hands over.
struct CheckoutPayments {
    Money card;
    std::array<Money, 3> methods{};
    Money cash;
    Money tendered;
    Money sum() const { return card + methods[0] + methods[1] + methods[2] + cash; }
};

struct CheckoutTotals {
    Money total;        // "消费总计": list price x quantity of every line
    Money discount;     // "优惠总计": total less the lines' amounts
    Money dueBefore;    // the lines' amounts (total - discount)
    Money due;          // "当前应收" after rounding
    QString dueText;    // the amount due as the window shows it
    Money rounding;     // "抹零金额：" = dueBefore - due (negative when rounded up)
};

class Checkout {
public:
    enum class Field { None, Card, Method1, Method2, Method3, Cash, Tendered };

    struct Outcome {
        enum Status { Ok, Refused, NeedsOverdraftConfirm, Failed };
        Status status = Failed;
        QString message;      // the refusal, the question or the failure
        Field field = Field::None;
        QString billNo;
        QDateTime billTime;
        std::int64_t points = 0; // points booked (0 when none)
        Money change;         // tendered - cash
        Money balance;        // the card balance read
        // What the bill booked, for its receipt (when ok).
        QString clientId;     // zdkhbh
        QString doctorLabel;  // zdcwmc
        Money total;          // xfje
        Money discount;       // yhje
        Money tendered;       // ssje
        bool ok() const { return status == Ok; }
    };

    // Works on dm's connection; bill numbers and the clock come from dm. The operator, the
    // station, the scratch table and the points parameters are taken from the session.
    Checkout(TFdm& dm, const Session& session);

    // Copies the client's pending lines into the scratch table (a temporary table of the
    // connection; of the walk-in client only the lines this operator added), prices them by the client's level ("计次" lines keep their price) and totals
    // them. clientName and doctorLabel go to the bill. False with the operator's message in
    // *error (msgOpenFailed(), and why when the database is busy or the like).
    bool open(const QString& clientId, const QString& clientName, const QString& doctorLabel,
              QString* error = nullptr);

    const CheckoutTotals& totals() const { return m_totals; }
    const QStringList& lineIds() const { return m_lineIds; }
    const QStringList& methodNames() const { return m_methods; }
    const QString& clientId() const { return m_clientId; }
    bool isWalkIn() const;

    // The checks before the bill is written: refusals, or the question about a card payment
    // beyond the balance. Reads the client's balance; writes nothing.
    Outcome validate(const CheckoutPayments& p) const;
    // Writes the bill in one transaction. A card payment beyond the balance needs
    // overdraftConfirmed (else the outcome asks for it). When any copied line was settled,
    // deleted or changed meanwhile nothing is written. Refused ("没有该操作的权限！") when the
    // session's operator lacks the checkout right.
    Outcome settle(const CheckoutPayments& p, bool overdraftConfirmed);

    // What a settlement hands the server's routine.
    struct SettleValues {
        QString prefix;            // the bill number's "yymmdd"
        QString scratch;           // the scratch table holding the copied lines
        QStringList lineIds;       // the copied lines
        QString clientId, clientName, pinyin, doctorLabel, operatorCode, station;
        bool walkIn = false;
        bool overdraftConfirmed = false;
        CheckoutPayments payments;
        QStringList methods;       // names of payment methods 1-3
        CheckoutTotals totals;
        std::int64_t points = 0;
    };
    // A settlement on the server engine is one call of its routine: the call settle() makes,
    // its values bound, not yet run.
    static std::unique_ptr<db::Sql> serverSettleCall(const QSqlDatabase& con, const SettleValues& v);
    // Opening on the server engine is one call of its routine, which copies the client's lines
    // into the scratch table and returns them with their level rules: the call open() makes,
    // its values bound, not yet run.
    static std::unique_ptr<db::Sql> serverOpenCall(const QSqlDatabase& con, const QString& scratch,
                                                   const QString& clientId, const QString& operatorCode);

    static QString msgPaymentShort();     // "付款金额不足！"
    static QString msgPaymentOver();      // payments above the amount due
    static QString msgTenderedShort();    // "宾客支付金额不足！"
    static QString msgNoClient();         // "客户信息不存在！"
    static QString msgOverdraft();        // "储值卡金额不足，是否继续结账?"
    static QString msgFailed();           // "结账失败！"
    static QString msgOpenFailed();       // "读取结账信息失败！"
    static QString msgLinesChanged();     // a copied line is no longer pending as it was
    static QString msgUnnamedMethod();    // "付款方式名称未定,不能进行付款！"
    static QString msgWalkInCard();       // the walk-in client has no card
    static QString msgBadAmount();        // a negative payment
    static QString msgNoLines();          // "没有发现有结账的信息！"
    static QString msgAmountTooLarge();   // the bill sums past the largest amount
    static QString msgBalanceOutOfRange(); // "结账失败！" and why: the client's balance is no amount
    static QString msgCardBeyondRange();   // "结账失败！" and why: the card payment would take the balance out of range
    static QString msgPointsBeyondRange(); // "结账失败！" and why: the bill's points would take the client's out of range

private:
    // What the settlement's steps learn and pass on: the bill's number and time, the client's
    // pinyin code, the card balance read with the client's row held, and whether it earns points.
    struct Bill {
        QString no;
        QDateTime time;
        QString pinyin;
        Money balance;
        bool earnsPoints = false;
    };

    // validate() short of the client's balance: the checks of the amounts alone.
    Outcome checkPayments(const CheckoutPayments& p) const;
    void writePrices(const QList<std::pair<QString, levels::Priced>>& priced);
    // The steps of settle(), in their order, inside its transaction.
    void drawBill(Bill& bill, const QString& prefix);
    void lockClientForUpdate(Bill& bill, const CheckoutPayments& p, bool overdraftConfirmed, std::int64_t points);
    void moveLines(const Bill& bill);
    void takeUses();
    void writeBill(const Bill& bill, const CheckoutPayments& p);
    void takePayments(const Bill& bill, const CheckoutPayments& p);
    std::int64_t bookPoints(const Bill& bill, std::int64_t points);
    // All of them as one call of the server's routine; returns the points booked.
    std::int64_t settleOnServer(Bill& bill, const QString& prefix, const CheckoutPayments& p, bool overdraftConfirmed,
                                std::int64_t points);
    // The points the bill earns the client (pointsFor by the session's parameters; none for a walk-in).
    std::int64_t billPoints() const;

    TFdm& m_dm;
    QSqlDatabase m_con;
    QString m_operator;
    QString m_station;
    QString m_scratch;
    bool m_maySettle = false;
    bool m_pointsOn = false;
    int m_pointsRate = 0;
    sysparams::Rounding m_rounding;
    QStringList m_methods;

    QString m_clientId;
    QString m_clientName;
    QString m_doctorLabel;
    QStringList m_lineIds;
    CheckoutTotals m_totals;
    bool m_opened = false;
    bool m_tooLarge = false;
};
