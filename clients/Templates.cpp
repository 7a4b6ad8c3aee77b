/*
 * Keeps the record-template tree in Emp_BLlb, the full template texts in Emp_ZBLlb and the short
 * templates in Emp_BLMB. Each row's Sign tells what it holds: nothing, sub-categories or
 * templates. Every save and delete resets the Sign of the parents it touches, so the tree and
 * actionsFor stay consistent. Tree changes run through guarded, which puts all their statements in
 * one transaction and turns a refusal found inside it into a rollback with its own message. Short
 * templates are a separate flat list written through dbfailure::attempt.
 */
#include "clients/Templates.h"

#include "core/Pdm.h"
#include "core/Services.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <exception>
#include <stdexcept>

namespace templates {

namespace {

const QString kTemplateLog = QStringLiteral("删除病历模板");

bool anyRow(const QSqlDatabase& con, const QString& sql, const QVariantMap& params)
{
    // True when the query yields a valid first value, which callers use as "at least one row
    // matches".
    return db::scalar(con, sql, params).isValid();
}

void setSign(const QSqlDatabase& con, const QString& code, const QString& sign)
{
    db::Sql(con, QStringLiteral("UPDATE Emp_BLlb SET Sign=:sign WHERE Code=:code"))
        .bind(QStringLiteral(":sign"), sign)
        .bind(QStringLiteral(":code"), code)
        .exec();
}

// The parent of a row; null when the row is missing.
QString parentOf(const QSqlDatabase& con, const QString& code)
{
    // The caller uses the null/empty difference: a null result means the row is missing, while an
    // empty non-null string means the row exists with an empty or NULL Parent.
    const QVariant v = db::scalar(con, QStringLiteral("SELECT Parent FROM Emp_BLlb WHERE Code=:code"),
                                  {{QStringLiteral(":code"), code}});
    if (!v.isValid())
        return QString();
    const QString p = v.toString().trimmed();
    return p.isNull() ? QStringLiteral("") : p;
}

// Whether `code` lies in the branch of `top` (top itself included), following the parents up.
bool inBranch(const QSqlDatabase& con, const QString& code, const QString& top)
{
    QString c = code;
    QSet<QString> seen;
    // The walk stops at an empty parent, at the root code, or at a code already visited, so a
    // cycle in the stored parents cannot loop forever. For example, with A under B under the root,
    // inBranch(A, B) reaches B on the second step and returns true.
    while (!c.isEmpty() && c != kRootCode && !seen.contains(c)) {
        if (c == top)
            return true;
        seen.insert(c);
        c = parentOf(con, c);
    }
    return false;
}

QString todayPrefix()
{
    // Six digits of two-digit year, month and day, handed to NextCode as the prefix of new tree
    // codes.
    return QDate::currentDate().toString(QStringLiteral("yyMMdd"));
}

// Runs a save; any failure rolls it back and gives `failure` as the message.
template <typename F>
Result guarded(TFdm& dm, const QString& failure, F&& work)
{
    Result r;
    const auto refused =
        dbfailure::transact("template save", failure, dm.ADOCon, [&] {
            // The result is reset at the start of each run of the work, so nothing is kept from a
            // run that did not finish.
            r = Result();
            work(r);
            // A refusal found inside the transaction keeps its own message.
            if (!r.ok)
                throw dbfailure::Refusal{r.message.isEmpty() ? failure : r.message};
        });
    // transact gives a value only when the work was refused or failed; the result then always
    // reports failure with that message, even if the work had already set ok.
    if (refused) {
        r.message = refused->message;
        r.ok = false;
    }
    return r;
}

} // namespace

QStringList TemplateNode::toData() const
{
    // Five fields in a fixed order (code, name, sign, remark, leaf); fromData reads them back by
    // the same positions.
    return {code, name, sign, remark, QString::number(leaf)};
}

TemplateNode TemplateNode::fromData(const QStringList& data)
{
    TemplateNode n;
    // value() gives an empty string for a missing position, so a short list yields empty fields
    // and leaf 0 instead of failing.
    n.code = data.value(0);
    n.name = data.value(1);
    n.sign = data.value(2);
    n.remark = data.value(3);
    n.leaf = data.value(4).toInt();
    return n;
}

TemplateNode rootNode()
{
    // The root is built in memory and not read from the table.
    TemplateNode n;
    n.code = kRootCode;
    n.name = kRootName;
    n.sign = kRootSign;
    n.remark = kEmpty;
    n.leaf = 0;
    return n;
}

bool Texts::isBlank() const
{
    return complaint.trimmed().isEmpty() && examination.trimmed().isEmpty() && diagnosis.trimmed().isEmpty();
}

QList<TemplateNode> children(const QSqlDatabase& con, const QString& parentCode)
{
    QList<TemplateNode> out;
    db::Sql q(con, QStringLiteral("SELECT Code,name,Remark,Leaf,Sign FROM Emp_BLlb WHERE Parent=:p ORDER BY Code"));
    q.bind(QStringLiteral(":p"), parentCode).exec();
    while (q.next()) {
        TemplateNode n;
        n.code = q.trimmed(QStringLiteral("Code"));
        n.name = q.trimmed(QStringLiteral("name"));
        // Remark is kept untrimmed, while the code, name and sign are trimmed.
        n.remark = q.str(QStringLiteral("Remark"));
        n.leaf = q.toInt(QStringLiteral("Leaf"));
        n.sign = q.trimmed(QStringLiteral("Sign"));
        out << n;
    }
    return out;
}

bool hasChildren(const QSqlDatabase& con, const QString& code)
{
    return anyRow(con, QStringLiteral("SELECT Code FROM Emp_BLlb WHERE Parent=:p"), {{QStringLiteral(":p"), code}});
}

Texts templateTexts(const QSqlDatabase& con, const QString& code)
{
    Texts t;
    db::Sql q(con, QStringLiteral("SELECT ZBLZs,ZBLJc,ZBLzd FROM Emp_ZBLlb WHERE ZBLid=:id"));
    q.bind(QStringLiteral(":id"), code).exec();
    if (q.next()) {
        t.found = true;
        t.complaint = q.str(QStringLiteral("ZBLZs"));
        t.examination = q.str(QStringLiteral("ZBLJc"));
        t.diagnosis = q.str(QStringLiteral("ZBLzd"));
    }
    return t;
}

Actions actionsFor(const TemplateNode& node, const QString& firstChildSign)
{
    Actions a;
    a.known = true;
    // At the root a template may be added only when its first child already holds templates, so
    // templates and categories are never mixed under it.
    if (node.isRoot()) {
        a.addCategory = true;
        a.addTemplate = firstChildSign == kHoldsTemplates;
    } else if (node.sign == kEmpty) {
        a.addCategory = a.editCategory = a.deleteCategory = a.addTemplate = true;
    } else if (node.sign == kHoldsCategories) {
        a.addCategory = a.editCategory = a.deleteCategory = true;
    } else if (node.sign == kHoldsTemplates && node.leaf != kTemplateLeaf) {
        a.editCategory = a.deleteCategory = a.addTemplate = true;
    } else if (node.sign == kHoldsTemplates) {
        a.editTemplate = a.deleteTemplate = a.callTemplate = true;
    } else {
        // An unknown Sign gives the default Actions, with every flag off, known included.
        a = Actions();
    }
    return a;
}

QList<Choice> categoryParentChoices(const QSqlDatabase& con, const QString& ownCode)
{
    QList<Choice> out{{kRootCode, kRootName}};
    QList<Choice> rows;
    QHash<QString, QString> parents;
    // Only non-template rows whose Sign does not mark them as template folders are offered,
    // because a category cannot hang under a folder of templates.
    db::Sql q(con, QStringLiteral("SELECT Code,name,Parent FROM Emp_BLlb WHERE Leaf<>0 AND Sign<>:tpl ORDER BY Code"));
    q.bind(QStringLiteral(":tpl"), kHoldsTemplates).exec();
    while (q.next()) {
        rows << Choice{q.trimmed(QStringLiteral("Code")), q.trimmed(QStringLiteral("name"))};
        parents.insert(rows.last().code, q.trimmed(QStringLiteral("Parent")));
    }
    // A category cannot go under itself or under one of its own sub-categories: the branch
    // would hang from nothing and vanish from the tree.
    auto underOwn = [&](QString c) {
        QSet<QString> seen;
        while (!c.isEmpty() && c != kRootCode && !seen.contains(c)) {
            if (c == ownCode)
                return true;
            seen.insert(c);
            c = parents.value(c);
        }
        return false;
    };
    for (const Choice& c : rows)
        if (ownCode.isEmpty() || !underOwn(c.code))
            out << c;
    return out;
}

QList<Choice> templateFolderChoices(const QSqlDatabase& con)
{
    QList<Choice> out;
    // The root is not offered, and a folder that already holds categories is left out.
    db::Sql q(con, QStringLiteral("SELECT Code,name FROM Emp_BLlb WHERE Leaf<>0 AND (Sign=:tpl OR Sign=:empty) ORDER BY Code"));
    q.bind(QStringLiteral(":tpl"), kHoldsTemplates).bind(QStringLiteral(":empty"), kEmpty).exec();
    while (q.next())
        out << Choice{q.trimmed(QStringLiteral("Code")), q.trimmed(QStringLiteral("name"))};
    return out;
}

Result saveCategory(TFdm& dm, const QString& ownCode, const QString& name, const QString& remark,
                    const QString& parentCode)
{
    const QString shown = name.trimmed();
    // These checks run before any transaction, so an empty name or an empty parent writes nothing.
    if (shown.isEmpty())
        return Result{false, kMsgNameEmpty, QString()};
    if (parentCode.trimmed().isEmpty())
        return Result{false, kMsgSaveFailed, QString()};
    const QSqlDatabase& con = dm.ADOCon;
    return guarded(dm, kMsgSaveFailed, [&](Result& r) {
        if (!ownCode.isEmpty()) {
            const QString oldParent = parentOf(con, ownCode);
            // A missing row, or a new parent inside the category's own branch, is refused with
            // kMsgSaveFailed, and guarded rolls the transaction back.
            if (oldParent.isNull() || inBranch(con, parentCode, ownCode)) {
                r.message = kMsgSaveFailed;
                return;
            }
            db::Sql(con, QStringLiteral("UPDATE Emp_BLlb SET name=:name,Remark=:remark,Parent=:parent WHERE Code=:code"))
                .bind(QStringLiteral(":name"), shown)
                .bind(QStringLiteral(":remark"), remark)
                .bind(QStringLiteral(":parent"), parentCode)
                .bind(QStringLiteral(":code"), ownCode)
                .exec();
            // The new parent now holds categories. The old parent goes back to empty only when
            // nothing remains under it; when parent and old parent are the same, the moved row
            // itself keeps it non-empty.
            setSign(con, parentCode, kHoldsCategories);
            if (!hasChildren(con, oldParent))
                setSign(con, oldParent, kEmpty);
            r.code = ownCode;
        } else {
            // A new category starts with an empty Sign, so every category and template action is
            // open on it.
            r.code = dm.NextCode(QStringLiteral("Code"), QStringLiteral("Emp_BLlb"), todayPrefix(), QStringLiteral("0000"));
            db::Sql(con, QStringLiteral("INSERT INTO Emp_BLlb(Code,name,Remark,Leaf,Parent,Sign) "
                                        "VALUES(:code,:name,:remark,:leaf,:parent,:sign)"))
                .bind(QStringLiteral(":code"), r.code)
                .bind(QStringLiteral(":name"), shown)
                .bind(QStringLiteral(":remark"), remark)
                .bind(QStringLiteral(":leaf"), kCategoryLeaf)
                .bind(QStringLiteral(":parent"), parentCode)
                .bind(QStringLiteral(":sign"), kEmpty)
                .exec();
            setSign(con, parentCode, kHoldsCategories);
        }
        r.ok = true;
    });
}

Result saveTemplate(TFdm& dm, const QString& operatorCode, const QString& ownCode, const QString& folderCode,
                    const QString& name, const Texts& texts)
{
    // The folder is checked before the name, so when both are missing the operator is asked for
    // the folder.
    if (folderCode.trimmed().isEmpty())
        return Result{false, kMsgChooseFolder, QString()};
    const QString shown = name.trimmed();
    if (shown.isEmpty())
        return Result{false, kMsgTemplateNameEmpty, QString()};
    const QSqlDatabase& con = dm.ADOCon;
    return guarded(dm, kMsgSaveFailed, [&](Result& r) {
        auto writeTexts = [&](const QString& code, bool insert) {
            db::Sql q(con, insert ? QStringLiteral("INSERT INTO Emp_ZBLlb(ZBLid,ZBLZs,ZBLJc,ZBLzd,ZBLUser) "
                                                   "VALUES(:id,:zs,:jc,:zd,:user)")
                                  : QStringLiteral("UPDATE Emp_ZBLlb SET ZBLZs=:zs,ZBLJc=:jc,ZBLzd=:zd,ZBLUser=:user "
                                                   "WHERE ZBLid=:id"));
            q.bind(QStringLiteral(":id"), code)
                .bind(QStringLiteral(":zs"), texts.complaint)
                .bind(QStringLiteral(":jc"), texts.examination)
                .bind(QStringLiteral(":zd"), texts.diagnosis)
                .bind(QStringLiteral(":user"), operatorCode)
                .exec();
            // The affected row count lets the update detect a template whose text row is missing.
            return q.rowsAffected();
        };
        if (!ownCode.isEmpty()) {
            const QString oldFolder = parentOf(con, ownCode);
            if (oldFolder.isNull()) {
                r.message = kMsgSaveFailed;
                return;
            }
            // A template whose text row is missing gets one, so the texts typed are not lost.
            if (writeTexts(ownCode, false) <= 0)
                writeTexts(ownCode, true);
            // The remark of an existing template is left as stored; only its name and folder
            // change.
            db::Sql(con, QStringLiteral("UPDATE Emp_BLlb SET name=:name,Parent=:parent WHERE Code=:code"))
                .bind(QStringLiteral(":name"), shown)
                .bind(QStringLiteral(":parent"), folderCode)
                .bind(QStringLiteral(":code"), ownCode)
                .exec();
            setSign(con, folderCode, kHoldsTemplates);
            // The old folder is reset to empty only when no row with Leaf=0 remains in it.
            if (!anyRow(con, QStringLiteral("SELECT Code FROM Emp_BLlb WHERE Parent=:p AND Leaf=0"),
                        {{QStringLiteral(":p"), oldFolder}}))
                setSign(con, oldFolder, kEmpty);
            r.code = ownCode;
        } else {
            r.code = dm.NextCode(QStringLiteral("Code"), QStringLiteral("Emp_BLlb"), todayPrefix(), QStringLiteral("0000"));
            // For a new template the text row is written before the tree row, inside the same
            // transaction.
            writeTexts(r.code, true);
            db::Sql(con, QStringLiteral("INSERT INTO Emp_BLlb(Code,name,Remark,Leaf,Parent,Sign) "
                                        "VALUES(:code,:name,:remark,:leaf,:parent,:sign)"))
                .bind(QStringLiteral(":code"), r.code)
                .bind(QStringLiteral(":name"), shown)
                .bind(QStringLiteral(":remark"), kEmpty)
                .bind(QStringLiteral(":leaf"), kTemplateLeaf)
                .bind(QStringLiteral(":parent"), folderCode)
                .bind(QStringLiteral(":sign"), kHoldsTemplates)
                .exec();
            setSign(con, folderCode, kHoldsTemplates);
        }
        r.ok = true;
    });
}

Result deleteCategory(TFdm& dm, const QString& code)
{
    const QSqlDatabase& con = dm.ADOCon;
    return guarded(dm, kMsgDeleteFailed, [&](Result& r) {
        // The database decides, not the tree: rows another workstation added under it count.
        if (hasChildren(con, code)) {
            r.message = kMsgHasChildren;
            return;
        }
        const QString parent = parentOf(con, code);
        db::Sql(con, QStringLiteral("DELETE FROM Emp_BLlb WHERE Code=:code")).bind(QStringLiteral(":code"), code).exec();
        // A code with no row deletes nothing, leaves every Sign as it was, and still reports ok.
        if (!parent.isNull() && !hasChildren(con, parent))
            setSign(con, parent, kEmpty);
        r.code = code;
        r.ok = true;
    });
}

Result deleteTemplate(TFdm& dm, const QString& operatorCode, const QString& code)
{
    const QSqlDatabase& con = dm.ADOCon;
    return guarded(dm, kMsgDeleteFailed, [&](Result& r) {
        const QString folder = parentOf(con, code);
        // The text row goes first, then the tree row, and then the folder is reset when no Leaf=0
        // rows remain in it.
        db::Sql(con, QStringLiteral("DELETE FROM Emp_ZBLlb WHERE ZBLid=:code")).bind(QStringLiteral(":code"), code).exec();
        db::Sql(con, QStringLiteral("DELETE FROM Emp_BLlb WHERE Code=:code")).bind(QStringLiteral(":code"), code).exec();
        if (!folder.isNull()
            && !anyRow(con, QStringLiteral("SELECT Code FROM Emp_BLlb WHERE Parent=:p AND Leaf=0"),
                       {{QStringLiteral(":p"), folder}}))
            setSign(con, folder, kEmpty);
        // The log entry is the operator code followed by the delete text.
        WriteLog(operatorCode + kTemplateLog, LogKind::Delete);
        r.code = code;
        r.ok = true;
    });
}

Result saveShortTemplate(const QSqlDatabase& con, const QString& operatorCode, const QString& id, int kind,
                         const QString& text)
{
    // Blank text is refused before the database is touched.
    if (text.trimmed().isEmpty())
        return Result{false, kMsgShortEmpty, QString()};
    Result r{false, kMsgSaveFailed, QString()};
    const auto refused = dbfailure::attempt("short template save", kMsgSaveFailed, con, [&] {
        if (!id.trimmed().isEmpty()) {
            bool numeric = false;
            // BLMBid is matched as a number, so an id that is not an integer is refused with
            // kMsgSaveFailed.
            const qlonglong key = id.trimmed().toLongLong(&numeric);
            if (!numeric)
                throw dbfailure::Refusal{kMsgSaveFailed};
            db::Sql upd(con, QStringLiteral("UPDATE Emp_BLMB SET BLMBNr=:nr,BLMBUser=:user WHERE BLMBid=:id"));
            upd.bind(QStringLiteral(":nr"), text)
                .bind(QStringLiteral(":user"), operatorCode)
                .bind(QStringLiteral(":id"), key)
                .exec();
            // Another station deleted it meanwhile: nothing was saved.
            if (upd.rowsAffected() == 0)
                throw dbfailure::Refusal{kMsgShortGone};
            r.code = id.trimmed();
        } else {
            // A new short template carries its kind, so the list for one kind can be reloaded
            // alone; r.code stays empty for an insert.
            db::Sql(con, QStringLiteral("INSERT INTO Emp_BLMB(BLMBNr,BLMBUser,BLMBlb) VALUES(:nr,:user,:kind)"))
                .bind(QStringLiteral(":nr"), text)
                .bind(QStringLiteral(":user"), operatorCode)
                .bind(QStringLiteral(":kind"), kind)
                .exec();
        }
    });
    if (refused)
        return Result{false, refused->message, QString()};
    r.ok = true;
    r.message.clear();
    return r;
}

void ReloadShortTemplateList(TFdm& dm, int kind)
{
    // Without the list query on the data module there is nothing to refresh.
    if (!dm.ADOQjldw)
        return;
    dm.OpenQuery(dm.ADOQjldw, QStringLiteral("SELECT * FROM Emp_BLMB WHERE BLMBlb=:kind ORDER BY BLMBid"),
                 {{QStringLiteral(":kind"), kind}});
}

} // namespace templates
