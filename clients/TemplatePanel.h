#pragma once
// The clinical record editor's collapsible template side panel: "整体模板管理" opens the
// template manager, "新建主诉模板" and "新建临床检查及诊断模板" write a short template for the
// complaint (kind 0) or the examination memo (kind 1). Whether the panel starts collapsed is
// [NOtezt] NOtezt; clicking the panel's hot spot writes the new state there.

#include <QWidget>

class QPushButton;
class QToolButton;

class TemplatePanel : public QWidget {
    Q_OBJECT
public:
    explicit TemplatePanel(QWidget* parent = nullptr);

    bool IsCollapsed() const { return m_collapsed; }
    // Collapses or opens the panel; store=true writes the state to the settings file.
    void SetCollapsed(bool collapsed, bool store = true);

    void OpenTemplateManager();     // "整体模板管理"
    void NewComplaintTemplate();    // "新建主诉模板"
    void NewExaminationTemplate();  // "新建临床检查及诊断模板"

    QToolButton* HotSpot = nullptr;
    QWidget* Body = nullptr;
    QPushButton* ManagerButton = nullptr;
    QPushButton* ComplaintButton = nullptr;
    QPushButton* ExaminationButton = nullptr;

signals:
    // A template was called in the manager: the editor writes the three texts into its
    // complaint memo, examination memo and diagnosis edit.
    void templateCalled(const QString& complaint, const QString& examination, const QString& diagnosis);
    // The buttons set the editor's TemplateKind (0 complaint, 1 examination).
    void templateKindChanged(int kind);

private:
    void newShortTemplate(int kind);
    bool m_collapsed = false;
};
