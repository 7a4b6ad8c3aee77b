#include "storeroom/Ppldr.h"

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
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TFpldr::TFpldr(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Fpldr"));
    setWindowTitle(QStringLiteral("药品资料批量导入"));
    buildForm();

    if (Fdm && Fdm->ADOCon.isOpen())
        m_kinds = ItemImport::Categories(Fdm->ADOCon);
    for (const ItemImport::Category& k : m_kinds)
        RzComboBox1->addItem(k.name);
    RzComboBox1->setCurrentIndex(-1);
    RzComboBox1->setEditText(QString());

    storelook::applyFontSetting(this);
    ui::installFormKeys(this);
}

void TFpldr::buildForm()
{
    auto* main = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    main->addLayout(grid);

    excel = new QLineEdit(this);
    excel->setObjectName(QStringLiteral("excel"));
    storelook::noInputMethod(excel);
    RzBitBtn3 = new QPushButton(QStringLiteral("选择导入的Excel"), this);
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

    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->setEditable(true);
    RzComboBox1->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(new QLabel(QStringLiteral("药品类别选择："), this), 2, 0);
    grid->addWidget(RzComboBox1, 2, 1, 1, 2);

    RzComboBox2 = new QComboBox(this);
    RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
    RzComboBox2->setEditable(true);
    RzComboBox2->setInsertPolicy(QComboBox::NoInsert);
    RzComboBox2->addItems({QString(), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                           QStringLiteral("E")});
    RzComboBox2->setCurrentIndex(0);
    storelook::noInputMethod(RzComboBox2);
    grid->addWidget(new QLabel(QStringLiteral("药品编号前加区分符(可直接输入)："), this), 3, 0);
    grid->addWidget(RzComboBox2, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    main->addWidget(ProgressBar1);
    RzURLLabel1 = new QLabel(QStringLiteral("点此查看错误的药物信息"), this);
    RzURLLabel1->setObjectName(QStringLiteral("RzURLLabel1"));
    RzURLLabel1->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    RzURLLabel1->setCursor(Qt::PointingHandCursor);
    RzURLLabel1->setWordWrap(true);
    RzURLLabel1->installEventFilter(this);
    RzURLLabel1->hide();
    main->addWidget(RzURLLabel1);

    auto* buttons = new QHBoxLayout;
    TemplateButton = new QToolButton(this);
    TemplateButton->setObjectName(QStringLiteral("TemplateButton"));
    TemplateButton->setText(QStringLiteral("Excel模板浏览"));
    TemplateButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(TemplateButton);
    menu->addAction(QStringLiteral("模板说明"), this, &TFpldr::OpenTemplateHelp);
    menu->addAction(QStringLiteral("模板事例"), this, &TFpldr::OpenTemplateSample);
    TemplateButton->setMenu(menu);
    RzBitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(QStringLiteral("关闭"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    buttons->addWidget(TemplateButton);
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    main->addLayout(buttons);

    connect(RzBitBtn3, &QPushButton::clicked, this, &TFpldr::RzBitBtn3Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFpldr::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFpldr::reject);
    resize(560, 260);
}

QString TFpldr::SelectedKindCode() const
{
    // The chosen entry, or the entry whose name was typed; a text that names none has no code.
    const QString text = RzComboBox1->currentText();
    int i = RzComboBox1->currentIndex();
    if (i < 0 || RzComboBox1->itemText(i) != text)
        i = RzComboBox1->findText(text, Qt::MatchExactly);
    return i >= 0 && i < m_kinds.size() ? m_kinds[i].code : QString();
}

void TFpldr::focusField(ItemImport::Field field)
{
    switch (field) {
    case ItemImport::Field::File: excel->setFocus(); break;
    case ItemImport::Field::Sheet: RzEdit2->setFocus(); break;
    case ItemImport::Field::Kind: RzComboBox1->setFocus(); break;
    case ItemImport::Field::None: break;
    }
}

void TFpldr::RzBitBtn3Click()
{
    const QString chosen = ui::GetOpenFileName(this, QStringLiteral("选择导入的Excel"), imports::kWorkbookFilter);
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

void TFpldr::RzBitBtn1Click()
{
    const QString path = excel->text().trimmed();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        ui::ShowInfo(path.isEmpty() ? imports::kChooseWorkbook : imports::kWorkbookMissing);
        excel->setFocus();
        return;
    }
    ItemImport::Options o;
    o.fileName = path;
    o.sheet = RzEdit2->currentText();
    o.prefix = RzComboBox2->currentText();
    o.kindCode = SelectedKindCode();

    ItemImport::Result r;
    {
        WaitCursor wait;
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        RzURLLabel1->show();
        int shown = -1;
        r = ItemImport::Run(*Fdm, o, [this, &shown](int done, int total, const QString& text) {
            ProgressBar1->setMaximum(qMax(total, 1));
            ProgressBar1->setValue(done);
            RzURLLabel1->setText(text);
            // Let the bar and the label paint now and then, without taking the operator's input.
            if (done == 0 || done == total || done - shown >= 20) {
                shown = done;
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
        });
        ProgressBar1->hide();
    }
    // The label opens this run's list; a refused run leaves the last one.
    if (r.outcome != ItemImport::Outcome::Refused)
        m_errorFile = r.errorFile;
    switch (r.outcome) {
    case ItemImport::Outcome::Refused:
        RzURLLabel1->hide();
        ui::ShowInfo(r.message);
        focusField(r.field);
        return;
    case ItemImport::Outcome::Failed:
        ui::ShowInfo(r.message);
        return;
    case ItemImport::Outcome::Duplicates:
        ui::ShowInfo(r.message);
        if (!r.errorFile.isEmpty())
            imports::openFile(r.errorFile);
        return;
    case ItemImport::Outcome::Imported:
        ui::ShowInfo(r.message);
        if (!r.errorFile.isEmpty())
            imports::openFile(r.errorFile);
        accept();
        return;
    }
}

void TFpldr::OpenTemplateHelp()
{
    const QString path = imports::appFile(imports::kTemplateHelpFile);
    if (!imports::openFile(path))
        ui::ShowInfo(QStringLiteral("找不到文件 %1 ！").arg(path));
}

void TFpldr::OpenTemplateSample()
{
    const QString path = imports::appFile(imports::kTemplateSampleFile);
    if (!imports::openFile(path))
        ui::ShowInfo(QStringLiteral("找不到文件 %1 ！").arg(path));
}

void TFpldr::RzURLLabel1Click()
{
    if (!m_errorFile.isEmpty())
        imports::openFile(m_errorFile);
}

bool TFpldr::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == RzURLLabel1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RzURLLabel1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
