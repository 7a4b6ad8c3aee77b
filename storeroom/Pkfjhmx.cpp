/*
 * Builds the goods-receipt detail query on top of StockQueryForm. setup() fixes the movement kind,
 * the caption and the two header fields, and turns export off. The constructor adds three filter
 * controls and fills the supplier list, then filter() and linesOnly() turn the state of those
 * controls into the query that the base form runs.
 */
#include "storeroom/Pkfjhmx.h"

#include "core/Pdm.h"
#include "platform/db/Sql.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

StockQueryForm::Setup setup()
{
    StockQueryForm::Setup s;
    s.kind = MovementKind::Purchase;
    s.caption = QStringLiteral("库房进货明细");
    s.exportButton = false;
    // Each pair is a field name with the label it is shown under in the header.
    s.headerFields = {{QStringLiteral("hdys"), QStringLiteral("货单金额：")},
                      {QStringLiteral("hdghsmc"), QStringLiteral("供 货 商：")}};
    return s;
}

} // namespace

TFkfjhmx::TFkfjhmx(QWidget* parent) : StockQueryForm(setup(), parent)
{
    setObjectName(QStringLiteral("TFkfjhmx"));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox2 = new QComboBox(this);
    RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
    RzComboBox2->addItems({QStringLiteral("货单号"), QStringLiteral("货单明细")});
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    addFilter(QStringLiteral("供货商信息："), RzComboBox1);
    addFilter(QStringLiteral("统计类型："), RzComboBox2);
    addFilter(QStringLiteral("项目编码/名称："), RzEdit2);

    // The "all suppliers" entry and its code are added together, so combo index i always matches
    // SupplierCodes[i].
    RzComboBox1->addItem(QStringLiteral("所有供货商"));
    SupplierCodes << QString();
    db::Sql q(Fdm->ADOCon, QStringLiteral("SELECT Ghscode, ghsname FROM ghs ORDER BY Ghscode"));
    q.exec();
    while (q.next()) {
        RzComboBox1->addItem(q.trimmed(QStringLiteral("ghsname")));
        SupplierCodes << q.trimmed(QStringLiteral("Ghscode"));
    }
    RzComboBox1->setCurrentIndex(0);
    finish();
}

StockQueries::Filter TFkfjhmx::filter() const
{
    StockQueries::Filter f = baseFilter();
    // value() gives an empty code for an index outside the list, such as -1 when nothing is
    // selected, instead of failing.
    f.partyCode = SupplierCodes.value(RzComboBox1->currentIndex());
    f.keywordOn = StockQueries::KeywordOn::ItemsWide;
    f.keyword = RzEdit2->text();
    return f;
}

// Index 1, "货单明细", asks for lines only; index 0, "货单号", gives documents with their lines.
bool TFkfjhmx::linesOnly() const { return RzComboBox2->currentIndex() == 1; }
