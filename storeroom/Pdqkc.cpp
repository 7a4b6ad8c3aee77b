/*
 * Shows current stock two ways in one window: per item, with the batches of the current item
 * underneath, and per batch, where a double-click writes off part of a batch as a loss. The
 * category tree on the left feeds both searches, together with the tab's warehouse box and search
 * text. Each search builds a statement with StockAlerts and shows it in a grid through storequery.
 * Three query models back the three grids, and the item and batch grids sit behind sort proxies,
 * so a selected row is mapped back to its source row before its fields are read. TFbsslInput is
 * the small box that asks for the write-off quantity.
 */
#include "storeroom/Pdqkc.h"

#include "core/Operators.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"
#include "storeroom/StockAlerts.h"
#include "storeroom/StockQueryForm.h"
#include "core/StoreLook.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QComboBox>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Columns of the per-item grid: the field name and heading, and for numeric columns
// ListColumn::Quantity plus two further settings handed to the grid setup.
storequery::GridSpec itemSpec()
{
    return {{QStringLiteral("Proid"), QStringLiteral("项目编码")},
            {QStringLiteral("name"), QStringLiteral("项目名称")},
            {QStringLiteral("sl"), QStringLiteral("当前库存"), ListColumn::Quantity, 4, true},
            {QStringLiteral("degree"), QStringLiteral("计量单位")},
            {QStringLiteral("standard"), QStringLiteral("规格")},
            {QStringLiteral("cxj"), QStringLiteral("成本价"), ListColumn::Quantity, 3, true},
            {QStringLiteral("kcje"), QStringLiteral("库存金额"), ListColumn::Quantity, 3, true},
            {QStringLiteral("xsj"), QStringLiteral("销售价"), ListColumn::Quantity, 3, true},
            {QStringLiteral("xsje"), QStringLiteral("销售金额"), ListColumn::Quantity, 3, true},
            {QStringLiteral("Upweight"), QStringLiteral("库存上限"), ListColumn::Quantity, 4, true},
            {QStringLiteral("kindname"), QStringLiteral("类型")},
            {QStringLiteral("downweight"), QStringLiteral("库存下限"), ListColumn::Quantity, 4, true},
            {QStringLiteral("sccj"), QStringLiteral("生产厂家")},
            {QStringLiteral("pzwh"), QStringLiteral("批准文号")}};
}

// Columns shared by the item-batches grid and the per-batch grid; each call returns a fresh list,
// and yxq and scrq are shown as dates.
storequery::GridSpec batchSpec()
{
    return {{QStringLiteral("bh"), QStringLiteral("药品编码")},
            {QStringLiteral("name"), QStringLiteral("药品名称")},
            {QStringLiteral("kc"), QStringLiteral("当前库存"), ListColumn::Quantity, 4, true},
            {QStringLiteral("degree"), QStringLiteral("计量单位")},
            {QStringLiteral("standard"), QStringLiteral("规格")},
            {QStringLiteral("yxq"), QStringLiteral("有效日期"), ListColumn::Date},
            {QStringLiteral("scrq"), QStringLiteral("生产日期"), ListColumn::Date},
            {QStringLiteral("ph"), QStringLiteral("批号")},
            {QStringLiteral("pzwh"), QStringLiteral("批准文号")},
            {QStringLiteral("sccj"), QStringLiteral("生产厂家")}};
}

using formparts::button;

using ui::WaitCursor;

} // namespace

