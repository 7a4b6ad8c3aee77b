/*
 * Shows the shared item list `Fdm->ADOQcpxm` read-only, through a proxy that gives seven known
 * fields their titles in this window and hides every other column. A label below the grid shows
 * "无数据" when there is no model or no rows. Only 退出 is connected, and it closes the dialog. However
 * the dialog closes, `done` clears `Fdm->ADOQcxfx` and finishes `Fdm->ADOQpub` before closing.
 */
#include "system/Pxtgg.h"

#include "core/Pdm.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Pairs a field name of the item query with the header title this window shows for it.
struct Column {
    const char* field;
    QString title;
};

// A function-local static, so the list is built once and shared by the proxy and the constructor.
// Its order does not set the column order: columns stay in the query's order.
const QList<Column>& columns()
{
    static const QList<Column> c{{"Proid", QStringLiteral("编码")},      {"name", QStringLiteral("项目名称")},
                                 {"xsj", QStringLiteral("销售价")},      {"degree", QStringLiteral("单位")},
                                 {"zsl", QStringLiteral("库存")},        {"standard", QStringLiteral("规格")},
                                 {"sccj", QStringLiteral("厂家")}};
    return c;
}

// The shared item list under this window's titles, without touching the shared model's own.
class TitledItems : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // Only horizontal display text is renamed, and fields match without regard to case. For
        // example, a field "XSJ" matches "xsj" and shows 销售价. Unmatched fields, other roles and a
        // source that is not a QSqlQueryModel fall through to the source's own headers.
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            if (auto* m = qobject_cast<QSqlQueryModel*>(sourceModel())) {
                const QString field = m->record().fieldName(section);
                for (const Column& c : columns())
                    if (field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0)
                        return c.title;
            }
        return QIdentityProxyModel::headerData(section, o, role);
    }
};

} // namespace

TFxtgg::TFxtgg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFxtgg"));
    setWindowTitle(QStringLiteral("系统公告发布"));
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    labEmpty = new QLabel(QStringLiteral("无数据"), this);
    labEmpty->setObjectName(QStringLiteral("labEmpty"));
    labEmpty->setAlignment(Qt::AlignCenter);

    // With no `Fdm` or no item model, the grid gets no model and the empty label shows.
    QSqlQueryModel* items = Fdm ? Fdm->ADOQcpxm : nullptr;
    if (items) {
        // The proxy belongs to the dialog, so closing the dialog leaves the shared model and its
        // own headers untouched.
        auto* proxy = new TitledItems(this);
        proxy->setSourceModel(items);
        DBGridEh1->setModel(proxy);
        const QSqlRecord rec = items->record();
        // Uses the same case-insensitive rule as the header, so each shown column also has its
        // title.
        for (int col = 0; col < rec.count(); ++col) {
            bool shown = false;
            for (const Column& c : columns())
                shown = shown || rec.fieldName(col).compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0;
            DBGridEh1->setColumnHidden(col, !shown);
        }
    }
    // Set only here, from the row count at construction.
    labEmpty->setVisible(!items || items->rowCount() == 0);

    using formparts::button;
    // 发布, 修改, 删除 and 停止 have no action.
    RzBitBtn1 = button(this, "RzBitBtn1", QStringLiteral("发布"));
    RzBitBtn2 = button(this, "RzBitBtn2", QStringLiteral("修改"));
    RzBitBtn3 = button(this, "RzBitBtn3", QStringLiteral("删除"));
    RzBitBtn4 = button(this, "RzBitBtn4", QStringLiteral("停止"));
    RzBitBtn5 = button(this, "RzBitBtn5", QStringLiteral("退出"));
    connect(RzBitBtn5, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2, RzBitBtn3, RzBitBtn4})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn5);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(buttons);
    lay->addWidget(DBGridEh1, 1);
    lay->addWidget(labEmpty);
    resize(760, 480);
    ui::installFormKeys(this);
}

// Reached by 退出 through reject and by any other close.
void TFxtgg::done(int r)
{
    if (Fdm) {
        if (Fdm->ADOQcxfx)
            Fdm->ADOQcxfx->clear();
        Fdm->ADOQpub.finish();
    }
    QDialog::done(r);
}
