/*
 * Queries loss documents and their lines by date range, warehouse, operator, and a keyword
 * searched in either the items or the remark. filter gathers the controls into one
 * StockQueries::Filter fixed to MovementKind::Loss. The query button runs it only for the visible
 * tab, documents or lines, and export writes out that tab's grid. Each tab has a footer, and
 * updateFooters refreshes both after every query, counting rows and, for lines, summing
 * quantities.
 */
#include "storeroom/Pkfbscx.h"

#include "core/Pdm.h"
#include "platform/db/Sql.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"
#include "storeroom/StockQueryForm.h"
#include "core/StoreLook.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

storequery::GridSpec documentSpec()
{
    return {{QStringLiteral("hddjh"), QStringLiteral("单号")},
            {QStringLiteral("hdghsmc"), QStringLiteral("报损仓库")},
            {QStringLiteral("hdczy"), QStringLiteral("操作员")},
            {QStringLiteral("hdbz"), QStringLiteral("备注")},
            {QStringLiteral("hdsj"), QStringLiteral("货单时间"), ListColumn::DateTime}};
}

storequery::GridSpec lineSpec()
{
    return {{QStringLiteral("Hdmxdh"), QStringLiteral("单号")},
            {QStringLiteral("hdmxbm"), QStringLiteral("编码")},
            {QStringLiteral("hdmxmc"), QStringLiteral("项目名称")},
            {QStringLiteral("hdmxsl"), QStringLiteral("数量"), ListColumn::Quantity, 5},
            {QStringLiteral("hdmxyxq"), QStringLiteral("有效期"), ListColumn::Date},
            {QStringLiteral("hdmxph"), QStringLiteral("批号")},
            {QStringLiteral("hdmxscrq"), QStringLiteral("生产日期"), ListColumn::Date},
            {QStringLiteral("hdmxck"), QStringLiteral("仓库")},
            {QStringLiteral("hdmxczy"), QStringLiteral("加单员")},
            {QStringLiteral("hdmxsj"), QStringLiteral("时间"), ListColumn::DateTime},
            {QStringLiteral("hdmxbz"), QStringLiteral("备注")}};
}

} // namespace

TFkfbscx::TFkfbscx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFkfbscx"));
    setWindowTitle(QStringLiteral("库房报损情况查询"));
    resize(1000, 640);
    setWindowState(windowState() | Qt::WindowMaximized);

    storequery::makeDatePickers(this, &DateTimePicker1, &DateTimePicker2);
    RzComboBox2 = new QComboBox(this);
    RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
    RzComboBox3 = new QComboBox(this);
    RzComboBox3->setObjectName(QStringLiteral("RzComboBox3"));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->addItems({QStringLiteral("报损项目"), QStringLiteral("报损备注")});
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("查询"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("导出"));

    auto* filterBox = new QGroupBox(this);
    auto* filters = new QGridLayout;
    // Six label-widget pairs are placed three to a row, each pair taking two grid columns: pair i
    // goes to row i / 3, with its label in column (i % 3) * 2. So 报损仓库 (i = 2) lands in row 0,
    // columns 4 and 5, and the keyword edit (i = 5) in row 1, columns 4 and 5, under an empty
    // label.
    const std::vector<std::pair<QString, QWidget*>> cells{
        {QStringLiteral("报损起始日期："), DateTimePicker1}, {QStringLiteral("报损截至日期："), DateTimePicker2},
        {QStringLiteral("报损仓库："), RzComboBox2},         {QStringLiteral("报 损 人："), RzComboBox3},
        {QStringLiteral("查询位置选择："), RzComboBox1},     {QString(), RzEdit1}};
    for (size_t i = 0; i < cells.size(); ++i) {
        filters->addWidget(new QLabel(cells[i].first, filterBox), int(i / 3), int(i % 3) * 2);
        filters->addWidget(cells[i].second, int(i / 3), int(i % 3) * 2 + 1);
    }
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    buttons->addStretch();
    auto* filterLayout = new QHBoxLayout(filterBox);
    filterLayout->addLayout(filters, 1);
    filterLayout->addLayout(buttons);

    m_documents = new QSqlQueryModel(this);
    m_lines = new QSqlQueryModel(this);
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh2 = new QTableView(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    storequery::setUpGrid(DBGridEh1, m_documents, documentSpec());
    storequery::setUpGrid(DBGridEh2, m_lines, lineSpec());
    storequery::markEmpty(DBGridEh1);
    storequery::markEmpty(DBGridEh2);
    DocumentFooter = new QLabel(this);
    LineFooter = new QLabel(this);

    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    // Each tab is a grid above its footer label, added documents first and lines second, the order
    // the tab-index checks in the query and export slots rely on.
    auto page = [this](QTableView* grid, QLabel* footer, const QString& caption) {
        auto* w = new QWidget(RzPageControl1);
        auto* l = new QVBoxLayout(w);
        l->addWidget(grid, 1);
        l->addWidget(footer);
        RzPageControl1->addTab(w, caption);
    };
    page(DBGridEh1, DocumentFooter, QStringLiteral("报损货单"));
    page(DBGridEh2, LineFooter, QStringLiteral("货单明细"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filterBox);
    layout->addWidget(RzPageControl1, 1);

    storequery::fillWarehouses(RzComboBox2, &WarehouseCodes, QStringLiteral("所有仓库"));
    // The person box lists the trimmed user_bh codes in code order after 所有员工 at index 0.
    RzComboBox3->addItem(QStringLiteral("所有员工"));
    db::Sql q(Fdm->ADOCon, QStringLiteral("SELECT user_bh, user_mc FROM Users ORDER BY user_bh"));
    q.exec();
    while (q.next())
        RzComboBox3->addItem(q.trimmed(QStringLiteral("user_bh")));
    RzComboBox3->setCurrentIndex(0);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFkfbscx::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFkfbscx::RzBitBtn2Click);
    // updateFooters runs on the empty models so both footers show zero counts from the start.
    FormShow();
    updateFooters();
    storelook::applyFontSetting(this);
    ui::installFormKeys(this);
}

