#include "platform/ui/GridFit.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QTimer>

namespace ui {

void fitColumns(QTableView* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    if (!grid->model() || header->count() == 0)
        return;
    for (int c = 0; c < header->count(); ++c) {
        if (grid->isColumnHidden(c) || header->sectionResizeMode(c) == QHeaderView::Stretch
            || header->sectionResizeMode(c) == QHeaderView::ResizeToContents)
            continue;
        // Only the rows in sight are measured: a long list costs no more than a short one.
        const int rows = static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(c);
        const int want = std::min(std::max(rows, header->sectionSizeHint(c)),
                                  kMaxFittedColumnWidth);
        if (want > grid->columnWidth(c))
            grid->setColumnWidth(c, want);
    }
}

int fullWidth(const QTableView* grid)
{
    const int rowTitles = grid->verticalHeader()->isVisible() ? grid->verticalHeader()->width() : 0;
    const int scrollBar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    return grid->horizontalHeader()->length() + rowTitles + 2 * grid->frameWidth() + scrollBar;
}

namespace {

const char* const kFittedModel = "quvelaFittedModel";
const char* const kFitPending = "quvelaFitPending";

// Many row changes in one go (a grid filled cell by cell) fit once, when the program is idle.
void scheduleFit(QTableView* grid)
{
    if (grid->property(kFitPending).toBool())
        return;
    grid->setProperty(kFitPending, true);
    QPointer<QTableView> g(grid);
    QTimer::singleShot(0, grid, [g] {
        if (!g)
            return;
        g->setProperty(kFitPending, false);
        fitColumns(g);
    });
}

// Follows the grid's current model (a window may give it another one later).
void follow(QTableView* grid)
{
    QAbstractItemModel* model = grid->model();
    if (!model || grid->property(kFittedModel).value<QObject*>() == model)
        return;
    grid->setProperty(kFittedModel, QVariant::fromValue<QObject*>(model));
    // The model of a QTableWidget is reset while the grid is being destroyed: by then the grid
    // is no table view any more, which qobject_cast tells from its meta-object.
    QObject* const self = grid;
    const auto fit = [self, model] {
        auto* const g = qobject_cast<QTableView*>(self);
        if (g && g->model() == model)
            scheduleFit(g);
    };
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, fit);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, grid, fit);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, grid, fit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, grid, fit);
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, grid, fit);
    scheduleFit(grid);
}

class ColumnFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() == QEvent::Show || ev->type() == QEvent::Polish) {
            if (auto* grid = qobject_cast<QTableView*>(obj))
                follow(grid);
        }
        return false;
    }
};

} // namespace

void installColumnFitting()
{
    static QPointer<ColumnFitter> fitter;
    if (fitter || !qApp)
        return;
    fitter = new ColumnFitter(qApp);
    qApp->installEventFilter(fitter);
}

} // namespace ui
