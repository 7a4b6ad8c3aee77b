/*
 * Runs the stock alert query for items by warehouse, search text, alert level and category, and
 * colours each row by comparing its stock with its limits. LevelProxy asks the window for each
 * row's colour. RowColour works that colour out through StockAlerts from the dqkc, Upweight and
 * downweight fields of the source row. The starting warehouse comes from the settings file, and
 * 查看库存 opens the current-stock window with the same search text.
 */
#include "storeroom/Pkcbj.h"

#include "core/Pdm.h"
#include "core/SettingsKeys.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"
#include "storeroom/Pdqkc.h"
#include "storeroom/StockAlerts.h"
#include "storeroom/StockQueryForm.h"
#include "core/StoreLook.h"

#include <QBrush>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

storequery::GridSpec alertSpec()
{
    return {{QStringLiteral("Proid"), QStringLiteral("编号")},
            {QStringLiteral("name"), QStringLiteral("名称")},
            {QStringLiteral("dqkc"), QStringLiteral("当前库存"), ListColumn::Quantity, 4, true},
            {QStringLiteral("degree"), QStringLiteral("单位")},
            {QStringLiteral("standard"), QStringLiteral("规格")},
            {QStringLiteral("Upweight"), QStringLiteral("库存上限"), ListColumn::Quantity, 4, true},
            {QStringLiteral("downweight"), QStringLiteral("库存下限"), ListColumn::Quantity, 4, true},
            {QStringLiteral("sccj"), QStringLiteral("生产厂家")},
            {QStringLiteral("pzwh"), QStringLiteral("批准文号")}};
}

// The list's columns, which also give each row its colour by stock and limits.
class LevelProxy : public ListGridProxy {
public:
    // Keeps a plain pointer to the window, which also owns the proxy through the parent argument,
    // so the window outlives it.
    LevelProxy(const TFkcbj* window, QSqlQueryModel* source, QObject* parent)
        : ListGridProxy(source, alertSpec(), parent), m_window(window)
    {
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the background role is intercepted: an invalid colour gives an empty QVariant, so
        // the view draws its normal background, and every other role goes to the base grid proxy.
        if (role == Qt::BackgroundRole && index.isValid()) {
            // The proxy row is mapped to the source row because RowColour reads the query model
            // directly.
            const QColor c = m_window->RowColour(mapToSource(index).row());
            return c.isValid() ? QVariant(QBrush(c)) : QVariant();
        }
        return ListGridProxy::data(index, role);
    }

private:
    const TFkcbj* m_window;
};

} // namespace

