/*
 * Edits a category of the template tree: its name, remark and parent. Unlike the template dialog,
 * it stays open after a save and clears the fields for the next category. ParentCodes runs
 * parallel to the parent combo, and fillParents refills both and reselects a code. labid holds the
 * category's code when changing and is empty when adding; it is also passed along when the parent
 * choices are read.
 */
#include "clients/Pnotekind.h"

#include "clients/FieldEnter.h"
#include "core/DbFailure.h"
#include "core/InputMethod.h"
#include "core/Pdm.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

using templates::TemplateNode;

TFnotekind::TFnotekind(QWidget* parent, const TemplateNode& selected, const TemplateNode& selectedParent, bool change)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFnotekind"));
    setWindowTitle(QStringLiteral("模版病历分类设置"));
    resize(420, 300);

    RzEdit1 = formparts::named<QLineEdit>(this, QStringLiteral("RzEdit1"));
    RzRichEdit1 = formparts::named<QTextEdit>(this, QStringLiteral("RzRichEdit1"));
    // Pasted text is taken as plain text, which matches the toPlainText call in Save.
    RzRichEdit1->setAcceptRichText(false);
    RzComboBox1 = formparts::named<QComboBox>(this, QStringLiteral("RzComboBox1"));
    labid = formparts::hiddenLabel(this, QStringLiteral("labid"));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确定"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("关闭"));
    formparts::layOutEditor(this,
                            {{QStringLiteral("显示名称："), RzEdit1},
                             {QStringLiteral("备注信息："), RzRichEdit1},
                             {QStringLiteral("所在分类："), RzComboBox1}},
                            labid, {RzBitBtn1, RzBitBtn2}, true);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFnotekind::Save);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::close);

    SetChineseInput(RzEdit1);
    SetChineseInput(RzRichEdit1);
    if (Fdm && Fdm->SettingsFile)
        ApplyFontSetting(this, *Fdm->SettingsFile);

    if (change) {
        labid->setText(selected.code);
        RzEdit1->setText(selected.name);
        RzRichEdit1->setPlainText(selected.remark);
        // When changing, the current parent is preselected; when adding, the selected node is
        // proposed as parent.
        fillParents(selectedParent.code);
    } else {
        fillParents(selected.code);
        // Preselection by name when the selected node itself is not offered.
        if (RzComboBox1->currentIndex() < 0 || ParentCodes.value(RzComboBox1->currentIndex()) != selected.code) {
            const int byName = RzComboBox1->findText(selected.name);
            if (byName >= 0)
                RzComboBox1->setCurrentIndex(byName);
        }
    }

    ui::installFormKeys(this);
    fieldkeys::onEnter(RzEdit1, [this] { RzRichEdit1->setFocus(); });
    // Enter in the remark field saves rather than starting a new line.
    fieldkeys::onEnter(RzRichEdit1, [this] { Save(); });
}

void TFnotekind::fillParents(const QString& keepCode)
{
    // Both lists are cleared together so their indexes stay aligned.
    RzComboBox1->clear();
    ParentCodes.clear();
    // What was read so far stays offered.
    dbfailure::done("template categories", [&] {
        // labid is passed so the choices can depend on the category being changed; when adding it
        // is empty.
        for (const templates::Choice& c : templates::categoryParentChoices(Fdm->ADOCon, labid->text())) {
            RzComboBox1->addItem(c.name);
            ParentCodes << c.code;
        }
    });
    const int at = ParentCodes.indexOf(keepCode);
    // A parent that is not offered any more falls back to the root.
    RzComboBox1->setCurrentIndex(at >= 0 ? at : (ParentCodes.isEmpty() ? -1 : 0));
}

bool TFnotekind::Save()
{
    const int i = RzComboBox1->currentIndex();
    // ParentCodes.value(i) is an empty string when i is -1.
    const templates::Result r = templates::saveCategory(*Fdm, labid->text(), RzEdit1->text(),
                                                        RzRichEdit1->toPlainText(), ParentCodes.value(i));
    if (!r.ok) {
        if (!r.message.isEmpty())
            ui::ShowInfo(r.message);
        // Only the empty-name message moves the focus.
        if (r.message == templates::kMsgNameEmpty)
            RzEdit1->setFocus();
        return false;
    }
    emit saved();
    // The new category can be the parent of the next one.
    fillParents(ParentCodes.value(i));
    RzEdit1->clear();
    RzRichEdit1->clear();
    RzEdit1->setFocus();
    return true;
}
