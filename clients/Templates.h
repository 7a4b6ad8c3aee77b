#pragma once
// Record templates. A tree of categories and templates (Emp_BLlb) under a root that has no
// row of its own ("000", shown as "病历模版目录"); each template's complaint, examination and
// diagnosis texts (Emp_ZBLlb); and the short one-phrase templates of the complaint and
// examination memos (Emp_BLMB).
//
// A category holds either categories or templates, never both. Its Sign says which:
// "*" empty, "1" holds categories, "0" holds templates; a template's own Sign is "0".

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TFdm;

namespace templates {

inline const QString kRootCode = QStringLiteral("000");
inline const QString kRootName = QStringLiteral("病历模版目录");
inline const QString kRootSign = QStringLiteral("001");
inline const QString kEmpty = QStringLiteral("*");
inline const QString kHoldsCategories = QStringLiteral("1");
inline const QString kHoldsTemplates = QStringLiteral("0");
inline constexpr int kCategoryLeaf = 5;
inline constexpr int kTemplateLeaf = 0;

// Kinds of short templates (Emp_BLMB.BLMBlb), the record editor's TemplateKind.
inline constexpr int kComplaintKind = 0;
inline constexpr int kExaminationKind = 1;

// The record a node of the template tree carries (Qt::UserRole, a QStringList):
// code, name, sign, remark, leaf.
struct TemplateNode {
    QString code;
    QString name;
    QString sign;
    QString remark;
    int leaf = 0;

    QStringList toData() const;
    static TemplateNode fromData(const QStringList& data);
    bool isRoot() const { return code == kRootCode; }
    bool isTemplate() const { return !isRoot() && sign == kHoldsTemplates && leaf == kTemplateLeaf; }
};

// The root node, built in memory.
TemplateNode rootNode();

// The three texts of a template.
struct Texts {
    QString complaint;
    QString examination;
    QString diagnosis;
    bool found = false;   // the template has a text row
    // Nothing to call: all three texts empty after trimming.
    bool isBlank() const;
};

// The rows directly under a category (kRootCode for the top), in code order.
QList<TemplateNode> children(const QSqlDatabase& con, const QString& parentCode);
// Whether any row hangs under the code.
bool hasChildren(const QSqlDatabase& con, const QString& code);
// The texts of the template `code` (found=false when it has no text row).
Texts templateTexts(const QSqlDatabase& con, const QString& code);

// Which buttons and menu items a selected node enables. known=false: the node's sign fits no
// rule and the states stay as they were.
struct Actions {
    bool known = false;
    bool addCategory = false;     // "增加模板分类" / "增加模版分类"
    bool editCategory = false;    // "修改选择目录" / "修改模版分类"
    bool deleteCategory = false;  // "删除选择目录" / "删除模版分类"
    bool addTemplate = false;     // "新增病历模版" / "增加病历模版"
    bool editTemplate = false;    // "修改当前模版"
    bool deleteTemplate = false;  // "删除当前模版"
    bool callTemplate = false;    // "调用当前模版"
};
// firstChildSign: the sign of the node's first child (only the root's matters).
Actions actionsFor(const TemplateNode& node, const QString& firstChildSign);

// An entry of the parent and folder boxes.
struct Choice {
    QString code;
    QString name;
};
// Parents a category can be filed under: the root first, then every category that does not
// hold templates, leaving out the category `ownCode` itself and its whole branch.
QList<Choice> categoryParentChoices(const QSqlDatabase& con, const QString& ownCode = QString());
// Folders a template can be filed in: categories that hold templates or nothing (no root).
QList<Choice> templateFolderChoices(const QSqlDatabase& con);

struct Result {
    bool ok = false;
    QString message;   // the refusal or failure to show; empty when nothing needs saying
    QString code;      // the code saved
};

// Saves a category: ownCode empty = a new one (code "yymmdd" + 4 digits), else a change of
// name, remark and parent. The new parent then holds categories; a parent left empty by a
// move takes templates again. One transaction.
Result saveCategory(TFdm& dm, const QString& ownCode, const QString& name, const QString& remark,
                    const QString& parentCode);
// Saves a template with its texts: ownCode empty = a new one. The folder then holds
// templates; a folder left without templates by a move is empty again. One transaction.
Result saveTemplate(TFdm& dm, const QString& operatorCode, const QString& ownCode, const QString& folderCode,
                    const QString& name, const Texts& texts);
// Deletes a category that holds nothing; the parent it leaves empty is empty again.
Result deleteCategory(TFdm& dm, const QString& code);
// Deletes a template and its texts, and logs operator code + "删除病历模板" ("XGSC");
// the folder it leaves without templates is empty again. One transaction.
Result deleteTemplate(TFdm& dm, const QString& operatorCode, const QString& code);

// Short templates.
// Saves a short template: id empty = a new one of `kind`, else the change of row `id`.
// Refuses an empty text ("模版内容不能为空！"); a template no longer there gives kMsgShortGone,
// a database failure kMsgSaveFailed.
Result saveShortTemplate(const QSqlDatabase& con, const QString& operatorCode, const QString& id, int kind,
                         const QString& text);
// Reopens the data module's short-template list (ADOQjldw) on the templates of a kind.
void ReloadShortTemplateList(TFdm& dm, int kind);

// Messages.
inline const QString kMsgHasChildren = QStringLiteral("请删除此目录下面的子目录后再进行操作！");
inline const QString kMsgConfirmDeleteCategory = QStringLiteral("真的要删除此目录吗？");
inline const QString kMsgConfirmDeleteTemplate = QStringLiteral("真的要删除此病历模板吗？");
inline const QString kMsgDeleteFailed = QStringLiteral("删除失败！");
inline const QString kMsgSaveFailed = QStringLiteral("保存失败！");
inline const QString kMsgShortGone = QStringLiteral("该模版已被删除，保存失败！");
inline const QString kMsgChooseTemplate = QStringLiteral("请选择具体的病历名称后再进行此操作！");
inline const QString kMsgNothingToCall = QStringLiteral("没有可调用的模版信息！");
inline const QString kMsgNameEmpty = QStringLiteral("显示名称不能为空！");
inline const QString kMsgChooseFolder = QStringLiteral("请选择此病历模版所在目录！");
inline const QString kMsgTemplateNameEmpty = QStringLiteral("请填写病历模版的显示名称！");
inline const QString kMsgShortEmpty = QStringLiteral("模版内容不能为空！");

} // namespace templates
