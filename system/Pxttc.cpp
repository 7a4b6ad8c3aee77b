/*
 * Exit dialog that shows the backup folder and offers 备份退出 (F3), 直接退出 (F4) or 放弃. Both exit
 * choices set Sess().DialogResultFlag to true and accept; 放弃 and Esc only reject. The folder box
 * is filled from settings in the constructor and again on every show.
 */
#include "system/Pxttc.h"

#include "core/Pdm.h"
#include "core/Services.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"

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
    // ClickFocus keeps Tab away from the read-only box, so keyboard focus stays on the buttons.
    Edit1->setFocusPolicy(Qt::ClickFocus);

    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("备份退出[F3]"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("直接退出[F4]"));
    RzBitBtn3 = formparts::button(this, QStringLiteral("RzBitBtn3"), QStringLiteral("放弃"));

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
    // F3 and F4 call click() on the buttons, so the shortcuts run exactly the same slots as a
    // mouse click.
    connect(f3, &QShortcut::activated, RzBitBtn1, &QPushButton::click);
    auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, RzBitBtn2, &QPushButton::click);

    RzBitBtn1->setFocus();
    FormShow(); // the box is filled already for callers that never show the window
    ui::installFormKeys(this); // Esc closes: the same as "放弃"
}

void TFxttc::showEvent(QShowEvent* e)
{
    // The box is refilled on every show, so a backup folder changed in settings after construction
    // still appears.
    FormShow();
    QDialog::showEvent(e);
}

void TFxttc::FormShow()
{
    // The default folder is AppDir followed by "autobak", and a Dbpth setting replaces it. Without
    // Fdm the box is left empty and settings are not read.
    QString path = Fdm ? Fdm->AppDir + QStringLiteral("autobak") : QString();
    if (Fdm)
        path = Fdm->SettingsFile->readString(cfg::Dbpth, path);
    Edit1->setText(path);
}

void TFxttc::RzBitBtn1Click()
{
    ui::WaitCursor wait;
    int result = 0;
    try {
        // BackupDatabase returns 1 on success. Any other value counts as a failure, and so does
        // any exception, which is mapped to 2.
        result = BackupDatabase();
    } catch (...) {
        result = 2;
    }
    // The busy cursor is put back before the confirm box, so the question is shown with the normal
    // pointer.
    wait.restore();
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

// DialogResultFlag is left as it was; only the two exit buttons set it.
void TFxttc::RzBitBtn3Click() { reject(); }
