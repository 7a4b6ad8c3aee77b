/*
 * Runs the income, expense and finance window on two tabs. The first tab lists cash book entries
 * between two dates, filtered by keyword and type, through cashbook::listQuery into a query grid.
 * Its footer shows the row count and the je total, and the list is refilled on opening, on "统计"
 * and after either new-entry dialog. The second tab builds a per-product business statistic
 * through cashbook::BuildBusinessStatistics for a warehouse, a tree category and the ticked parts,
 * rebuilding a standard item model from kStatColumns and statValue. This second tab is hidden when
 * the window is built. Each "导出" exports its own tab's grid.
 */
#include "frontdesk/Pcwgl.h"

#include "core/InputMethod.h"
#include "core/Pdm.h"
#include "core/SettingsKeys.h"
#include "frontdesk/CashBook.h"
#include "core/DbFailure.h"
#include "model/Categories.h"
#include "frontdesk/Pfyxm.h"
#include "frontdesk/Psrxm.h"
#include "frontdesk/QueryGrid.h"
#include "model/CategoryTree.h"
#include "platform/excel/ExcelWriter.h"
#include "platform/db/Money.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/GridExport.h"
#include "platform/ui/TreeNodes.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

using formparts::button;

// Every part box starts ticked, so the first statistic includes all parts.
QCheckBox* tick(QWidget* parent, const QString& name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setChecked(true);
    return c;
}

// Columns of the statistic in the grid's order: field, title, money.
struct StatColumn {
    // The key shared by result.shownFields and the statValue table.
    const char* field;
    const char* title;
    int decimals;   // -1 text, 2 money, 4/5 quantities
};
// Listed in the grid's column order. Code, name and unit are always shown; any other column only
// when the result names its field in shownFields. With 5 decimals a quantity of 2.5 prints as
// "2.50000", and stock quantity uses 4.
const StatColumn kStatColumns[] = {
    {"code", "药品编号", -1},  {"mc", "药品名称", -1},    {"sl1", "销售数量", 5},   {"sr1", "销售金额", 2},
    {"cb1", "销售成本", 2},    {"lr1", "销售利润", 2},    {"bysl1", "盘盈数量", 5}, {"byje1", "盘盈金额", 2},
    {"bssl1", "盘亏数量", 5},  {"bsje1", "盘亏金额", 2},  {"kcsl1", "库存数量", 4}, {"kcje1", "库存金额", 2},
    {"dw", "计量单位", -1},    {"jhl", "进货数量", 5},    {"jhje1", "进货金额", 2}, {"thl", "退货数量", 5},
    {"thje1", "退货金额", 2},  {"qckc1", "期初库存", 5},  {"qcje1", "期初金额", 2}, {"kcbssl1", "报损数量", 5},
    {"kcbsje1", "报损金额", 2}};

QVariant statValue(const cashbook::StatRow& row, const QString& f)
{
    // A function-local static, built on first use and then reused. Money members go in through
    // fromValue so that RzBitBtn2Click can read them back with value<Money>(). Every field of
    // kStatColumns has an entry here.
    static const QHash<QString, std::function<QVariant(const cashbook::StatRow&)>> get{
        {QStringLiteral("code"), [](const auto& r) { return QVariant(r.code); }},
        {QStringLiteral("mc"), [](const auto& r) { return QVariant(r.mc); }},
        {QStringLiteral("dw"), [](const auto& r) { return QVariant(r.dw); }},
        {QStringLiteral("sl1"), [](const auto& r) { return QVariant(r.sl1); }},
        {QStringLiteral("sr1"), [](const auto& r) { return QVariant::fromValue(r.sr1); }},
        {QStringLiteral("cb1"), [](const auto& r) { return QVariant::fromValue(r.cb1); }},
        {QStringLiteral("lr1"), [](const auto& r) { return QVariant::fromValue(r.lr1); }},
        {QStringLiteral("bysl1"), [](const auto& r) { return QVariant(r.bysl1); }},
        {QStringLiteral("byje1"), [](const auto& r) { return QVariant::fromValue(r.byje1); }},
        {QStringLiteral("bssl1"), [](const auto& r) { return QVariant(r.bssl1); }},
        {QStringLiteral("bsje1"), [](const auto& r) { return QVariant::fromValue(r.bsje1); }},
        {QStringLiteral("kcsl1"), [](const auto& r) { return QVariant(r.kcsl1); }},
        {QStringLiteral("kcje1"), [](const auto& r) { return QVariant::fromValue(r.kcje1); }},
        {QStringLiteral("jhl"), [](const auto& r) { return QVariant(r.jhl); }},
        {QStringLiteral("jhje1"), [](const auto& r) { return QVariant::fromValue(r.jhje1); }},
        {QStringLiteral("thl"), [](const auto& r) { return QVariant(r.thl); }},
        {QStringLiteral("thje1"), [](const auto& r) { return QVariant::fromValue(r.thje1); }},
        {QStringLiteral("qckc1"), [](const auto& r) { return QVariant(r.qckc1); }},
        {QStringLiteral("qcje1"), [](const auto& r) { return QVariant::fromValue(r.qcje1); }},
        {QStringLiteral("kcbssl1"), [](const auto& r) { return QVariant(r.kcbssl1); }},
        {QStringLiteral("kcbsje1"), [](const auto& r) { return QVariant::fromValue(r.kcbsje1); }},
    };
    const auto it = get.constFind(f);
    // An unknown field yields an invalid QVariant, which the caller turns into empty text or a
    // default value.
    return it == get.constEnd() ? QVariant() : it.value()(row);
}

} // namespace

