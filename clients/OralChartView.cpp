/*
 * Builds one scrollable page per chart tab from the oralchart description, and keeps every editor
 * it creates in two maps keyed by column name, so values() and setValues() move data in and out
 * without knowing the layout. Each finding row becomes a group box whose items sit in a grid, four
 * to a line. Each item is its caption and name head beside a cross of four cells. A row with a
 * memo column becomes one plain-text memo instead. Cells and memos carry their column as object
 * name, and field() looks them up by it.
 */
#include "clients/OralChartView.h"

#include "clients/OralChart.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Items per grid line. Grid column kItemsPerLine is left empty and given the stretch, so the items
// stay packed to the left.
constexpr int kItemsPerLine = 4;

// Builds an unparented plain separator line; the layout it is added to reparents it.
QFrame* line(QFrame::Shape shape)
{
    auto* f = new QFrame;
    f->setFrameShape(shape);
    f->setFrameShadow(QFrame::Plain);
    return f;
}

} // namespace

OralChartView::OralChartView(QTabWidget* pages)
{
    // Tabs are added in the order tabs() lists them, so page i shows tabs().at(i).
    for (int i = 0; i < oralchart::tabs().size(); ++i)
        pages->addTab(buildTab(i), oralchart::tabs().at(i).caption);
}

QWidget* OralChartView::buildTab(int tabIndex)
{
    const oralchart::Tab& tab = oralchart::tabs().at(tabIndex);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    // Every line edit goes through here, so m_cells gets one entry per column. A column met twice
    // replaces the earlier entry, and only the last editor stays reachable.
    auto newCell = [this](const QString& column, int width) {
        auto* e = new QLineEdit;
        e->setObjectName(column);
        e->setFixedWidth(width);
        m_cells.insert(column, e);
        return e;
    };

    for (const oralchart::Row& row : tab.rows) {
        auto* box = new QGroupBox(row.caption);
        // A memo row ignores its items and gets a single memo filling the box.
        if (!row.memoColumn.isEmpty()) {
            auto* memo = new QPlainTextEdit;
            memo->setObjectName(row.memoColumn);
            m_memos.insert(row.memoColumn, memo);
            auto* bl = new QVBoxLayout(box);
            bl->addWidget(memo);
            v->addWidget(box);
            continue;
        }
        auto* grid = new QGridLayout(box);
        for (int i = 0; i < row.items.size(); ++i) {
            const oralchart::Item& it = row.items.at(i);
            auto* itemBox = new QWidget;
            auto* h = new QHBoxLayout(itemBox);
            h->setContentsMargins(2, 2, 2, 2);

            // Caption and name field, in the places the item puts them.
            auto* head = new QVBoxLayout;
            // A name beside its caption takes a little less room, so that a line of four items
            // fits a 1024 px screen without scrolling sideways.
            const int nameWidth = it.name == oralchart::NameField::Before || it.name == oralchart::NameField::After ? 78 : 90;
            // nameColumn() is only asked for when the item has a name field, so nameEdit is
            // non-null in the Before, Above and After branches.
            QLineEdit* nameEdit = it.name == oralchart::NameField::None ? nullptr : newCell(it.nameColumn(), nameWidth);
            QLabel* caption = it.caption.isEmpty() ? nullptr : new QLabel(it.caption);
            if (it.name == oralchart::NameField::Before) {
                auto* hh = new QHBoxLayout;
                hh->addWidget(nameEdit);
                if (caption)
                    hh->addWidget(caption);
                head->addLayout(hh);
            } else if (it.name == oralchart::NameField::Above) {
                head->addWidget(nameEdit);
                if (caption)
                    head->addWidget(caption);
            } else if (it.name == oralchart::NameField::After) {
                auto* hh = new QHBoxLayout;
                if (caption)
                    hh->addWidget(caption);
                hh->addWidget(nameEdit);
                head->addLayout(hh);
            } else {
                if (nameEdit)
                    head->addWidget(nameEdit);
                if (caption)
                    head->addWidget(caption);
            }
            head->addStretch();
            h->addLayout(head);

            // The tooth cross: upper left | upper right over lower left | lower right.
            const QStringList cells = it.cellColumns();
            auto* cross = new QGridLayout;
            cross->setSpacing(1);
            // cellColumns() runs LT, LB, RT, RB, so index 2 is upper right and index 1 lower left.
            // The separator lines span the middle row and column.
            cross->addWidget(newCell(cells.at(0), 60), 0, 0);  // _LT
            cross->addWidget(line(QFrame::VLine), 0, 1, 3, 1);
            cross->addWidget(newCell(cells.at(2), 60), 0, 2);  // _RT
            cross->addWidget(line(QFrame::HLine), 1, 0, 1, 3);
            cross->addWidget(newCell(cells.at(1), 60), 2, 0);  // _LB
            cross->addWidget(newCell(cells.at(3), 60), 2, 2);  // _RB
            h->addLayout(cross);
            // Item i lands at row i/4, column i%4: the sixth item (i = 5) goes to row 1, column 1.
            grid->addWidget(itemBox, i / kItemsPerLine, i % kItemsPerLine);
        }
        grid->setColumnStretch(kItemsPerLine, 1);
        v->addWidget(box);
    }
    v->addStretch();
    scroll->setWidget(page);
    return scroll;
}

// Gives the trimmed text of every cell and memo, so the map has a key for each column built, empty
// ones included.
QMap<QString, QString> OralChartView::values() const
{
    QMap<QString, QString> out;
    for (auto it = m_cells.begin(); it != m_cells.end(); ++it)
        out.insert(it.key(), it.value()->text().trimmed());
    for (auto it = m_memos.begin(); it != m_memos.end(); ++it)
        out.insert(it.key(), it.value()->toPlainText().trimmed());
    return out;
}

// Each known column takes its value, or an empty string when absent. Keys in values that match no
// editor are ignored.
void OralChartView::setValues(const QMap<QString, QString>& values)
{
    for (auto it = m_cells.begin(); it != m_cells.end(); ++it)
        it.value()->setText(values.value(it.key()).trimmed());
    for (auto it = m_memos.begin(); it != m_memos.end(); ++it)
        it.value()->setPlainText(values.value(it.key()).trimmed());
}

// An empty map empties every cell and memo.
void OralChartView::clear() { setValues({}); }

// Line edits are searched first, then memos. A column that is neither gives null.
QWidget* OralChartView::field(const QString& column) const
{
    if (QLineEdit* e = m_cells.value(column))
        return e;
    return m_memos.value(column);
}
