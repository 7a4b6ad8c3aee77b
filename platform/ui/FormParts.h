#pragma once
// Small building blocks that the windows build the same way: named controls, buttons, the
// editors' form-and-buttons layout, the drop-down list panel under a search field, and the
// tree-beside-grid layout of the list windows.

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class ListGridProxy;
class QAbstractItemModel;
class QDialog;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace formparts {

// A control of type W with its object name.
template <class W>
W* named(QWidget* parent, const QString& name)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

// A push button that Enter in the dialog does not press by default.
QPushButton* button(QWidget* parent, const QString& name, const QString& caption);
// A label that holds a key and is never shown.
QLabel* hiddenLabel(QWidget* parent, const QString& name);
// Enter or keypad Enter without modifiers.
bool isEnter(const QKeyEvent* ke);

// The editors' layout: captioned rows above a bar of the hidden key label, a stretch and the
// buttons. formStretches: the rows take the spare height, else it stays empty below them.
void layOutEditor(QDialog* dialog, const QList<QPair<QString, QWidget*>>& rows, QLabel* key,
                  const QList<QPushButton*>& buttons, bool formStretches);

// A hidden panel with a list grid and its "确定"/"取消" buttons, shown below a search field.
struct DropList {
    QWidget* panel = nullptr;
    QTableView* grid = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
DropList dropList(QWidget* parent, const QString& panelName, const QString& gridName, ListGridProxy* proxy,
                  const QString& okName, const QString& cancelName, int minimumHeight);

// A read-only grid that selects one whole row.
QTableView* rowGrid(QWidget* parent, const QString& name, QAbstractItemModel* model);
// The caption tree of the list windows ("RzTreeView1"): no header, captions edited only on
// request, a context menu.
QTreeWidget* captionTree(QWidget* parent);
// Pops menu up over the tree, the clicked node made current when none is; beforePopup runs first.
void popUpMenuOnTree(QTreeWidget* tree, QMenu* menu, const std::function<void()>& beforePopup = {});
// The list windows' layout: a bar of buttons above the tree beside the search box and its grid.
void layOutTreeGrid(QDialog* dialog, const QList<QPushButton*>& bar, QTreeWidget* tree, const QString& searchCaption,
                    QLineEdit* search, QTableView* grid, int gridStretch);
// After a caption edited in place: saved, the node's data (code, name, ...) takes the new name;
// else the stored name (the data's second entry) is put back. *loading is held while the node
// changes so that the change is not taken for another edit.
void settleCaption(QTreeWidgetItem* node, const QString& text, bool saved, bool* loading);

} // namespace formparts
