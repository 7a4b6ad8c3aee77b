#include "frontdesk/Pjccz.h"

#include "core/Pdm.h"
#include "core/Services.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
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
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QLineEdit* box(QWidget* parent, const QString& name, bool readOnly)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

QComboBox* combo(QWidget* parent, const QString& name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    return c;
}

} // namespace

TFjccz::TFjccz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFjccz"));
    setWindowTitle(QStringLiteral("计次充值"));
    hybh_ed = box(this, QStringLiteral("hybh_ed"), false);
    edKhxm = box(this, QStringLiteral("edKhxm"), true);
    edKhxb = box(this, QStringLiteral("edKhxb"), true);
    edKhdj = box(this, QStringLiteral("edKhdj"), true);
    RzComboBox2 = combo(this, QStringLiteral("RzComboBox2"));
    RzEdit1 = box(this, QStringLiteral("RzEdit1"), false);
    RzEdit2 = box(this, QStringLiteral("RzEdit2"), false);
    RzComboBox3 = combo(this, QStringLiteral("RzComboBox3"));
    RzComboBox1 = combo(this, QStringLiteral("RzComboBox1"));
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
    labJcxm = new QLabel(this);
    labJcxm->setObjectName(QStringLiteral("labJcxm"));
    labNoData = new QLabel(QStringLiteral("无数据"), this);
    labNoData->setObjectName(QStringLiteral("labNoData"));
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_counts = new QSqlQueryModel(this);
    DBGridEh1->setModel(m_counts);

    RzEdit1->setText(QStringLiteral("0"));
    RzEdit2->setText(QStringLiteral("0"));
    RzEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), RzEdit1));
    RzEdit2->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9]*")), RzEdit2));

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
    add(QStringLiteral("充值项目："), RzComboBox2);
    add(QStringLiteral("实收现金："), RzEdit1);
    add(QStringLiteral("卡内充次："), RzEdit2);
    add(QStringLiteral("付款方式："), RzComboBox3);
    add(QStringLiteral("介绍员工："), RzComboBox1);
    auto* options = new QHBoxLayout;
    options->addWidget(RzCheckBox1);
    options->addWidget(RzCheckBox2);
    options->addStretch();
    options->addWidget(RzBitBtn1);
    options->addWidget(RzBitBtn2);
    auto* left = new QVBoxLayout;
    left->addLayout(grid);
    left->addLayout(options);
    auto* right = new QVBoxLayout;
    right->addWidget(labJcxm);
    right->addWidget(DBGridEh1);
    right->addWidget(labNoData);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(left);
    outer->addLayout(right);

    const QSqlDatabase con = Fdm->ADOCon;
    m_items = topups::countItems(con);
    for (const topups::CountItem& i : m_items)
        RzComboBox2->addItem(i.name);
    RzComboBox3->addItems(topups::paymentMethodNames(con));
    RzComboBox1->addItems(topups::staffEntries(con));
    RzCheckBox1->setChecked(Fdm->SettingsFile->readBool(cfg::CzPrint, false));
    RzCheckBox2->setChecked(Fdm->SettingsFile->readBool(cfg::Czclose, true));

    connect(RzCheckBox1, &QCheckBox::clicked, this,
            [this] { Fdm->SettingsFile->writeBool(cfg::CzPrint, RzCheckBox1->isChecked()); });
    connect(RzCheckBox2, &QCheckBox::clicked, this,
            [this] { Fdm->SettingsFile->writeBool(cfg::Czclose, RzCheckBox2->isChecked()); });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { SaveCountTopUp(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    ui::installFormKeys(this);
    for (QWidget* w : {static_cast<QWidget*>(hybh_ed), static_cast<QWidget*>(RzComboBox2), static_cast<QWidget*>(RzEdit1),
                       static_cast<QWidget*>(RzEdit2), static_cast<QWidget*>(RzComboBox3),
                       static_cast<QWidget*>(RzComboBox1)})
        w->installEventFilter(this);
    hybh_ed->setFocus();
}

bool TFjccz::LookUpCardClient()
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
    LoadCountBalances(c.name, c.id);
    return true;
}

void TFjccz::LoadCountBalances(const QString& clientName, const QString& clientId)
{
    labJcxm->setText(QStringLiteral("以下显示[ ") + clientName + QStringLiteral(" ] 可用的计次项目"));
    topups::loadCountBalances(Fdm->ADOCon, m_counts, clientId);
    labNoData->setVisible(m_counts->rowCount() == 0);
}

bool TFjccz::SaveCountTopUp()
{
    const int i = RzComboBox2->currentIndex();
    topups::CountInput in;
    in.clientId = m_clientId;
    if (i >= 0 && i < m_items.size()) {
        in.itemCode = m_items[i].code;
        in.itemName = m_items[i].name;
    }
    in.receivedText = RzEdit1->text();
    in.usesText = RzEdit2->text();
    in.method = RzComboBox3->currentText();
    in.staff = RzComboBox1->currentText();
    auto refused = [this](const topups::Result& r) {
        ui::ShowInfo(r.message);
        QWidget* w = r.field == topups::Field::Received ? static_cast<QWidget*>(RzEdit1)
                   : r.field == topups::Field::Uses     ? static_cast<QWidget*>(RzEdit2)
                   : r.field == topups::Field::Item     ? static_cast<QWidget*>(RzComboBox2)
                                                        : static_cast<QWidget*>(hybh_ed);
        w->setFocus();
        return false;
    };
    const topups::Result check = topups::checkCount(Fdm->ADOCon, in);
    if (!check.ok)
        return refused(check);
    if (!ui::Confirm(QStringLiteral("将会向会员") + m_clientName + QStringLiteral("的卡内充") + RzEdit2->text().trimmed()
                     + QStringLiteral("次,是否继续？")))
        return false;

    RzBitBtn1->setEnabled(false);
    const topups::Result r = topups::saveCount(*Fdm, Sess(), in);
    RzBitBtn1->setEnabled(true);
    if (!r.ok)
        return refused(r);
    // Done for this client: a second "确定" needs the client looked up again.
    m_clientId.clear();
    m_clientName.clear();
    ui::ShowInfo(r.message);
    if (!Fdm->SettingsFile->readBool(cfg::DRiverPrint, true) && Fdm->SettingsFile->readBool(cfg::moneycheck, false))
        OpenCashDrawer();
    for (QLineEdit* e : {edKhxm, edKhxb, edKhdj})
        e->clear();
    if (RzCheckBox2->isChecked())
        accept();
    return true;
}

bool TFjccz::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, ev);
    const int key = static_cast<QKeyEvent*>(ev)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(obj, ev);
    if (obj == hybh_ed)
        LookUpCardClient();
    else if (obj == RzComboBox2)
        RzEdit1->setFocus();
    else if (obj == RzEdit1)
        RzEdit2->setFocus();
    else if (obj == RzEdit2)
        RzComboBox3->setFocus();
    else if (obj == RzComboBox3)
        RzComboBox1->setFocus();
    else if (obj == RzComboBox1)
        RzBitBtn1->setFocus();
    else
        return QDialog::eventFilter(obj, ev);
    return true;
}
