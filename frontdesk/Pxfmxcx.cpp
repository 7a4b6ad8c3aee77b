/*
 * Builds the sales-line query window, in which five filter boxes, an item-text field and a
 * category tree feed one queries::SalesLineFilter. queries::salesLineQuery turns that filter into
 * SQL, querygrid::fill loads the result into the lines grid, and a footer shows the row count with
 * the quantity and amount sums. The constructor lays out and fills every widget and wires their
 * changes before it sets m_ready and runs the first query. Box, text and tree changes rerun
 * without announcing a refused right, while 查找 reruns and does announce it. Export goes through
 * exportGrid under the same right the query checks.
 */
#include "frontdesk/Pxfmxcx.h"

#include "core/InputMethod.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "model/Categories.h"
#include "frontdesk/Queries.h"
#include "frontdesk/QueryGrid.h"
#include "model/CategoryTree.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/TreeNodes.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>


TFxfmxcx::TFxfmxcx(QWidget* parent) : QueryWindow(parent, QStringLiteral("TFxfmxcx"), QStringLiteral("项目销售明细"))
{
    RzComboBox1 = makeCombo(QStringLiteral("RzComboBox1"), true);
    RzComboBox2 = makeCombo(QStringLiteral("RzComboBox2"));
    RzComboBox3 = makeCombo(QStringLiteral("RzComboBox3"));
    RzComboBox4 = makeCombo(QStringLiteral("RzComboBox4"));
    RzComboBox5 = makeCombo(QStringLiteral("RzComboBox5"));
    RzEdit3 = new QLineEdit(this);
    RzEdit3->setObjectName(QStringLiteral("RzEdit3"));
    SetChineseInput(RzEdit3);
    cptree = new QTreeWidget(this);
    cptree->setObjectName(QStringLiteral("cptree"));
    cptree->setHeaderHidden(true);
    cptree->setToolTip(QStringLiteral("查看更多功能请选择鼠标右键"));
    makeButtons();

    m_source = new QSqlQueryModel(this);
    m_lines = new querygrid::GridModel(m_source, queries::lineColumns(true), this);
    DBGridEh2 = querygrid::makeGrid(this, QStringLiteral("DBGridEh2"), m_lines);
    labFooter = new QLabel(this);
    labFooter->setObjectName(QStringLiteral("labFooter"));

    auto* filters = new QGridLayout;
    addTimeWindow(filters);
    filters->addWidget(new QLabel(QStringLiteral("时间类型"), this), 0, 6);
    filters->addWidget(RzComboBox1, 0, 7);
    filters->addWidget(new QLabel(QStringLiteral("记账类型"), this), 0, 8);
    filters->addWidget(RzComboBox2, 0, 9);
    filters->addWidget(RzBitBtn1, 0, 10);
    filters->addWidget(new QLabel(QStringLiteral("医师号"), this), 1, 0);
    filters->addWidget(RzComboBox3, 1, 1, 1, 2);
    filters->addWidget(new QLabel(QStringLiteral("护士号"), this), 1, 3);
    filters->addWidget(RzComboBox4, 1, 4, 1, 2);
    filters->addWidget(new QLabel(QStringLiteral("操 作 员"), this), 1, 6);
    filters->addWidget(RzComboBox5, 1, 7);
    filters->addWidget(new QLabel(QStringLiteral("项目名称"), this), 1, 8);
    filters->addWidget(RzEdit3, 1, 9);
    filters->addWidget(RzBitBtn2, 1, 10);
    auto* right = new QWidget(this);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->addWidget(DBGridEh2, 1);
    rv->addWidget(labFooter);
    auto* split = new QSplitter(this);
    split->addWidget(cptree);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("项目销售明细"), this));
    outer->addLayout(filters);
    outer->addWidget(split, 1);

    RzComboBox1->addItems(queries::salesTimeTypes());
    RzComboBox2->addItems(queries::salesLineKinds());
    RzComboBox3->addItems(queries::staffEntries(Fdm->ADOCon, queries::kAllDoctors, QStringLiteral("JS")));
    RzComboBox4->addItems(queries::staffEntries(Fdm->ADOCon, queries::kAllNurses, QStringLiteral("FW")));
    RzComboBox5->addItems(queries::operatorEntries(Fdm->ADOCon));
    // Every filter box starts on its first entry, so the opening query uses the first entry of
    // each list.
    for (QComboBox* c : {RzComboBox1, RzComboBox2, RzComboBox3, RzComboBox4, RzComboBox5})
        c->setCurrentIndex(0);

    // The category tree under its root, fully expanded.
    auto* root = new QTreeWidgetItem(cptree);
    root->setText(0, Categories::RootName);
    // The query takes the first element of this list as the category code, so a click on the root
    // filters by Categories::RootCode.
    root->setData(0, Qt::UserRole, QStringList{Categories::RootCode, Categories::RootName, QStringLiteral("0")});
    LoadProductKindTree(cptree, root, Fdm->ADOCon, Categories::RootCode);
    cptree->expandAll();

    // Boxes, the item text and the tree run the query at once; the time waits for 查找.
    auto rerun = [this] { runQuery(false); };
    // The lambda discards the bool result of RzBitBtn1Click.
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFxfmxcx::RzBitBtn2Click);
    for (QComboBox* c : {RzComboBox1, RzComboBox2, RzComboBox3, RzComboBox4, RzComboBox5})
        connect(c, &QComboBox::activated, this, rerun);
    // textChanged fires on each keystroke, so the query reruns once per character typed or
    // deleted.
    connect(RzEdit3, &QLineEdit::textChanged, this, rerun);
    connect(cptree, &QTreeWidget::itemClicked, this, rerun);

    ui::installFormKeys(this);
    // runQuery returns false until this flag is set, so a call made while the widgets are still
    // being built does nothing.
    m_ready = true;
    // The opening query passes false for tellRefusal.
    runQuery(false);
}

