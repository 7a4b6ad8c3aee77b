/*
 * Edits one short template of a given kind, loading its text by BLMBid when an id is given. It
 * saves through templates::saveShortTemplate, then reloads the data module's list for that kind.
 * The static Prepare, PreparedKind and TakePreparedId carry a kind and an id for an opening by
 * name: the kind stays until prepared again, and the id is emptied when taken.
 */
#include "clients/Pblmbsz.h"

#include "clients/FieldEnter.h"
#include "clients/Templates.h"
#include "core/InputMethod.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {
// Used by an opening that was never prepared: the complaint kind and a new template.
int g_kind = templates::kComplaintKind;
QString g_id;
} // namespace

void TFblmbsz::Prepare(int kind, const QString& id)
{
    g_kind = kind;
    g_id = id;
}

int TFblmbsz::PreparedKind()
{
    return g_kind;
}

QString TFblmbsz::TakePreparedId()
{
    // std::exchange returns the id and leaves an empty one, so a second take gives a new template.
    return std::exchange(g_id, QString());
}

TFblmbsz::TFblmbsz(QWidget* parent, int kind, const QString& id) : QDialog(parent), m_kind(kind), m_id(id.trimmed())
{
    setObjectName(QStringLiteral("TFblmbsz"));
    setWindowTitle(QStringLiteral("病历模版设置"));
    resize(420, 260);

    RzMemo1 = new QPlainTextEdit(this);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    labid = new QLabel(this);
    labid->setObjectName(QStringLiteral("labid"));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确定"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("取消"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(labid);
    bar->addStretch();
    bar->addWidget(RzBitBtn1);
    bar->addWidget(RzBitBtn2);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("模版内容："), this));
    outer->addWidget(RzMemo1, 1);
    outer->addLayout(bar);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFblmbsz::Save);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::close);

    SetChineseInput(RzMemo1);
    if (Fdm && Fdm->SettingsFile)
        ApplyFontSetting(this, *Fdm->SettingsFile);

    // A new template shows no id label.
    labid->setText(m_id.isEmpty() ? QString() : QStringLiteral("id：") + m_id);
    if (!m_id.isEmpty()) {
        dbfailure::readShown("short template", Fdm->ADOCon, nullptr, [this] {
            // The id is bound as a number; QString::toLongLong gives 0 for text that is not a
            // number.
            const QVariant text = db::scalar(Fdm->ADOCon, QStringLiteral("SELECT BLMBNr FROM Emp_BLMB WHERE BLMBid=:id"),
                                             {{QStringLiteral(":id"), m_id.toLongLong()}});
            RzMemo1->setPlainText(text.toString());
        });
    }

    ui::installFormKeys(this);
    // Enter in the memo saves, the same as 确定.
    fieldkeys::onEnter(RzMemo1, [this] { Save(); });
}

bool TFblmbsz::Save()
{
    const templates::Result r =
        templates::saveShortTemplate(Fdm->ADOCon, Sess().OperatorCode, m_id, m_kind, RzMemo1->toPlainText());
    if (!r.ok) {
        // A failure with an empty message stays silent; either way the dialog stays open.
        if (!r.message.isEmpty()) {
            ui::ShowInfo(r.message);
            RzMemo1->setFocus();
        }
        return false;
    }
    // Saved: the list shown elsewhere catches up on its next reload.
    dbfailure::done("short template list", [&] {
        templates::ReloadShortTemplateList(*Fdm, m_kind);
    });
    accept();
    return true;
}
