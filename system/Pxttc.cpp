#include "system/Pxttc.h"

#include "core/Pdm.h"
#include "core/Services.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TFxttc::TFxttc(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Fxttc"));
    setWindowTitle(QStringLiteral("系统退出"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* label = new QLabel(QStringLiteral("备份路径："), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setMinimumWidth(320);
    Edit1->setFocusPolicy(Qt::ClickFocus);

    RzBitBtn1 = new QPushButton(QStringLiteral("备份退出[F3]"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(QStringLiteral("直接退出[F4]"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    RzBitBtn3 = new QPushButton(QStringLiteral("放弃"), this);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2, RzBitBtn3})
        b->setAutoDefault(false);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(label);
    pathRow->addWidget(Edit1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    buttons->addWidget(RzBitBtn3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pathRow);
    layout->addLayout(buttons);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFxttc::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFxttc::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFxttc::RzBitBtn3Click);
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, RzBitBtn1, &QPushButton::click);
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, RzBitBtn2, &QPushButton::click);

    RzBitBtn1->setFocus();
    FormShow(); // the box is filled already for callers that never show the window
    ui::installFormKeys(this); // Esc closes: the same as "放弃"
}

void TFxttc::showEvent(QShowEvent* e)
{
    FormShow();
    QDialog::showEvent(e);
}

void TFxttc::FormShow()
{
    QString path = Fdm ? Fdm->AppDir + QStringLiteral("autobak") : QString();
    if (Fdm)
        path = Fdm->SettingsFile->readString(cfg::Dbpth, path);
    Edit1->setText(path);
}

void TFxttc::RzBitBtn1Click()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    int result = 0;
    try {
        result = BackupDatabase();
    } catch (...) {
        result = 2;
    }
    QGuiApplication::restoreOverrideCursor();
    // A failed backup is never passed over in silence: the operator decides whether to end anyway.
    if (result != 1 && !ui::Confirm(QStringLiteral("备份失败，是否继续？")))
        return;
    Sess().DialogResultFlag = true;
    accept();
}

void TFxttc::RzBitBtn2Click()
{
    Sess().DialogResultFlag = true;
    accept();
}

void TFxttc::RzBitBtn3Click() { reject(); }
