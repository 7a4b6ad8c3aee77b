/*
 * Builds the controls and layouts that the dialogs share: object-named widgets, buttons that Enter
 * does not press, the editor's form above a button bar, a hidden drop-down list panel and the
 * tree-beside-grid layout. The functions hold no state of their own; each one creates its widgets
 * under the given parent, and Qt's parent ownership frees them. Some expect to be called in order:
 * dropList hands its grid to setUpListGrid, so the proxy must exist first, and popUpMenuOnTree
 * relies on the custom context-menu policy that captionTree sets. settleCaption expects a node
 * whose user data is a string list with the name as its second entry.
 */
#include "platform/ui/FormParts.h"

#include "platform/ui/ListGrid.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStringList>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace formparts {

QPushButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so a focused button would take Enter; with this
    // off, Enter stays with the dialog's own handling, such as the isEnter check.
    b->setAutoDefault(false);
    return b;
}

QLabel* hiddenLabel(QWidget* parent, const QString& name)
{
    auto* l = named<QLabel>(parent, name);
    l->setVisible(false);
    return l;
}

bool isEnter(const QKeyEvent* ke)
{
    // Keypad Enter carries KeypadModifier, so that bit is masked out before no modifier is
    // required: keypad Enter passes, Shift+Return fails.
    return (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
        && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void layOutEditor(QDialog* dialog, const QList<QPair<QString, QWidget*>>& rows, QLabel* key,
                  const QList<QPushButton*>& buttons, bool formStretches)
{
    auto* form = new QFormLayout;
    for (const auto& row : rows)
        form->addRow(row.first, row.second);
    auto* bar = new QHBoxLayout;
    bar->addWidget(key);
    bar->addStretch();
    for (QPushButton* b : buttons)
        bar->addWidget(b);
    // Only this outer layout gets the dialog as parent; the form and the bar are added to it and
    // so become its children.
    auto* outer = new QVBoxLayout(dialog);
    // With formStretches the form takes the spare height (stretch 1); otherwise a trailing stretch
    // takes it and the rows keep their natural height at the top.
    if (formStretches) {
        outer->addLayout(form, 1);
    } else {
        outer->addLayout(form);
        outer->addStretch();
    }
    outer->addLayout(bar);
}

DropList dropList(QWidget* parent, const QString& panelName, const QString& gridName, ListGridProxy* proxy,
                  const QString& okName, const QString& cancelName, int minimumHeight)
{
    DropList d;
    d.panel = named<QWidget>(parent, panelName);
    d.grid = named<QTableView>(d.panel, gridName);
    setUpListGrid(d.grid, proxy);
    d.ok = button(d.panel, okName, QStringLiteral("确定"));
    d.cancel = button(d.panel, cancelName, QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(d.ok);
    buttons->addWidget(d.cancel);
    auto* pl = new QVBoxLayout(d.panel);
    // Zero margins let the grid and the buttons fill the panel from edge to edge.
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(d.grid, 1);
    pl->addLayout(buttons);
    d.panel->setMinimumHeight(minimumHeight);
    // The panel starts hidden and the caller shows it; the minimum height keeps room for some rows
    // once it is shown.
    d.panel->setVisible(false);
    return d;
}

QTableView* rowGrid(QWidget* parent, const QString& name, QAbstractItemModel* model)
{
    auto* grid = named<QTableView>(parent, name);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

QTreeWidget* captionTree(QWidget* parent)
{
    auto* tree = named<QTreeWidget>(parent, QStringLiteral("RzTreeView1"));
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    return tree;
}

void popUpMenuOnTree(QTreeWidget* tree, QMenu* menu, const std::function<void()>& beforePopup)
{
    // The menu is the connection's context object, so the connection goes away with the menu.
    QObject::connect(tree, &QWidget::customContextMenuRequested, menu, [tree, menu, beforePopup](const QPoint& pos) {
        // The clicked node becomes current only when nothing is current; an existing current item
        // is kept even if the click fell on another node.
        if (QTreeWidgetItem* n = tree->itemAt(pos); n && !tree->currentItem())
            tree->setCurrentItem(n);
        if (beforePopup)
            beforePopup();
        // The position arrives in the viewport's coordinates, so it is mapped from the viewport,
        // not from the tree, to place the menu under the pointer.
        menu->popup(tree->viewport()->mapToGlobal(pos));
    });
}

void layOutTreeGrid(QDialog* dialog, const QList<QPushButton*>& bar, QTreeWidget* tree, const QString& searchCaption,
                    QLineEdit* search, QTableView* grid, int gridStretch)
{
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : bar)
        buttons->addWidget(b);
    buttons->addStretch();
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(searchCaption, dialog));
    searchRow->addWidget(search, 1);
    auto* right = new QWidget(dialog);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addLayout(searchRow);
    rl->addWidget(grid, 1);
    auto* split = new QSplitter(dialog);
    split->addWidget(tree);
    split->addWidget(right);
    // The tree keeps stretch factor 0, so extra width goes to the grid pane by gridStretch.
    split->setStretchFactor(1, gridStretch);
    auto* outer = new QVBoxLayout(dialog);
    outer->addLayout(buttons);
    outer->addWidget(split, 1);
}

void settleCaption(QTreeWidgetItem* node, const QString& text, bool saved, bool* loading)
{
    // The data comes back as a copy, so the list is changed and then written back with setData.
    QStringList d = node->data(0, Qt::UserRole).toStringList();
    *loading = true;
    if (saved) {
        d[1] = text;
        node->setData(0, Qt::UserRole, d);
        node->setText(0, text);
    } else {
        node->setText(0, d.value(1)); // nothing saved: the stored name stands
    }
    *loading = false;
}

} // namespace formparts
