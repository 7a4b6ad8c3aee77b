/*
 * Builds the template side panel: a hot spot button that collapses or opens a body holding three
 * buttons for the template manager and the two short-template editors. The collapsed state is read
 * from the settings file at construction and written back only when the operator toggles it. The
 * manager's templateCalled signal is forwarded unchanged, and the short-template buttons emit
 * templateKindChanged before their modal dialog opens.
 */
#include "clients/TemplatePanel.h"

#include "clients/Pblmbgl.h"
#include "clients/Pblmbsz.h"
#include "clients/Templates.h"
#include "core/Pdm.h"
#include "core/SettingsKeys.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormParts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TemplatePanel::TemplatePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RzSizePanel1"));
    HotSpot = new QToolButton(this);
    HotSpot->setObjectName(QStringLiteral("RzSizePanelHotSpot"));
    HotSpot->setAutoRaise(true);
    Body = new QWidget(this);
    Body->setObjectName(QStringLiteral("Body"));
    using formparts::button;
    ManagerButton = button(Body, "RzBitBtnMbgl", QStringLiteral("整体模板管理"));
    ComplaintButton = button(Body, "RzBitBtnZsmb", QStringLiteral("新建主诉模板"));
    ExaminationButton = button(Body, "RzBitBtnJcmb", QStringLiteral("新建临床检查及诊断模板"));

    auto* bl = new QVBoxLayout(Body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(ManagerButton);
    bl->addWidget(ComplaintButton);
    bl->addWidget(ExaminationButton);
    bl->addStretch();
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(HotSpot, 0, Qt::AlignTop);
    outer->addWidget(Body, 1);

    // The hot spot always stores the new state, since SetCollapsed defaults store to true.
    connect(HotSpot, &QToolButton::clicked, this, [this] { SetCollapsed(!m_collapsed); });
    connect(ManagerButton, &QPushButton::clicked, this, &TemplatePanel::OpenTemplateManager);
    connect(ComplaintButton, &QPushButton::clicked, this, &TemplatePanel::NewComplaintTemplate);
    connect(ExaminationButton, &QPushButton::clicked, this, &TemplatePanel::NewExaminationTemplate);

    // With no data module or settings file the panel starts open; store=false keeps startup from
    // writing the value it just read.
    const bool collapsed = Fdm && Fdm->SettingsFile && Fdm->SettingsFile->readBool(cfg::NOtezt, false);
    SetCollapsed(collapsed, false);
}

void TemplatePanel::SetCollapsed(bool collapsed, bool store)
{
    m_collapsed = collapsed;
    Body->setVisible(!collapsed);
    // A left arrow means the body is hidden and a click will open it.
    HotSpot->setArrowType(collapsed ? Qt::LeftArrow : Qt::RightArrow);
    HotSpot->setToolTip(collapsed ? QStringLiteral("展开") : QStringLiteral("收起"));
    if (store && Fdm && Fdm->SettingsFile)
        Fdm->SettingsFile->writeBool(cfg::NOtezt, collapsed);
}

void TemplatePanel::OpenTemplateManager()
{
    TFblmbgl w(this);
    // Forwarding the signal lets the editor receive the three texts while the modal manager is
    // still open.
    connect(&w, &TFblmbgl::templateCalled, this, &TemplatePanel::templateCalled);
    ui::ShowModal(&w);
}

void TemplatePanel::newShortTemplate(int kind)
{
    // The kind is announced before the dialog opens, so the editor's TemplateKind already matches
    // when the dialog runs.
    emit templateKindChanged(kind);
    TFblmbsz::Prepare(kind);
    TFblmbsz w(this, kind);
    ui::ShowModal(&w);
}

void TemplatePanel::NewComplaintTemplate()
{
    newShortTemplate(templates::kComplaintKind);
}

void TemplatePanel::NewExaminationTemplate()
{
    newShortTemplate(templates::kExaminationKind);
}
