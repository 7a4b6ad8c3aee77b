#pragma once
// The preview a window embeds: the filled-in page laid out on its paper, or the reason why
// the template could not be filled in.

#include <QPrinter>
#include <QWidget>

class QAction;
class QLabel;
class QPrintPreviewDialog;
class QPrintPreviewWidget;
class QStackedLayout;

namespace report {

class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget* parent = nullptr);
    ~PreviewPane() override;

    void showPage(const QString& html, int paperWidthMm);
    void showError(const QString& text);
    QString html() const { return m_html; }
    QString errorText() const;
    QPrintPreviewWidget* previewWidget() const { return m_view; }

private:
    QPrinter m_printer{QPrinter::HighResolution};
    QPrintPreviewWidget* m_view = nullptr;
    QLabel* m_error = nullptr;
    QStackedLayout* m_stack = nullptr;
    QString m_html;
    int m_width = 0;
};

// The print preview window as the desk works it: Ctrl+P prints, the print button has the focus
// (Enter presses it, Esc closes), and the window fits the available height of its screen.
void prepareKeyboardPreview(QPrintPreviewDialog* dlg, QWidget* over);
// The preview window's own print action (null when Qt's window has none).
QAction* previewPrintAction(QPrintPreviewDialog* dlg);

} // namespace report
