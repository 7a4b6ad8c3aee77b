/*
 * Note prompt with a text box, 确定 and 取消, which writes the trimmed note through the caller's
 * pointer. The pointer's text is cleared on opening and on 取消, so a closed or cancelled prompt
 * leaves it empty. Only 确定 with some text fills it.
 */
#include "system/Pzdzfbj.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFzdzfbj::TFzdzfbj(QWidget* parent, QString* note) : QDialog(parent), m_note(note)
{
    setObjectName(QStringLiteral("TFzdzfbj"));
    setWindowTitle(QStringLiteral("备注"));
    // The note is cleared at once so that Esc or the close box, which bypass both buttons, also
    // leave it empty. A null pointer still gives a working prompt that hands nothing back.
    if (m_note)
        m_note->clear();
    RzMemo1 = new QPlainTextEdit(this);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确定"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("请在下面填写备注："), this));
    lay->addWidget(RzMemo1);
    lay->addLayout(buttons);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFzdzfbj::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFzdzfbj::RzBitBtn2Click);
    resize(360, 220);
    ui::installFormKeys(this);
}

void TFzdzfbj::RzBitBtn1Click()
{
    const QString text = RzMemo1->toPlainText().trimmed();
    // Blank or whitespace-only text is refused, and the prompt stays open.
    if (text.isEmpty()) {
        ui::ShowInfo(QStringLiteral("请填写备注！"));
        RzMemo1->setFocus();
        return;
    }
    if (m_note)
        *m_note = text;
    accept();
}

void TFzdzfbj::RzBitBtn2Click()
{
    if (m_note)
        m_note->clear();
    reject();
}
