#pragma once
// The report designer: a template's source beside a live preview filled with sample values.
// "保存" writes the source back to the template file.

#include "platform/report/Report.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace report {

class PreviewPane;

class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    // fillSample puts sample variables, data sets and the paper width into the report.
    DesignerWindow(const QString& name, std::function<void(Report&)> fillSample, QWidget* parent = nullptr);
    ~DesignerWindow() override;

    QString name() const { return m_name; }
    QPlainTextEdit* sourceEdit() const { return m_edit; }
    PreviewPane* previewPane() const { return m_pane; }
    bool isModified() const;
    // Writes the source to the template file; false (after telling the operator) on failure.
    bool save();
    // Re-renders the preview from the source now (the editor does it shortly after each change).
    void refreshPreview();

public slots:
    void reject() override;

private:
    QString m_name;
    QString m_saved;  // the source as the file holds it
    Report m_report;
    QPlainTextEdit* m_edit = nullptr;
    PreviewPane* m_pane = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_save = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace report