bool TFxfmxcx::RzBitBtn1Click()
{
    return runQuery(true);
}

bool TFxfmxcx::runQuery(bool tellRefusal)
{
    if (!m_ready)
        return false;
    // When the right check fails, no filter is built and no query runs.
    if (!allowed(queries::kRightSalesLines, tellRefusal, m_lines, labFooter))
        return false;
    ui::WaitCursor busy;
    queries::SalesLineFilter f;
    f.start = start();
    f.end = end();
    f.timeType = RzComboBox1->currentText().trimmed();
    // The flag is true only when the box's untrimmed text equals queries::kPending exactly.
    f.pending = RzComboBox2->currentText() == queries::kPending;
    f.doctor = querygrid::choice(RzComboBox3);
    f.nurse = querygrid::choice(RzComboBox4);
    f.operatorCode = querygrid::choice(RzComboBox5);
    f.itemText = RzEdit3->text();
    // With no current tree item, categoryCode keeps its default value.
    if (QTreeWidgetItem* node = cptree->currentItem())
        f.categoryCode = ui::NodeData(node).value(0);
    // When the fill fails, only the footer is cleared, and false tells 查找's caller nothing was
    // loaded.
    if (!querygrid::fill(Fdm->ADOCon, m_lines, queries::salesLineQuery(Fdm->ADOCon, f))) {
        labFooter->clear();
        return false;
    }
    // The count is the number of grid rows, xssl is summed through quantitySum and numberText, and
    // xfje through sum().
    labFooter->setText(QStringLiteral("合计：    信息 %1 项    数量：%2    金额：%3")
                           .arg(m_lines->rowCount())
                           .arg(querygrid::numberText(m_lines->quantitySum(QStringLiteral("xssl"))))
                           .arg(m_lines->sum(QStringLiteral("xfje")).toString()));
    return true;
}

void TFxfmxcx::RzBitBtn2Click()
{
    // Exports DBGridEh2 under kRightSalesLines, the same right runQuery checks.
    exportGrid(queries::kRightSalesLines, DBGridEh2, 0);
}
