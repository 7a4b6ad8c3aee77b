#include "platform/ui/FocusProbe.h"

#include "platform/ui/ClearSpot.h"
#include "platform/ui/FocusRing.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace ui {
namespace {

QString rectText(const QRect& r) { return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// The rows a grid shows, "grid#line:x,y,w,h" in screen coordinates: each row in view that is not
// hidden and has text in a shown column (a numbered empty line of a sheet shows nothing), as
// wide as its shown columns reach into the view. Measured row by row, apart from what the
// note's placement counts.
void addShownRows(const QTableView* grid, QStringList* out)
{
    const QAbstractItemModel* m = grid->model();
    if (!m)
        return;
    const QWidget* vp = grid->viewport();
    const QHeaderView* across = grid->horizontalHeader();
    const int width = qBound(0, across->length() - across->offset(), vp->width());
    for (int r = qMax(grid->rowAt(0), 0); r < m->rowCount(); ++r) {
        const int y = grid->rowViewportPosition(r);
        if (y >= vp->height())
            break;
        if (grid->isRowHidden(r))
            continue;
        bool text = false;
        for (int c = 0; c < m->columnCount() && !text; ++c)
            text = !grid->isColumnHidden(c) && !m->index(r, c).data().toString().trimmed().isEmpty();
        if (!text)
            continue;
        const QRect row = QRect(0, y, width, grid->rowHeight(r)) & vp->rect();
        if (!row.isEmpty())
            *out << QStringLiteral("%1#%2:%3").arg(grid->objectName()).arg(r + 1)
                        .arg(rectText(QRect(vp->mapToGlobal(row.topLeft()), row.size())));
    }
}

// The part of `w` inside its window, on the screen: its own rectangle cut by each parent's
// rectangle up to the window (a control scrolled out of its box shows nothing).
QRect onScreen(const QWidget* w)
{
    QRect r = w->rect();
    for (const QWidget* p = w; !p->isWindow(); p = p->parentWidget()) {
        r.translate(p->pos());
        r &= p->parentWidget()->rect();
    }
    return r.isEmpty() ? QRect() : QRect(w->window()->mapToGlobal(r.topLeft()), r.size());
}

// The items a tree or a list shows, "name#n:x,y,w,h" on the screen, each item in view from the
// view's left edge to its own right edge.
void addShownItems(const QAbstractItemView* view, QStringList* out)
{
    const QWidget* vp = view->viewport();
    QList<QRect> items;
    if (auto* tree = qobject_cast<const QTreeView*>(view)) {
        for (QModelIndex i = tree->indexAt(QPoint(0, 0)); i.isValid() && tree->visualRect(i).top() < vp->height();
             i = tree->indexBelow(i))
            items << tree->visualRect(i);
    } else if (const QAbstractItemModel* m = view->model()) {
        for (int r = 0; r < m->rowCount(view->rootIndex()) && items.size() < 1000; ++r)
            items << view->visualRect(m->index(r, 0, view->rootIndex()));
    }
    int n = 0;
    for (const QRect& item : std::as_const(items)) {
        ++n;
        const QRect r = QRect(0, item.top(), item.right() + 1, item.height()) & vp->rect();
        if (!r.isEmpty())
            *out << QStringLiteral("%1#%2:%3").arg(view->objectName()).arg(n).arg(rectText(QRect(vp->mapToGlobal(r.topLeft()), r.size())));
    }
}

// The controls the operator works with that `parent` holds, "name:x,y,w,h" on the screen: entry
// boxes, buttons, check and radio boxes, text boxes, tab and menu bars, scroll bars, the items a
// tree or a list shows (not the empty box below them); of a grid its header as far as its
// columns reach (its rows go with the grid's rows). Labels, frames and a grid's empty body are
// none. Measured from the widgets themselves, apart from how the note finds its place.
void addControls(const QWidget* parent, QStringList* out)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        QRect r;
        if (auto* head = qobject_cast<const QHeaderView*>(w)) {
            const int filled = qMax(0, head->length() - head->offset());
            r = onScreen(w);
            if (head->orientation() == Qt::Horizontal)
                r.setWidth(qMin(r.width(), filled));
            else
                r.setHeight(qMin(r.height(), filled));
        } else if (qobject_cast<const QTableView*>(w)) {
            addControls(w, out);   // its headers, scroll bars and any box open on a row
            continue;
        } else if (auto* view = qobject_cast<const QAbstractItemView*>(w);
                   view && view->model() && (qobject_cast<const QTreeView*>(w) || qobject_cast<const QListView*>(w))) {
            addShownItems(view, out);
            addControls(w, out);   // its header, scroll bars and any box open on an item
            continue;
        } else if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
                   || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w)
                   || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
                   || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTabBar*>(w)
                   || qobject_cast<const QMenuBar*>(w) || qobject_cast<const QAbstractSlider*>(w)) {
            r = onScreen(w);
        } else {
            addControls(w, out);
            continue;
        }
        if (r.isEmpty())
            continue;
        // (Qt's own parts, "qt_...", go by the control that holds them)
        auto ownName = [](const QWidget* x) {
            return x->objectName().startsWith(QLatin1String("qt_")) ? QString() : x->objectName();
        };
        QString name = ownName(w);
        if (auto* b = qobject_cast<const QAbstractButton*>(w); b && name.isEmpty() && !b->text().isEmpty())
            name = QStringLiteral("[%1]").arg(b->text().remove(QLatin1Char('&')));
        if (name.isEmpty()) {
            const QWidget* named = w->parentWidget();
            while (named && ownName(named).isEmpty() && !named->isWindow())
                named = named->parentWidget();
            name = (named ? ownName(named) : QString()) + QLatin1Char('/') + QString::fromLatin1(w->metaObject()->className());
        }
        name.replace(QRegularExpression(QStringLiteral("[|:\\t\\n]")), QStringLiteral(" "));
        *out << name + QLatin1Char(':') + rectText(r);
    }
}

