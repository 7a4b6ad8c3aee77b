/*
 * A dialog that lists the discount plans offered today, each with a check box, and on 确认 saves the
 * ticked ones for the operator whose code sits in the hidden label labgh. The constructor builds
 * the widgets and fills the list through FormShow. RzBitBtn1Click reads the ticks back from the
 * tree, passes them to operators::setPlans, and closes the dialog only when the result is Saved.
 */
#include "system/ptjzkqx.h"

#include "core/DbFailure.h"
#include "core/Operators.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFtjzkqx::TFtjzkqx(QWidget* parent, const QString& operatorCode, const QString& operatorName) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFtjzkqx"));
    setWindowTitle(QStringLiteral("添加折扣权限"));
    resize(600, 420);

    RzLabel1 = new QLabel(QStringLiteral("操作员[") + operatorName.trimmed() + QStringLiteral("]的折扣权限，请在下面选择"),
                          this);
    RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
    // The code is kept in a hidden label so RzBitBtn1Click can read it back; it is trimmed once
    // here.
    labgh = new QLabel(operatorCode.trimmed(), this);
    labgh->setObjectName(QStringLiteral("labgh"));
    labgh->setVisible(false);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("选择"), QStringLiteral("方案编码"), QStringLiteral("方案名称")});
    ListView1->header()->resizeSection(0, 40);
    ListView1->header()->resizeSection(1, 170);
    ListView1->header()->resizeSection(2, 350);

    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确认"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("退出"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2})
        buttons->addWidget(b);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(RzLabel1);
    lay->addWidget(labgh);
    lay->addWidget(ListView1, 1);
    lay->addLayout(buttons);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFtjzkqx::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    ui::installFormKeys(this);
    // Runs last, after ListView1 exists, so the dialog opens already filled.
    FormShow();
}

void TFtjzkqx::FormShow()
{
    ListView1->clear();
    QList<operators::DiscountPlan> plans;
    // When the query fails, doneOrShown reports 查询失败！ and `plans` stays empty, so the list shows
    // no rows.
    dbfailure::doneOrShown("discount plans", QStringLiteral("查询失败！"), Fdm->ADOCon, [&] {
        plans = operators::offeredPlans(Fdm->ADOCon, Fdm->ServerNow().date());
    });
    for (const operators::DiscountPlan& p : plans) {
        // Column 0 holds no text, only the check box made user-checkable below.
        auto* item = new QTreeWidgetItem(ListView1, {QString(), p.Code, p.Name});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
}

void TFtjzkqx::RzBitBtn1Click()
{
    QList<operators::DiscountPlan> ticked;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            ticked << operators::DiscountPlan{item->text(1).trimmed(), item->text(2).trimmed()};
    }
    operators::PlanResult r = operators::PlanResult::NotFound;
    // doneOrShown returns false on a database failure after showing 操作失败！; returning here leaves
    // the dialog open for another try.
    if (!dbfailure::doneOrShown("discount plans save", QStringLiteral("操作失败！"), Fdm->ADOCon, [&] {
        r = operators::setPlans(Fdm->ADOCon, Sess().Rights, labgh->text(), ticked);
    }))
        return;
    // `r` starts as NotFound, so any result other than Saved or NoRight shows the general 操作失败！.
    if (r == operators::PlanResult::Saved)
        accept();
    else
        ui::ShowInfo(r == operators::PlanResult::NoRight ? operators::noRightText() : QStringLiteral("操作失败！"));
}
