/*
 * Builds the loss-report stock-out window and adds an optional expiry filter to its batch list. A
 * check box and a day count are inserted into the size panel's layout. Checking or unchecking the
 * box reloads the list, and so does changing the days while the box is checked. adjustFilter then
 * narrows the filter to batches expiring within those days of the server's date.
 */
#include "storeroom/PKFbs.h"

#include "core/Pdm.h"
#include "core/Session.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

TFKFbs::TFKFbs(QWidget* parent)
    : StockOutForm(parent, MovementKind::Loss, QStringLiteral("FKFbs"), QStringLiteral("库房报损"))
{
    setWindowState(windowState() | Qt::WindowMaximized);
    RzCheckBox1 = new QCheckBox(QStringLiteral("搜索"), RzSizePanel1);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    RzCheckBox1->setChecked(false);
    RzSpinEdit1 = new QSpinBox(RzSizePanel1);
    RzSpinEdit1->setObjectName(QStringLiteral("RzSpinEdit1"));
    RzSpinEdit1->setRange(-10000, 100000);
    // The session's reminder days are clamped to the spin box's range, so an out-of-range setting
    // still shows a valid value.
    RzSpinEdit1->setValue(std::clamp(Sess().ExpiryReminderDays, -10000, 100000));
    auto* row = new QHBoxLayout;
    row->addWidget(RzCheckBox1);
    row->addWidget(RzSpinEdit1);
    row->addWidget(new QLabel(QStringLiteral("天之后过期的项目"), RzSizePanel1));
    row->addStretch();
    static_cast<QBoxLayout*>(RzSizePanel1->layout())->insertLayout(1, row);

    connect(RzCheckBox1, &QCheckBox::toggled, this, &TFKFbs::LoadDocumentBatchList);
    connect(RzSpinEdit1, &QSpinBox::valueChanged, this, [this] {
        if (RzCheckBox1->isChecked())
            LoadDocumentBatchList();
    });
    finishForm(QStringLiteral("打开库存报损"));
}

void TFKFbs::adjustFilter(StockDocs::BatchFilter* f)
{
    // RzCheckBox1 is null until this constructor creates it, so a list load run before then leaves
    // the filter untouched.
    if (!RzCheckBox1 || !RzCheckBox1->isChecked())
        return;
    f->expiringWithinDays = RzSpinEdit1->value();
    f->today = Fdm->ServerNow().date();
}