TFcwgl::TFcwgl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFcwgl"));
    setWindowTitle(QStringLiteral("收入/支出及财务管理"));
    setWindowState(windowState() | Qt::WindowMaximized);
    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    auto* listPage = new QWidget(RzPageControl1);
    auto* statPage = new QWidget(RzPageControl1);
    RzPageControl1->addTab(listPage, QStringLiteral("收入/支出管理"));
    RzPageControl1->addTab(statPage, QStringLiteral("营业排行统计分析"));
    buildListTab(listPage);
    buildStatTab(statPage);
    // The statistic's tab stays hidden; the window opens on the entries.
    RzPageControl1->setTabVisible(1, false);
    RzPageControl1->setCurrentIndex(0);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(RzPageControl1);

    // Font settings apply only when the data module and its settings file exist.
    if (Fdm && Fdm->SettingsFile)
        ApplyFontSetting(this, *Fdm->SettingsFile);
    ui::installFormKeys(this);
    // Fills the list once on opening; both dates start at today, so it shows today's entries.
    RzBitBtn3Click();
}

void TFcwgl::buildListTab(QWidget* page)
{
    RzBitBtn5 = button(page, QStringLiteral("RzBitBtn5"), QStringLiteral("增加收入"));
    RzBitBtn6 = button(page, QStringLiteral("RzBitBtn6"), QStringLiteral("增加支出"));
    // Picker2 is the start date and Picker1 the end date, matching the labels in the bar below.
    RzDateTimePicker2 = querygrid::makeDatePicker(page, QStringLiteral("RzDateTimePicker2"), QDate::currentDate());
    RzDateTimePicker1 = querygrid::makeDatePicker(page, QStringLiteral("RzDateTimePicker1"), QDate::currentDate());
    RzEdit3 = new QLineEdit(page);
    RzEdit3->setObjectName(QStringLiteral("RzEdit3"));
    SetChineseInput(RzEdit3);
    RzComboBox3 = new QComboBox(page);
    RzComboBox3->setObjectName(QStringLiteral("RzComboBox3"));
    // The types come from cashbook::listTypes, and the first one is preselected; the query
    // receives the combo's text, not its index.
    RzComboBox3->addItems(cashbook::listTypes());
    RzComboBox3->setCurrentIndex(0);
    RzBitBtn3 = button(page, QStringLiteral("RzBitBtn3"), QStringLiteral("统计"));
    RzBitBtn4 = button(page, QStringLiteral("RzBitBtn4"), QStringLiteral("导出"));

    // The query model holds the raw rows; GridModel wraps it with the titles and column kinds
    // below.
    m_listSource = new QSqlQueryModel(this);
    // Each column pairs a field of the list query with its title; the date and money kinds set how
    // created and je appear, and updateFooter sums je.
    m_list = new querygrid::GridModel(m_listSource,
                                      {{QStringLiteral("name"), QStringLiteral("项目名称")},
                                       {QStringLiteral("created"), QStringLiteral("时间"), ListColumn::Date},
                                       {QStringLiteral("je"), QStringLiteral("金额"), ListColumn::Money},
                                       {QStringLiteral("jsr"), QStringLiteral("经手人")},
                                       {QStringLiteral("reamark"), QStringLiteral("备注")}},
                                      this);
    DBGridEh1 = querygrid::makeGrid(page, QStringLiteral("DBGridEh1"), m_list);
    labFooter = new QLabel(page);
    labFooter->setObjectName(QStringLiteral("labFooter"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(RzBitBtn5);
    bar->addWidget(RzBitBtn6);
    bar->addWidget(new QLabel(QStringLiteral("起始日期"), page));
    bar->addWidget(RzDateTimePicker2);
    bar->addWidget(new QLabel(QStringLiteral("截至日期"), page));
    bar->addWidget(RzDateTimePicker1);
    bar->addWidget(new QLabel(QStringLiteral("关 键 字"), page));
    bar->addWidget(RzEdit3);
    bar->addWidget(new QLabel(QStringLiteral("统计类型"), page));
    bar->addWidget(RzComboBox3);
    bar->addWidget(RzBitBtn3);
    bar->addWidget(RzBitBtn4);
    bar->addStretch();
    auto* v = new QVBoxLayout(page);
    v->addLayout(bar);
    v->addWidget(DBGridEh1, 1);
    v->addWidget(labFooter);

    connect(RzBitBtn3, &QPushButton::clicked, this, &TFcwgl::RzBitBtn3Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFcwgl::RzBitBtn4Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFcwgl::RzBitBtn5Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFcwgl::RzBitBtn6Click);
}

void TFcwgl::buildStatTab(QWidget* page)
{
    RzDateTimePicker3 = querygrid::makeDatePicker(page, QStringLiteral("RzDateTimePicker3"), QDate::currentDate());
    RzDateTimePicker4 = querygrid::makeDatePicker(page, QStringLiteral("RzDateTimePicker4"), QDate::currentDate());
    RzEdit1 = new QLineEdit(page);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzComboBox2 = new QComboBox(page);
    RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
    cbSales = tick(page, QStringLiteral("cbSales"), QStringLiteral("销售项目"));
    cbStock = tick(page, QStringLiteral("cbStock"), QStringLiteral("库存项目"));
    cbPurchases = tick(page, QStringLiteral("cbPurchases"), QStringLiteral("进货项目"));
    cbReturns = tick(page, QStringLiteral("cbReturns"), QStringLiteral("退货项目"));
    cbShortfall = tick(page, QStringLiteral("cbShortfall"), QStringLiteral("盘亏项目"));
    cbSurplus = tick(page, QStringLiteral("cbSurplus"), QStringLiteral("盘盈项目"));
    cbConsumption = tick(page, QStringLiteral("cbConsumption"), QStringLiteral("消耗领用"));
    cbAmounts = tick(page, QStringLiteral("cbAmounts"), QStringLiteral("项目金额"));
    cbWriteOff = tick(page, QStringLiteral("cbWriteOff"), QStringLiteral("报损项目"));
    cbOpening = tick(page, QStringLiteral("cbOpening"), QStringLiteral("期初项目"));
    RzBitBtn2 = button(page, QStringLiteral("RzBitBtn2"), QStringLiteral("统计"));
    RzBitBtn1 = button(page, QStringLiteral("RzBitBtn1"), QStringLiteral("导出"));
    cptree = new QTreeWidget(page);
    cptree->setObjectName(QStringLiteral("cptree"));
    cptree->setHeaderHidden(true);
    m_stat = new QStandardItemModel(this);
    DBGridEh2 = new QTableView(page);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setModel(m_stat);
    // The statistic grid is read-only and selects whole rows.
    DBGridEh2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh2->verticalHeader()->setVisible(false);
    labStatFooter = new QLabel(page);
    labStatFooter->setObjectName(QStringLiteral("labStatFooter"));

    // Warehouses: "所有仓库", then each warehouse; the one at position [ManyBase] preselected.
    RzComboBox2->addItem(QStringLiteral("所有仓库"));
    // Kept parallel to the combo: index 0 holds "ALL" for "所有仓库", and index i holds the code of
    // the i-th warehouse in code order.
    m_warehouseCodes = QStringList{QStringLiteral("ALL")};
    // Without an open connection, only "所有仓库" is offered.
    if (Fdm && Fdm->ADOCon.isOpen()) {
        db::Sql q(Fdm->ADOCon, QStringLiteral("SELECT code, mc FROM base ORDER BY code"));
        q.exec();
        while (q.next()) {
            RzComboBox2->addItem(q.trimmed(QStringLiteral("mc")));
            m_warehouseCodes << q.trimmed(QStringLiteral("code"));
        }
    }
    // [ManyBase] is used as a combo index. With three warehouses (count 4), 2 selects the second
    // warehouse, while 0, 5 or a negative value fall back to "所有仓库".
    const int preset = Fdm && Fdm->SettingsFile ? Fdm->SettingsFile->readInteger(cfg::ManyBase, 0) : 0;
    RzComboBox2->setCurrentIndex(preset >= 1 && preset < RzComboBox2->count() ? preset : 0);

    auto* root = new QTreeWidgetItem(cptree);
    root->setText(0, Categories::RootName);
    // The node data holds code, name and "0"; RzBitBtn2Click reads the code back as element 0.
    root->setData(0, Qt::UserRole, QStringList{Categories::RootCode, Categories::RootName, QStringLiteral("0")});
    // Product kinds load under the root, starting from its code; without a connection the tree
    // holds only the root.
    if (Fdm && Fdm->ADOCon.isOpen())
        LoadProductKindTree(cptree, root, Fdm->ADOCon, Categories::RootCode);
    cptree->expandAll();

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("起始日期"), page), 0, 0);
    filters->addWidget(RzDateTimePicker3, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("结束日期"), page), 0, 2);
    filters->addWidget(RzDateTimePicker4, 0, 3);
    filters->addWidget(new QLabel(QStringLiteral("编号/名称"), page), 0, 4);
    filters->addWidget(RzEdit1, 0, 5);
    filters->addWidget(new QLabel(QStringLiteral("统计仓库"), page), 0, 6);
    filters->addWidget(RzComboBox2, 0, 7);
    filters->addWidget(RzBitBtn2, 0, 8);
    filters->addWidget(RzBitBtn1, 0, 9);
    // The ten part boxes share the second row of the filter grid, one per column.
    int col = 0;
    for (QCheckBox* c : {cbSales, cbStock, cbPurchases, cbReturns, cbShortfall, cbSurplus, cbConsumption, cbAmounts,
                         cbWriteOff, cbOpening})
        filters->addWidget(c, 1, col++);
    auto* right = new QWidget(page);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->addWidget(DBGridEh2, 1);
    rv->addWidget(labStatFooter);
    auto* split = new QSplitter(page);
    split->addWidget(cptree);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    auto* v = new QVBoxLayout(page);
    v->addLayout(filters);
    v->addWidget(split, 1);

    connect(RzBitBtn2, &QPushButton::clicked, this, &TFcwgl::RzBitBtn2Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFcwgl::RzBitBtn1Click);
}

