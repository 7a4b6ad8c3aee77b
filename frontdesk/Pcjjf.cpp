/*
 * Runs the points adjustment dialog. A look-up in the card field fills in the client's name and
 * available points, and proposes deducting all of those points. "保存" validates the input through
 * topups::checkPoints, asks for confirmation, saves through topups::savePoints and closes on
 * success. The client id from the last successful look-up is kept in m_clientId and goes into both
 * the check and the save. Enter in the card field is caught by eventFilter, which runs the look-up
 * and moves to the amount; editingFinished runs it as well, and m_lookedUp turns that repeat into
 * a success without a query.
 */
#include "frontdesk/Pcjjf.h"

#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/TopUps.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Points as whole numbers ("0" format, halves away from zero).
QString wholePoints(Money points)
{
    const std::int64_t c = points.cents();
    const std::int64_t a = c < 0 ? -c : c;
    // Rounds half away from zero on the magnitude, in cents: 12345 gives (12345+50)/100 = 123, and
    // 12350 gives 124, as does -12350 before its sign is restored.
    const std::int64_t whole = (a + 50) / 100;
    // The minus sign is put back only for a non-zero result, so -40 cents prints "0", not "-0".
    return QString::number(c < 0 && whole != 0 ? -whole : whole);
}

} // namespace

TFcjjf::TFcjjf(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFcjjf"));
    setWindowTitle(QStringLiteral("积分冲减"));
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzEdit2->setReadOnly(true);
    RzEdit3 = new QLineEdit(this);
    RzEdit3->setObjectName(QStringLiteral("RzEdit3"));
    RzEdit3->setReadOnly(true);
    RzEdit4 = new QLineEdit(this);
    RzEdit4->setObjectName(QStringLiteral("RzEdit4"));
    // The validator only limits the characters to digits, minus signs and dots; whether the text
    // is a usable number is left to topups::checkPoints.
    RzEdit4->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), RzEdit4));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("保存"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("关闭[Esc]"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("会员卡号："), this), 0, 0);
    grid->addWidget(RzEdit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("卡号输入完成后回车"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("客户姓名："), this), 1, 0);
    grid->addWidget(RzEdit2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("可用积分："), this), 2, 0);
    grid->addWidget(RzEdit3, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("本次冲减："), this), 3, 0);
    grid->addWidget(RzEdit4, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("负数扣减积分，正数充积分！"), this), 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("备    注："), this), 4, 0);
    grid->addWidget(Memo1, 4, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);

    // After Enter moves the focus to RzEdit4, this fires again; the m_lookedUp check in
    // LookUpPointsClient answers it without a second query.
    connect(RzEdit1, &QLineEdit::editingFinished, this, [this] { LookUpPointsClient(); });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { SavePointsAdjustment(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    ui::setEnterOrder({RzEdit1, RzEdit4, Memo1, RzBitBtn1});
    ui::installFormKeys(this);
    // Only the card field is filtered here, so Enter in any other field goes on to the base class.
    RzEdit1->installEventFilter(this);
    RzEdit1->setFocus();
}

void TFcjjf::clearClient()
{
    // m_lookedUp is forgotten as well, so the next look-up queries again even for the same text;
    // the card text and the memo stay as they are.
    m_clientId.clear();
    m_lookedUp.clear();
    RzEdit2->clear();
    RzEdit3->clear();
    RzEdit4->clear();
}

bool TFcjjf::LookUpPointsClient()
{
    const QString t = RzEdit1->text().trimmed();
    // An empty card field returns false without clearing anything, so a client from an earlier
    // look-up stays in place.
    if (t.isEmpty())
        return false;
    // The text is the same as in the last successful look-up, so no new query is made.
    if (!m_clientId.isEmpty() && t == m_lookedUp)
        return true;
    topups::PointsClient c;
    switch (topups::findPointsClient(Fdm->ADOCon, t, &c)) {
    case topups::Lookup::None:
        clearClient();
        ui::ShowInfo(QStringLiteral("该客户信息不存在！"));
        // An unknown card number is wiped, whereas with several matches the text is kept and
        // selected for correction.
        RzEdit1->clear();
        RzEdit1->setFocus();
        return false;
    case topups::Lookup::Several:
        // Several clients match: none is guessed at.
        clearClient();
        ui::ShowInfo(QStringLiteral("找到多个符合条件的客户,请输入更准确的卡号或编号！"));
        RzEdit1->setFocus();
        RzEdit1->selectAll();
        return false;
    case topups::Lookup::Found:
        break;
    }
    m_clientId = c.id;
    m_lookedUp = t;
    RzEdit2->setText(c.name);
    // Points are shown as whole numbers: 12.50 points shows "13", and the proposal below shows
    // "-13".
    RzEdit3->setText(wholePoints(c.points));
    // Proposed: deduct every point the client has.
    RzEdit4->setText(wholePoints(-c.points));
    return true;
}

bool TFcjjf::SavePointsAdjustment()
{
    topups::PointsInput in;
    // The card text goes in untrimmed, unlike in the look-up, together with the id that the
    // look-up found.
    in.cardText = RzEdit1->text();
    in.clientId = m_clientId;
    in.pointsText = RzEdit4->text();
    in.memo = Memo1->toPlainText();
    const topups::Result check = topups::checkPoints(Fdm->ADOCon, in);
    // Shows the refusal and focuses the field it names; any field other than points or memo falls
    // back to the card number.
    auto refused = [this](const topups::Result& r) {
        ui::ShowInfo(r.message);
        QWidget* w = r.field == topups::Field::Points ? static_cast<QWidget*>(RzEdit4)
                   : r.field == topups::Field::Memo   ? static_cast<QWidget*>(Memo1)
                                                      : static_cast<QWidget*>(RzEdit1);
        w->setFocus();
        return false;
    };
    // The check runs before the confirmation, so the operator is only asked about input that has
    // passed it.
    if (!check.ok)
        return refused(check);
    if (!ui::Confirm(QStringLiteral("确认要进行此次操作吗？")))
        return false;
    // The save button is disabled while savePoints runs and is enabled again whatever it returns.
    RzBitBtn1->setEnabled(false);
    const topups::Result r = topups::savePoints(*Fdm, Sess(), in);
    RzBitBtn1->setEnabled(true);
    if (!r.ok)
        return refused(r);
    // The id is cleared before closing, so ClientId() is empty after a successful save.
    m_clientId.clear();
    ui::ShowInfo(r.message);
    accept();
    return true;
}

bool TFcjjf::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, ev);
    const int key = static_cast<QKeyEvent*>(ev)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(obj, ev);
    if (obj == RzEdit1) {
        // Focus moves to the amount only when exactly one client was found; on failure the look-up
        // has already placed the focus.
        if (LookUpPointsClient()) {
            RzEdit4->setFocus();
            RzEdit4->selectAll();
        }
    } else {
        return QDialog::eventFilter(obj, ev);
    }
    // Returning true consumes Enter, so the line edit does not handle it itself.
    return true;
}
