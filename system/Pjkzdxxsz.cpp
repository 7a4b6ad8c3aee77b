/*
 * Adds names to one dictionary kind, the one held in the session's KindCode, or renames one entry
 * of it. Enter in the name box and the OK button both run RzBitBtn1Click. That handler checks the
 * name, calls dict::rename when m_renameCode > 0 and dict::add otherwise, reports the outcome, and
 * calls Saved. In add mode the box is cleared for the next name; in rename mode the dialog
 * accepts.
 */
#include "system/Pjkzdxxsz.h"

#include "core/Dictionaries.h"
#include "core/DbFailure.h"
#include "core/InputMethod.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/WaitCursor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFjkzdxxsz::TFjkzdxxsz(QWidget* parent, qlonglong renameCode, const QString& currentName)
    : QDialog(parent), m_renameCode(renameCode)
{
    setObjectName(QStringLiteral("TFjkzdxxsz"));
    setWindowTitle(QStringLiteral("字典信息设置"));
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setMaxLength(100);
    RzEdit1->setMinimumWidth(220);
    RzEdit1->setText(currentName.trimmed());
    SetChineseInput(RzEdit1);
    RzBitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(QStringLiteral("关闭"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("名称："), this));
    row->addWidget(RzEdit1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(row);
    lay->addLayout(buttons);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFjkzdxxsz::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    ApplyFontSetting(this, *Fdm->SettingsFile);
    ui::installFormKeys(this);
    // Enter in the box saves (this filter runs before the shared one).
    RzEdit1->installEventFilter(this);
}

bool TFjkzdxxsz::eventFilter(QObject* obj, QEvent* ev)
{
    // Only Return and Enter pressed in the name box are taken here and consumed; every other event
    // goes on to QDialog.
    if (obj == RzEdit1 && ev->type() == QEvent::KeyPress) {
        const auto* ke = static_cast<QKeyEvent*>(ev);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            RzBitBtn1Click();
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

void TFjkzdxxsz::RzBitBtn1Click()
{
    // The kind is read from the session on every save, not fixed when the dialog is made.
    const QString kind = Sess().KindCode;
    const QString name = RzEdit1->text().trimmed();
    if (name.isEmpty()) {
        ui::ShowInfo(QStringLiteral("字典名称不能为空！"));
        RzEdit1->setFocus();
        return;
    }
    dict::Result r = dict::Result::Done;
    QString failed;
    ui::WaitCursor wait;
    dbfailure::done("dictionary entry not saved", QStringLiteral("保存失败！"), Fdm->ADOCon, [&] {
        r = m_renameCode > 0 ? dict::rename(Fdm->ADOCon, kind, m_renameCode, name) : dict::add(Fdm->ADOCon, kind, name);
    }, &failed);
    wait.restore();
    // A name that already exists keeps the dialog open with the text in the box and does not call
    // Saved.
    if (failed.isEmpty() && r == dict::Result::Exists) {
        ui::ShowInfo(QStringLiteral("该字典名称已存在！"));
        RzEdit1->setFocus();
        return;
    }
    // For a failure or any other result, the message is the failure text, or the generic one when
    // there is none. Saved is still called with the text in the box so the list reloads.
    if (!failed.isEmpty() || r != dict::Result::Done) {
        ui::ShowInfo(failed.isEmpty() ? QStringLiteral("保存失败！") : failed);
        if (Saved)
            Saved(RzEdit1->text().trimmed());
        return;
    }
    ui::ShowInfo(QStringLiteral("保存成功！"));
    // Renaming calls Saved with the new name and closes. Adding clears the box and keeps the
    // dialog open for the next name.
    if (m_renameCode > 0) {
        if (Saved)
            Saved(name);
        accept();
        return;
    }
    RzEdit1->clear();
    RzEdit1->setFocus();
    if (Saved)
        Saved(name);
}
