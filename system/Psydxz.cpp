/*
 * Lists the stations in a combo box with the session's station preselected. Saving writes the
 * chosen code to the settings file through stations::chooseThisStation and then asks the program
 * to end. Names go into the box and codes into StationCodes at the same index, so the picked index
 * leads straight to its code.
 */
#include "system/Psydxz.h"

#include "system/PWxts.h"
#include "core/Pdm.h"
#include "core/ProgramQuit.h"
#include "core/PsydStations.h"
#include "core/Session.h"
#include "platform/ui/FormKeys.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFsydxz::TFsydxz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFsydxz"));
    setWindowTitle(QStringLiteral("本机站点选择"));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->setMinimumWidth(220);
    auto* note = new QLabel(QStringLiteral("提示：设置后需要重新启动软件才能生效！"), this);
    note->setStyleSheet(QStringLiteral("color:#c00000;"));
    RzBitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("本机所在站点："), RzComboBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(note);
    lay->addLayout(buttons);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFsydxz::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    const QString mine = Sess().StationCode.trimmed();
    int current = 0;
    // current takes count() before addItem, which is the index the matching station is about to
    // get. The trimmed session code is compared exactly, and when nothing matches the first
    // station stays selected.
    for (const stations::Station& s : stations::list(Fdm->ADOCon)) {
        if (s.Code == mine)
            current = RzComboBox1->count();
        RzComboBox1->addItem(s.Name);
        StationCodes << s.Code;
    }
    // With no stations there is no selection (-1), so saving reports that there is nothing to work
    // on.
    RzComboBox1->setCurrentIndex(StationCodes.isEmpty() ? -1 : current);
    ui::installFormKeys(this);
}

void TFsydxz::RzBitBtn1Click()
{
    const int i = RzComboBox1->currentIndex();
    // This catches the -1 of an empty box and any index that has no code behind it.
    if (i < 0 || i >= StationCodes.size()) {
        ShowTip(QStringLiteral("没有可操作的信息！"), this);
        return;
    }
    if (!stations::chooseThisStation(*Fdm->SettingsFile, StationCodes[i])) {
        ShowTip(QStringLiteral("保存失败！"), this);
        return;
    }
    ShowTip(QStringLiteral("保存成功，重启后生效！"), this);
    // The dialog closes as accepted before the end is requested.
    accept();
    RequestProgramEnd();
}
