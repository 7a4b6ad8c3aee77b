/*
 * Client levels and their per-item discount rules are kept here, along with pricing a charge line
 * by such a rule. Each change that must check and write together (add, delete or rename a level,
 * set a rule) runs its checks and writes inside dbfailure::transact. A dbfailure::Refusal thrown
 * in there comes back as the returned value, and refuse turns it into a Result that names the
 * field to focus. Rules are stored one row per level and item: setRule expands a category into its
 * items at save time, rulesFor fetches them in batches, and ruleFromRow and applyRule turn a row
 * into a line price. The list loaders add filters to kRuleSelect and fill a QSqlQueryModel.
 */
#include "model/Levels.h"

#include "platform/db/Sql.h"
#include "core/Services.h"
#include "model/ChargeLines.h"
#include "model/StockQuantity.h"
#include "core/DbFailure.h"

#include <QSqlQueryModel>

#include <cmath>

namespace levels {

namespace {

// A refusal is a Result with ok left false. The message may be empty when the window only needs to
// move the focus.
Result refuse(const QString& message, Field field = Field::None)
{
    Result r;
    r.message = message;
    r.field = field;
    return r;
}

// Success is ok=true with an empty message and Field::None.
Result done()
{
    Result r;
    r.ok = true;
    return r;
}

// A row counts as found when db::scalar's result is a valid QVariant; only the first column of the
// first row matters.
bool exists(const QSqlDatabase& con, const QString& sql, const QVariantMap& params)
{
    return db::scalar(con, sql, params).isValid();
}

// "Skinid LIKE '%' + code": the items of a category and of every category below it, whose codes
// all end with the category's code.
QString branchCondition(const QSqlDatabase& con, const QString& column, const QString& param)
{
    return db::likeCi(con, column, param);
}

// The leading % makes LIKE match every Skinid ending with the trimmed code. For example, category
// "01" gives "%01", which matches "01" and "0301".
QString branchPattern(const QString& categoryCode)
{
    return QStringLiteral("%") + db::escapeLike(categoryCode.trimmed());
}

// The column order is fixed: setRuleTitles names the first seven and ruleFromRow reads the rule
// columns by name. The inner JOIN drops rules whose item row is gone, while the LEFT JOIN keeps
// items whose category row is missing, with a NULL kindname. WHERE 1=1 lets callers append " AND
// ..." filters.
const QString kRuleSelect = QStringLiteral(
    "SELECT p.Proid, p.name, p.xsj, k.kindname, z.xmbl, z.xmhyj, z.xmdzzt, z.zkmxcode"
    " FROM zkmx z JOIN product p ON p.Proid=z.xmcode LEFT JOIN ProdKind k ON k.kinid=p.Skinid WHERE 1=1");

} // namespace

QString msgHasRules() { return QStringLiteral("当前目录已经存在具体的项目，请删除列表的信息后再删除此目录！"); }
QString msgInUse() { return QStringLiteral("已经被使用不能被删除！"); }
QString msgFailed() { return QStringLiteral("操作失败！"); }
QString msgSaveFailed() { return QStringLiteral("保存失败！"); }

// Only visible levels of kind kVip are listed, each zkbl read as the stored-value ratio.
QList<Level> vipLevels(const QSqlDatabase& con)
{
    QList<Level> out;
    db::Sql q(con, QStringLiteral("SELECT zkfsbm, zkfsmc, zkbl FROM zkfs WHERE Visible=1 AND djLb=:k ORDER BY zkfsbm"));
    q.bind(QStringLiteral(":k"), kVip).exec();
    while (q.next())
        out << Level{q.trimmed(QStringLiteral("zkfsbm")), q.trimmed(QStringLiteral("zkfsmc")),
                     q.toDouble(QStringLiteral("zkbl"))};
    return out;
}

// When no client has the id, the invalid QVariant converts to an empty string, so the result is
// empty.
QString clientLevel(const QSqlDatabase& con, const QString& clientId)
{
    return db::scalar(con, QStringLiteral("SELECT Empdj FROM Emp_jbzl WHERE Empid=:k"), {{QStringLiteral(":k"), clientId}})
        .toString()
        .trimmed();
}

// The cheap checks run before any database work, in the order code, name, ratio, so the first
// failing box gets the focus. The ratio is only required to parse; no range is checked here.
Result addLevel(const QSqlDatabase& con, const QString& codeText, const QString& nameText, const QString& ratioText)
{
    const QString code = codeText.trimmed();
    const QString name = nameText.trimmed();
    double ratio = 0;
    if (code.isEmpty())
        return refuse(QStringLiteral("编码不能为空！"), Field::Code);
    if (name.isEmpty())
        return refuse(QStringLiteral("等级名称不能为空！"), Field::Name);
    if (!ChargeLines::parseNumber(ratioText, &ratio))
        return refuse(QStringLiteral("储值折扣有误！"), Field::Ratio);
    const auto refused = dbfailure::transact("level add", msgFailed(), con, [&] {
        // Both duplicate checks search all of zkfs with no djLb or Visible filter. A code or name
        // used by a hidden or non-VIP row is therefore refused too.
        if (exists(con, QStringLiteral("SELECT zkfsbm FROM zkfs WHERE zkfsbm=:c"), {{QStringLiteral(":c"), code}}))
            throw dbfailure::Refusal{QStringLiteral("编码已经存在！"), Field::Code};
        if (exists(con, QStringLiteral("SELECT zkfsbm FROM zkfs WHERE zkfsmc=:n"), {{QStringLiteral(":n"), name}}))
            throw dbfailure::Refusal{QStringLiteral("等级名称已经存在！"), Field::Name};
        db::Sql(con, QStringLiteral("INSERT INTO zkfs(zkfsbm,zkfsmc,zkbl,djLb,Visible) VALUES(:c,:n,:r,:k,1)"))
            .bind(QStringLiteral(":c"), code)
            .bind(QStringLiteral(":n"), name)
            .bind(QStringLiteral(":r"), ratio)
            .bind(QStringLiteral(":k"), kVip)
            .exec();
    });
    if (refused)
        return refuse(refused->message, refused->fieldAs<Field>());
    return done();
}

// Rules are checked first, so a level with both rules and clients reports msgHasRules.
Result checkDeletable(const QSqlDatabase& con, const QString& code)
{
    if (exists(con, QStringLiteral("SELECT zkmxcode FROM zkmx WHERE zklbbm=:c"), {{QStringLiteral(":c"), code}}))
        return refuse(msgHasRules());
    // Clients keep their level code: a level still held cannot go.
    if (exists(con, QStringLiteral("SELECT Empid FROM Emp_jbzl WHERE Empdj=:c"), {{QStringLiteral(":c"), code}}))
        return refuse(msgInUse());
    return done();
}

Result deleteLevel(const QSqlDatabase& con, const QString& code)
{
    // The checks are repeated inside the transaction, so rules or clients added since the window's
    // own checkDeletable still stop the delete.
    const auto refused = dbfailure::transact("level delete", msgFailed(), con, [&] {
        if (const Result check = checkDeletable(con, code); !check.ok)
            throw dbfailure::Refusal{check.message, check.field};
        // The name is read before the delete because the row is gone afterwards and the log line
        // needs it.
        const QString name = db::scalar(con, QStringLiteral("SELECT zkfsmc FROM zkfs WHERE zkfsbm=:c"),
                                        {{QStringLiteral(":c"), code}})
                                 .toString()
                                 .trimmed();
        db::Sql del(con, QStringLiteral("DELETE FROM zkfs WHERE zkfsbm=:c"));
        del.bind(QStringLiteral(":c"), code).exec();
        // Zero rows means the level was already gone, for example deleted from another
        // workstation. That becomes msgFailed rather than a silent success.
        if (del.rowsAffected() != 1)
            throw dbfailure::Refusal{msgFailed()};
        WriteLog(QStringLiteral("删除") + name, LogKind::RenameDelete);
    });
    if (refused)
        return refuse(refused->message, refused->fieldAs<Field>());
    return done();
}

Result renameLevel(const QSqlDatabase& con, const QString& code, const QString& newNameText)
{
    const QString newName = newNameText.trimmed();
    // An empty name returns a refusal with no message, so the window only focuses the name box and
    // nothing is written.
    if (newName.isEmpty())
        return refuse(QString(), Field::Name);
    const auto refused = dbfailure::transact("level rename", msgFailed(), con, [&] {
        db::Sql cur(con, QStringLiteral("SELECT zkfsmc FROM zkfs WHERE zkfsbm=:c"));
        cur.bind(QStringLiteral(":c"), code).exec();
        if (!cur.next())
            throw dbfailure::Refusal{msgFailed()};
        const QString oldName = cur.trimmed(QStringLiteral("zkfsmc"));
        // Saving the unchanged name returns from the lambda before any update, so the outcome is
        // done() and no log row is written.
        if (oldName == newName)
            return;
        // The level's own code is excluded, so only another level holding the name blocks the
        // rename.
        if (exists(con, QStringLiteral("SELECT zkfsbm FROM zkfs WHERE zkfsmc=:n AND zkfsbm<>:c"),
                   {{QStringLiteral(":n"), newName}, {QStringLiteral(":c"), code}}))
            throw dbfailure::Refusal{QStringLiteral("等级名称已经存在！"), Field::Name};
        db::Sql upd(con, QStringLiteral("UPDATE zkfs SET zkfsmc=:n WHERE zkfsbm=:c"));
        upd.bind(QStringLiteral(":n"), newName).bind(QStringLiteral(":c"), code).exec();
        if (upd.rowsAffected() != 1)
            throw dbfailure::Refusal{msgFailed()};
        WriteLog(QStringLiteral("修改") + oldName + QStringLiteral(" 为 ") + newName, LogKind::RenameDelete);
    });
    if (refused)
        return refuse(refused->message, refused->fieldAs<Field>());
    return done();
}

// The value is validated before the codes are trimmed or checked. A kind other than kRatio or
// kPrice is refused with the generic save message.
Result setRule(const QSqlDatabase& con, const QString& levelCodeText, const QString& targetCodeText, bool category,
               const QString& kind, const QString& valueText)
{
    double value = 0;
    if (kind == kRatio) {
        if (!ChargeLines::parseNumber(valueText, &value))
            return refuse(QStringLiteral("折扣比率不是一个合法的数字！"), Field::Ratio);
        if (value > 1 || value < 0)
            return refuse(QStringLiteral("折扣比率取值范围不大于1和不应该小于0！"), Field::Ratio);
    } else if (kind == kPrice) {
        if (!ChargeLines::parseNumber(valueText, &value))
            return refuse(QStringLiteral("会员价不是一个合法的数字！"), Field::Price);
        if (value < 0)
            return refuse(QStringLiteral("会员价不能小于0！"), Field::Price);
    } else {
        return refuse(msgSaveFailed());
    }
    const QString level = levelCodeText.trimmed();
    const QString target = targetCodeText.trimmed();
    if (level.isEmpty() || target.isEmpty())
        return refuse(msgSaveFailed());
    const auto refused = dbfailure::transact("level rule save", msgSaveFailed(), con, [&] {
        // The items concerned: the one item, or every item of the category branch.
        QStringList items;
        // A category with no items yields an empty list. The loop then writes nothing and the call
        // still ends in done().
        if (category) {
            db::Sql q(con, QStringLiteral("SELECT Proid FROM product WHERE ")
                               + branchCondition(con, QStringLiteral("Skinid"), QStringLiteral(":pat"))
                               + QStringLiteral(" ORDER BY Proid"));
            q.bind(QStringLiteral(":pat"), branchPattern(target)).exec();
            while (q.next())
                items << q.str(QStringLiteral("Proid"));
        } else {
            db::Sql q(con, QStringLiteral("SELECT Proid FROM product WHERE Proid=:p"));
            q.bind(QStringLiteral(":p"), target).exec();
            while (q.next())
                items << q.str(QStringLiteral("Proid"));
            // A single item that does not exist is refused, unlike an empty category.
            if (items.isEmpty())
                throw dbfailure::Refusal{msgSaveFailed()};
        }
        // The two statements differ only in the value column; xmdzzt records the kind, which is
        // how ruleFromRow decides which column to read.
        const QString insert = kind == kRatio
            ? QStringLiteral("INSERT INTO zkmx(zklbbm,xmcode,xmbl,xmdzzt) VALUES(:l,:i,:v,:k)")
            : QStringLiteral("INSERT INTO zkmx(zklbbm,xmcode,xmhyj,xmdzzt) VALUES(:l,:i,:v,:k)");
        for (const QString& item : items) {
            // Deleting first leaves each level and item pair with exactly one rule after the
            // insert, whatever kind it had before.
            db::Sql(con, QStringLiteral("DELETE FROM zkmx WHERE zklbbm=:l AND xmcode=:i"))
                .bind(QStringLiteral(":l"), level)
                .bind(QStringLiteral(":i"), item)
                .exec();
            db::Sql(con, insert)
                .bind(QStringLiteral(":l"), level)
                .bind(QStringLiteral(":i"), item)
                .bind(QStringLiteral(":v"), kind == kRatio ? std::round(value * 100000.0) / 100000.0
                                                           : std::round(value * 10000.0) / 10000.0)
                .bind(QStringLiteral(":k"), kind)
                .exec();
        }
    });
    if (refused)
        return refuse(refused->message, refused->fieldAs<Field>());
    return done();
}

// These three deletes run outside any transaction and return rowsAffected, so zero means nothing
// matched.
int deleteRule(const QSqlDatabase& con, qlonglong ruleId)
{
    db::Sql q(con, QStringLiteral("DELETE FROM zkmx WHERE zkmxcode=:id"));
    q.bind(QStringLiteral(":id"), ruleId).exec();
    return q.rowsAffected();
}

int clearLevelRules(const QSqlDatabase& con, const QString& levelCode)
{
    db::Sql q(con, QStringLiteral("DELETE FROM zkmx WHERE zklbbm=:l"));
    q.bind(QStringLiteral(":l"), levelCode).exec();
    return q.rowsAffected();
}

// Only this level's rows are removed, for items whose Skinid is in the branch now. Rules of items
// that have since moved out of the category stay.
int clearCategoryRules(const QSqlDatabase& con, const QString& levelCode, const QString& categoryCode)
{
    db::Sql q(con, QStringLiteral("DELETE FROM zkmx WHERE zklbbm=:l AND xmcode IN (SELECT Proid FROM product WHERE ")
                       + branchCondition(con, QStringLiteral("Skinid"), QStringLiteral(":pat")) + QLatin1Char(')'));
    q.bind(QStringLiteral(":l"), levelCode).bind(QStringLiteral(":pat"), branchPattern(categoryCode)).exec();
    return q.rowsAffected();
}

// When xmdzzt is neither kRatio nor kPrice (NULL included), kind stays None with ratio 1 and
// memberPrice 0, though the id is still filled.
Rule ruleFromRow(const db::Sql& q)
{
    Rule r;
    const QString kind = q.trimmed(QStringLiteral("xmdzzt"));
    r.id = q.value(QStringLiteral("zkmxcode")).toLongLong();
    if (kind == kRatio) {
        r.kind = Rule::Ratio;
        r.ratio = q.toDouble(QStringLiteral("xmbl"));
    } else if (kind == kPrice) {
        r.kind = Rule::MemberPrice;
        r.memberPrice = q.toDouble(QStringLiteral("xmhyj"));
    }
    return r;
}

// Codes are trimmed and de-duplicated, with empty ones dropped. An empty level code returns an
// empty hash without querying.
QHash<QString, Rule> rulesFor(const QSqlDatabase& con, const QString& levelCode, const QStringList& itemCodes)
{
    QHash<QString, Rule> rules;
    QStringList codes;
    for (const QString& c : itemCodes)
        if (!c.trimmed().isEmpty() && !codes.contains(c.trimmed()))
            codes << c.trimmed();
    if (levelCode.trimmed().isEmpty())
        return rules;
    // A bounded number of values per statement; a bill rarely needs a second one.
    constexpr int kPerStatement = 100;
    // Codes go out in chunks, each with its own placeholders :i0, :i1 and so on. For example, 250
    // codes make three statements of 100, 100 and 50.
    for (int from = 0; from < codes.size(); from += kPerStatement) {
        const QStringList part = codes.mid(from, kPerStatement);
        QStringList marks;
        for (int i = 0; i < part.size(); ++i)
            marks << QStringLiteral(":i%1").arg(i);
        db::Sql q(con, QStringLiteral("SELECT zkmxcode, xmbl, xmhyj, xmdzzt, xmcode FROM zkmx WHERE zklbbm=:l AND xmcode IN (%1)")
                           .arg(marks.join(QLatin1Char(','))));
        q.bind(QStringLiteral(":l"), levelCode.trimmed());
        for (int i = 0; i < part.size(); ++i)
            q.bind(marks.at(i), part.at(i));
        q.exec();
        while (q.next()) {
            const QString code = q.trimmed(QStringLiteral("xmcode"));
            // When a pair has more than one row, the first one returned is kept. The statement has
            // no ORDER BY, so that row depends on the engine. Keys are the trimmed xmcode.
            if (!rules.contains(code))
                rules.insert(code, ruleFromRow(q));
        }
    }
    return rules;
}

// A unitRatio of zero or below is treated as selling in base units, which gives baseUnits 1.
Priced applyRule(const Rule& rule, double listPrice, double quantity, double unitRatio)
{
    // The member price is per base unit; a sale unit holds 1 / unitRatio of them.
    const double baseUnits = unitRatio > 0 ? stock::baseUnitsPerSaleUnit(unitRatio) : 1.0;
    Priced p;
    switch (rule.kind) {
    // The list price is used as given per sale unit. Only the shown unit price is rounded to four
    // places; the amount comes from the unrounded product. For example, ratio 0.85, list price
    // 12.34 and quantity 3 give unitPrice 10.489 and amount Money::fromDouble(31.467).
    case Rule::Ratio:
        p.ratio = rule.ratio;
        p.unitPrice = std::round(rule.ratio * listPrice * 10000.0) / 10000.0;
        p.amount = Money::fromDouble(quantity * rule.ratio * listPrice);
        break;
    // The member price is scaled by baseUnits, so the line pays for the base units each sale unit
    // holds. The ratio stays 1 because no discount ratio applies.
    case Rule::MemberPrice:
        p.ratio = 1;
        p.unitPrice = std::round(rule.memberPrice * baseUnits * 10000.0) / 10000.0;
        p.amount = Money::fromDouble(quantity * rule.memberPrice * baseUnits);
        break;
    // Without a rule the list price passes through unrounded.
    case Rule::None:
        p.ratio = 1;
        p.unitPrice = listPrice;
        p.amount = Money::fromDouble(quantity * listPrice);
        break;
    }
    return p;
}

// An empty levelCode lists every level's rules. The text is matched as "contains" on code, bar
// code, initials and name, each column getting its own placeholder :t0 to :t3 bound to the same
// pattern.
void loadRuleList(const QSqlDatabase& con, QSqlQueryModel* model, const QString& levelCode, const QString& text)
{
    QString sql = kRuleSelect;
    QVariantMap params;
    if (!levelCode.isEmpty()) {
        sql += QStringLiteral(" AND z.zklbbm=:l");
        params.insert(QStringLiteral(":l"), levelCode);
    }
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        const QStringList cols{QStringLiteral("p.Proid"), QStringLiteral("p.BarCode"), QStringLiteral("p.brife"),
                               QStringLiteral("p.name")};
        QStringList parts;
        for (int i = 0; i < cols.size(); ++i) {
            const QString p = QStringLiteral(":t%1").arg(i);
            parts << db::likeCi(con, cols[i], p);
            params.insert(p, db::containsPattern(t));
        }
        sql += QStringLiteral(" AND (") + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    // Rows are sorted by level first so that the rules of each level stay together when all levels
    // are shown.
    sql += QStringLiteral(" ORDER BY z.zklbbm, p.Proid");
    db::fillModel(con, model, sql, params);
}

void loadLevelDiscounts(const QSqlDatabase& con, QSqlQueryModel* model, const QString& levelCode,
                        const QString& nodeCode, bool nodeIsCategory)
{
    QString sql = kRuleSelect;
    QVariantMap params;
    if (!levelCode.isEmpty()) {
        sql += QStringLiteral(" AND z.zklbbm=:l");
        params.insert(QStringLiteral(":l"), levelCode);
    }
    // An empty nodeCode applies no item filter. A category node matches its whole branch through
    // Skinid, and an item node matches its exact code.
    if (!nodeCode.isEmpty()) {
        if (nodeIsCategory) {
            sql += QStringLiteral(" AND ") + branchCondition(con, QStringLiteral("p.Skinid"), QStringLiteral(":pat"));
            params.insert(QStringLiteral(":pat"), branchPattern(nodeCode));
        } else {
            sql += QStringLiteral(" AND z.xmcode=:i");
            params.insert(QStringLiteral(":i"), nodeCode);
        }
    }
    sql += QStringLiteral(" ORDER BY p.Proid");
    db::fillModel(con, model, sql, params);
}

// The titles cover columns 0 to 6 in kRuleSelect's order; column 7, zkmxcode, keeps the model's
// default header.
void setRuleTitles(QSqlQueryModel* model)
{
    const QStringList titles{QStringLiteral("编码"),     QStringLiteral("项目名称"), QStringLiteral("折前价"),
                             QStringLiteral("项目类别"), QStringLiteral("折扣比率"), QStringLiteral("会员价"),
                             QStringLiteral("状态")};
    for (int i = 0; i < titles.size(); ++i)
        model->setHeaderData(i, Qt::Horizontal, titles[i]);
}

} // namespace levels
