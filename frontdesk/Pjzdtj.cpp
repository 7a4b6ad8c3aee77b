/*
 * Lists the bills that match the shared filter rows plus a doctor text and a bill number, with a
 * footer of the row count and column sums, and shows the lines and payments of the picked bill in
 * two grids below. Each grid shows a querygrid::GridModel wrapped around its own QSqlQueryModel.
 * The constructor builds and wires everything, and only then sets m_ready and runs the first
 * query. Filter changes and 查找 both go through runQuery. Moving or clicking in the bill grid
 * reaches DBGridEh1CellClick, which records the bill in m_shownBill so that a click on the bill
 * already shown is not read twice.
 */
#include "frontdesk/Pjzdtj.h"

#include "core/InputMethod.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/Queries.h"
#include "frontdesk/QueryGrid.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/WaitCursor.h"

#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>


namespace {

// Heading that both lower grids carry until a bill is picked; DBGridEh1CellClick then replaces
// each with text that names the bill.
const QString kUnknownLines = QStringLiteral("以下显示 [未知] 账单的消费明细");

} // namespace

TFjzdtj::TFjzdtj(QWidget* parent) : BillQueryWindow(parent, QStringLiteral("TFjzdtj"), QStringLiteral("结帐单统计"))
{
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    SetChineseInput(RzEdit2);
    SetCodeInput(RzEdit1);
    makeButtons();

    m_billSource = new QSqlQueryModel(this);
    // Each entry maps a result column to its caption, and Money or DateTime sets how its values
    // are shown. runQuery reads the footer sums through this model by column name.
    m_bills = new querygrid::GridModel(m_billSource,
                                       {{QStringLiteral("Zdh"), QStringLiteral("账单号")},
                                        {QStringLiteral("zdkhxm"), QStringLiteral("姓名")},
                                        {QStringLiteral("cfdh"), QStringLiteral("处方号")},
                                        {QStringLiteral("xfje"), QStringLiteral("消费金额"), ListColumn::Money},
                                        {QStringLiteral("yhje"), QStringLiteral("折扣优惠"), ListColumn::Money},
                                        {QStringLiteral("zsje"), QStringLiteral("赠送"), ListColumn::Money},
                                        {QStringLiteral("mlje"), QStringLiteral("抹零"), ListColumn::Money},
                                        {QStringLiteral("ysje"), QStringLiteral("应收额"), ListColumn::Money},
                                        {QStringLiteral("jzsj"), QStringLiteral("结账时间"), ListColumn::DateTime},
                                        {QStringLiteral("Users"), QStringLiteral("操作员")},
                                        {QStringLiteral("ZKms"), QStringLiteral("折扣")},
                                        {QStringLiteral("xgsj"), QStringLiteral("修改时间"), ListColumn::DateTime},
                                        {QStringLiteral("xgms"), QStringLiteral("修改日志")}},
                                       this);
    m_lineSource = new QSqlQueryModel(this);
    // The line and payment grids take their column sets from queries instead of listing them here.
    m_lines = new querygrid::GridModel(m_lineSource, queries::lineColumns(false), this);
    m_paymentSource = new QSqlQueryModel(this);
    m_payments = new querygrid::GridModel(m_paymentSource, queries::paymentColumns(), this);
    // The currentRowChanged connect below calls DBGridEh1->selectionModel(). In Qt that is null
    // until the view has a model, so the grids must be made before the wiring.
    DBGridEh1 = querygrid::makeGrid(this, QStringLiteral("DBGridEh1"), m_bills);
    DBGridEh2 = querygrid::makeGrid(this, QStringLiteral("DBGridEh2"), m_lines);
    DBGridEh3 = querygrid::makeGrid(this, QStringLiteral("DBGridEh3"), m_payments);
    RzLabel10 = new QLabel(kUnknownLines, this);
    RzLabel10->setObjectName(QStringLiteral("RzLabel10"));
    RzLabel8 = new QLabel(kUnknownLines, this);
    RzLabel8->setObjectName(QStringLiteral("RzLabel8"));
    labBills = new QLabel(this);
    labBills->setObjectName(QStringLiteral("labBills"));
    labLines = new QLabel(this);
    labLines->setObjectName(QStringLiteral("labLines"));

    auto* title = new QLabel(QStringLiteral("结帐单统计"), this);
    auto* filters = makeFilterRows();
    // Row 2 of the filter grid, across columns 0 to 5, holds this window's own two filters under
    // the rows that makeFilterRows supplies.
    filters->addWidget(new QLabel(QStringLiteral("医  师"), this), 2, 0);
    filters->addWidget(RzEdit2, 2, 1, 1, 2);
    filters->addWidget(new QLabel(QStringLiteral("结账单号"), this), 2, 3);
    filters->addWidget(RzEdit1, 2, 4, 1, 2);

    auto* top = new QWidget(this);
    auto* tv = new QVBoxLayout(top);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->addWidget(DBGridEh1, 1);
    tv->addWidget(labBills);
    auto* linesBox = new QWidget(this);
    auto* lv = new QVBoxLayout(linesBox);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(RzLabel10);
    lv->addWidget(DBGridEh2, 1);
    lv->addWidget(labLines);
    auto* payBox = new QWidget(this);
    auto* pv = new QVBoxLayout(payBox);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->addWidget(RzLabel8);
    pv->addWidget(DBGridEh3, 1);
    // Lines and payments sit side by side, and the lines pane gets stretch 2 so extra width
    // favours it.
    auto* bottom = new QSplitter(Qt::Horizontal, this);
    bottom->addWidget(linesBox);
    bottom->addWidget(payBox);
    bottom->setStretchFactor(0, 2);
    // Bills on top and the picked bill's details below; the operator can drag the boundary.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    split->addWidget(bottom);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(title);
    outer->addLayout(filters);
    outer->addWidget(split, 1);

    // Every change of a filter runs the query again.
    auto rerun = [this] { runQuery(false); };
    loadFilters(Fdm->ADOCon, rerun);
    for (QLineEdit* e : {RzEdit1, RzEdit2})
        connect(e, &QLineEdit::textChanged, this, rerun);
    // 查找 goes through RzBitBtn1Click, which asks runQuery to tell the operator when the right is
    // missing. Filter changes pass false and stay silent.
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFjzdtj::RzBitBtn2Click);
    // The bill the grid's current row holds, moved there by the mouse or the keyboard, shows its
    // lines and payments; a click on the bill already shown reads nothing again.
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // An invalid current index loads nothing, and the previous bill's lines and
                // payments stay on screen.
                if (current.isValid())
                    DBGridEh1CellClick(current.row());
            });
    connect(DBGridEh1, &QTableView::clicked, this, [this](const QModelIndex& i) {
        // A click on a new row first moves the current row on mouse press, which loads the bill
        // and sets m_shownBill. The clicked signal on release then finds the same bill and skips
        // it, so each click reads once. This check only loads when the clicked row was already
        // current but another bill, or none, is shown.
        if (m_bills->text(i.row(), QStringLiteral("Zdh")) != m_shownBill)
            DBGridEh1CellClick(i.row());
    });

    ui::installFormKeys(this);
    // Set only once every widget and connection exists. Until then runQuery returns false at once,
    // so signals raised while filters load or texts are set do not query a half-built window.
    m_ready = true;
    // The window opens already showing the bills for the default filters, without telling the
    // operator about a missing right.
    runQuery(false);
}