// Holds only a label, the line edit and OK/Cancel; the text is not checked here, and the caller
// passes it on as typed.
TFbsslInput::TFbsslInput(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFbsslInput"));
    setWindowTitle(QStringLiteral("系统提示"));
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("Edit"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请在下面输入报损量          "), this));
    layout->addWidget(Edit);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Builds both tabs, then the models and grids, then fills the boxes and the tree, and connects the
// signals only after that, so filling the tree and boxes does not start a search.
TFdqkc::TFdqkc(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFdqkc"));
    setWindowTitle(QStringLiteral("当前库存统计"));
    resize(1100, 700);
    setWindowState(windowState() | Qt::WindowMaximized);

    cptree = new QTreeWidget(this);
    cptree->setObjectName(QStringLiteral("cptree"));
    cptree->setHeaderHidden(true);
    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));

    // Per item.
    auto* sheet1 = new QWidget(RzPageControl1);
    sheet1->setObjectName(QStringLiteral("TabSheet1"));
    RzEdit1 = new QLineEdit(sheet1);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzComboBox2 = new QComboBox(sheet1);
    RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
    RzBitBtn1 = button(sheet1, "RzBitBtn1", QStringLiteral("查找"));
    RzMenuButton1 = button(sheet1, "RzMenuButton1", QStringLiteral("导出"));
    DBGridEh1 = new QTableView(sheet1);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh2 = new QTableView(sheet1);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    auto* bar1 = new QHBoxLayout;
    bar1->addWidget(new QLabel(QStringLiteral("商品编号/名称："), sheet1));
    bar1->addWidget(RzEdit1, 1);
    bar1->addWidget(new QLabel(QStringLiteral("仓    库："), sheet1));
    bar1->addWidget(RzComboBox2);
    bar1->addWidget(RzBitBtn1);
    bar1->addWidget(RzMenuButton1);
    auto* detail = new QGroupBox(QStringLiteral("库存名细"), sheet1);
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->addWidget(DBGridEh2);
    auto* split1 = new QSplitter(Qt::Vertical, sheet1);
    split1->addWidget(DBGridEh1);
    split1->addWidget(detail);
    split1->setStretchFactor(0, 3);
    split1->setStretchFactor(1, 2);
    auto* layout1 = new QVBoxLayout(sheet1);
    layout1->addLayout(bar1);
    layout1->addWidget(split1, 1);
    RzPageControl1->addTab(sheet1, QStringLiteral("库存统计"));

    // Per batch.
    auto* sheet2 = new QWidget(RzPageControl1);
    sheet2->setObjectName(QStringLiteral("TabSheet2"));
    RzEdit2 = new QLineEdit(sheet2);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzComboBox1 = new QComboBox(sheet2);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzBitBtn3 = button(sheet2, "RzBitBtn3", QStringLiteral("查找"));
    RzMenuButton2 = button(sheet2, "RzMenuButton2", QStringLiteral("导出"));
    DBGridEh3 = new QTableView(sheet2);
    DBGridEh3->setObjectName(QStringLiteral("DBGridEh3"));
    auto* bar2 = new QHBoxLayout;
    bar2->addWidget(new QLabel(QStringLiteral("药品编号/名称："), sheet2));
    bar2->addWidget(RzEdit2, 1);
    bar2->addWidget(new QLabel(QStringLiteral("仓    库："), sheet2));
    bar2->addWidget(RzComboBox1);
    bar2->addWidget(RzBitBtn3);
    bar2->addWidget(RzMenuButton2);
    auto* layout2 = new QVBoxLayout(sheet2);
    layout2->addLayout(bar2);
    layout2->addWidget(DBGridEh3, 1);
    RzPageControl1->addTab(sheet2, QStringLiteral("库存名细"));

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(cptree);
    split->addWidget(RzPageControl1);
    split->setStretchFactor(1, 4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);

    m_items = new QSqlQueryModel(this);
    m_itemBatches = new QSqlQueryModel(this);
    m_batches = new QSqlQueryModel(this);
    // Only the proxies of DBGridEh1 and DBGridEh3 are kept, because only those grids have their
    // current rows read back; DBGridEh2 is only displayed.
    m_itemProxy = storequery::setUpGrid(DBGridEh1, m_items, itemSpec());
    storequery::setUpGrid(DBGridEh2, m_itemBatches, batchSpec());
    m_batchProxy = storequery::setUpGrid(DBGridEh3, m_batches, batchSpec());

    // The batch search looks up WarehouseCodes with RzComboBox1's index, so it relies on both
    // boxes listing the same warehouses in the same order; the codes from the second fill stay in
    // this local list.
    QStringList codes;
    storequery::fillWarehouses(RzComboBox2, &WarehouseCodes, QStringLiteral("所有仓库"));
    storequery::fillWarehouses(RzComboBox1, &codes, QStringLiteral("所有仓库"));
    storequery::fillCategoryTree(cptree);

    // Every change to the item text runs a full item search under a wait cursor.
    connect(RzEdit1, &QLineEdit::textChanged, this, &TFdqkc::RzBitBtn1Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFdqkc::RzBitBtn1Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFdqkc::RzBitBtn3Click);
    // Following the current row rather than clicks means keyboard moves also reload the batch grid
    // below.
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFdqkc::DBGridEh1CellClick);
    connect(DBGridEh3, &QTableView::doubleClicked, this, &TFdqkc::DBGridEh3DblClick);
    // A node chosen searches; the tree taking the focus (which makes its first node current
    // without selecting it) lists nothing.
    connect(cptree, &QTreeWidget::itemSelectionChanged, this, &TFdqkc::cptreeChange);
    connect(RzMenuButton1, &QPushButton::clicked, this, &TFdqkc::RzMenuButton1Click);
    connect(RzMenuButton2, &QPushButton::clicked, this, &TFdqkc::RzMenuButton2Click);

    FormShow();
    storelook::applyFontSetting(this);
    ui::installFormKeys(this);
}

