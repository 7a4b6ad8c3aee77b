/*
 * Builds and drives what the prepaid and count top-up dialogs share. A derived window calls the
 * base constructor (card and client boxes), then makeAmountBoxes and makeTail, lays the widgets
 * out with fieldGrid and optionsRow, and ends with finish, which uses the staff box, the options
 * and the buttons, so those must exist by then. Enter in the card box reaches LookUpCardClient
 * through eventFilter; it fills the client boxes, keeps the client's id and name, and hands the
 * client to the window's showClient. "确定" passes the window's own check result and save step to
 * confirmAndSave, which forgets the client after a successful save.
 */
#include "frontdesk/CardTopUpWindow.h"

#include "core/Pdm.h"
#include "core/Services.h"
#include "core/SettingsKeys.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

// Only the card box takes typing; the three client boxes are read-only and are filled by
// LookUpCardClient alone.
CardTopUpWindow::CardTopUpWindow(QWidget* parent, const QString& objectName, const QString& title) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    hybh_ed = box(QStringLiteral("hybh_ed"), false);
    edKhxm = box(QStringLiteral("edKhxm"), true);
    edKhxb = box(QStringLiteral("edKhxb"), true);
    edKhdj = box(QStringLiteral("edKhdj"), true);
}

// Each box is parented to the dialog, so it is deleted with the window.
QLineEdit* CardTopUpWindow::box(const QString& name, bool readOnly)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

void CardTopUpWindow::makeAmountBoxes(const QString& creditedPattern)
{
    RzEdit1 = box(QStringLiteral("RzEdit1"), false);
    RzEdit2 = box(QStringLiteral("RzEdit2"), false);
    RzEdit1->setText(QStringLiteral("0"));
    RzEdit2->setText(QStringLiteral("0"));
    // The validator limits which characters may be typed, not their order, so text such as "1-2"
    // is still accepted here.
    RzEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), RzEdit1));
    // The derived window chooses this pattern, since the second box holds an amount in one window
    // and a number of uses in the other.
    RzEdit2->setValidator(new QRegularExpressionValidator(QRegularExpression(creditedPattern), RzEdit2));
}

void CardTopUpWindow::makeTail()
{
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzCheckBox1 = new QCheckBox(QStringLiteral("打印储值小票"), this);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    RzCheckBox2 = new QCheckBox(QStringLiteral("充值成功后关闭该窗口"), this);
    RzCheckBox2->setObjectName(QStringLiteral("RzCheckBox2"));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确定"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("关闭"));
}

// Row 0 holds the card box with its hint in column 2, so the listed rows start at 1; with two
// extra pairs the client rows take rows 1 to 3 and the extras rows 4 and 5.
QGridLayout* CardTopUpWindow::fieldGrid(const QList<std::pair<QString, QWidget*>>& more)
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("客户卡号："), this), 0, 0);
    grid->addWidget(hybh_ed, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("(输入卡号后回车)"), this), 0, 2);
    QList<std::pair<QString, QWidget*>> rows{{QStringLiteral("客户姓名："), edKhxm},
                                            {QStringLiteral("客户性别："), edKhxb},
                                            {QStringLiteral("客户等级："), edKhdj}};
    rows += more;
    int row = 1;
    for (const auto& [caption, w] : rows) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(w, row, 1);
        ++row;
    }
    return grid;
}

QHBoxLayout* CardTopUpWindow::optionsRow()
{
    auto* options = new QHBoxLayout;
    options->addWidget(RzCheckBox1);
    options->addWidget(RzCheckBox2);
    options->addStretch();
    options->addWidget(RzBitBtn1);
    options->addWidget(RzBitBtn2);
    return options;
}

