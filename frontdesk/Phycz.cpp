#include "frontdesk/Phycz.h"

#include "core/Pdm.h"
#include "core/PdmRep.h"
#include "core/Services.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "frontdesk/TopUps.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QLineEdit* box(QWidget* parent, const QString& name, bool readOnly)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

} // namespace

TFhycz::TFhycz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFhycz"));
    setWindowTitle(QStringLiteral("预付款充值"));
    hybh_ed = box(this, QStringLiteral("hybh_ed"), false);
    edKhxm = box(this, QStringLiteral("edKhxm"), true);
    edKhxb = box(this, QStringLiteral("edKhxb"), true);
    edKhdj = box(this, QStringLiteral("edKhdj"), true);
    edKyye = box(this, QStringLiteral("edKyye"), true);
    edZdbl = box(this, QStringLiteral("edZdbl"), true);
    RzEdit1 = box(this, QStringLiteral("RzEdit1"), false);
    RzEdit2 = box(this, QStringLiteral("RzEdit2"), false);
    edCzjl = box(this, QStringLiteral("edCzjl"), true);
    edDqkz = box(this, QStringLiteral("edDqkz"), true);
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzCheckBox1 = new QCheckBox(QStringLiteral("打印储值小票"), this);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    RzCheckBox2 = new QCheckBox(QStringLiteral("充值成功后关闭该窗口"), this);
    RzCheckBox2->setObjectName(QStringLiteral("RzCheckBox2"));
    RzBitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(QStringLiteral("关闭"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    RzBitBtn1->setAutoDefault(false);
    RzBitBtn2->setAutoDefault(false);

    RzEdit1->setText(QStringLiteral("0"));
    RzEdit2->setText(QStringLiteral("0"));
    edCzjl->setText(QStringLiteral("0.00"));
    edKyye->setText(QStringLiteral("0.00"));
    edZdbl->setText(QStringLiteral("1"));
    // Digits, "-" and ".".
    const QRegularExpression amount(QStringLiteral("[-0-9.]*"));
    RzEdit1->setValidator(new QRegularExpressionValidator(amount, RzEdit1));
    RzEdit2->setValidator(new QRegularExpressionValidator(amount, RzEdit2));

    auto* grid = new QGridLayout;
    int row = 0;
    auto add = [&](const QString& caption, QWidget* w, const QString& hint = QString()) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(w, row, 1);
        if (!hint.isEmpty())
            grid->addWidget(new QLabel(hint, this), row, 2);
        ++row;
    };
    add(QStringLiteral("客户卡号："), hybh_ed, QStringLiteral("(输入卡号后回车)"));
    add(QStringLiteral("客户姓名："), edKhxm);
    add(QStringLiteral("客户性别："), edKhxb);
    add(QStringLiteral("客户等级："), edKhdj);
    add(QStringLiteral("当前卡种："), edDqkz);
    add(QStringLiteral("可用余额："), edKyye);
    add(QStringLiteral("折对比例："), edZdbl);
    add(QStringLiteral("实收现金："), RzEdit1);
    add(QStringLiteral("卡内充值："), RzEdit2);
    add(QStringLiteral("充值奖励："), edCzjl);
    add(QStringLiteral("介绍员工："), RzComboBox1);
    auto* hints = new QVBoxLayout;
    hints->addWidget(new QLabel(QStringLiteral("提示：卡内充值 = 实收金额 * 折对比例"), this));
    hints->addWidget(new QLabel(QStringLiteral("提示：充值奖励 = 卡内充值 - 实收金额"), this));
    auto* options = new QHBoxLayout;
    options->addWidget(RzCheckBox1);
    options->addWidget(RzCheckBox2);
    options->addStretch();
    options->addWidget(RzBitBtn1);
    options->addWidget(RzBitBtn2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(hints);
    outer->addLayout(options);

    RzComboBox1->addItems(topups::staffEntries(Fdm->ADOCon));
    RzCheckBox1->setChecked(Fdm->SettingsFile->readBool(cfg::CzPrint, false));
    RzCheckBox2->setChecked(Fdm->SettingsFile->readBool(cfg::Czclose, true));

    // A change of the amount received is copied into the amount credited.
    connect(RzEdit1, &QLineEdit::textChanged, this, [this](const QString& t) {
        RzEdit2->setText(t);
        updateBonus();
    });
    connect(RzEdit2, &QLineEdit::textChanged, this, &TFhycz::updateBonus);
    connect(RzCheckBox1, &QCheckBox::clicked, this,
            [this] { Fdm->SettingsFile->writeBool(cfg::CzPrint, RzCheckBox1->isChecked()); });
    connect(RzCheckBox2, &QCheckBox::clicked, this,
            [this] { Fdm->SettingsFile->writeBool(cfg::Czclose, RzCheckBox2->isChecked()); });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { SavePrepaidTopUp(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    ui::installFormKeys(this);
    for (QWidget* w : {static_cast<QWidget*>(hybh_ed), static_cast<QWidget*>(RzEdit1), static_cast<QWidget*>(RzEdit2),
                       static_cast<QWidget*>(RzComboBox1)})
        w->installEventFilter(this);
    hybh_ed->setFocus();
}

void TFhycz::updateBonus()
{
    edCzjl->setText((topups::amountOrZero(RzEdit2->text()) - topups::amountOrZero(RzEdit1->text())).toString());
}

bool TFhycz::LookUpCardClient()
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
    edKyye->setText(c.balance.toString());
    edZdbl->setText(QStringLiteral("1"));
    m_clientId = c.id;
    m_clientName = c.name;
    hybh_ed->clear();
    RzEdit1->setFocus();
    RzEdit1->selectAll();
    return true;
}

bool TFhycz::SavePrepaidTopUp()
{
    topups::PrepaidInput in;
    in.clientId = m_clientId;
    in.receivedText = RzEdit1->text();
    in.creditedText = RzEdit2->text();
    in.staff = RzComboBox1->currentText();
    auto refused = [this](const topups::Result& r) {
        ui::ShowInfo(r.message);
        QLineEdit* e = r.field == topups::Field::Received ? RzEdit1
                     : r.field == topups::Field::Credited ? RzEdit2
                                                           : hybh_ed;
        e->setFocus();
        return false;
    };
    const topups::Result check = topups::checkPrepaid(Fdm->ADOCon, in);
    if (!check.ok)
        return refused(check);
    if (!ui::Confirm(QStringLiteral("将会向会员") + m_clientName + QStringLiteral("的卡内充值") + RzEdit2->text().trimmed()
                     + QStringLiteral("元,是否继续？")))
        return false;

    RzBitBtn1->setEnabled(false);
    const topups::Result r = topups::savePrepaid(*Fdm, Sess(), in);
    RzBitBtn1->setEnabled(true);
    if (!r.ok)
        return refused(r);
    // The top-up is done: a second "确定" needs the client looked up again.
    const QString clientId = m_clientId;
    m_clientId.clear();
    m_clientName.clear();
    ui::ShowInfo(r.message);

    if (!Fdm->SettingsFile->readBool(cfg::DRiverPrint, true) && Fdm->SettingsFile->readBool(cfg::moneycheck, false))
        OpenCashDrawer();
    if (RzCheckBox1->isChecked() && FDMRep)
        FDMRep->PrintTopUpSlip(r.number, r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.received.toString(),
                               r.credited.toString(), r.bonus.toString(), clientId);
    for (QLineEdit* e : {edKhxm, edKhxb, edKhdj, edKyye, edDqkz})
        e->clear();
    if (RzCheckBox2->isChecked())
        accept();
    return true;
}

bool TFhycz::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, ev);
    const int key = static_cast<QKeyEvent*>(ev)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(obj, ev);
    if (obj == hybh_ed)
        LookUpCardClient();
    else if (obj == RzEdit1)
        RzEdit2->setFocus();
    else if (obj == RzEdit2)
        RzComboBox1->setFocus();
    else if (obj == RzComboBox1)
        RzBitBtn1->setFocus();
    else
        return QDialog::eventFilter(obj, ev);
    return true;
}