void TFcwgl::updateFooter()
{
    // The count is the model's row count; the total is the model's sum of je, formatted by its
    // toString.
    labFooter->setText(QStringLiteral("共%1条信息    金额合计：%2")
                           .arg(m_list->rowCount())
                           .arg(m_list->sum(QStringLiteral("je")).toString()));
}

void TFcwgl::RzBitBtn3Click()
{
    // The wait cursor lasts until the function returns, on either path.
    ui::WaitCursor busy;
    cashbook::ListFilter f;
    f.from = RzDateTimePicker2->date();
    f.to = RzDateTimePicker1->date();
    f.keyword = RzEdit3->text();
    f.type = RzComboBox3->currentText();
    // On a failed fill the footer is cleared rather than left showing the previous count and
    // total.
    if (querygrid::fill(Fdm->ADOCon, m_list, cashbook::listQuery(Fdm->ADOCon, f)))
        updateFooter();
    else
        labFooter->clear();
}

void TFcwgl::RzBitBtn5Click()
{
    TFsrxm w(this);
    // Refreshes when the dialog was accepted, or when it saved an entry but was closed some other
    // way.
    if (ui::ShowModal(&w) == QDialog::Accepted || !w.savedCode().isEmpty())
        RzBitBtn3Click();
}

void TFcwgl::RzBitBtn6Click()
{
    TFfyxm w(this);
    // The same refresh rule applies to the expense dialog.
    if (ui::ShowModal(&w) == QDialog::Accepted || !w.savedCode().isEmpty())
        RzBitBtn3Click();
}

