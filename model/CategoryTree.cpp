/*
 * Builds the category branch under a code into a QTreeWidget from one Categories::all read,
 * grouping the rows by their parent code and then adding children recursively.
 */
#include "model/CategoryTree.h"

#include "model/Categories.h"

#include <QMultiHash>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <functional>

void LoadProductKindTree(QTreeWidget* tree, QTreeWidgetItem* parent, const QSqlDatabase& con,
                         const QString& parentCode)
{
    // One read of the whole table, then the tree is built depth first in memory.
    QMultiHash<QString, CategoryNode> children;
    for (const CategoryNode& n : Categories::all(con))
        children.insert(n.parent, n);
    std::function<void(QTreeWidgetItem*, const QString&)> add = [&](QTreeWidgetItem* under, const QString& code) {
        // values() returns the rows in no set order, so siblings are sorted here by plain string
        // comparison of their codes.
        QList<CategoryNode> rows = children.values(code);
        std::sort(rows.begin(), rows.end(), [](const CategoryNode& a, const CategoryNode& b) { return a.code < b.code; });
        for (const CategoryNode& r : rows) {
            // Only when the starting parent is null do first-level rows go to the tree's top.
            auto* node = under ? new QTreeWidgetItem(under) : new QTreeWidgetItem(tree);
            node->setText(0, r.name);
            node->setData(0, Qt::UserRole, QStringList{r.code, r.name, r.sign});
            // Index 3 for the four top-level categories, 1 for every other one.
            node->setData(0, Qt::UserRole + 1, Categories::isTopLevel(r.code) ? 3 : 1); // image index
            add(node, r.code);
        }
    };
    add(parent, parentCode);
}