void TFdqkc::FormShow() { RzPageControl1->setCurrentIndex(0); }

// WarehouseCodes.value returns an empty string for an index out of range, such as -1 for an empty
// box, the same empty code that the 所有仓库 entry at index 0 carries.
void TFdqkc::RzBitBtn1Click()
{
    WaitCursor h;
    const SqlStatement s = StockAlerts::ItemStock(Fdm->ADOCon, storequery::chosenCategory(cptree),
                                                  WarehouseCodes.value(RzComboBox2->currentIndex()), RzEdit1->text());
    storequery::showQuery(DBGridEh1, m_items, s);
}

// The row goes through the proxy because the grid may be sorted; with no rows or no current row,
// the batch grid keeps whatever it showed before.
void TFdqkc::DBGridEh1CellClick()
{
    const int row = storelook::currentSourceRow(DBGridEh1, m_itemProxy);
    if (m_items->rowCount() == 0 || row < 0)
        return;
    const SqlStatement s = StockAlerts::BatchesOf(storelook::fieldText(m_items, row, QStringLiteral("Proid")));
    storequery::showQuery(DBGridEh2, m_itemBatches, s);
}

void TFdqkc::RzBitBtn3Click()
{
    WaitCursor h;
    const SqlStatement s = StockAlerts::BatchSearch(Fdm->ADOCon, storequery::chosenCategory(cptree),
                                                    WarehouseCodes.value(RzComboBox1->currentIndex()), RzEdit2->text());
    storequery::showQuery(DBGridEh3, m_batches, s);
}

// Works in a fixed order: resolve the row and its kcid, check the KF_BS right, confirm by name,
// ask for the quantity, write off, then refresh and reselect. A kcid that does not parse as a
// number stops here silently, before any prompt.
void TFdqkc::DBGridEh3DblClick()
{
    const int row = storelook::currentSourceRow(DBGridEh3, m_batchProxy);
    if (m_batches->rowCount() == 0 || row < 0)
        return;
    const QString name = storelook::fieldText(m_batches, row, QStringLiteral("name"));
    bool idOk = false;
    const qlonglong kcid = storelook::fieldText(m_batches, row, QStringLiteral("kcid")).toLongLong(&idOk);
    if (!idOk)
        return;
    // The write-off is a loss report: it takes the loss right.
    if (!Sess().Rights.has(QStringLiteral("KF_BS"))) {
        ui::ShowInfo(operators::noRightText());
        return;
    }
    if (!ui::Confirm(QStringLiteral("确认要报损 ") + name + QStringLiteral(" 吗？")))
        return;
    TFbsslInput input(this);
    // A cancelled box gives an empty quantity, which is refused like any other.
    const QString quantity = ui::ShowModal(&input) == QDialog::Accepted ? input.Edit->text() : QString();
    // reason is filled by WriteOffBatch and shown together with the result by Message.
    StockAlerts::WriteOff result = StockAlerts::WriteOff::Failed;
    QString reason;
    {
        // The wait cursor lives only for the write-off itself, so it is gone before the result
        // message appears.
        WaitCursor h;
        // The write-off date comes from this computer's clock, not from the server.
        result = StockAlerts::WriteOffBatch(*Fdm, kcid, quantity, Sess().OperatorCode, QDate::currentDate(), &reason);
    }
    ui::ShowInfo(StockAlerts::Message(result, reason));
    // Only on success is the batch search run again with the current filters and the same batch
    // reselected by kcid; kcid 57, for example, is matched as the text "57". On failure the grid
    // is left as it was.
    if (result == StockAlerts::WriteOff::Done) {
        RzBitBtn3Click();
        storelook::selectByField(DBGridEh3, m_batchProxy, m_batches, QStringLiteral("kcid"), QString::number(kcid));
    }
}

// Runs the search of whichever tab is showing; the other tab keeps its old rows until its own
// search runs.
void TFdqkc::cptreeChange()
{
    if (RzPageControl1->currentIndex() == 0)
        RzBitBtn1Click();
    else
        RzBitBtn3Click();
}

// Exports what the item grid shows from m_items; the batch export below does the same for
// DBGridEh3 and m_batches.
void TFdqkc::RzMenuButton1Click() { storequery::exportShown(DBGridEh1, m_items); }

void TFdqkc::RzMenuButton2Click() { storequery::exportShown(DBGridEh3, m_batches); }
