#include "platform/report/ReportPreview.h"

#include "platform/report/Report.h"

#include <QLabel>
#include <QPrintPreviewWidget>
#include <QStackedLayout>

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

} // namespace report
