#pragma once
// The item category tree (ProdKind): codes, the rules for adding, renaming and deleting a
// category, the leaf list the item editor offers, and the item search of the catalogue.
// A category code is a four-digit number followed by its parent's code, so matching an
// item's Skinid against "%" + code + "%" takes in the whole branch.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One category as a tree node carries it (Tcpfl): code, name, sign, Remark, level, SRemark;
// and the code of the category it stands under (not part of a node's record).
struct CategoryNode {
    QString code;
    QString name;
    QString sign;
    QString remark;
    int level = 0;
    QString sremark;
    QString parent;

    QStringList toData() const;
    static CategoryNode fromData(const QStringList& data);
};

class Categories {
public:
    // The fixed root that has no row of its own.
    static inline const QString RootCode = QStringLiteral("YPFL");
    static inline const QString RootName = QStringLiteral("项目分类");
    static inline const QString NewName = QStringLiteral("新类别");

    static CategoryNode rootNode();
    // One of the four delivered top-level categories.
    static bool isTopLevel(const QString& code);
    // Delivered categories (sign "0"), the four top-level ones and the root are kept as they are.
    static bool isProtected(const CategoryNode& node);

    // Every category row, in row order (the tree of the windows is built from these).
    static QList<CategoryNode> all(const QSqlDatabase& con);
    // Categories that have no sub-categories, in row order: the ones items can be filed under.
    static QList<CategoryNode> leaves(const QSqlDatabase& con);
    static bool hasChildren(const QSqlDatabase& con, const QString& code);
    // Items filed directly under the category.
    static bool hasItems(const QSqlDatabase& con, const QString& code);

    // The code a new sub-category of `parentCode` gets: the greatest row id as four digits,
    // followed by the parent's code (counting on while that code is taken).
    static QString nextCode(const QSqlDatabase& con, const QString& parentCode);

    // Why a sub-category cannot be added under `parent` (empty: it can).
    static QString addRefusal(const QSqlDatabase& con, const CategoryNode& parent);
    // Adds a sub-category named `name` under `parent` in one transaction (retried when another
    // workstation took the code) and returns its node. Throws db::DbError on failure.
    static CategoryNode add(const QSqlDatabase& con, const CategoryNode& parent, const QString& name = NewName);

    // Why the category cannot be renamed (empty: it can).
    static QString renameRefusal(const CategoryNode& node);
    // Stores the new name and logs "修改<old> 为 <new>" in one transaction. Throws db::DbError.
    static void rename(const QSqlDatabase& con, const CategoryNode& node, const QString& newName);

    // Why the category cannot be deleted (empty: it can).
    static QString deleteRefusal(const QSqlDatabase& con, const CategoryNode& node);
    // Deletes the row and logs "删除<name>" in one transaction; the refusals are checked again
    // inside it. Returns the refusal text when one applies now; throws db::DbError on failure.
    static QString remove(const QSqlDatabase& con, const CategoryNode& node);

    // The catalogue's item search: code, name, pinyin initials or bar code containing `text`
    // (case-insensitive, typed wildcards literal), within the branch of `kindCode` (none for the
    // root or an empty code), ordered by kinid then Proid. `columns` is the select list.
    static QString itemSearchSql(const QSqlDatabase& con, const QString& text, const QString& kindCode,
                                 QVariantMap* params, const QString& columns = QStringLiteral("*"));
};
