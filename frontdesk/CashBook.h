#pragma once
// The cash book: other income and expenses booked outside the checkout bills (table IODetail),
// and the per-item business statistic built in the work table Bb_yytj. Income is stored with a
// positive amount and kind "+", expense with the amount negated and kind "-". Entries are only
// ever added.

#include "frontdesk/QueryGrid.h"
#include "platform/db/Money.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TFdm;

namespace cashbook {

// Dictionary kinds of the item names.
inline const QString kIncomeKind = QStringLiteral("SRXM");
inline const QString kExpenseKind = QStringLiteral("FYXM");

// "统计类型" entries.
inline const QString kAllTypes = QStringLiteral("所有类型");
inline const QString kIncomeType = QStringLiteral("收入统计");
inline const QString kExpenseType = QStringLiteral("支出统计");
QStringList listTypes();

struct ListFilter {
    QDate from;          // 起始日期
    QDate to;            // 截至日期, the whole day included
    QString keyword;     // part of the item name (trimmed; blank: no condition)
    QString type;        // one of listTypes()
};
querygrid::Query listQuery(const QSqlDatabase& con, const ListFilter& f);

// The item names of a dictionary kind, trimmed.
QStringList itemNames(const QSqlDatabase& con, const QString& kind);
// Operator codes for the handler box.
QStringList handlerCodes(const QSqlDatabase& con);

enum class Field { None, Item, Amount, Handler };

struct EntryInput {
    bool expense = false;
    QString item;          // 项目名称
    QString amountText;    // 项目金额, a non-negative decimal
    QString handler;       // 经手人
    QString remark;        // 备注信息; blank: "*"
    QDate date;            // the entry's date (today at the workstation)
};

struct SaveResult {
    bool ok = false;
    QString message;       // the refusal or "操作失败！"; empty when saved
    Field field = Field::None;
    QString code;          // the entry number when saved
    Money amount;          // the signed amount stored
};

// Checks without writing.
SaveResult check(const EntryInput& in);
// Checks, then in one transaction draws the entry number (date "yymmdd" + four digits; a
// number another workstation took meanwhile is drawn again) and writes the entry.
SaveResult save(TFdm& dm, const EntryInput& in);

// ---- Business statistics (营业排行统计分析) ----

struct StatOptions {
    QDate from;                 // 起始日期 (from 00:00:00)
    QDate to;                   // 结束日期 (the whole day)
    QString categoryCode;       // a category's branch; empty or the root: all items
    QString warehouseCode;      // empty: all warehouses
    bool sales = true;          // 销售项目
    bool stock = true;          // 库存项目 (closing stock at the end)
    bool purchases = true;      // 进货项目
    bool returns = true;        // 退货项目
    bool shortfall = true;      // 盘亏项目
    bool surplus = true;        // 盘盈项目
    bool consumption = true;    // 消耗领用
    bool amounts = true;        // 项目金额: the money columns are shown
    bool writeOff = true;       // 报损项目 (no column is filled from it)
    bool opening = true;        // 期初项目 (opening stock at the start)
};

// One item of the result; quantities in the base unit.
struct StatRow {
    QString code, mc, dw, jp;
    double jhl = 0;  Money jhje1;     // purchases
    double thl = 0;  Money thje1;     // returns
    double sl1 = 0;  Money sr1, cb1, lr1;   // sales: quantity, revenue, cost, profit
    double bysl1 = 0; Money byje1;    // stocktake surplus
    double bssl1 = 0; Money bsje1;    // stocktake shortfall
    double kcsl1 = 0; Money kcje1;    // closing stock
    double qckc1 = 0; Money qcje1;    // opening stock
    double kcbssl1 = 0; Money kcbsje1;  // write-offs (never filled)
};

struct StatResult {
    QList<StatRow> rows;        // by item code
    QStringList shownFields;    // result fields the grid shows, besides code, mc and dw
};

// Empties Bb_yytj, fills it step by step and reads the per-item sums. The filling runs in one
// transaction that is rolled back once the result is read, so no workstation ever sees or
// disturbs another's rows and a failure leaves nothing behind. Throws db::DbError.
StatResult BuildBusinessStatistics(const QSqlDatabase& con, const StatOptions& o);

} // namespace cashbook