TFkcbj::TFkcbj(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFkcbj"));
    setWindowTitle(QStringLiteral("库存报警"));
    resize(1000, 640);
    setWindowState(windowState() | Qt::WindowMaximized);

    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    kcbj = new QComboBox(this);
    kcbj->setObjectName(QStringLiteral("kcbj"));
    kcbj->addItems({QStringLiteral("所有状态"), QStringLiteral("下限报警"), QStringLiteral("上限报警")});
    kcbj->setCurrentIndex(0);
    ck_com = new QComboBox(this);
    ck_com->setObjectName(QStringLiteral("ck_com"));
    using formparts::button;
    RzMenuButton2 = button(this, "RzMenuButton2", QStringLiteral("查询"));
    RzMenuButton1 = button(this, "RzMenuButton1", QStringLiteral("导出"));
    RzBitBtn1 = button(this, "RzBitBtn1", QStringLiteral("查看库存"));
    cptree = new QTreeWidget(this);
    cptree->setObjectName(QStringLiteral("cptree"));
    cptree->setHeaderHidden(true);
    cptree->setToolTip(QStringLiteral("查看更多功能请选择鼠标右键"));
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("项目搜索："), this));
    bar->addWidget(RzEdit1, 1);
    bar->addWidget(new QLabel(QStringLiteral("报警状态："), this));
    bar->addWidget(kcbj);
    bar->addWidget(new QLabel(QStringLiteral("仓库："), this));
    bar->addWidget(ck_com);
    bar->addWidget(RzMenuButton2);
    bar->addWidget(RzMenuButton1);
    bar->addWidget(RzBitBtn1);
    auto* note = new QLabel(QStringLiteral("库存项目及其子类管理那些有库存的商品；服务项目及其子类管理的无库存项目；如若要项目管理库存，"
                                           "只需把它所在的类型调整为库存项目或其子类别即可；反之为服务项目。"),
                            this);
    note->setWordWrap(true);
    auto* leftSide = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(leftSide);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(cptree, 1);
    leftLayout->addWidget(note);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(leftSide);
    split->addWidget(DBGridEh1);
    split->setStretchFactor(1, 4);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(split, 1);

    m_model = new QSqlQueryModel(this);
    m_proxy = storequery::setUpGrid(DBGridEh1, m_model, alertSpec(), new LevelProxy(this, m_model, this));

    // The warehouse the settings name by its place in the list; "所有仓库" otherwise.
    storequery::fillWarehouses(ck_com, &WarehouseCodes, QStringLiteral("所有仓库"));
    // Without a settings file, or when the stored value is 0 or past the last entry, the box stays
    // on 所有仓库 at index 0. With three warehouses the box has four entries, so stored values 1 to 3
    // pick a warehouse and 4 falls back to 0.
    const int many = Fdm->SettingsFile ? Fdm->SettingsFile->readInteger(cfg::ManyBase, 0) : 0;
    ck_com->setCurrentIndex(many >= 1 && many < ck_com->count() ? many : 0);
    storequery::fillCategoryTree(cptree);

    connect(RzMenuButton2, &QPushButton::clicked, this, &TFkcbj::RzMenuButton2Click);
    connect(RzMenuButton1, &QPushButton::clicked, this, &TFkcbj::RzMenuButton1Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFkcbj::RzBitBtn1Click);
    // The tree does not narrow the list: a click on it runs the same query again.
    connect(cptree, &QTreeWidget::itemClicked, this, &TFkcbj::RzMenuButton2Click);

    storelook::applyFontSetting(this);
    ui::installFormKeys(this);
}

QColor TFkcbj::RowColour(int sourceRow) const
{
    // Rows out of range, including -1, give an invalid colour, that is, no tint.
    if (sourceRow < 0 || sourceRow >= m_model->rowCount())
        return QColor();
    const QSqlRecord r = m_model->record(sourceRow);
    return StockAlerts::MarkColour(StockAlerts::LevelMark(r.value(QStringLiteral("dqkc")),
                                                          r.value(QStringLiteral("Upweight")),
                                                          r.value(QStringLiteral("downweight"))));
}

void TFkcbj::RzMenuButton2Click()
{
    // Box positions map to levels: 0 All, 1 Low, 2 High; any other index stays All.
    StockAlerts::Level level = StockAlerts::Level::All;
    if (kcbj->currentIndex() == 1)
        level = StockAlerts::Level::Low;
    else if (kcbj->currentIndex() == 2)
        level = StockAlerts::Level::High;
    const ui::WaitCursor wait;
    const SqlStatement s =
        StockAlerts::LevelAlert(Fdm->ADOCon, WarehouseCodes.value(ck_com->currentIndex()), RzEdit1->text(), level,
                                storequery::chosenCategory(cptree));
    storequery::showQuery(DBGridEh1, m_model, s);
}

void TFkcbj::RzMenuButton1Click() { storequery::exportShown(DBGridEh1, m_model); }

// The wait cursor is restored before the modal runs, so it covers only building the stock window,
// which fills its boxes and tree. Setting RzEdit1 there also starts its item search, because that
// edit's text change is connected to the search, unless the copied text is empty.
void TFkcbj::RzBitBtn1Click()
{
    ui::WaitCursor wait;
    TFdqkc stock(this);
    stock.RzEdit1->setText(RzEdit1->text());
    wait.restore();
    ui::ShowModal(&stock);
}