void TFcwgl::RzBitBtn4Click()
{
    // Exports the entry list grid to Excel.
    ui::ExportGrid(DBGridEh1, ui::ExcelExport);
}

void TFcwgl::RzBitBtn2Click()
{
    ui::WaitCursor busy;
    cashbook::StatOptions o;
    o.from = RzDateTimePicker3->date();
    o.to = RzDateTimePicker4->date();
    const int wh = RzComboBox2->currentIndex();
    // Index 0 ("所有仓库") or an index beyond the codes gives an empty code, so "ALL" is never passed;
    // index 2 sends m_warehouseCodes[2], the second warehouse.
    o.warehouseCode = wh > 0 && wh < m_warehouseCodes.size() ? m_warehouseCodes.at(wh) : QString();
    // With no tree node selected, the category code keeps its default.
    if (QTreeWidgetItem* node = cptree->currentItem())
        o.categoryCode = ui::NodeData(node).value(0);
    o.sales = cbSales->isChecked();
    o.stock = cbStock->isChecked();
    o.purchases = cbPurchases->isChecked();
    o.returns = cbReturns->isChecked();
    o.shortfall = cbShortfall->isChecked();
    o.surplus = cbSurplus->isChecked();
    o.consumption = cbConsumption->isChecked();
    o.amounts = cbAmounts->isChecked();
    o.writeOff = cbWriteOff->isChecked();
    o.opening = cbOpening->isChecked();

    cashbook::StatResult result;
    // readShown runs the build and reports whether it succeeded; on false the previous figures are
    // removed.
    if (!dbfailure::readShown("business statistics", Fdm->ADOCon, nullptr,
                              [&] { result = cashbook::BuildBusinessStatistics(Fdm->ADOCon, o); })) {
        // No figures rather than zeros.
        m_stat->clear();
        labStatFooter->clear();
        return;
    }
    // The grid: code, name and unit, and the columns of the parts ticked.
    m_stat->clear();
    QList<const StatColumn*> shown;
    // A column is kept when it is code, mc or dw, or when the result lists its field in
    // shownFields.
    for (const StatColumn& c : kStatColumns) {
        const QString f = QString::fromLatin1(c.field);
        if (f == QLatin1String("code") || f == QLatin1String("mc") || f == QLatin1String("dw")
            || result.shownFields.contains(f))
            shown << &c;
    }
    QStringList titles;
    for (const StatColumn* c : shown)
        titles << QString::fromUtf8(c->title);
    m_stat->setHorizontalHeaderLabels(titles);
    for (const cashbook::StatRow& r : result.rows) {
        QList<QStandardItem*> items;
        for (const StatColumn* c : shown) {
            const QVariant v = statValue(r, QString::fromLatin1(c->field));
            QString text;
            // Money columns are formatted with Money::toString, quantities with their fixed
            // decimals, and text columns as they are.
            if (c->decimals == 2)
                text = v.value<Money>().toString();
            else if (c->decimals > 0)
                text = QString::number(v.toDouble(), 'f', c->decimals);
            else
                text = v.toString();
            auto* item = new QStandardItem(text);
            if (c->decimals >= 0) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                item->setData(c->decimals == 2 ? v.value<Money>().toDouble() : v.toDouble(), excel::kExportRole);
            }
            items << item;
        }
        m_stat->appendRow(items);
    }
    // The footer counts the result's rows.
    labStatFooter->setText(QStringLiteral("药品总数：%1").arg(result.rows.size()));
    // After each run the code/name box is emptied and focused.
    RzEdit1->clear();
    RzEdit1->setFocus();
}

void TFcwgl::RzBitBtn1Click()
{
    // Exports the statistic grid to Excel, as RzBitBtn4Click does for the list.
    ui::ExportGrid(DBGridEh2, ui::ExcelExport);
}
