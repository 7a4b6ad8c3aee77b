/*
 * Builds the frame that the import windows share, piece by piece: a subclass calls
 * addWorkbookRows, addStatusRows and addButtonRow while it builds itself, and those calls create
 * the controls that RzBitBtn3Click, runWithProgress, keepErrorFile's label and the event filter
 * then use, so they must run before any of these. The chooser fills the workbook box and refills
 * the sheet box from the workbook's sheet list. runWithProgress shows the bar and label while a
 * subclass's import reports through the Progress callback. keepErrorFile records the list that a
 * left click on the label opens.
 */
#include "storeroom/ImportWindow.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/SheetReadDialog.h"
#include "platform/ui/WaitCursor.h"
#include "storeroom/ImportFiles.h"
#include "core/StoreLook.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using ui::WaitCursor;

} // namespace

ImportWindow::ImportWindow(QWidget* parent) : QDialog(parent) {}

void ImportWindow::addWorkbookRows(QGridLayout* grid, const QString& chooseCaption)
{
    // Kept so that RzBitBtn3Click titles the file dialog with the same caption as its button.
    m_chooseCaption = chooseCaption;
    excel = new QLineEdit(this);
    excel->setObjectName(QStringLiteral("excel"));
    storelook::noInputMethod(excel);
    RzBitBtn3 = new QPushButton(chooseCaption, this);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    grid->addWidget(new QLabel(QStringLiteral("Excel文件："), this), 0, 0);
    grid->addWidget(excel, 0, 1);
    grid->addWidget(RzBitBtn3, 0, 2);

    RzEdit2 = new QComboBox(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzEdit2->setEditable(true);
    // Editable, so the operator may type a sheet name; "sheet1" stays until the chooser lists the
    // workbook's real sheets.
    RzEdit2->setEditText(QStringLiteral("sheet1"));
    grid->addWidget(new QLabel(QStringLiteral("薄名：(表格左下角的工作薄名称)"), this), 1, 0);
    grid->addWidget(RzEdit2, 1, 1, 1, 2);

    connect(RzBitBtn3, &QPushButton::clicked, this, &ImportWindow::RzBitBtn3Click);
}

void ImportWindow::addStatusRows(QVBoxLayout* main, const QString& labelText)
{
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    main->addWidget(ProgressBar1);
    RzURLLabel1 = new QLabel(labelText, this);
    RzURLLabel1->setObjectName(QStringLiteral("RzURLLabel1"));
    RzURLLabel1->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    RzURLLabel1->setCursor(Qt::PointingHandCursor);
    RzURLLabel1->setWordWrap(true);
    // A QLabel gives no click signal, so eventFilter watches this label for the left-button
    // release.
    RzURLLabel1->installEventFilter(this);
    RzURLLabel1->hide();
    main->addWidget(RzURLLabel1);
}

void ImportWindow::addButtonRow(QVBoxLayout* main, QWidget* leading)
{
    auto* buttons = new QHBoxLayout;
    RzBitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(QStringLiteral("关闭"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    if (leading)
        buttons->addWidget(leading);
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    main->addLayout(buttons);
    // Only 关闭 is connected here; 确定 is left for each window to connect to its own import.
    connect(RzBitBtn2, &QPushButton::clicked, this, &ImportWindow::reject);
}

void ImportWindow::RzBitBtn3Click()
{
    const QString chosen = ui::GetOpenFileName(this, m_chooseCaption, imports::kWorkbookFilter);
    if (!chosen.isEmpty())
        excel->setText(chosen);
    // A cancelled dialog returns empty and the box keeps its text, which is still checked and
    // listed, so choosing and cancelling re-reads the sheets of a typed path.
    const QString path = excel->text().trimmed();
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path)) {
        ui::ShowInfo(imports::kWorkbookMissing);
        excel->setFocus();
        return;
    }
    QStringList sheets;
    QString message;
    ui::SheetReadDialog reading(this);
    // An empty message means the operator cancelled the reading; either way the sheet box keeps
    // its former list.
    if (!imports::sheetNames(path, &sheets, &message, &reading)) {
        if (!message.isEmpty())
            ui::ShowInfo(message);
        return;
    }
    // Clearing also drops the typed or default name, and the first sheet of the workbook becomes
    // the choice.
    RzEdit2->clear();
    RzEdit2->addItems(sheets);
    if (!sheets.isEmpty())
        RzEdit2->setCurrentIndex(0);
}

void ImportWindow::runWithProgress(const QString& startText, const std::function<void(const Progress&)>& run)
{
    WaitCursor wait;
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    if (!startText.isEmpty())
        RzURLLabel1->setText(startText);
    RzURLLabel1->show();
    // Starts at -1 so the first report repaints. With reports for each row and total 250, events
    // are processed at 0, 20, 40 … 240 and 250.
    int shown = -1;
    run([this, &shown](int done, int total, const QString& text) {
        // qMax keeps the maximum at 1 or more, so a total of 0 still shows a plain bar instead of
        // QProgressBar's busy indicator for an empty range.
        ProgressBar1->setMaximum(qMax(total, 1));
        ProgressBar1->setValue(done);
        RzURLLabel1->setText(text);
        // Let the bar and the label paint now and then, without taking the operator's input.
        if (done == 0 || done == total || done - shown >= 20) {
            shown = done;
            // Excluding user input keeps the buttons and the window's close from acting part way
            // through a run.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    });
    // The label stays visible with the last text, so the operator can still click it to open the
    // error list.
    ProgressBar1->hide();
}

void ImportWindow::keepErrorFile(bool refused, const QString& errorFile)
{
    // A run that was not refused replaces the file even with an empty one, and the label click
    // then does nothing.
    if (!refused)
        m_errorFile = errorFile;
}

void ImportWindow::RzURLLabel1Click()
{
    // The reason openFileFailure would give is not shown to the operator here.
    if (!m_errorFile.isEmpty())
        imports::openFile(m_errorFile);
}

bool ImportWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == RzURLLabel1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RzURLLabel1Click();
        // Returning true consumes the release, so the label does no further handling of it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
