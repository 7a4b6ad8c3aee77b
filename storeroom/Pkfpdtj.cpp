/*
 * Builds the stocktake query window from the shared query form, adding a warehouse box that starts
 * with 所有仓库 and a keyword box matched against item code or name, and turns their current values
 * into the query filter each time the form asks for it.
 */
#include "storeroom/Pkfpdtj.h"

#include "core/Pdm.h"
#include "storeroom/HomeWarehouse.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

StockQueryForm::Setup setup()
{
    StockQueryForm::Setup s;
    s.kind = MovementKind::Stocktake;
    s.caption = QStringLiteral("库房盘点查询");
    s.headerFields = {{QStringLiteral("hdghsmc"), QStringLiteral("盘点仓库：")}};
    return s;
}

} // namespace

// The setup fixes the movement kind to stocktakes and shows each document's hdghsmc under the
// caption 盘点仓库：.
TFkfpdtj::TFkfpdtj(QWidget* parent) : StockQueryForm(setup(), parent)
{
    setObjectName(QStringLiteral("TFkfpdtj"));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    addFilter(QStringLiteral("盘点仓库："), RzComboBox1);
    addFilter(QStringLiteral("项目编码/名称："), RzEdit2);
    // The box and WarehouseCodes are filled in step, so a combo index is also the index of that
    // warehouse's code.
    storequery::fillWarehouses(RzComboBox1, &WarehouseCodes, QStringLiteral("所有仓库"), homeWarehouse());
    finish();
}

StockQueries::Filter TFkfpdtj::filter() const
{
    StockQueries::Filter f = baseFilter();
    // QStringList::value gives an empty string for an index of -1 or past the end, the same as the
    // 所有仓库 entry's code.
    f.partyCode = WarehouseCodes.value(RzComboBox1->currentIndex());
    f.keywordOn = StockQueries::KeywordOn::ItemsWide;
    f.keyword = RzEdit2->text();
    return f;
}
