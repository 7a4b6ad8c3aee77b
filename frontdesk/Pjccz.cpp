/*
 * Builds the count top-up form on the shared card top-up window: a service combo filled from
 * topups::countItems, a payment method combo, and a grid of the chosen client's count packages.
 * Showing a client refreshes that grid and its caption. Saving builds a CountInput from the
 * widgets and passes the check, a confirmation text and the save to confirmAndSave, with no
 * after-save step.
 */
#include "frontdesk/Pjccz.h"

#include "core/Pdm.h"
#include "core/Session.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Only creates and names the combo; the caller places it in a layout.
QComboBox* combo(QWidget* parent, const QString& name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    return c;
}

} // namespace

TFjccz::TFjccz(QWidget* parent) : CardTopUpWindow(parent, QStringLiteral("TFjccz"), QStringLiteral("计次充值"))
{
    RzComboBox2 = combo(this, QStringLiteral("RzComboBox2"));
    // The amount boxes take only minus signs and digits, so the cash and the use count here are
    // whole numbers.
    makeAmountBoxes(QStringLiteral("[-0-9]*"));
    RzComboBox3 = combo(this, QStringLiteral("RzComboBox3"));
    makeTail();
    labJcxm = new QLabel(this);
    labJcxm->setObjectName(QStringLiteral("labJcxm"));
    labNoData = new QLabel(QStringLiteral("无数据"), this);
    labNoData->setObjectName(QStringLiteral("labNoData"));
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // Packages are shown read-only, and the grid's rows come from m_counts, which
    // LoadCountBalances refills.
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_counts = new QSqlQueryModel(this);
    DBGridEh1->setModel(m_counts);
    m_itemBox = RzComboBox2;

    auto* left = new QVBoxLayout;
    left->addLayout(fieldGrid({{QStringLiteral("充值项目："), RzComboBox2},
                               {QStringLiteral("实收现金："), RzEdit1},
                               {QStringLiteral("卡内充次："), RzEdit2},
                               {QStringLiteral("付款方式："), RzComboBox3},
                               {QStringLiteral("介绍员工："), RzComboBox1}}));
    left->addLayout(optionsRow());
    auto* right = new QVBoxLayout;
    right->addWidget(labJcxm);
    right->addWidget(DBGridEh1);
    right->addWidget(labNoData);
    auto* outer = new QHBoxLayout(this);
    outer->addLayout(left);
    outer->addLayout(right);

    // Combo entries are added in m_items order, so a combo index is also an index into m_items,
    // and SaveCountTopUp relies on this.
    m_items = topups::countItems(Fdm->ADOCon);
    for (const topups::CountItem& i : m_items)
        RzComboBox2->addItem(i.name);
    RzComboBox3->addItems(topups::paymentMethodNames(Fdm->ADOCon));

    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { SaveCountTopUp(); });
    finish({RzComboBox2, RzEdit1, RzEdit2, RzComboBox3, RzComboBox1, RzBitBtn1});
}

void TFjccz::showClient(const topups::CardClient& client)
{
    LoadCountBalances(client.name, client.id);
}

void TFjccz::LoadCountBalances(const QString& clientName, const QString& clientId)
{
    labJcxm->setText(QStringLiteral("以下显示[ ") + clientName + QStringLiteral(" ] 可用的计次项目"));
    topups::loadCountBalances(Fdm->ADOCon, m_counts, clientId);
    // The "无数据" label shows only when the client has no package rows, and it hides again after a
    // refill that returns rows.
    labNoData->setVisible(m_counts->rowCount() == 0);
}

bool TFjccz::SaveCountTopUp()
{
    const int i = RzComboBox2->currentIndex();
    topups::CountInput in;
    in.clientId = m_clientId;
    // With no service listed the index is -1, so the guard skips the lookup and the item code and
    // name go to checkCount empty.
    if (i >= 0 && i < m_items.size()) {
        in.itemCode = m_items[i].code;
        in.itemName = m_items[i].name;
    }
    in.receivedText = RzEdit1->text();
    in.usesText = RzEdit2->text();
    in.method = RzComboBox3->currentText();
    in.staff = RzComboBox1->currentText();
    // No after-save step and an empty widget list are passed, so unlike the prepaid top-up nothing
    // is printed after saving.
    return confirmAndSave(topups::checkCount(Fdm->ADOCon, in),
                          QStringLiteral("将会向会员") + m_clientName + QStringLiteral("的卡内充")
                              + RzEdit2->text().trimmed() + QStringLiteral("次,是否继续？"),
                          [in] { return topups::saveCount(*Fdm, Sess(), in); }, nullptr, {});
}
