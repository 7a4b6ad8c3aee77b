/*
 * Offers three printer choices, each bound to one settings key. The window is built and saved from
 * the single kSlots table, so widgets, keys and labels stay in step. Saving writes every slot,
 * even after one write has failed, and then reports the failure once.
 */
#include "system/Psydyj.h"

#include "system/PWxts.h"
#include "core/Pdm.h"
#include "core/SettingsKeys.h"
#include "platform/print/RawPrint.h"
#include "platform/ui/FormKeys.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The pointer-to-member box lets the same loop create, store and read RzComboBox1 to RzComboBox3.
struct Slot {
    QComboBox* TFsydyj::*box;
    IniKey key;
    const char* objectName;
    const char* label;
};

const Slot kSlots[] = {
    {&TFsydyj::RzComboBox1, cfg::sydPrint, "RzComboBox1", "本机结账收费打印机："},
    {&TFsydyj::RzComboBox2, cfg::syyjPrint, "RzComboBox2", "本机充值单打印机："},
    {&TFsydyj::RzComboBox3, cfg::syCFrint, "RzComboBox3", "本机处方打印机："},
};

} // namespace

TFsydyj::TFsydyj(QWidget* parent, const QStringList* printers) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFsydyj"));
    setWindowTitle(QStringLiteral("打印机选择"));
    const QStringList names = printers ? *printers : print::printerNames();
    auto* form = new QFormLayout;
    for (const Slot& s : kSlots) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(s.objectName));
        box->setMinimumWidth(260);
        box->addItems(names);
        // A printer that is not installed here shows nothing.
        box->setCurrentIndex(box->findText(Fdm->SettingsFile->readString(s.key, QString()).trimmed()));
        // This stores the new box in the member the slot names; the first slot fills RzComboBox1.
        this->*(s.box) = box;
        form->addRow(QString::fromUtf8(s.label), box);
    }
    RzBitBtn1 = new QPushButton(QStringLiteral("保存并关闭"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(buttons);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFsydyj::RzBitBtn1Click);
    ui::installFormKeys(this);
}

void TFsydyj::RzBitBtn1Click()
{
    bool ok = true;
    for (const Slot& s : kSlots)
        ok = Fdm->SettingsFile->writeString(s.key, (this->*(s.box))->currentText()) && ok;
    if (!ok) {
        ShowTip(QStringLiteral("保存失败！"), this);
        return;
    }
    accept();
}
