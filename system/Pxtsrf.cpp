/*
 * Edits three settings for this computer in Fdm->SettingsFile: the input method name (GXsrf), the
 * "全部使用中文" flag (GXclose) and the background picture path (GXPic). The constructor fills the combo
 * from the caller's list or from the installed input methods, then loads the saved values. 确定
 * writes all three back and closes; 关闭 discards the edits.
 */
#include "system/Pxtsrf.h"

#include "core/InputMethod.h"
#include "core/Pdm.h"
#include "core/SettingsKeys.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFxtsrf::TFxtsrf(QWidget* parent, const QStringList* inputMethods) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFxtsrf"));
    setWindowTitle(QStringLiteral("系统输入法设置"));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    // A name that is not installed here is kept as typed.
    RzComboBox1->setEditable(true);
    // NoInsert keeps a typed name out of the drop-down list. The typed text is still what
    // currentText returns, and that is what gets saved.
    RzComboBox1->setInsertPolicy(QComboBox::NoInsert);
    RzComboBox1->setMinimumWidth(240);
    // A null inputMethods pointer falls back to InstalledInputMethods(). A caller's list, even an
    // empty one, is used as given.
    RzComboBox1->addItems(inputMethods ? *inputMethods : InstalledInputMethods());
    SetCodeInput(RzComboBox1);
    RzCheckBox1 = new QCheckBox(QStringLiteral("全部使用中文"), this);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzBitBtn3 = new QPushButton(QStringLiteral("选择"), this);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    RzBitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(QStringLiteral("关闭"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));

    auto* picture = new QHBoxLayout;
    picture->addWidget(RzEdit1, 1);
    picture->addWidget(RzBitBtn3);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("默认输入法："), RzComboBox1);
    form->addRow(QString(), RzCheckBox1);
    form->addRow(QStringLiteral("软件背景图："), picture);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    // The desktop's input method framework (IBus, Fcitx) switches Chinese input on and off; the
    // name chosen here is kept with this computer's settings.
    auto* note = new QLabel(QStringLiteral("说明：中文输入法由桌面的输入法程序（如 IBus、Fcitx）切换，这里选择的输入法名称仅保存在本机设置中。"), this);
    note->setObjectName(QStringLiteral("labNote"));
    note->setWordWrap(true);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(note);
    lay->addLayout(buttons);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFxtsrf::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFxtsrf::RzBitBtn3Click);

    // setEditText is used instead of choosing an index, so a saved name that is not among the
    // offered items still shows. An unset key gives an empty box.
    RzComboBox1->setEditText(Fdm->SettingsFile->readString(cfg::GXsrf, QString()));
    RzCheckBox1->setChecked(Fdm->SettingsFile->readBool(cfg::GXclose, false));
    FormShow();
    ui::installFormKeys(this);
}

void TFxtsrf::FormShow()
{
    RzEdit1->setText(Fdm->SettingsFile->readString(cfg::GXPic, QString()));
}

void TFxtsrf::RzBitBtn3Click()
{
    // Cancelling the file dialog returns an empty name, which leaves the current path in place.
    const QString file = ui::GetOpenFileName(this, QStringLiteral("软件背景图"), QString());
    if (!file.isEmpty())
        RzEdit1->setText(file);
}

void TFxtsrf::RzBitBtn1Click()
{
    IniFile& ini = *Fdm->SettingsFile;
    // The writes are chained with &&, so the first failing write stops the rest. For example, if
    // GXsrf cannot be written, GXclose and GXPic are not attempted. Values are trimmed before
    // saving. On failure the dialog stays open with the edits intact.
    const bool ok = ini.writeString(cfg::GXsrf, RzComboBox1->currentText().trimmed())
        && ini.writeBool(cfg::GXclose, RzCheckBox1->isChecked())
        && ini.writeString(cfg::GXPic, RzEdit1->text().trimmed());
    if (!ok) {
        ui::ShowInfo(QStringLiteral("保存失败！"));
        return;
    }
    ui::ShowInfo(QStringLiteral("保存成功！"));
    accept();
}
