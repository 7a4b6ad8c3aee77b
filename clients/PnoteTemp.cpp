/*
 * Adds a record template or changes an existing one. The constructor fills the folder choices,
 * preselects a folder and, when changing, loads the stored texts; Save hands all fields to
 * templates::saveTemplate. The hidden labid holds the template code (empty for a new one), and
 * FolderCodes runs parallel to the folder combo so a combo index maps to a code. On success saved
 * is emitted and the dialog is accepted, so it closes after one entry.
 */
#include "clients/PnoteTemp.h"

#include "clients/FieldEnter.h"
#include "core/InputMethod.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/DbFailure.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using templates::TemplateNode;

TFnoteTemp::TFnoteTemp(QWidget* parent, const TemplateNode& selected, const TemplateNode& selectedParent, bool change)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFnoteTemp"));
    setWindowTitle(QStringLiteral("模版病历内容设置"));
    resize(560, 480);

    using formparts::named;
    RzComboBox1 = named<QComboBox>(this, QStringLiteral("RzComboBox1"));
    RzEdit1 = named<QLineEdit>(this, QStringLiteral("RzEdit1"));
    RzMemo1 = named<QPlainTextEdit>(this, QStringLiteral("RzMemo1"));
    RzMemo2 = named<QPlainTextEdit>(this, QStringLiteral("RzMemo2"));
    RzEdit2 = named<QLineEdit>(this, QStringLiteral("RzEdit2"));
    labid = formparts::hiddenLabel(this, QStringLiteral("labid"));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确定"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("取消"));
    formparts::layOutEditor(this,
                            {{QStringLiteral("所在目录："), RzComboBox1},
                             {QStringLiteral("显示名称："), RzEdit1},
                             {QStringLiteral("主  诉："), RzMemo1},
                             {QStringLiteral("临床检查及诊断："), RzMemo2},
                             {QStringLiteral("诊  断："), RzEdit2}},
                            labid, {RzBitBtn1, RzBitBtn2}, true);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFnoteTemp::Save);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::close);

    // The four text fields get the Chinese input method; the folder combo does not.
    for (QWidget* w : std::initializer_list<QWidget*>{RzEdit1, RzMemo1, RzMemo2, RzEdit2})
        SetChineseInput(w);
    if (Fdm && Fdm->SettingsFile)
        ApplyFontSetting(this, *Fdm->SettingsFile);

    // What was read so far stays offered.
    dbfailure::done("template folders", [&] {
        // Name and code are appended together, so item i of the combo always matches
        // FolderCodes[i].
        for (const templates::Choice& c : templates::templateFolderChoices(Fdm->ADOCon)) {
            RzComboBox1->addItem(c.name);
            FolderCodes << c.code;
        }
    });
    // The folder preselected: the template's own for a change, the selected node for a new one;
    // none when it is not offered.
    const QString folder = change ? selectedParent.code : selected.code;
    // indexOf gives -1 for an absent folder, and Save then reads FolderCodes.value(-1), an empty
    // code: codes {A,B} with folder C give index -1 and an empty folder code.
    RzComboBox1->setCurrentIndex(FolderCodes.indexOf(folder));
    if (change) {
        // Setting labid marks the dialog as changing; Save passes it to saveTemplate as the
        // template code.
        labid->setText(selected.code);
        RzEdit1->setText(selected.name);
        // The texts are read inside readShown with no model; the code and name are already set
        // before this read.
        dbfailure::readShown("template", Fdm->ADOCon, nullptr, [&] {
            const templates::Texts t = templates::templateTexts(Fdm->ADOCon, selected.code);
            RzMemo1->setPlainText(t.complaint);
            RzMemo2->setPlainText(t.examination);
            RzEdit2->setText(t.diagnosis);
        });
    }

    ui::installFormKeys(this);
    // Enter in the memo fields moves on instead of inserting a line; Enter in the diagnosis field
    // saves.
    fieldkeys::enterMovesOn(RzMemo1);
    fieldkeys::enterMovesOn(RzMemo2);
    fieldkeys::onEnter(RzEdit2, [this] { Save(); });
}

bool TFnoteTemp::Save()
{
    templates::Texts t;
    t.complaint = RzMemo1->toPlainText();
    t.examination = RzMemo2->toPlainText();
    t.diagnosis = RzEdit2->text();
    // The folder code goes from the combo index through FolderCodes; value() gives an empty string
    // for -1.
    const templates::Result r = templates::saveTemplate(*Fdm, Sess().OperatorCode, labid->text(),
                                                        FolderCodes.value(RzComboBox1->currentIndex()),
                                                        RzEdit1->text(), t);
    if (!r.ok) {
        if (!r.message.isEmpty())
            ui::ShowInfo(r.message);
        // Focus goes to the field that the message names, chosen by comparing the message with the
        // module's constants; any other failure leaves focus where it was.
        if (r.message == templates::kMsgChooseFolder)
            RzComboBox1->setFocus();
        else if (r.message == templates::kMsgTemplateNameEmpty)
            RzEdit1->setFocus();
        // A failed save leaves the texts typed in the dialog.
        return false;
    }
    // saved is emitted before accept, so listeners react while the dialog still exists.
    emit saved();
    accept();
    return true;
}
