/*
 * Edits one prescription usage. The folder combo is filled from usages::folders, with
 * UsageFolderIds kept parallel to its items, and the hidden smbm label holds the usage's id, empty
 * for a new one. Save writes through usages::saveUsage. On failure it moves focus to the field the
 * result names; on success it emits saved. A changed usage then closes the dialog, while a new one
 * clears the name for the next entry.
 */
#include "clients/Pcfyfwh.h"

#include "clients/FieldEnter.h"
#include "clients/Usages.h"
#include "core/InputMethod.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

TFcfyfwh::TFcfyfwh(QWidget* parent, const QString& parentFolderId, const QString& usageId)
    : QDialog(parent), ParentFolderId(parentFolderId)
{
    setObjectName(QStringLiteral("TFcfyfwh"));
    setWindowTitle(QStringLiteral("处方用法维护"));
    resize(420, 200);

    RzComboBox1 = formparts::named<QComboBox>(this, QStringLiteral("RzComboBox1"));
    RzComboBox1->setEditable(false);
    RzEdit1 = formparts::named<QLineEdit>(this, QStringLiteral("RzEdit1"));
    RzEdit2 = formparts::named<QLineEdit>(this, QStringLiteral("RzEdit2"));
    smbm = formparts::hiddenLabel(this, QStringLiteral("smbm"));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确认[F2]"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("关闭"));
    formparts::layOutEditor(this,
                            {{QStringLiteral("所属类别："), RzComboBox1},
                             {QStringLiteral("用法名称："), RzEdit1},
                             {QStringLiteral("具体用法："), RzEdit2}},
                            smbm, {RzBitBtn1, RzBitBtn2}, false);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFcfyfwh::Save);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::close);
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(f2, &QShortcut::activated, this, &TFcfyfwh::Save);

    SetChineseInput(RzEdit1);
    SetChineseInput(RzEdit2);

    dbfailure::done("usage folders", [&] {
        // Names and ids are appended in the same loop, so combo index i and UsageFolderIds[i] name
        // the same folder.
        for (const usages::UsageNode& f : usages::folders(Fdm->ADOCon)) {
            RzComboBox1->addItem(f.name);
            UsageFolderIds << f.id;
        }
    });
    const int at = UsageFolderIds.indexOf(ParentFolderId);
    // Preselects the given folder, else the first one, else none (-1) when there are no folders.
    RzComboBox1->setCurrentIndex(at >= 0 ? at : (UsageFolderIds.isEmpty() ? -1 : 0));
    // Trimmed, so an id of only spaces counts as new.
    smbm->setText(usageId.trimmed());
    if (!smbm->text().isEmpty()) {
        dbfailure::readShown("usage", Fdm->ADOCon, nullptr, [this] {
            const usages::UsageNode n = usages::find(Fdm->ADOCon, smbm->text());
            RzEdit1->setText(n.name);
            RzEdit2->setText(n.usage);
        });
    }

    ui::installFormKeys(this);
    fieldkeys::onEnter(RzEdit2, [this] { Save(); });
}

bool TFcfyfwh::Save()
{
    using F = usages::Result::Field;
    // QStringList::value gives an empty string for index -1, so with no folder selected an empty
    // folder id is passed to saveUsage.
    const QString folder = UsageFolderIds.value(RzComboBox1->currentIndex());
    usages::Result r;
    {
        // The wait cursor is scoped to the save call alone, so it is restored before any message
        // box.
        const ui::WaitCursor wait;
        r = usages::saveUsage(*Fdm, Sess().OperatorCode, smbm->text(), folder, RzEdit1->text(), RzEdit2->text());
    }
    if (!r.ok) {
        ui::ShowInfo(r.message);
        switch (r.field) {
        case F::Folder: RzComboBox1->setFocus(); break;
        case F::Name: RzEdit1->setFocus(); break;
        case F::Usage: RzEdit2->setFocus(); break;
        case F::None: break;
        }
        return false;
    }
    // saved is emitted before the dialog closes or clears, so listeners reload while the entry is
    // still shown.
    emit saved();
    if (!smbm->text().isEmpty()) {
        accept();
    } else {
        // Only the name is cleared; the folder and the usage text stay for the next usage.
        RzEdit1->clear();
        RzEdit1->setFocus();
    }
    return true;
}
