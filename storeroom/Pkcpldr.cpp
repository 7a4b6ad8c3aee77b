#include "storeroom/Pkcpldr.h"

#include "core/Pdm.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "storeroom/ImportFiles.h"
#include "storeroom/StoreLook.h"

#include <QApplication>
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
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TFkcpldr::TFkcpldr(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Fkcpldr"));
    setWindowTitle(QStringLiteral("库存批量导入"));
    buildForm();
    storelook::applyFontSetting(this);
    ui::installFormKeys(this);
}

void TFkcpldr::buildForm()
{
    auto* main = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    main->addLayout(grid);

    excel = new QLineEdit(this);
    excel->setObjectName(QStringLiteral("excel"));
    storelook::noInputMethod(excel);
    RzBitBtn3 = new QPushButton(QStringLiteral("选择文件"), this);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    grid->addWidget(new QLabel(QStringLiteral("Excel文件："), this), 0, 0);
    grid->addWidget(excel, 0, 1);
    grid->addWidget(RzBitBtn3, 0, 2);

    RzEdit2 = new QComboBox(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzEdit2->setEditable(true);
    RzEdit2->setEditText(QStringLiteral("sheet1"));
    grid->addWidget(new QLabel(QStringLiteral("薄名：(表格左下角的工作薄名称)"), this), 1, 0);
    grid->addWidget(RzEdit2, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* match = new QHBoxLayout;
    RzRadioButton1 = new QRadioButton(QStringLiteral("通过药品编号匹配"), this);
    RzRadioButton1->setObjectName(QStringLiteral("RzRadioButton1"));
    RzRadioButton1->setChecked(true);
    RzRadioButton2 = new QRadioButton(QStringLiteral("通过药品名称匹配"), this);
    RzRadioButton2->setObjectName(QStringLiteral("RzRadioButton2"));
    match->addWidget(RzRadioButton1);
    match->addWidget(RzRadioButton2);
    match->addStretch();
    main->addLayout(match);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    main->addWidget(ProgressBar1);
    RzURLLabel1 = new QLabel(QStringLiteral("点此查看错误的信息"), this);
    RzURLLabel1->setObjectName(QStringLiteral("RzURLLabel1"));
    RzURLLabel1->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    RzURLLabel1->setCursor(Qt::PointingHandCursor);
    RzURLLabel1->setWordWrap(true);
    RzURLLabel1->installEventFilter(this);
    RzURLLabel1->hide();
    main->addWidget(RzURLLabel1);

    auto* buttons = new QHBoxLayout;
    RzBitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(QStringLiteral("关闭"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    main->addLayout(buttons);

    connect(RzBitBtn3, &QPushButton::clicked, this, &TFkcpldr::RzBitBtn3Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFkcpldr::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFkcpldr::reject);
    resize(520, 220);
}

void TFkcpldr::RzBitBtn3Click()
{
    const QString chosen = ui::GetOpenFileName(this, QStringLiteral("选择文件"), imports::kWorkbookFilter);
    if (!chosen.isEmpty())
        excel->setText(chosen);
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
    if (!imports::sheetNames(path, &sheets, &message)) {
        ui::ShowInfo(message);
        return;
    }
    RzEdit2->clear();
    RzEdit2->addItems(sheets);
    if (!sheets.isEmpty())
        RzEdit2->setCurrentIndex(0);
}

void TFkcpldr::RzBitBtn1Click()
{
    StockImport::Options o;
    o.fileName = excel->text();
    o.sheet = RzEdit2->currentText();
    o.match = RzRadioButton2->isChecked() ? StockImport::MatchBy::Name : StockImport::MatchBy::Code;

    StockImport::Result r;
    {
        WaitCursor wait;
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        RzURLLabel1->setText(QStringLiteral("正在导入......"));
        RzURLLabel1->show();
        int shown = -1;
        r = StockImport::Run(*Fdm, o, [this, &shown](int done, int total, const QString& text) {
            ProgressBar1->setMaximum(qMax(total, 1));
            ProgressBar1->setValue(done);
            RzURLLabel1->setText(text);
            if (done == 0 || done == total || done - shown >= 20) {
                shown = done;
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
        });
        ProgressBar1->hide();
    }
    // The label opens this run's list; a refused run leaves the last one.
    if (r.outcome != StockImport::Outcome::Refused)
        m_errorFile = r.errorFile;
    switch (r.outcome) {
    case StockImport::Outcome::Refused:
        RzURLLabel1->hide();
        ui::ShowInfo(r.message);
        if (r.field == StockImport::Field::File)
            excel->setFocus();
        else if (r.field == StockImport::Field::Sheet)
            RzEdit2->setFocus();
        return;
    case StockImport::Outcome::MissingItems:
        ui::ShowInfo(r.message);
        if (!r.errorFile.isEmpty())
            imports::openFile(r.errorFile);
        return;
    case StockImport::Outcome::Failed:
        ui::ShowInfo(r.message);
        return;
    case StockImport::Outcome::Imported:
        RzURLLabel1->setText(r.label);
        ui::ShowInfo(r.message);
        return;
    }
}

void TFkcpldr::RzURLLabel1Click()
{
    if (!m_errorFile.isEmpty())
        imports::openFile(m_errorFile);
}

bool TFkcpldr::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == RzURLLabel1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RzURLLabel1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
