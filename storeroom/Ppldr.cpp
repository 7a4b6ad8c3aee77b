/*
 * Imports items from one worksheet of an Excel workbook through ItemImport::Run, with a code
 * prefix and an optional category applied to every row. The category names come from
 * ItemImport::Categories and are kept index-aligned with m_kinds, so a combo index maps straight
 * to a category code. The import runs under runWithProgress with a sheet-reading dialog passed in
 * through the options, and the outcome decides what follows: messages, focusing the field at
 * fault, opening the error file, and closing the window only after a successful import.
 */
#include "storeroom/Ppldr.h"

#include "core/Pdm.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/SheetReadDialog.h"
#include "storeroom/ImportFiles.h"
#include "core/StoreLook.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TFpldr::TFpldr(QWidget* parent) : ImportWindow(parent)
{
    setObjectName(QStringLiteral("Fpldr"));
    setWindowTitle(QStringLiteral("药品资料批量导入"));
    buildForm();

    // With no open connection the category list stays empty, so every typed category has no code.
    if (Fdm && Fdm->ADOCon.isOpen())
        m_kinds = ItemImport::Categories(Fdm->ADOCon);
    for (const ItemImport::Category& k : m_kinds)
        RzComboBox1->addItem(k.name);
    // No category is preselected and the text is blank, so SelectedKindCode returns empty until
    // the user picks or types one.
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
    addWorkbookRows(grid, QStringLiteral("选择导入的Excel"));

    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->setEditable(true);
    // Typed text is never inserted as an item, which keeps the combo's entries index-aligned with
    // m_kinds.
    RzComboBox1->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(new QLabel(QStringLiteral("药品类别选择："), this), 2, 0);
    grid->addWidget(RzComboBox1, 2, 1, 1, 2);

    RzComboBox2 = new QComboBox(this);
    RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
    RzComboBox2->setEditable(true);
    RzComboBox2->setInsertPolicy(QComboBox::NoInsert);
    // The empty first entry means no prefix; the box is editable, so any typed text is used as the
    // prefix as well.
    RzComboBox2->addItems({QString(), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                           QStringLiteral("E")});
    RzComboBox2->setCurrentIndex(0);
    storelook::noInputMethod(RzComboBox2);
    grid->addWidget(new QLabel(QStringLiteral("药品编号前加区分符(可直接输入)："), this), 3, 0);
    grid->addWidget(RzComboBox2, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    addStatusRows(main, QStringLiteral("点此查看错误的药物信息"));

    TemplateButton = new QToolButton(this);
    TemplateButton->setObjectName(QStringLiteral("TemplateButton"));
    TemplateButton->setText(QStringLiteral("Excel模板浏览"));
    TemplateButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(TemplateButton);
    // Each menu entry opens one of the template's help files.
    menu->addAction(QStringLiteral("模板说明"), this, &TFpldr::OpenTemplateHelp);
    menu->addAction(QStringLiteral("模板事例"), this, &TFpldr::OpenTemplateSample);
    TemplateButton->setMenu(menu);
    addButtonRow(main, TemplateButton);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFpldr::RzBitBtn1Click);
    resize(560, 260);
}

QString TFpldr::SelectedKindCode() const
{
    // The chosen entry, or the entry whose name was typed; a text that names none has no code.
    const QString text = RzComboBox1->currentText();
    // When the text no longer matches the current entry, an exact match is looked up instead; for
    // example, typing a listed name in full finds its index, while a partial name gives -1.
    int i = RzComboBox1->currentIndex();
    if (i < 0 || RzComboBox1->itemText(i) != text)
        i = RzComboBox1->findText(text, Qt::MatchExactly);
    // The bounds check gives an empty code for -1 and for any index that m_kinds does not cover.
    return i >= 0 && i < m_kinds.size() ? m_kinds[i].code : QString();
}

void TFpldr::focusField(ItemImport::Field field)
{
    // Field::None leaves the focus where it is.
    switch (field) {
    case ItemImport::Field::File: excel->setFocus(); break;
    case ItemImport::Field::Sheet: RzEdit2->setFocus(); break;
    case ItemImport::Field::Kind: RzComboBox1->setFocus(); break;
    case ItemImport::Field::None: break;
    }
}

void TFpldr::RzBitBtn1Click()
{
    const QString path = excel->text().trimmed();
    // An empty path and a path to a file that does not exist get different messages, and both stop
    // before any reading starts.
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
    // The reading dialog lives on the stack for the whole run, and only its address goes into the
    // options.
    ui::SheetReadDialog reading(this);
    o.reading = &reading;

    ItemImport::Result r;
    // Run executes inside the progress wrapper, and its result reaches r through the by-reference
    // capture.
    runWithProgress(QString(), [&](const Progress& progress) { r = ItemImport::Run(*Fdm, o, progress); });
    keepErrorFile(r.outcome == ItemImport::Outcome::Refused || r.outcome == ItemImport::Outcome::Cancelled, r.errorFile);
    // Cancelled and Refused hide the error link; of all outcomes, only Imported closes the window.
    switch (r.outcome) {
    case ItemImport::Outcome::Cancelled:
        RzURLLabel1->hide();
        return;
    case ItemImport::Outcome::Refused:
        RzURLLabel1->hide();
        ui::ShowInfo(r.message);
        focusField(r.field);
        return;
    // A failed run keeps the window and the error link as they are, so the user can retry.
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
        // After a successful import the error file is opened if one was written, and the dialog
        // then closes as accepted.
        accept();
        return;
    }
}

namespace {

// A help file delivered beside the program, opened with the desktop's program for it.
void openHelpFile(const QString& name)
{
    // An empty failure text means the file was opened; anything else is shown to the user.
    const QString failure = imports::openFileFailure(imports::appFile(name));
    if (!failure.isEmpty())
        ui::ShowInfo(failure);
}

} // namespace

void TFpldr::OpenTemplateHelp()
{
    openHelpFile(imports::kTemplateHelpFile);
}

void TFpldr::OpenTemplateSample()
{
    openHelpFile(imports::kTemplateSampleFile);
}