// Keys the window system has handed to the program's windows so far (each press once, a key
// that ends up as a shortcut included).
int keysTaken = 0;
// X11's core event code of a key press (the low seven bits of an event's first byte).
constexpr unsigned char kX11KeyPress = 2;

} // namespace

FocusProbe::FocusProbe(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
    qApp->installNativeEventFilter(this);
    auto* t = new QTimer(this);
    t->setInterval(150);
    connect(t, &QTimer::timeout, this, &FocusProbe::write);
    t->start();
}

bool FocusProbe::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType == "xcb_generic_event_t" && (static_cast<const unsigned char*>(message)[0] & 0x7f) == kX11KeyPress)
        ++keysTaken;
    return false;
}

QString FocusProbe::state()
{
    QWidget* win = QApplication::activeWindow();
    QWidget* focus = QApplication::focusWidget();
    QWidget* control = focus ? FocusRing::controlOf(focus) : nullptr;
    QStringList buttons;
    if (win)
        for (QAbstractButton* b : win->findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->text().isEmpty())
                buttons << b->text().remove(QLatin1Char('&'));
    // Notes shown over the windows without taking the keyboard (the reminder), and the controls
    // of the window in front that a note hides.
    QStringList notes, under, noteRects, rows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowType() != Qt::ToolTip || top->objectName().isEmpty())
            continue;
        notes << top->objectName();
        noteRects << rectText(top->frameGeometry());
        if (!win)
            continue;
        for (QWidget* c : win->findChildren<QWidget*>()) {
            if (c->window() != win || !c->isVisible())
                continue;
            if (!ui::isControl(c))
                continue;
            const QList<QRect> parts = ui::shownPartsOf(c);
            if (std::any_of(parts.begin(), parts.end(), [&](const QRect& r) { return r.intersects(top->frameGeometry()); }))
                under << (c->objectName().isEmpty() ? QString::fromLatin1(c->metaObject()->className()) : c->objectName());
        }
    }
    // The rows of the grids of the window in front, to be checked against the notes by a measure
    // of their own.
    if (win && !notes.isEmpty())
        for (const QTableView* grid : win->findChildren<QTableView*>())
            if (grid->window() == win && grid->isVisible())
                addShownRows(grid, &rows);
    // The window's controls, to be checked against the notes apart from the note's placement.
    QStringList controls;
    if (win && !notes.isEmpty())
        addControls(win, &controls);
    // A control without a name goes by its caption.
    auto name = [](const QObject* o) {
        if (!o)
            return QString();
        if (auto* b = qobject_cast<const QAbstractButton*>(o); b && o->objectName().isEmpty())
            return QStringLiteral("[%1]").arg(b->text().remove(QLatin1Char('&')));
        return o->objectName();
    };
    QString kind = control ? QString::fromLatin1(control->metaObject()->className()) : QString();
    if (auto* edit = qobject_cast<QLineEdit*>(control); edit && edit->echoMode() != QLineEdit::Normal)
        kind += QStringLiteral(":password");
    QString text;
    if (auto* box = qobject_cast<QMessageBox*>(win))
        text = box->text().simplified();
    // New fields go at the end: readers take a field by its name.
    return QStringLiteral("window=%1\twindowclass=%2\tfocus=%3\tfocusclass=%4\tbuttons=%5\tnotes=%6\tunder=%7\ttext=%8"
                          "\tnoterects=%9\tgridrows=%10\tkeys=%11\tcontrols=%12")
        .arg(win ? win->windowTitle() : QString(), win ? QString::fromLatin1(win->metaObject()->className()) : QString(),
             name(control), kind, buttons.join(QLatin1Char('|')), notes.join(QLatin1Char('|')), under.join(QLatin1Char('|')), text,
             noteRects.join(QLatin1Char('|')), rows.join(QLatin1Char('|')), QString::number(keysTaken),
             controls.join(QLatin1Char('|')));
}

void FocusProbe::write()
{
    const QString now = state();
    if (now == m_last)
        return;
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write((now + QLatin1Char('\n')).toUtf8());
    if (f.commit())
        m_last = now;
}

} // namespace ui
