/*
 * Builds the stock import window on ImportWindow's shared rows and runs StockImport with the
 * chosen file, sheet and match mode. The import runs inside runWithProgress. Its outcome decides
 * which message shows, whether the error link stays visible, and where the focus goes.
 */
#include "storeroom/Pkcpldr.h"

#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/SheetReadDialog.h"
#include "storeroom/ImportFiles.h"
#include "core/StoreLook.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFkcpldr::TFkcpldr(QWidget* parent) : ImportWindow(parent)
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
    addWorkbookRows(grid, QStringLiteral("选择文件"));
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

    addStatusRows(main, QStringLiteral("点此查看错误的信息"));
    addButtonRow(main);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFkcpldr::RzBitBtn1Click);
    resize(520, 220);
}

void TFkcpldr::RzBitBtn1Click()
{
    StockImport::Options o;
    o.fileName = excel->text();
    o.sheet = RzEdit2->currentText();
    // Matching is by name only when the second button is checked; otherwise it is by code.
    o.match = RzRadioButton2->isChecked() ? StockImport::MatchBy::Name : StockImport::MatchBy::Code;
    o.operatorCode = Sess().OperatorCode;
    // The sheet-read dialog lives on this stack frame and the options only point to it, so it must
    // outlive the run.
    ui::SheetReadDialog reading(this);
    o.reading = &reading;

    StockImport::Result r;
    runWithProgress(QStringLiteral("正在导入......"),
                    [&](const Progress& progress) { r = StockImport::Run(*Fdm, o, progress); });
    // The flag is true only for Refused and Cancelled, the two outcomes that also hide the error
    // link below.
    keepErrorFile(r.outcome == StockImport::Outcome::Refused || r.outcome == StockImport::Outcome::Cancelled, r.errorFile);
    switch (r.outcome) {
    case StockImport::Outcome::Cancelled:
        RzURLLabel1->hide();
        return;
    case StockImport::Outcome::Refused:
        RzURLLabel1->hide();
        ui::ShowInfo(r.message);
        // Focus moves to the field the refusal names, the file edit or the sheet box; for any
        // other field it stays where it is.
        if (r.field == StockImport::Field::File)
            excel->setFocus();
        else if (r.field == StockImport::Field::Sheet)
            RzEdit2->setFocus();
        return;
    case StockImport::Outcome::MissingItems:
        ui::ShowInfo(r.message);
        // The error file is opened only when one was written.
        if (!r.errorFile.isEmpty())
            imports::openFile(r.errorFile);
        return;
    case StockImport::Outcome::Failed:
        ui::ShowInfo(r.message);
        return;
    case StockImport::Outcome::Imported:
        // Only a successful import updates the link text; MissingItems and Failed leave it as it
        // was.
        RzURLLabel1->setText(r.label);
        ui::ShowInfo(r.message);
        return;
    }
}
