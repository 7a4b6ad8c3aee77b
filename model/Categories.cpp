/*
 * Reads the ProdKind rows into CategoryNode values and writes new, renamed and deleted categories.
 * Each change has a refusal check that a window can show first. Only remove repeats its check,
 * inside the transaction of its own delete, so the check and the delete share one transaction. New
 * codes come from nextCode, and a node's Remark and SRemark are derived from its parent's level.
 * itemSearchSql only builds SQL text and fills *params; the caller binds and runs it.
 */
#include "model/Categories.h"

#include "core/Services.h"
#include "platform/db/Sql.h"

#include <QStringList>

namespace {

// The one refusal text given for both renaming and deleting a protected node.
const QString kProtected = QStringLiteral("系统默认不允许修改或删除！");

// Maps the current row of q to a node, trimming the text columns and keeping the table's own
// column names ("kinid", "leve"). Parent is filled here, though toData leaves it out.
CategoryNode rowNode(db::Sql& q)
{
    CategoryNode n;
    n.code = q.trimmed(QStringLiteral("kinid"));
    n.name = q.trimmed(QStringLiteral("kindname"));
    n.sign = q.trimmed(QStringLiteral("sign"));
    n.remark = q.trimmed(QStringLiteral("Remark"));
    n.level = q.toInt(QStringLiteral("leve"));
    n.sremark = q.trimmed(QStringLiteral("SRemark"));
    n.parent = q.trimmed(QStringLiteral("Parent"));
    return n;
}

// True when the statement, run with :v bound to value, yields at least one row.
bool exists(const QSqlDatabase& con, const QString& sql, const QString& value)
{
    db::Sql q(con, sql);
    q.bind(QStringLiteral(":v"), value).exec();
    return q.next();
}

} // namespace

// Six entries in the order fromData reads them back; parent is not carried, so a node rebuilt from
// a tree item has an empty parent.
QStringList CategoryNode::toData() const
{
    return {code, name, sign, remark, QString::number(level), sremark};
}

// Missing entries come back empty through value(). An empty level gives 0, and so does a
// non-numeric one through toInt.
CategoryNode CategoryNode::fromData(const QStringList& data)
{
    CategoryNode n;
    n.code = data.value(0);
    n.name = data.value(1);
    n.sign = data.value(2);
    n.remark = data.value(3);
    n.level = data.value(4).isEmpty() ? 0 : data.value(4).toInt();
    n.sremark = data.value(5);
    return n;
}

// Level -1 lets add tell the root's children apart: they get an empty Remark and their own code as
// SRemark. Sign "0" also makes isProtected true by sign alone.
CategoryNode Categories::rootNode()
{
    CategoryNode n;
    n.code = RootCode;
    n.name = RootName;
    n.sign = QStringLiteral("0");
    n.level = -1;
    return n;
}

bool Categories::isTopLevel(const QString& code)
{
    static const QStringList top{QStringLiteral("0000SFXM"), QStringLiteral("0000XHP"), QStringLiteral("0000XZMR"),
                                 QStringLiteral("0000ZSYM")};
    // The code is trimmed first, so a value padded by its column still matches.
    return top.contains(code.trimmed());
}

bool Categories::isProtected(const CategoryNode& node)
{
    return node.code == RootCode || node.sign == QLatin1String("0") || isTopLevel(node.code);
}

QList<CategoryNode> Categories::all(const QSqlDatabase& con)
{
    QList<CategoryNode> out;
    db::Sql q(con, QStringLiteral("SELECT * FROM ProdKind ORDER BY id"));
    q.exec();
    while (q.next())
        out << rowNode(q);
    return out;
}

QList<CategoryNode> Categories::leaves(const QSqlDatabase& con)
{
    // NOT EXISTS rather than NOT IN: one row without a parent must not empty the list.
    QList<CategoryNode> out;
    db::Sql q(con, QStringLiteral("SELECT * FROM ProdKind k WHERE NOT EXISTS"
                                  " (SELECT 1 FROM ProdKind c WHERE c.Parent = k.kinid) ORDER BY k.id"));
    q.exec();
    while (q.next())
        out << rowNode(q);
    return out;
}

bool Categories::hasChildren(const QSqlDatabase& con, const QString& code)
{
    return exists(con, QStringLiteral("SELECT 1 FROM ProdKind WHERE Parent=:v LIMIT 1"), code);
}

bool Categories::hasItems(const QSqlDatabase& con, const QString& code)
{
    return exists(con, QStringLiteral("SELECT 1 FROM product WHERE Skinid=:v LIMIT 1"), code);
}

QString Categories::nextCode(const QSqlDatabase& con, const QString& parentCode)
{
    // Worked example: MAX(id) = 12 and parent "0000SFXM" give the first candidate "00120000SFXM",
    // then "00130000SFXM" if that is taken. An empty table gives a null MAX, which toLongLong
    // turns into 0. The width of 4 is a minimum, so 12345 yields five digits.
    qlonglong n = db::scalar(con, QStringLiteral("SELECT MAX(id) FROM ProdKind")).toLongLong();
    const QString parent = parentCode.trimmed();
    for (;;) {
        const QString code = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) + parent;
        if (!exists(con, QStringLiteral("SELECT 1 FROM ProdKind WHERE kinid=:v"), code))
            return code;
        ++n;
    }
}

