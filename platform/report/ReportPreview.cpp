#include "platform/report/ReportPreview.h"

#include "platform/report/Report.h"

#include "platform/ui/FormKeys.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace report {

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reportPreview"));
    m_printer.setOutputFormat(QPrinter::PdfFormat); // laid out for the preview only, never sent
    m_view = new QPrintPreviewWidget(&m_printer, this);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setStyleSheet(QStringLiteral("color:#b00020; font-weight:bold; padding:16px;"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_error);
    connect(m_view, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* p) { Report::printHtml(m_html, m_width, p); });
}

PreviewPane::~PreviewPane() = default;

void PreviewPane::showPage(const QString& html, int paperWidthMm)
{
    m_html = html;
    m_width = paperWidthMm;
    m_error->clear();
    m_stack->setCurrentWidget(m_view);
    m_view->updatePreview();
    // A receipt at one and a half times its size; a full page across the pane.
    if (paperWidthMm > 0)
        m_view->setZoomFactor(1.5);
    else
        m_view->fitToWidth();
}

void PreviewPane::showError(const QString& text)
{
    m_html.clear();
    m_error->setText(text);
    m_stack->setCurrentWidget(m_error);
}

QString PreviewPane::errorText() const { return m_error->text(); }

namespace {
// Qt's preview puts the focus on its own parts as it shows: the print button takes it after.
class FocusOnShow : public QObject {
public:
    FocusOnShow(QWidget* target, QObject* parent) : QObject(parent), m_target(target) {}

protected:
    bool eventFilter(QObject*, QEvent* ev) override
    {
        if (ev->type() == QEvent::Show)
            QTimer::singleShot(0, m_target, [t = m_target] { t->setFocus(Qt::OtherFocusReason); });
        return false;
    }

private:
    QWidget* m_target;
};
} // namespace

QAction* previewPrintAction(QPrintPreviewDialog* dlg)
{
    // Qt's preview names its print action only by its (translated) text.
    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* a : dlg->findChildren<QAction*>())
        if (a->text() == print)
            return a;
    return nullptr;
}

void prepareKeyboardPreview(QPrintPreviewDialog* dlg, QWidget* over)
{
    if (QAction* print = previewPrintAction(dlg)) {
        print->setShortcut(QKeySequence::Print);
        print->setShortcutContext(Qt::WindowShortcut);
        for (QToolBar* bar : dlg->findChildren<QToolBar*>()) {
            if (QWidget* button = bar->widgetForAction(print)) {
                button->setObjectName(QStringLiteral("printButton"));
                button->setFocusPolicy(Qt::StrongFocus);
                dlg->installEventFilter(new FocusOnShow(button, dlg));
            }
        }
    }
    ui::installFormKeys(dlg);
    // A receipt is tall: the window takes the screen's height (less its title bar) and a page's
    // width where the screen has it.
    QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    constexpr int kFrame = 40;
    const QSize size(std::min(720, avail.width() - 16), std::max(240, avail.height() - kFrame));
    dlg->resize(size);
    dlg->move(avail.left() + (avail.width() - size.width()) / 2, avail.top());
}

} // namespace report
