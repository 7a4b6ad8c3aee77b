/*
 * Lists the batches of the session's warehouse whose expiry date falls within the number of days
 * in the spin box, using the statement from StockAlerts::Expiring, and exports whatever the grid
 * shows. The day count starts from the session's reminder setting, and every query counts from the
 * server's current date.
 */
#include "storeroom/Pyxqbj.h"

#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"
#include "storeroom/StockAlerts.h"
#include "storeroom/StockQueryForm.h"
#include "core/StoreLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

storequery::GridSpec expirySpec()
{
    // The keys match column names of the Expiring query; yxq and scrq are shown as dates and kc as
    // a quantity.
    return {{QStringLiteral("Proid"), QStringLiteral("编码")},
            {QStringLiteral("name"), QStringLiteral("名称")},
            {QStringLiteral("degree"), QStringLiteral("单位")},
            {QStringLiteral("standard"), QStringLiteral("规格")},
            {QStringLiteral("yxq"), QStringLiteral("有效期至"), ListColumn::Date},
            {QStringLiteral("ph"), QStringLiteral("批号")},
            {QStringLiteral("scrq"), QStringLiteral("生产日期"), ListColumn::Date},
            {QStringLiteral("kc"), QStringLiteral("数量"), ListColumn::Quantity, 5}};
}

} // namespace

TFyxqbj::TFyxqbj(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFyxqbj"));
    setWindowTitle(QStringLiteral("有效期报警"));
    resize(820, 520);

    RzSpinEdit5 = new QSpinBox(this);
    RzSpinEdit5->setObjectName(QStringLiteral("RzSpinEdit5"));
    RzSpinEdit5->setRange(0, 100000);
    // The reminder setting; a value outside the range (the default -1) shows as the nearer bound.
    RzSpinEdit5->setValue(std::clamp(Sess().ExpiryReminderDays, 0, 100000));
    // Only digits are typed here, so the input method is turned off.
    storelook::noInputMethod(RzSpinEdit5);
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("查询"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("导出"));
    DBGridEh6 = new QTableView(this);
    DBGridEh6->setObjectName(QStringLiteral("DBGridEh6"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(RzSpinEdit5);
    bar->addWidget(new QLabel(QStringLiteral("天内即将过期的项目。"), this));
    bar->addStretch();
    bar->addWidget(RzBitBtn1);
    bar->addWidget(RzBitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(DBGridEh6, 1);

    m_model = new QSqlQueryModel(this);
    // The grid is set up once; each query then refills the same model.
    storequery::setUpGrid(DBGridEh6, m_model, expirySpec());

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFyxqbj::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFyxqbj::RzBitBtn2Click);
    storelook::applyFontSetting(this);
    ui::installFormKeys(this);
}

void TFyxqbj::RzBitBtn1Click()
{
    // The wait cursor stays for the length of the query.
    const ui::WaitCursor wait;
    // Days count from the server's date, as every workstation sees it.
    const SqlStatement s = StockAlerts::Expiring(Sess().StoreCode, Fdm->ServerNow().date(), RzSpinEdit5->value());
    // The statement carries its own parameters: the session's warehouse code and the cut-off date.
    storequery::showQuery(DBGridEh6, m_model, s);
}

// Exports the rows as the grid currently shows them, so nothing is written before a query has run.
void TFyxqbj::RzBitBtn2Click() { storequery::exportShown(DBGridEh6, m_model); }
