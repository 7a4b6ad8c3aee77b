/*
 * Reads and writes the two-level usage tree kept in Emp_CFYf: it lists folders, lists the usages
 * of one folder, finds a node by id, adds folders, renames, deletes and saves usages. Reads go
 * through rowsUnder and fromRow, which turn each row into a UsageNode whose id is text. By-id
 * lookups, renames and deletes first pass the text id through rowKey, so the root id "-1" and
 * non-numeric ids stop before any statement runs. Writes that can be refused run inside
 * dbfailure::attempt, and the refusal's message (and, for saves, its field) is copied into a
 * Result. callUsage and appendUsage are what a prescription line uses to pull a stored usage text
 * into its usage cell.
 */
#include "clients/Usages.h"

#include "core/IMCode.h"
#include "core/Pdm.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"

namespace usages {

namespace {

// Pinyin codes of usage texts: "?" for a character without a reading, up to 255 bytes.
QString searchCode(const QString& text)
{
    // rename builds this code from the node's name and saveUsage builds it from the usage text, so
    // which source a stored code follows depends on the path that wrote it.
    return PinyinCode(text, 2, 255);
}

// Expects q to be positioned on a row by next(). The id is read as a number and printed again, so
// it comes out as plain digits such as "12" whatever the column's type. parent stays text so it
// can be compared with kRootId.
UsageNode fromRow(db::Sql& q)
{
    UsageNode n;
    n.id = QString::number(q.value(QStringLiteral("CFYfid")).toLongLong());
    n.name = q.trimmed(QStringLiteral("CFYfmc"));
    n.usage = q.trimmed(QStringLiteral("CFYfyf"));
    n.code = q.trimmed(QStringLiteral("CFYfjp"));
    n.parent = q.trimmed(QStringLiteral("CFYfparent"));
    n.kind = q.toInt(QStringLiteral("CFYflb"));
    return n;
}

// Both the parent text and the kind must match, so a kUsage row whose parent is "-1" never shows
// up among the folders. Returns an empty list when nothing matches.
QList<UsageNode> rowsUnder(const QSqlDatabase& con, const QString& parent, int kind)
{
    QList<UsageNode> out;
    db::Sql q(con, QStringLiteral("SELECT * FROM Emp_CFYf WHERE CFYfparent=:p AND CFYflb=:lb ORDER BY CFYfid"));
    q.bind(QStringLiteral(":p"), parent).bind(QStringLiteral(":lb"), kind).exec();
    while (q.next())
        out << fromRow(q);
    return out;
}

// A node id as the key column takes it; false for the root and for anything not a number.
bool rowKey(const QString& id, qlonglong* key)
{
    // *key is written even on failure. Examples: " 12 " gives 12 and true; "-1" parses to -1 but
    // fails the >= 0 test; "abc", "" and "1.5" fail the parse.
    bool ok = false;
    *key = id.trimmed().toLongLong(&ok);
    return ok && *key >= 0;
}

} // namespace

// This is the inverse of toData for the four carried fields. Missing entries become empty strings
// through QStringList::value. parent and kind are not carried, so kind stays at its kFolder
// default.
UsageNode UsageNode::fromData(const QStringList& data)
{
    UsageNode n;
    n.id = data.value(0);
    n.name = data.value(1);
    n.usage = data.value(2);
    n.code = data.value(3);
    return n;
}

// The root has no row, so only id and name are filled. kind keeps its kFolder default.
UsageNode rootNode()
{
    UsageNode n;
    n.id = kRootId;
    n.name = kRootName;
    return n;
}

QList<UsageNode> folders(const QSqlDatabase& con)
{
    return rowsUnder(con, kRootId, kFolder);
}

QList<UsageNode> usagesOf(const QSqlDatabase& con, const QString& folderId)
{
    return rowsUnder(con, folderId, kUsage);
}

// An id that rowKey rejects returns an empty node without querying. Callers treat an empty id as
// "not found", as callUsage does.
UsageNode find(const QSqlDatabase& con, const QString& id)
{
    qlonglong key = 0;
    if (!rowKey(id, &key))
        return UsageNode();
    db::Sql q(con, QStringLiteral("SELECT * FROM Emp_CFYf WHERE CFYfid=:id"));
    q.bind(QStringLiteral(":id"), key).exec();
    return q.next() ? fromRow(q) : UsageNode();
}

// The id is bound as text because CFYfparent holds text. A valid scalar means a row came back. For
// the root "-1", the result is true whenever any folder exists.
bool hasChildren(const QSqlDatabase& con, const QString& id)
{
    return db::scalar(con, QStringLiteral("SELECT CFYfid FROM Emp_CFYf WHERE CFYfparent=:p"),
                      {{QStringLiteral(":p"), id}})
        .isValid();
}

// The new folder gets kNewFolder in both the name and usage columns and the fixed kNewFolderCode
// rather than a searchCode. The insert and the MAX lookup share one transaction.
QString addFolder(TFdm& dm, const QString& operatorCode)
{
    const QSqlDatabase& con = dm.ADOCon;
    QString id;
    db::transact(con, [&] {
        const QDateTime now = dm.ServerNow();
        db::Sql(con, QStringLiteral("INSERT INTO Emp_CFYf(CFYfmc,CFYfyf,CFYfparent,CFYfjp,CFYflb,CFYfSJ,CFYfCzy) "
                                    "VALUES(:mc,:yf,:p,:jp,:lb,:sj,:czy)"))
            .bind(QStringLiteral(":mc"), kNewFolder)
            .bind(QStringLiteral(":yf"), kNewFolder)
            .bind(QStringLiteral(":p"), kRootId)
            .bind(QStringLiteral(":jp"), kNewFolderCode)
            .bind(QStringLiteral(":lb"), kFolder)
            .bind(QStringLiteral(":sj"), now)
            .bind(QStringLiteral(":czy"), operatorCode)
            .exec();
        // The newest folder of this operator is the one just added, whatever other
        // workstations add meanwhile.
        const QVariant v = db::scalar(con, QStringLiteral("SELECT MAX(CFYfid) FROM Emp_CFYf WHERE CFYfCzy=:czy AND CFYflb=:lb"),
                                      {{QStringLiteral(":czy"), operatorCode}, {QStringLiteral(":lb"), kFolder}});
        // When MAX yields no value, toLongLong returns 0 and the id comes back as "0".
        id = QString::number(v.toLongLong());
    });
    return id;
}

bool rename(const QSqlDatabase& con, const QString& id, const QString& name)
{
    // A blank name after trimming, the root id, or any non-numeric id returns false without
    // touching the table. An id whose row is gone also gives false, because no row is affected.
    const QString shown = name.trimmed();
    qlonglong key = 0;
    if (shown.isEmpty() || !rowKey(id, &key))
        return false;
    db::Sql q(con, QStringLiteral("UPDATE Emp_CFYf SET CFYfmc=:mc,CFYfjp=:jp WHERE CFYfid=:id"));
    q.bind(QStringLiteral(":mc"), shown).bind(QStringLiteral(":jp"), searchCode(shown)).bind(QStringLiteral(":id"), key).exec();
    return q.rowsAffected() > 0;
}

// The root is refused by exact text comparison before any query runs. When nothing is refused,
// r.id is set even if the delete matched no row, so ok can be false while the id is filled.
Result remove(const QSqlDatabase& con, const QString& id)
{
    Result r;
    if (id == kRootId) {
        r.message = kMsgRootKept;
        return r;
    }
    // The children check runs on the text id before rowKey does. A non-numeric id is refused with
    // an empty message, so r.message comes back empty.
    const auto refused = dbfailure::attempt("usage delete", kMsgFailed, con, [&] {
        // Usages that another workstation added under the folder count as well.
        if (hasChildren(con, id))
            throw dbfailure::Refusal{kMsgHasUsages};
        qlonglong key = 0;
        if (!rowKey(id, &key))
            throw dbfailure::Refusal{QString()};
        db::Sql q(con, QStringLiteral("DELETE FROM Emp_CFYf WHERE CFYfid=:id"));
        q.bind(QStringLiteral(":id"), key).exec();
        r.ok = q.rowsAffected() > 0;
    });
    if (refused) {
        r.message = refused->message;
        return r;
    }
    r.id = id;
    return r;
}

// Checks run in a fixed order (folder, then name, then text), and only the first empty one is
// reported with its field. The trimmed name and text are the values stored. folderId is bound as
// text and is not checked against an existing folder.
Result saveUsage(TFdm& dm, const QString& operatorCode, const QString& usageId, const QString& folderId,
                 const QString& name, const QString& usageText)
{
    using F = Result::Field;
    Result r;
    const QString shownName = name.trimmed();
    const QString text = usageText.trimmed();
    if (folderId.trimmed().isEmpty()) {
        r.message = kMsgChooseFolder;
        r.field = F::Folder;
        return r;
    }
    if (shownName.isEmpty()) {
        r.message = kMsgNameEmpty;
        r.field = F::Name;
        return r;
    }
    if (text.isEmpty()) {
        r.message = kMsgUsageEmpty;
        r.field = F::Usage;
        return r;
    }
    const QSqlDatabase& con = dm.ADOCon;
    // A new usage keeps ownKey at -1. CFYfid<>-1 then matches every row, so any row holding the
    // same text refuses the save. Example: when editing usage 12 with text "X", row 12's own "X"
    // is skipped, but row 7 holding "X" refuses with the Usage field.
    qlonglong ownKey = -1;
    const bool change = !usageId.trimmed().isEmpty();
    const auto refused = dbfailure::attempt("usage save", kMsgFailed, con, [&] {
        if (change && !rowKey(usageId, &ownKey))
            throw db::DbError(QStringLiteral("bad usage id"), QSqlError(), false, false);
        // Any other row holding the same text refuses it; the usage's own row does not.
        if (db::scalar(con, QStringLiteral("SELECT CFYfid FROM Emp_CFYf WHERE CFYfyf=:t AND CFYfid<>:own"),
                       {{QStringLiteral(":t"), text}, {QStringLiteral(":own"), ownKey}})
                .isValid())
            throw dbfailure::Refusal{kMsgExists, F::Usage};
        if (change) {
            db::Sql q(con, QStringLiteral("UPDATE Emp_CFYf SET CFYfmc=:mc,CFYfyf=:yf,CFYfparent=:p,CFYfjp=:jp "
                                          "WHERE CFYfid=:id"));
            q.bind(QStringLiteral(":mc"), shownName)
                .bind(QStringLiteral(":yf"), text)
                .bind(QStringLiteral(":p"), folderId)
                .bind(QStringLiteral(":jp"), searchCode(text))
                .bind(QStringLiteral(":id"), ownKey)
                .exec();
            // The row vanished between being chosen and being saved; throwing makes attempt report
            // a failure instead of returning ok.
            if (q.rowsAffected() <= 0)
                throw db::DbError(QStringLiteral("usage gone"), QSqlError(), false, false);
            // Only a change sets r.id. After an insert the new id is not read back, so r.id stays
            // empty.
            r.id = QString::number(ownKey);
        } else {
            db::Sql(con, QStringLiteral("INSERT INTO Emp_CFYf(CFYfmc,CFYfyf,CFYfparent,CFYfjp,CFYflb,CFYfSJ,CFYfCzy) "
                                        "VALUES(:mc,:yf,:p,:jp,:lb,:sj,:czy)"))
                .bind(QStringLiteral(":mc"), shownName)
                .bind(QStringLiteral(":yf"), text)
                .bind(QStringLiteral(":p"), folderId)
                .bind(QStringLiteral(":jp"), searchCode(text))
                .bind(QStringLiteral(":lb"), kUsage)
                .bind(QStringLiteral(":sj"), dm.ServerNow())
                .bind(QStringLiteral(":czy"), operatorCode)
                .exec();
        }
    });
    if (refused) {
        r.message = refused->message;
        // A database failure puts focus on the Name field. A Refusal carries its own field, which
        // fieldAs converts to Result::Field.
        r.field = refused->byDatabase ? F::Name : refused->fieldAs<F>();
        return r;
    }
    r.ok = true;
    return r;
}

// find does not check kind, so a folder's id also succeeds and returns that folder's usage column.
// The text is already trimmed by fromRow. A null usage pointer just skips the copy.
Result callUsage(const QSqlDatabase& con, const QString& id, QString* usage)
{
    Result r;
    const UsageNode n = find(con, id);
    if (n.id.isEmpty()) {
        r.message = kMsgNotFound;
        return r;
    }
    if (usage)
        *usage = n.usage;
    r.ok = true;
    r.id = n.id;
    return r;
}

QString appendUsage(const QString& cell, const QString& usage)
{
    // Examples: ("a", "b") gives "a;b", ("", "b") gives "b", and ("a", "") gives "a;".
    return cell.isEmpty() ? usage : cell + QLatin1Char(';') + usage;
}

} // namespace usages
