/*
 * Builds the top-up query window: four filter combos, a card/name edit, a three-tab grid (all,
 * prepaid, count) and a footer. Each tab has its own query model and GridModel, so the rows of one
 * tab stay as they are while another is queried. 查找 builds a TopUpFilter from the time window and
 * the filters and fills only the model of the open tab. Switching tabs recounts the footer from
 * that tab's model without querying again. 导出 takes the view of the open tab.
 */
#include "frontdesk/Pczdcx.h"

#include "core/InputMethod.h"
#include "core/Pdm.h"
#include "frontdesk/Queries.h"
#include "frontdesk/QueryGrid.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using querygrid::Column;

TFczdcx::TFczdcx(QWidget* parent) : QueryWindow(parent, QStringLiteral("TFczdcx"), QStringLiteral("充值单查询"))
{
    setWindowState(windowState() | Qt::WindowMaximized);
    RzComboBox1 = makeCombo(QStringLiteral("RzComboBox1"));
    RzComboBox5 = makeCombo(QStringLiteral("RzComboBox5"));
    RzComboBox4 = makeCombo(QStringLiteral("RzComboBox4"));
    RzComboBox2 = makeCombo(QStringLiteral("RzComboBox2"));
    RzEdit3 = new QLineEdit(this);
    RzEdit3->setObjectName(QStringLiteral("RzEdit3"));
    SetChineseInput(RzEdit3);
    // makeButtons comes before the layout and the connects below, which place and wire RzBitBtn1
    // and RzBitBtn2.
    makeButtons();

    const QList<Column> common{{QStringLiteral("Czdh"), QStringLiteral("充值单号")},
                               {QStringLiteral("CzCreated"), QStringLiteral("充值时间"), ListColumn::DateTime},
                               {QStringLiteral("Empcode"), QStringLiteral("卡自编号")},
                               {QStringLiteral("Empname"), QStringLiteral("会员姓名")},
                               {QStringLiteral("Czssje"), QStringLiteral("实收金额"), ListColumn::Money},
                               {QStringLiteral("CZfs"), QStringLiteral("付款方式")},
                               {QStringLiteral("CzUser"), QStringLiteral("操作员")}};
    // One column list per tab, in tab order. Tab 0 has the 7 common columns. Tab 1 adds Czczje as
    // 卡内充值 and the remark. Tab 2 adds the same Czczje column as 卡内充次 and the item name. This index
    // order must match titles, grids and the TopUpTab cast in RzBitBtn1Click.
    const QList<Column> columns[3] = {
        common,
        common + QList<Column>{{QStringLiteral("Czczje"), QStringLiteral("卡内充值"), ListColumn::Money},
                               {QStringLiteral("CzRemark"), QStringLiteral("充值备注")}},
        common + QList<Column>{{QStringLiteral("Czczje"), QStringLiteral("卡内充次"), ListColumn::Money},
                               {QStringLiteral("name"), QStringLiteral("充值项目")}}};
    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    const QString titles[3] = {QStringLiteral("充值汇总"), QStringLiteral("预付充值"), QStringLiteral("计次充值")};
    const QString grids[3] = {QStringLiteral("DBGridEh1"), QStringLiteral("DBGridEh5"), QStringLiteral("DBGridEh2")};
    QTableView* views[3] = {};
    for (int i = 0; i < 3; ++i) {
        m_sources[i] = new QSqlQueryModel(this);
        m_models[i] = new querygrid::GridModel(m_sources[i], columns[i], this);
        views[i] = querygrid::makeGrid(RzPageControl1, grids[i], m_models[i], querygrid::Widths::Grid);
        RzPageControl1->addTab(views[i], titles[i]);
    }
    DBGridEh1 = views[0];
    DBGridEh5 = views[1];
    DBGridEh2 = views[2];
    labFooter = new QLabel(this);
    labFooter->setObjectName(QStringLiteral("labFooter"));

    auto* filters = new QGridLayout;
    addTimeWindow(filters);
    filters->addWidget(new QLabel(QStringLiteral("统计时间类型"), this), 0, 6);
    filters->addWidget(RzComboBox1, 0, 7);
    filters->addWidget(RzBitBtn1, 0, 8);
    filters->addWidget(new QLabel(QStringLiteral("操作员"), this), 1, 0);
    filters->addWidget(RzComboBox5, 1, 1, 1, 2);
    filters->addWidget(new QLabel(QStringLiteral("介绍人"), this), 1, 3);
    filters->addWidget(RzComboBox4, 1, 4, 1, 2);
    filters->addWidget(new QLabel(QStringLiteral("付款方式"), this), 1, 6);
    filters->addWidget(RzComboBox2, 1, 7);
    filters->addWidget(RzBitBtn2, 1, 8);
    filters->addWidget(new QLabel(QStringLiteral("卡号/姓名/拼音码"), this), 2, 0);
    filters->addWidget(RzEdit3, 2, 1, 1, 2);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("充值单查询"), this));
    outer->addLayout(filters);
    outer->addWidget(RzPageControl1, 1);
    outer->addWidget(labFooter);

    // Each combo is filled and then set to its first entry, so every filter starts on whatever
    // entry the queries lists put first.
    RzComboBox1->addItems(queries::topUpTimeTypes());
    RzComboBox5->addItems(queries::operatorEntries(Fdm->ADOCon));
    RzComboBox4->addItems(queries::staffEntries(Fdm->ADOCon, queries::kAllStaff, QString()));
    RzComboBox2->addItems(queries::methodEntries(Fdm->ADOCon));
    for (QComboBox* c : {RzComboBox1, RzComboBox5, RzComboBox4, RzComboBox2})
        c->setCurrentIndex(0);
    // The window opens on 计次充值 with no query run, so every grid starts empty.
    RzPageControl1->setCurrentIndex(2);

    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFczdcx::RzBitBtn2Click);
    // The footer follows the tab: it counts and sums whatever that tab last fetched.
    connect(RzPageControl1, &QTabWidget::currentChanged, this, [this] { updateFooter(); });
    ui::installFormKeys(this);
    updateFooter();
}

