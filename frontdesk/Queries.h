#pragma once
// The read-only queries of the "查询报表" menu: bills with their lines and payments, payments,
// sales lines and member-card top-ups. Each builder gives the SQL text and its bound values for
// one list (one query per list); the windows run it with querygrid::open and show the result.
//
// Time windows are inclusive at both ends: `end` binds as :aa, `start` as :ab. An empty filter
// value adds no condition (a box's "所有…" entry gives an empty value, see querygrid::choice).
// Text filters match anywhere, without regard to case, with "%" and "_" typed by the operator
// taken literally.

#include "frontdesk/QueryGrid.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace queries {

// Rights of the four windows.
inline const QString kRightSalesLines = QStringLiteral("CX_CSMX");
inline const QString kRightBills = QStringLiteral("CX_JZD");
inline const QString kRightPayments = QStringLiteral("CX_FKFS");
inline const QString kRightTopUps = QStringLiteral("CX_CZD");
inline const QString kNoRight = QStringLiteral("对不起，您没有该操作权限！");

// First entries of the filter boxes.
inline const QString kAllMethods = QStringLiteral("所有付款方式");
inline const QString kAllOperators = QStringLiteral("所有操作员");
inline const QString kAllDoctors = QStringLiteral("所有医师");
inline const QString kAllNurses = QStringLiteral("所有护士");
inline const QString kAllStaff = QStringLiteral("所有服务员");

// "所有付款方式" and the payment method names in the methods' order.
QStringList methodEntries(const QSqlDatabase& con);
// "所有操作员" and every operator code.
QStringList operatorEntries(const QSqlDatabase& con);
// `first` and the staff codes whose position contains `position` ("JS" doctors, "FW" nurses and
// service staff; empty: all staff).
QStringList staffEntries(const QSqlDatabase& con, const QString& first, const QString& position);

// ---- Bills (结帐单统计) and payments (付款方式明细) ----

// Time types of the bill and payment windows.
inline const QString kCheckoutTime = QStringLiteral("结账时间");
inline const QString kHandoverTime = QStringLiteral("交班时间");
inline const QString kDayEndTime = QStringLiteral("日结时间");
QStringList billTimeTypes();

struct BillFilter {
    QDateTime start;
    QDateTime end;
    QString timeType;      // "结账时间" (or anything else typed), "交班时间", "日结时间"
    QString method;        // bills with at least one payment of this method
    QString operatorCode;
    QString nameText;      // client code, name or initials, as typed (blanks only: no condition)
    QString doctorText;    // doctor, as typed
    QString billNo;        // part of the bill number, as typed
};
querygrid::Query billQuery(const QSqlDatabase& con, const BillFilter& f);
// The settled lines and the payments of one bill.
querygrid::Query billLinesQuery(const QString& billNo);
querygrid::Query billPaymentsQuery(const QString& billNo);
// The grid columns of a payment list (the payment window's and a bill's payments).
QList<querygrid::Column> paymentColumns();
// The grid columns of charge lines: a bill's settled lines, or the sales-line list (with the
// bill number, and the doctor and nurse under shorter titles).
QList<querygrid::Column> lineColumns(bool salesList);

struct PaymentFilter {
    QDateTime start;
    QDateTime end;
    QString timeType;      // "结账时间" (payment time), "交班时间", "日结时间"
    QString method;
    QString operatorCode;
    QString nameText;
};
// Payments whose method is a known payment method.
querygrid::Query paymentQuery(const QSqlDatabase& con, const PaymentFilter& f);

// ---- Sales lines (项目销售明细) ----

inline const QString kAddedTime = QStringLiteral("加单时间");
inline const QString kSettled = QStringLiteral("已结账单");
inline const QString kPending = QStringLiteral("未结账单");
QStringList salesTimeTypes();
QStringList salesLineKinds();

struct SalesLineFilter {
    QDateTime start;
    QDateTime end;
    QString timeType;      // "加单时间" (or anything else typed), "结账时间", "交班时间", "日结时间"
    bool pending = false;  // "未结账单": the pending lines instead of the settled ones
    QString doctor;        // the line's doctor (ysgh)
    QString nurse;         // the line's nurse (Hsgh)
    QString operatorCode;
    QString itemText;      // item code, name or initials, as typed
    QString categoryCode;  // a category's whole branch; empty or the root: all
};
querygrid::Query salesLineQuery(const QSqlDatabase& con, const SalesLineFilter& f);

// ---- Top-ups (充值单查询) ----

inline const QString kTopUpTime = QStringLiteral("充值时间");
QStringList topUpTimeTypes();

enum class TopUpTab { All = 0, Prepaid = 1, Count = 2 };

struct TopUpFilter {
    QDateTime start;
    QDateTime end;
    QString timeType;      // "充值时间", "交班时间", "日结时间"
    TopUpTab tab = TopUpTab::All;
    QString staff;         // the introducing staff member
    QString operatorCode;
    QString method;
    QString cardText;      // card number, code, name, phone or initials (trimmed)
};
querygrid::Query topUpQuery(const QSqlDatabase& con, const TopUpFilter& f);

} // namespace queries