// Each option is read with its own default (receipt printing off, closing after a save on) and
// written back to the settings on every click, so a change outlives the window.
void CardTopUpWindow::finish(const QList<QWidget*>& enterChain)
{
    RzComboBox1->addItems(topups::staffEntries(Fdm->ADOCon));
    RzCheckBox1->setChecked(Fdm->SettingsFile->readBool(cfg::CzPrint, false));
    RzCheckBox2->setChecked(Fdm->SettingsFile->readBool(cfg::Czclose, true));
    connect(RzCheckBox1, &QCheckBox::clicked, this,
            [this] { Fdm->SettingsFile->writeBool(cfg::CzPrint, RzCheckBox1->isChecked()); });
    connect(RzCheckBox2, &QCheckBox::clicked, this,
            [this] { Fdm->SettingsFile->writeBool(cfg::Czclose, RzCheckBox2->isChecked()); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    ui::setEnterOrder(enterChain);
    ui::installFormKeys(this);
    // Only the card box is filtered, so Enter elsewhere keeps the behaviour set by
    // ui::setEnterOrder.
    hybh_ed->installEventFilter(this);
    hybh_ed->setFocus();
}

// On a miss the previously found client, its boxes and its id are left as they were; on a hit the
// card box is emptied and the focus moves to the received amount with its text selected.
bool CardTopUpWindow::LookUpCardClient()
{
    topups::CardClient c;
    if (!topups::findByCard(Fdm->ADOCon, hybh_ed->text(), &c)) {
        ui::ShowInfo(QStringLiteral("没有可操作的客户信息！"));
        hybh_ed->setFocus();
        return false;
    }
    edKhxm->setText(c.name);
    edKhxb->setText(c.sex);
    edKhdj->setText(c.level);
    m_clientId = c.id;
    m_clientName = c.name;
    hybh_ed->clear();
    RzEdit1->setFocus();
    RzEdit1->selectAll();
    showClient(c);
    return true;
}

bool CardTopUpWindow::confirmAndSave(const topups::Result& check, const QString& question,
                                     const std::function<topups::Result()>& save,
                                     const std::function<void(const topups::Result&, const QString&)>& afterSave,
                                     const QList<QLineEdit*>& alsoClear)
{
    // Sends the focus to the field the refusal names; an item refusal falls back to the card box
    // when the window has no item box.
    auto refused = [this](const topups::Result& r) {
        ui::ShowInfo(r.message);
        QWidget* w = r.field == topups::Field::Received                                   ? RzEdit1
                   : r.field == topups::Field::Credited || r.field == topups::Field::Uses ? RzEdit2
                   : r.field == topups::Field::Item && m_itemBox                          ? m_itemBox
                                                                                           : hybh_ed;
        w->setFocus();
        return false;
    };
    if (!check.ok)
        return refused(check);
    if (!ui::Confirm(question))
        return false;

    // The button stays disabled while save runs and is enabled again whatever the result.
    RzBitBtn1->setEnabled(false);
    const topups::Result r = save();
    RzBitBtn1->setEnabled(true);
    if (!r.ok)
        return refused(r);
    // Done for this client: a second "确定" needs the client looked up again.
    const QString clientId = m_clientId;
    m_clientId.clear();
    m_clientName.clear();
    ui::ShowInfo(r.message);
    // With the defaults (DRiverPrint true, moneycheck false) the drawer stays shut; it opens only
    // when DRiverPrint is false and moneycheck is true.
    if (!Fdm->SettingsFile->readBool(cfg::DRiverPrint, true) && Fdm->SettingsFile->readBool(cfg::moneycheck, false))
        OpenCashDrawer();
    if (afterSave)
        afterSave(r, clientId);
    for (QLineEdit* e : QList<QLineEdit*>{edKhxm, edKhxb, edKhdj} + alsoClear)
        e->clear();
    // When the close option is off the window stays open with its client cleared, ready for the
    // next card.
    if (RzCheckBox2->isChecked())
        accept();
    return true;
}

bool CardTopUpWindow::eventFilter(QObject* obj, QEvent* ev)
{
    // Only a Return or Enter key press in the card box is consumed; every other event goes on to
    // QDialog unchanged.
    if (ev->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, ev);
    const int key = static_cast<QKeyEvent*>(ev)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(obj, ev);
    if (obj == hybh_ed) {
        LookUpCardClient();
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}