querygrid::GridModel* TFczdcx::tabModel(int tab) const
{
    // currentIndex gives -1 when there is no tab, and any index outside 0..2 yields null rather
    // than reading past m_models.
    return tab >= 0 && tab < 3 ? m_models[tab] : nullptr;
}

bool TFczdcx::RzBitBtn1Click()
{
    // The second argument makes a refusal be told to the operator; the query is not run.
    if (!allowed(queries::kRightTopUps, true))
        return false;
    const int tab = RzPageControl1->currentIndex();
    // Guards the cast to TopUpTab below, which is only meaningful for 0..2.
    if (tab < 0 || tab > 2)
        return false;
    ui::WaitCursor busy;
    queries::TopUpFilter f;
    f.start = start();
    f.end = end();
    f.timeType = RzComboBox1->currentText().trimmed();
    f.tab = static_cast<queries::TopUpTab>(tab);
    f.staff = querygrid::choice(RzComboBox4);
    f.operatorCode = querygrid::choice(RzComboBox5);
    f.method = querygrid::choice(RzComboBox2);
    f.cardText = RzEdit3->text();
    // On a failed fill the footer is cleared rather than left showing the totals of earlier rows.
    if (!querygrid::fill(Fdm->ADOCon, m_models[tab], queries::topUpQuery(Fdm->ADOCon, f))) {
        labFooter->clear();
        return false;
    }
    updateFooter();
    return true;
}

void TFczdcx::updateFooter()
{
    const int tab = RzPageControl1->currentIndex();
    querygrid::GridModel* m = tabModel(tab);
    if (!m) {
        labFooter->clear();
        return;
    }
    // For example, 3 rows whose Czssje add up to 300 give "合计 3条    实收金额：300".
    QString text = QStringLiteral("合计 %1条    实收金额：%2").arg(m->rowCount()).arg(m->sum(QStringLiteral("Czssje")).toString());
    // Only tabs 1 and 2 have a Czczje column; each names its sum differently (money on tab 1,
    // counts on tab 2), and tab 0 shows just the paid amount.
    if (tab == 1)
        text += QStringLiteral("    卡内充值：") + m->sum(QStringLiteral("Czczje")).toString();
    else if (tab == 2)
        text += QStringLiteral("    卡内充次：") + m->sum(QStringLiteral("Czczje")).toString();
    labFooter->setText(text);
}

void TFczdcx::RzBitBtn2Click()
{
    exportGrid(queries::kRightTopUps, qobject_cast<QTableView*>(RzPageControl1->currentWidget()), 0);
}
