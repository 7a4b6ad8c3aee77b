/*
 * Edits a template's source beside a live preview filled with sample data, and saves the source to
 * the template file. Each edit restarts a 400 ms single-shot timer. When it fires, refreshPreview
 * feeds the whole text to the owned Report through loadSource and re-renders it into the pane. The
 * sample data is set once in the constructor and reused on every refresh. m_saved holds the text
 * last read from or written to the file; isModified compares against it, and closing offers to
 * save when they differ.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/report/ReportPreview.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace report {

namespace {

// The start of a template that does not exist yet.
QString skeleton(const QString& name)
{
    // The name is escaped so that it shows in the title as text.
    return QStringLiteral(
               "<html>\n<head>\n<style>\n"
               "  body { font-size: 9pt; }\n"
               "  .title { font-size: 12pt; font-weight: bold; text-align: center; }\n"
               "</style>\n</head>\n<body>\n"
               "<p class=\"title\">%1</p>\n"
               "</body>\n</html>\n")
        .arg(escapeHtml(name));
}

} // namespace

DesignerWindow::DesignerWindow(const QString& name, std::function<void(Report&)> fillSample, QWidget* parent)
    : QDialog(parent), m_name(name)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("报表设计 - %1").arg(name));
    resize(1200, 800);

    // Sample data goes in once; loadSource replaces only the template, so the data survives every
    // refresh.
    if (fillSample)
        fillSample(m_report);

    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("sourceEdit"));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_edit->setFont(mono);
    // Tab stops are four spaces wide in the fixed font.
    m_edit->setTabStopDistance(4 * QFontMetricsF(mono).horizontalAdvance(QLatin1Char(' ')));

    m_pane = new PreviewPane(this);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_edit);
    split->addWidget(m_pane);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_save = new QPushButton(QStringLiteral("保存[Ctrl+S]"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    auto* closeBtn = new QPushButton(QStringLiteral("关闭[Esc]"), this);
    closeBtn->setObjectName(QStringLiteral("closeButton"));
    auto* pathLabel = new QLabel(QDir::toNativeSeparators(Report::templatePath(name)), this);
    pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* bar = new QHBoxLayout;
    bar->addWidget(pathLabel, 1);
    bar->addWidget(m_save);
    bar->addWidget(closeBtn);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(split, 1);
    lay->addWidget(m_status);

    QFile f(Report::templatePath(name));
    // When the file cannot be read, the skeleton is shown and m_saved stays empty. isModified is
    // then true at once, so closing offers to create the file.
    if (f.open(QIODevice::ReadOnly)) {
        m_saved = QString::fromUtf8(f.readAll());
        m_edit->setPlainText(m_saved);
    } else {
        m_edit->setPlainText(skeleton(name));  // a new template: saving creates it
        m_status->setText(QStringLiteral("新建报表模板"));
    }

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(400);
    connect(m_timer, &QTimer::timeout, this, &DesignerWindow::refreshPreview);
    // Each change restarts the timer, so rendering waits until typing pauses for 400 ms.
    connect(m_edit, &QPlainTextEdit::textChanged, m_timer, qOverload<>(&QTimer::start));
    connect(m_save, &QPushButton::clicked, this, &DesignerWindow::save);
    connect(closeBtn, &QPushButton::clicked, this, &DesignerWindow::reject);
    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    connect(saveKey, &QShortcut::activated, this, &DesignerWindow::save);

    refreshPreview();
}

DesignerWindow::~DesignerWindow() = default;

bool DesignerWindow::isModified() const { return m_edit->toPlainText() != m_saved; }

void DesignerWindow::refreshPreview()
{
    // Stopped so that a direct call does not render a second time when a pending timeout fires.
    m_timer->stop();
    m_report.loadSource(m_name, m_edit->toPlainText());
    m_report.refreshPreviewWidget(m_pane);
    // An error replaces the status. Otherwise the status is cleared, except for the notices that
    // save() and the constructor set.
    if (!m_report.error().isEmpty())
        m_status->setText(m_report.error());
    else if (m_status->text() != QStringLiteral("已保存") && m_status->text() != QStringLiteral("新建报表模板"))
        m_status->clear();
}

bool DesignerWindow::save()
{
    // Creates the template folder for a first template.
    QDir().mkpath(Report::templateDir());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file whole.
    QSaveFile f(Report::templatePath(m_name));
    bool ok = f.open(QIODevice::WriteOnly);
    if (ok) {
        f.write(m_edit->toPlainText().toUtf8());
        ok = f.commit();
    }
    if (!ok) {
        ui::ShowInfo(QStringLiteral("保存失败！"));
        return false;
    }
    // m_saved moves only after the commit succeeded.
    m_saved = m_edit->toPlainText();
    m_status->setText(QStringLiteral("已保存"));
    return true;
}

void DesignerWindow::reject()
{
    // If the operator confirms and saving fails, the window stays open. Declining closes the
    // window and drops the edits.
    if (isModified() && ui::Confirm(QStringLiteral("报表格式已修改，是否保存？")) && !save())
        return;
    QDialog::reject();
}

} // namespace report
