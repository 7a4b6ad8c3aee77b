#pragma once
// Client levels (zkfs, kind "VIP") and their item discount rules (zkmx): a discount ratio
// ("折") or a member price ("价") per level and item. A rule set on a category is stored as
// one row per item of the category's whole branch at the moment of saving.

#include "platform/db/Money.h"

#include <QList>
#include <QSqlDatabase>
#include <QHash>
#include <QString>
#include <QStringList>

class QSqlQueryModel;
namespace db {
class Sql;
}

namespace levels {

inline const QString kVip = QStringLiteral("VIP");
inline const QString kRatio = QStringLiteral("折");
inline const QString kPrice = QStringLiteral("价");

struct Level {
    QString code;
    QString name;
    double storedValueRatio = 1;
};

// Which field a refusal concerns, so that the window can put the focus there.
enum class Field { None, Code, Name, Ratio, Price };

struct Result {
    bool ok = false;
    QString message;   // empty when nothing needs saying
    Field field = Field::None;
};

// The client levels shown in the level windows (Visible=1, kind "VIP"), in code order.
QList<Level> vipLevels(const QSqlDatabase& con);
// The level a client belongs to (Emp_jbzl.Empdj), trimmed; empty when none.
QString clientLevel(const QSqlDatabase& con, const QString& clientId);

// A new level: code and name not empty and not taken, the stored-value ratio a number.
Result addLevel(const QSqlDatabase& con, const QString& code, const QString& name, const QString& ratioText);
// Whether a level may be deleted: no rules and no clients hold it (the refusal otherwise).
Result checkDeletable(const QSqlDatabase& con, const QString& code);
// Deletes a level that has no rules and no clients; logs "删除" + name after the delete.
Result deleteLevel(const QSqlDatabase& con, const QString& code);
// Renames a level; an empty name changes nothing; a name that another level has is refused;
// the log row is written only when the rename was saved.
Result renameLevel(const QSqlDatabase& con, const QString& code, const QString& newName);

// Sets one level's rule for an item (category=false) or for every item of a category branch
// (category=true), replacing the rules those items had. kind is kRatio (0 to 1 inclusive) or
// kPrice (not below zero). Delete and insert run in one transaction.
Result setRule(const QSqlDatabase& con, const QString& levelCode, const QString& targetCode, bool category,
               const QString& kind, const QString& valueText);
// Deletes one rule by its key; the rows deleted.
int deleteRule(const QSqlDatabase& con, qlonglong ruleId);
// Deletes every rule of a level.
int clearLevelRules(const QSqlDatabase& con, const QString& levelCode);
// Deletes a level's rules for the items of a category branch.
int clearCategoryRules(const QSqlDatabase& con, const QString& levelCode, const QString& categoryCode);

// The rule of a level for an item.
struct Rule {
    enum Kind { None, Ratio, MemberPrice };
    Kind kind = None;
    double ratio = 1;          // "折": the discount ratio
    double memberPrice = 0;    // "价": the price per unit
    qlonglong id = 0;          // zkmx.zkmxcode
};

// The level's rules for several items in one query, by item code; items without one are left out.
// Category rules were stored per item when they were set, so an item's row already carries its
// category branch's rule; an item added to the category afterwards has none.
QHash<QString, Rule> rulesFor(const QSqlDatabase& con, const QString& levelCode, const QStringList& itemCodes);
// The rule on a row read with the columns zkmxcode, xmbl, xmhyj and xmdzzt (all NULL: none).
Rule ruleFromRow(const db::Sql& q);

// A line priced by a rule: "折" sets the ratio and ratio x list price; "价" keeps the ratio 1 and
// takes the member price, which is per base unit: a line sold in a unit of which unitRatio go to
// one base unit (Hsbl) pays the member price / unitRatio per unit sold; no rule keeps the list price.
struct Priced {
    double ratio = 1;
    double unitPrice = 0;
    Money amount;
};
Priced applyRule(const Rule& rule, double listPrice, double quantity, double unitRatio = 1);

// The rule list of the level window: the rules of a level (every level when levelCode is
// empty), filtered by code, bar code, initials or name. Columns: Proid, name, xsj, kindname,
// xmbl, xmhyj, xmdzzt, zkmxcode.
void loadRuleList(const QSqlDatabase& con, QSqlQueryModel* model, const QString& levelCode, const QString& text);
// The rule list of the rule window: a level's rules for a category branch or one item (or all).
void loadLevelDiscounts(const QSqlDatabase& con, QSqlQueryModel* model, const QString& levelCode,
                        const QString& nodeCode, bool nodeIsCategory);
// The titles of the first seven rule list columns ("编码" ... "状态"); zkmxcode stays untitled.
void setRuleTitles(QSqlQueryModel* model);

// Messages.
QString msgHasRules();     // "当前目录已经存在具体的项目，请删除列表的信息后再删除此目录！"
QString msgInUse();        // "已经被使用不能被删除！"
QString msgFailed();       // "操作失败！"
QString msgSaveFailed();   // "保存失败！"

} // namespace levels