void TFkfbscx::FormShow() { RzPageControl1->setCurrentIndex(0); }

// Index 0 of the person box (所有员工) leaves operatorCode unset; keyword position 1 searches remarks,
// and any other position searches the items.
StockQueries::Filter TFkfbscx::filter() const
{
    StockQueries::Filter f;
    f.kind = MovementKind::Loss;
    f.from = DateTimePicker1->date();
    f.to = DateTimePicker2->date();
    f.partyCode = WarehouseCodes.value(RzComboBox2->currentIndex());
    // The person box shows operator codes; they are compared with the operator column.
    if (RzComboBox3->currentIndex() > 0)
        f.operatorCode = RzComboBox3->currentText().trimmed();
    f.keywordOn = RzComboBox1->currentIndex() == 1 ? StockQueries::KeywordOn::Remark : StockQueries::KeywordOn::Items;
    f.keyword = RzEdit1->text();
    return f;
}

// The filter is read before the wait cursor starts. Only the visible tab's query runs, while both
// footers are recomputed, so the other footer still reflects that tab's last results.
void TFkfbscx::RzBitBtn1Click()
{
    const StockQueries::Filter f = filter();
    ui::WaitCursor wait;
    if (RzPageControl1->currentIndex() == 0) {
        const SqlStatement s = StockQueries::Documents(Fdm->ADOCon, f);
        storequery::showQuery(DBGridEh1, m_documents, s);
    } else {
        const SqlStatement s = StockQueries::Lines(Fdm->ADOCon, f);
        storequery::showQuery(DBGridEh2, m_lines, s);
    }
    updateFooters();
}

void TFkfbscx::RzBitBtn2Click()
{
    if (RzPageControl1->currentIndex() == 0)
        storequery::exportShown(DBGridEh1, m_documents);
    else
        storequery::exportShown(DBGridEh2, m_lines);
}

// fetchAll makes the document count cover every row, since QSqlQueryModel reads rows in batches
// and rowCount otherwise counts only those fetched so far.
void TFkfbscx::updateFooters()
{
    storequery::fetchAll(m_documents);
    DocumentFooter->setText(QStringLiteral("信息%1项").arg(m_documents->rowCount()));
    // Sums hdmxsl over the lines model and shows it through quantityText; lines of 2, 1.5 and 0.5,
    // for example, give a total of 4.
    const double qty = storequery::columnSum(m_lines, QStringLiteral("hdmxsl"));
    LineFooter->setText(
        QStringLiteral("信息 %1 项    数量合计：%2").arg(m_lines->rowCount()).arg(storequery::quantityText(qty)));
}
