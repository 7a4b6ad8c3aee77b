#pragma once
// Prescription usage texts (Emp_CFYf) in two levels: folders (CFYflb 0, CFYfparent "-1")
// under the tree's root "处方用法汇总", which has no row (id "-1"), and usages (CFYflb 1)
// under a folder (CFYfparent = the folder's id as text). A usage text is unique over the
// whole table.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TFdm;

namespace usages {

inline const QString kRootId = QStringLiteral("-1");
inline const QString kRootName = QStringLiteral("处方用法汇总");
inline const QString kNewFolder = QStringLiteral("新目录");
inline const QString kNewFolderCode = QStringLiteral("XML");
inline constexpr int kFolder = 0;
inline constexpr int kUsage = 1;

// The record a node of the usage tree carries (Qt::UserRole, a QStringList):
// CFYfid, CFYfmc, CFYfyf, CFYfjp.
struct UsageNode {
    QString id;
    QString name;
    QString usage;
    QString code;
    QString parent;   // CFYfparent, not part of the node's record
    int kind = kFolder;

    QStringList toData() const { return {id, name, usage, code}; }
    static UsageNode fromData(const QStringList& data);
};

UsageNode rootNode();

// Folders in id order.
QList<UsageNode> folders(const QSqlDatabase& con);
// The usages of a folder in id order.
QList<UsageNode> usagesOf(const QSqlDatabase& con, const QString& folderId);
// One row by id; id empty when there is none.
UsageNode find(const QSqlDatabase& con, const QString& id);
// Whether any row hangs under the id.
bool hasChildren(const QSqlDatabase& con, const QString& id);

// Adds a folder named "新目录" (code "XML") at the server's time; its id.
QString addFolder(TFdm& dm, const QString& operatorCode);
// The end of an in-place edit of a node's name: an empty name changes nothing; else the name
// and its pinyin code are stored. Whether a row changed.
bool rename(const QSqlDatabase& con, const QString& id, const QString& name);

struct Result {
    bool ok = false;
    QString message;
    enum class Field { None, Folder, Name, Usage } field = Field::None;
    QString id;   // the usage saved
};
// Deletes a node that holds nothing (refusals for the root and for a folder with usages; "操作失败！"
// with the reason when the database refuses).
Result remove(const QSqlDatabase& con, const QString& id);
// Saves a usage: usageId empty = a new one. Refuses an empty folder, name or text and a text
// that another row already holds; a database failure gives "操作失败！".
Result saveUsage(TFdm& dm, const QString& operatorCode, const QString& usageId, const QString& folderId,
                 const QString& name, const QString& usageText);

// The usage text a call puts into a prescription line (trimmed CFYfyf); ok=false with
// "没有发现具体的用法信息！" when the row is gone.
Result callUsage(const QSqlDatabase& con, const QString& id, QString* usage);
// A called usage added to a usage cell: after the cell's text and a ";" when it is not empty.
QString appendUsage(const QString& cell, const QString& usage);

// Messages.
inline const QString kMsgNoFolder = QStringLiteral("请添加用法目录！");
inline const QString kMsgChooseUsage = QStringLiteral("请选择要修改的用法信息！");
inline const QString kMsgRootKept = QStringLiteral("系统默认的目录不能被删除！");
inline const QString kMsgHasUsages = QStringLiteral("当前目录下有具体用法,不能被删除！");
inline const QString kMsgNotFound = QStringLiteral("没有发现具体的用法信息！");
inline const QString kMsgChooseFolder = QStringLiteral("请选择所属类别！");
inline const QString kMsgNameEmpty = QStringLiteral("请填写用法名称！");
inline const QString kMsgUsageEmpty = QStringLiteral("请填写具体用法！");
inline const QString kMsgExists = QStringLiteral("该处方用法已存在！");
inline const QString kMsgFailed = QStringLiteral("操作失败！");

} // namespace usages
