/*
 * Builds the requisition query on top of StockQueryForm. setup() sets the kind, the caption, the
 * date labels and the button text, and leaves the window unmaximised. The constructor adds five
 * filter controls and fills the warehouse and staff lists, each paired with a code list read by
 * combo index. filter() maps the controls into a StockQueries::Filter, and linesOnly() follows the
 * check box.
 */
#include "storeroom/Pkflycx.h"

#include "core/Pdm.h"
#include "platform/db/Sql.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

StockQueryForm::Setup setup()
{
    StockQueryForm::Setup s;
    s.kind = MovementKind::Requisition;
    s.caption = QStringLiteral("领用查询");
    s.startLabel = QStringLiteral("领用起始日期：");
    s.endLabel = QStringLiteral("领用截至日期：");
    s.queryCaption = QStringLiteral("查询");
    s.maximised = false;
    return s;
}

} // namespace

TFkflycx::TFkflycx(QWidget* parent) : StockQueryForm(setup(), parent)
{
    setObjectName(QStringLiteral("TFkflycx"));
    RzComboBox2 = new QComboBox(this);
    RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
    RzComboBox4 = new QComboBox(this);
    RzComboBox4->setObjectName(QStringLiteral("RzComboBox4"));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->addItems({QStringLiteral("项目名称"), QStringLiteral("货单备注")});
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzCheckBox1 = new QCheckBox(QStringLiteral("不统计货单"), this);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    addFilter(QStringLiteral("领用仓库："), RzComboBox2);
    addFilter(QStringLiteral("领 用 人："), RzComboBox4);
    addFilter(QStringLiteral("查询位置选择："), RzComboBox1);
    addFilter(QString(), RzEdit2);
    addFilter(QString(), RzCheckBox1);

    storequery::fillWarehouses(RzComboBox2, &WarehouseCodes, QStringLiteral("所有仓库"));
    // "所有人" and its code go in together, so that combo index i matches StaffCodes[i].
    RzComboBox4->addItem(QStringLiteral("所有人"));
    StaffCodes << QString();
    db::Sql q(Fdm->ADOCon, QStringLiteral("SELECT yggh, ygxm FROM ygzl ORDER BY yggh"));
    q.exec();
    while (q.next()) {
        RzComboBox4->addItem(q.trimmed(QStringLiteral("ygxm")));
        StaffCodes << q.trimmed(QStringLiteral("yggh"));
    }
    RzComboBox4->setCurrentIndex(0);
    finish();
}

StockQueries::Filter TFkflycx::filter() const
{
    StockQueries::Filter f = baseFilter();
    // value() gives an empty code for an out-of-range index, such as -1 on an empty combo.
    f.partyCode = WarehouseCodes.value(RzComboBox2->currentIndex());
    // The requisition keeps the staff code in hdghsmc (lines: hdmxck).
    f.targetCode = StaffCodes.value(RzComboBox4->currentIndex());
    // Index 1, "货单备注", searches the remark; any other index, including 0 "项目名称", searches the
    // items.
    f.keywordOn = RzComboBox1->currentIndex() == 1 ? StockQueries::KeywordOn::Remark : StockQueries::KeywordOn::Items;
    f.keyword = RzEdit2->text();
    return f;
}

// When checked, the query gives lines straight away instead of documents with their lines.
bool TFkflycx::linesOnly() const { return RzCheckBox1->isChecked(); }