QString Categories::addRefusal(const QSqlDatabase& con, const CategoryNode& parent)
{
    // The root is never refused. Any other parent is refused once an item is filed directly under
    // it.
    if (parent.code != RootCode && hasItems(con, parent.code))
        return QStringLiteral("当前目录已经存在具体的信息，不能再添加子目录！");
    return QString();
}

CategoryNode Categories::add(const QSqlDatabase& con, const CategoryNode& parent, const QString& name)
{
    CategoryNode node;
    db::transact(con, [&] {
        // Reset on each run of the lambda, so a retried run starts from a fresh node and draws a
        // fresh code.
        node = CategoryNode();
        node.code = nextCode(con, parent.code);
        node.name = name;
        node.sign = QStringLiteral("1");
        node.level = parent.level + 1;
        // Trace: under the root, level 0 with an empty Remark. Under a level-0 node, level 1 with
        // Remark set to its own code. Deeper down, the parent's Remark. Remark therefore names the
        // level-1 ancestor.
        if (parent.level == -1)
            node.remark.clear();
        else if (parent.level == 0)
            node.remark = node.code;
        else
            node.remark = parent.remark;
        // SRemark names the level-0 ancestor: its own code at level 0, inherited below.
        node.sremark = parent.level == -1 ? node.code : parent.sremark;
        db::Sql(con, QStringLiteral("INSERT INTO ProdKind(kindname,kinid,Parent,sign,Remark,leve,SRemark)"
                                    " VALUES(:name,:code,:parent,:sign,:remark,:leve,:sremark)"))
            .bind(QStringLiteral(":name"), node.name)
            .bind(QStringLiteral(":code"), node.code)
            .bind(QStringLiteral(":parent"), parent.code.trimmed())
            .bind(QStringLiteral(":sign"), node.sign)
            .bind(QStringLiteral(":remark"), node.remark)
            .bind(QStringLiteral(":leve"), node.level)
            .bind(QStringLiteral(":sremark"), node.sremark)
            .exec();
    });
    return node;
}

QString Categories::renameRefusal(const CategoryNode& node)
{
    return isProtected(node) ? kProtected : QString();
}

void Categories::rename(const QSqlDatabase& con, const CategoryNode& node, const QString& newName)
{
    // The update and its log entry commit together; if either throws, commit is never reached.
    db::Transaction t(con);
    db::Sql(con, QStringLiteral("UPDATE ProdKind SET kindname=:name WHERE kinid=:code"))
        .bind(QStringLiteral(":name"), newName)
        .bind(QStringLiteral(":code"), node.code)
        .exec();
    // The log uses node.name, the name the node carried when it was passed in.
    WriteLog(QStringLiteral("修改") + node.name + QStringLiteral(" 为 ") + newName, LogKind::RenameDelete);
    t.commit();
}

QString Categories::deleteRefusal(const QSqlDatabase& con, const CategoryNode& node)
{
    if (isProtected(node))
        return kProtected;
    if (hasChildren(con, node.code))
        return QStringLiteral("请删除当前目录下的分类！");
    if (hasItems(con, node.code))
        return QStringLiteral("当前目录已经存在具体的项目，请删除列表的信息后再删除此目录！");
    return QString();
}

QString Categories::remove(const QSqlDatabase& con, const CategoryNode& node)
{
    // A refusal returns before commit, so nothing is deleted or logged.
    db::Transaction t(con);
    const QString refusal = deleteRefusal(con, node);
    if (!refusal.isEmpty())
        return refusal;
    db::Sql(con, QStringLiteral("DELETE FROM ProdKind WHERE kinid=:code")).bind(QStringLiteral(":code"), node.code).exec();
    WriteLog(QStringLiteral("删除") + node.name, LogKind::RenameDelete);
    t.commit();
    return QString();
}

QString Categories::itemSearchSql(const QSqlDatabase& con, const QString& text, const QString& kindCode,
                                  QVariantMap* params, const QString& columns)
{
    // `columns` goes into the text as given; the search text reaches the query only as bound
    // values in *params.
    QString sql = QStringLiteral("SELECT %1 FROM product WHERE 1=1").arg(columns);
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        sql += QStringLiteral(" AND (%1 OR %2 OR %3 OR %4)")
                   .arg(db::likeCi(con, QStringLiteral("Proid"), QStringLiteral(":t1")),
                        db::likeCi(con, QStringLiteral("name"), QStringLiteral(":t2")),
                        db::likeCi(con, QStringLiteral("brife"), QStringLiteral(":t3")),
                        db::likeCi(con, QStringLiteral("BarCode"), QStringLiteral(":t4")));
        const QString pat = db::containsPattern(t);
        // Four names carry the same pattern, one for each column compared.
        for (const char* k : {":t1", ":t2", ":t3", ":t4"})
            params->insert(QString::fromLatin1(k), pat);
    }
    const QString kind = kindCode.trimmed();
    if (!kind.isEmpty() && kind != RootCode) {
        sql += QStringLiteral(" AND ") + db::likeCi(con, QStringLiteral("Skinid"), QStringLiteral(":kind"));
        // Example: kind "00120000SFXM" matches Skinid "001500120000SFXM", a child's code ending
        // with it, as well as the category itself.
        params->insert(QStringLiteral(":kind"), db::containsPattern(kind));
    }
    sql += QStringLiteral(" ORDER BY kinid, Proid");
    return sql;
}