bool TFjzdtj::RzBitBtn1Click()
{
    return runQuery(true);
}

bool TFjzdtj::runQuery(bool tellRefusal)
{
    // Guards calls made during construction; see m_ready.
    if (!m_ready)
        return false;
    // The right is checked on every run, not only when the window opens. Only the 查找 path passes
    // tellRefusal true.
    if (!allowed(queries::kRightBills, tellRefusal, m_bills, labBills))
        return false;
    // The wait cursor lasts until any return below.
    ui::WaitCursor busy;
    queries::BillFilter f;
    // The shared filter rows fill f first, and this window's doctor text and bill number are added
    // after.
    readFilters(f);
    f.doctorText = RzEdit2->text();
    f.billNo = RzEdit1->text();
    // On a failed fill the footer is cleared, so old totals never stand beside a list that did not
    // load.
    if (!querygrid::fill(Fdm->ADOCon, m_bills, queries::billQuery(Fdm->ADOCon, f))) {
        labBills->clear();
        return false;
    }
    // The footer starts with the row count. For example, with 2 bills the text begins 合计 2条,
    // followed by each caption and its column sum, joined by four spaces.
    QStringList parts{QStringLiteral("合计 %1条").arg(m_bills->rowCount())};
    // Pairs of a result column name and its footer caption, in footer order. The names go through
    // fromLatin1 and the captions through fromUtf8.
    const std::pair<const char*, const char*> sums[] = {{"xfje", "消费金额"}, {"yhje", "折扣优惠"}, {"zsje", "赠送"},
                                                        {"mlje", "抹零"},     {"ysje", "应收额"},   {"ssje", "实收"},
                                                        {"zlje", "找零"}};
    for (const auto& s : sums)
        parts << QString::fromUtf8(s.second) + QStringLiteral("：")
                     + m_bills->sum(QString::fromLatin1(s.first)).toString();
    labBills->setText(parts.join(QStringLiteral("    ")));
    return true;
}

void TFjzdtj::DBGridEh1CellClick(int row)
{
    const QString billNo = m_bills->text(row, QStringLiteral("Zdh"));
    // A row with no bill number, or an operator without the bill right, leaves the grids, headings
    // and m_shownBill as they were.
    if (billNo.isEmpty() || !Sess().Rights.has(queries::kRightBills))
        return;
    ui::WaitCursor busy;
    // Lines and payments are read as one step reported under "bill detail". If either read fails,
    // both grids are cleared below, so one bill's lines never appear next to another bill's
    // payments.
    const bool read = dbfailure::readShown("bill detail", Fdm->ADOCon, nullptr, [&] {
        querygrid::open(Fdm->ADOCon, m_lineSource, queries::billLinesQuery(billNo));
        // Each GridModel is refreshed after its source is reopened so that it picks up the new
        // rows.
        m_lines->refresh();
        querygrid::open(Fdm->ADOCon, m_paymentSource, queries::billPaymentsQuery(billNo));
        m_payments->refresh();
    });
    if (!read) {
        m_lines->clear();
        m_payments->clear();
    }
    // Set whether or not the read succeeded, and the two headings below name the same bill.
    m_shownBill = billNo;
    RzLabel10->setText(QStringLiteral("以下显示 [") + billNo + QStringLiteral("] 账单的消费明细"));
    RzLabel8->setText(QStringLiteral("以下显示 [") + billNo + QStringLiteral("] 账单的付款明细"));
    // The line footer is the sum of xfje over the lines just read, and it is cleared when the read
    // failed.
    if (read)
        labLines->setText(QStringLiteral("合计：    金额：") + m_lines->sum(QStringLiteral("xfje")).toString());
    else
        labLines->clear();
}

// 导出 writes the bills listed (the window's own list), not the payments of the clicked bill.
void TFjzdtj::RzBitBtn2Click()
{
    // The export is gated by the same bill right as the query.
    exportGrid(queries::kRightBills, DBGridEh1, 1);
}
