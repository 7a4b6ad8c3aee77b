/*
 * Builds the payment detail window from BillQueryWindow's filter rows, one grid and a footer.
 * runQuery reads the filters into a PaymentFilter and fills the grid. It then writes the row count
 * and the fkje sum to the footer. m_ready holds back queries until construction is done.
 */
#include "frontdesk/Pfkfsmx.h"

#include "core/Pdm.h"
#include "frontdesk/Queries.h"
#include "frontdesk/QueryGrid.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/WaitCursor.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

TFfkfsmx::TFfkfsmx(QWidget* parent) : BillQueryWindow(parent, QStringLiteral("TFfkfsmx"), QStringLiteral("付款方式明细"))
{
    makeButtons();
    m_source = new QSqlQueryModel(this);
    m_payments = new querygrid::GridModel(m_source, queries::paymentColumns(), this);
    DBGridEh3 = querygrid::makeGrid(this, QStringLiteral("DBGridEh3"), m_payments, querygrid::Widths::Grid);
    labFooter = new QLabel(this);
    labFooter->setObjectName(QStringLiteral("labFooter"));

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("付款方式明细"), this));
    outer->addLayout(makeFilterRows());
    outer->addWidget(DBGridEh3, 1);
    outer->addWidget(labFooter);

    // Filter changes run the query quietly, without telling a refusal. While m_ready is still
    // false these calls do nothing.
    loadFilters(Fdm->ADOCon, [this] { runQuery(false); });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFfkfsmx::RzBitBtn2Click);

    ui::installFormKeys(this);
    m_ready = true;
    // The grid is filled once on opening, again without telling a refusal.
    runQuery(false);
}

bool TFfkfsmx::RzBitBtn1Click()
{
    return runQuery(true);
}

bool TFfkfsmx::runQuery(bool tellRefusal)
{
    if (!m_ready)
        return false;
    if (!allowed(queries::kRightPayments, tellRefusal, m_payments, labFooter))
        return false;
    ui::WaitCursor busy;
    queries::PaymentFilter f;
    readFilters(f);
    // On a failed fill the footer is cleared rather than left showing totals of earlier rows.
    if (!querygrid::fill(Fdm->ADOCon, m_payments, queries::paymentQuery(Fdm->ADOCon, f))) {
        labFooter->clear();
        return false;
    }
    labFooter->setText(QStringLiteral("合计 %1条    付款金额：%2")
                           .arg(m_payments->rowCount())
                           .arg(m_payments->sum(QStringLiteral("fkje")).toString()));
    return true;
}

void TFfkfsmx::RzBitBtn2Click()
{
    exportGrid(queries::kRightPayments, DBGridEh3, 0);
}
