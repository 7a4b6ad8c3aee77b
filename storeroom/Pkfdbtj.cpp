/*
 * Defines the transfer query window on StockQueryForm. The window adds filters for source
 * warehouse, destination warehouse, keyword place and keyword. filter() then turns the chosen
 * entries into a StockQueries::Filter built on top of the base filter.
 */
#include "storeroom/Pkfdbtj.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Gives StockQueryForm the movement kind and the captions of the window and its date fields.
StockQueryForm::Setup setup()
{
    StockQueryForm::Setup s;
    s.kind = MovementKind::Transfer;
    s.caption = QStringLiteral("库房调拨查询");
    s.startLabel = QStringLiteral("调拨起始日期：");
    s.endLabel = QStringLiteral("调拨截至日期：");
    s.queryCaption = QStringLiteral("查询");
    return s;
}

} // namespace

TFkfdbtj::TFkfdbtj(QWidget* parent) : StockQueryForm(setup(), parent)
{
    setObjectName(QStringLiteral("TFkfdbtj"));
    RzComboBox2 = new QComboBox(this);
    RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
    RzComboBox3 = new QComboBox(this);
    RzComboBox3->setObjectName(QStringLiteral("RzComboBox3"));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->addItems({QStringLiteral("调拨项目"), QStringLiteral("调拨人"), QStringLiteral("调拨备注")});
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    addFilter(QStringLiteral("调出仓库："), RzComboBox2);
    addFilter(QStringLiteral("调入仓库："), RzComboBox3);
    addFilter(QStringLiteral("查询位置选择："), RzComboBox1);
    addFilter(QString(), RzEdit2);
    // Each box gets "所有仓库" first. Its code list is filled in step, so an index picks its code.
    storequery::fillWarehouses(RzComboBox2, &SourceCodes, QStringLiteral("所有仓库"));
    storequery::fillWarehouses(RzComboBox3, &TargetCodes, QStringLiteral("所有仓库"));
    finish();
}

StockQueries::Filter TFkfdbtj::filter() const
{
    // QStringList::value returns an empty string for an index outside the list, such as -1 on an
    // empty box. So that case gives the same code as the "所有仓库" entry.
    StockQueries::Filter f = baseFilter();
    // The transfer keeps the destination warehouse's code in hdghsmc: codes on both sides.
    f.partyCode = SourceCodes.value(RzComboBox2->currentIndex());
    f.targetCode = TargetCodes.value(RzComboBox3->currentIndex());
    // Index 0, or -1 when nothing is chosen, searches the items.
    switch (RzComboBox1->currentIndex()) {
    case 1:
        f.keywordOn = StockQueries::KeywordOn::Operator;
        break;
    case 2:
        f.keywordOn = StockQueries::KeywordOn::Remark;
        break;
    default:
        f.keywordOn = StockQueries::KeywordOn::Items;
        break;
    }
    f.keyword = RzEdit2->text();
    return f;
}
