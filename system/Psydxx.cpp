/*
 * Shows a station's code and name and saves them through stations::add or stations::rename,
 * turning each SaveResult into a tip that puts focus on the box at fault. The constructor picks
 * the mode: a given code fills both boxes from stations::find and locks the code box, and no code
 * proposes stations::nextCode. After an add the window stays open with the next code proposed and
 * the name cleared, while saved() lets the list behind reload. A rename closes the window with
 * accept.
 */
#include "system/Psydxx.h"

#include "core/DbFailure.h"
#include "system/PWxts.h"
#include "core/Pdm.h"
#include "core/PsydStations.h"
#include "platform/db/Sql.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TFsydxx::TFsydxx(QWidget* parent, const QString& renameCode) : QDialog(parent), m_rename(!renameCode.isEmpty())
{
    setObjectName(QStringLiteral("TFsydxx"));
    setWindowTitle(QStringLiteral("收银点信息"));
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    // With the input method off, the code box takes keystrokes directly, without an input method
    // composing them.
    RzEdit1->setAttribute(Qt::WA_InputMethodEnabled, false);
    RzEdit1->setMaxLength(20);
    RzEdit4 = new QLineEdit(this);
    RzEdit4->setObjectName(QStringLiteral("RzEdit4"));
    RzEdit4->setMaxLength(100);
    RzBitBtn3 = formparts::button(this, QStringLiteral("RzBitBtn3"), QStringLiteral("确认[F2]"));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("取消[Esc]"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("收银点编码："), RzEdit1);
    form->addRow(QStringLiteral("收银点名称："), RzEdit4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn3);
    buttons->addWidget(RzBitBtn1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);

    connect(RzBitBtn3, &QPushButton::clicked, this, &TFsydxx::RzBitBtn3Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(f2, &QShortcut::activated, this, &TFsydxx::RzBitBtn3Click);

    if (m_rename) {
        const std::optional<stations::Station> s = stations::find(Fdm->ADOCon, renameCode);
        RzEdit1->setText(renameCode.trimmed());
        // When find returns nothing for the code, the name box starts empty instead of the window
        // failing.
        RzEdit4->setText(s ? s->Name : QString());
        RzEdit1->setEnabled(false);
    } else {
        RzEdit1->setText(stations::nextCode(Fdm->ADOCon));
    }
    ui::installFormKeys(this);
}

void TFsydxx::RzBitBtn3Click()
{
    const QString code = RzEdit1->text().trimmed();
    const QString name = RzEdit4->text().trimmed();
    stations::SaveResult r = stations::SaveResult::Saved;
    QString failure;
    // A database failure stops here with the text done leaves in failure. The SaveResult cases
    // below are the answers of a save that did run.
    if (!dbfailure::done("station save", QStringLiteral("操作失败！"), Fdm->ADOCon, [&] {
            r = m_rename ? stations::rename(Fdm->ADOCon, code, name) : stations::add(Fdm->ADOCon, code, name);
        }, &failure)) {
        ShowTip(failure, this);
        return;
    }
    switch (r) {
    case stations::SaveResult::EmptyCode:
        ShowTip(QStringLiteral("编码不能为空！"), this);
        RzEdit1->setFocus();
        return;
    case stations::SaveResult::EmptyName:
        ShowTip(QStringLiteral("收银点名称不能为空！"), this);
        RzEdit4->setFocus();
        return;
    case stations::SaveResult::CodeExists:
        ShowTip(QStringLiteral("编码已经存在！"), this);
        RzEdit1->setFocus();
        return;
    case stations::SaveResult::NotFound:
        ShowTip(QStringLiteral("操作失败！"), this);
        return;
    case stations::SaveResult::Saved:
        break;
    }
    // SavedCode and saved() follow every successful save in both modes, so after several adds
    // SavedCode holds the last one.
    SavedCode = code;
    emit saved(code);
    if (m_rename) {
        accept();
        return;
    }
    // Ready for the next station.
    RzEdit1->setText(stations::nextCode(Fdm->ADOCon));
    RzEdit4->clear();
    RzEdit1->setFocus();
}
