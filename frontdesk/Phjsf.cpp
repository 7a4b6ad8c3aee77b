/*
 * Runs the pricing-and-charging screen: choose a client and a doctor, add item lines to the
 * client's pending charges, delete them and open checkout. Sess().CurrentPatient holds the client
 * id and doctor code that every load, add, delete and checkout reads, while m_clientName and
 * m_doctorName feed the labels and the title. Item searches fill m_all for an empty box and
 * m_found otherwise, each shown through a PricingItemList; after an add, the empty-box list is
 * patched in place and marked kept, and readKeptList reads it again before keys act on it. Pop-up
 * page 0 serves clients and page 1 doctors.
 */
#include "frontdesk/Phjsf.h"

#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/RightNames.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "model/CategoryTree.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "model/StockQuantity.h"
#include "frontdesk/Checkout.h"
#include "frontdesk/Pkcxxxz.h"
#include "frontdesk/Psfxmtj.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/ListGrid.h"
#include "platform/ui/TreeNodes.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These rights are checked when applyRights enables the buttons and again inside each action,
// because double-clicks and Enter reach the same actions without the buttons.
const QString kRightAdd = rights::kAddLine;
const QString kRightDelete = rights::kDeleteLine;
const QString kRightCheckout = rights::kCheckout;

// Titles go to columns in order; extra titles or extra columns are skipped, so a query with fewer
// columns than titles still works.
void setHeaders(QSqlQueryModel* m, const QStringList& titles)
{
    for (int i = 0; i < titles.size() && i < m->columnCount(); ++i)
        m->setHeaderData(i, Qt::Horizontal, titles[i]);
}

// Read-only grids where the current index selects one whole row; the row-number header is hidden.
QTableView* makeGrid(QWidget* parent, const QString& name, QAbstractItemModel* model)
{
    auto* g = new QTableView(parent);
    g->setObjectName(name);
    g->setModel(model);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    return g;
}

using formparts::button;

// A column name the record lacks gives an invalid value, which becomes an empty string.
QString cell(const QSqlQueryModel* m, int row, const QString& column)
{
    return m->record(row).value(column).toString().trimmed();
}

using ui::WaitCursor;

} // namespace

// The items the screen picks from: the rows of an item search, in its order. The list of the
// empty item box is kept while the box holds a text, and a line added changes it in place (the
// item's stock here, its use count and so its place in the order; an item without stock left
// leaves it), so that emptying the box after an add needs no read of the whole list.
class PricingItemList : public QAbstractTableModel {
public:
    // m_rows maps each shown position to a source row; resets and appended rows of m_src are
    // forwarded below, so views of this list see the same changes in step.
    PricingItemList(QSqlQueryModel* source, QObject* parent) : QAbstractTableModel(parent), m_src(source)
    {
        // The search reads its rows afresh: the list follows them, as read.
        connect(m_src, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        // A reset drops every patch: the order becomes the search's order again, added stock and
        // uses go back to none, and the code index is rebuilt on the next lineAdded. Columns are
        // found by name, so the patches do not depend on the query's column order.
        connect(m_src, &QAbstractItemModel::modelReset, this, [this] {
            m_rows.clear();
            for (int r = 0; r < m_src->rowCount(); ++r)
                m_rows << r;
            m_stock.clear();
            m_uses.clear();
            m_rowOf.clear();
            const QSqlRecord columns = m_src->record();
            m_codeColumn = columns.indexOf(QStringLiteral("Proid"));
            m_stockColumn = columns.indexOf(QStringLiteral("zsl"));
            m_usesColumn = columns.indexOf(QStringLiteral("Usesl"));
            endResetModel();
        });
        // Appended source rows are always announced at the end of this list, because m_rows only
        // appends. Example: with 3 rows removed from 256, the source adding rows 256 to 511 is
        // announced here as positions 253 to 508.
        connect(m_src, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int last) {
            beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size()) + last - first);
        });
        connect(m_src, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            for (int r = first; r <= last; ++r)
                m_rows << r;
            // The code index is dropped because the new rows bring codes it lacks; lineAdded
            // rebuilds it when next called.
            m_rowOf.clear();
            endInsertRows();
        });
        connect(m_src, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    }

    // A position outside m_rows asks the source for row -1, which gives the column names without
    // values.
    QSqlRecord record(int row) const { return m_src->record(m_rows.value(row, -1)); }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_src->columnCount();
    }
    // Stock cells of rows patched by lineAdded show the patched value; every other cell and role
    // is read from the source row.
    QVariant data(const QModelIndex& at, int role) const override
    {
        if (!at.isValid() || at.row() >= m_rows.size())
            return QVariant();
        const int row = m_rows[at.row()];
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && at.column() == m_stockColumn)
            if (const auto it = m_stock.constFind(row); it != m_stock.cend())
                return *it;
        return m_src->data(m_src->index(row, at.column()), role);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        return o == Qt::Horizontal ? m_src->headerData(section, o, role) : QAbstractTableModel::headerData(section, o, role);
    }

    // A line of `item` was added: `stockLeft` of it here now (a stock-kept item without stock
    // leaves the list) and one use more. False when the item is not among the rows.
    bool lineAdded(const pricing::Item& item, double stockLeft)
    {
        // The index covers every source row, including rows already removed from m_rows, so an
        // item that left the list is told apart from one the search never read. With duplicate
        // codes the last source row wins.
        if (m_rowOf.isEmpty())
            for (int r = 0; r < m_src->rowCount(); ++r)
                m_rowOf.insert(codeOf(r), r);
        const auto found = m_rowOf.constFind(item.code);
        if (found == m_rowOf.cend())
            return false;
        const int row = *found;
        int at = int(m_rows.indexOf(row));
        if (at < 0)
            return false; // left the list before: without stock when it was last seen
        // The use is counted before the stock test, so usesOf stays right for a row whatever
        // happens to it below.
        ++m_uses[row];
        // Only stock-kept items can leave the list or get a patched stock; others only move by
        // their use count.
        if (item.stockKept) {
            if (stockLeft <= 0) {
                beginRemoveRows(QModelIndex(), at, at);
                m_rows.removeAt(at);
                endRemoveRows();
                return true;
            }
            m_stock.insert(row, stockLeft);
            const QModelIndex cellAt = index(at, m_stockColumn);
            emit dataChanged(cellAt, cellAt);
        }
        // Most used first, then by code: the search's own order, which the rows above keep.
        const int uses = usesOf(row);
        // Searches only the rows above, since a use count that grows can only move the row up.
        // Example: rows above with uses 9, 5 (code A) and 2, and this item now at 5 with code B:
        // the test holds for 9 and for 5/A and fails for 2, so to is 2 and the row moves to just
        // below A.
        const auto above = std::partition_point(m_rows.cbegin(), m_rows.cbegin() + at, [&](int r) {
            const int u = usesOf(r);
            return u > uses || (u == uses && codeOf(r) < item.code);
        });
        const int to = int(above - m_rows.cbegin());
        // Skipped when the row is already in place, since beginMoveRows refuses a move onto the
        // row's own position.
        if (to != at) {
            beginMoveRows(QModelIndex(), at, at, QModelIndex(), to);
            m_rows.move(at, to);
            endMoveRows();
        }
        return true;
    }

private:
    // Codes are trimmed, so a padded value in the column still matches a trimmed code.
    QString codeOf(int row) const { return m_src->data(m_src->index(row, m_codeColumn)).toString().trimmed(); }
    // The count read by the search plus the uses added here since the last reset.
    int usesOf(int row) const { return m_src->data(m_src->index(row, m_usesColumn)).toInt() + m_uses.value(row); }

    QSqlQueryModel* m_src;
    QList<int> m_rows;            // rows of the search, in the order shown
    QHash<int, double> m_stock;   // stock here after the lines added since the search
    QHash<int, int> m_uses;       // uses added since the search
    QHash<QString, int> m_rowOf;  // row of each item code, made when first needed
    int m_codeColumn = -1, m_stockColumn = -1, m_usesColumn = -1;
};

TFhjsf::TFhjsf(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFhjsf"));
    setWindowTitle(QStringLiteral("划价收费"));
    // The screen opens maximized.
    setWindowState(windowState() | Qt::WindowMaximized);
    m_pending = new QSqlQueryModel(this);
    // The pending lines as every list shows them: date-times and money in one form on both engines.
    m_pendingRows = new ListGridProxy(
        m_pending,
        {{QStringLiteral("xmmc"), QStringLiteral("项目名称")},
         {QStringLiteral("xsdj"), QStringLiteral("折前价"), ListColumn::Money},
         {QStringLiteral("dzbl"), QStringLiteral("折扣")},
         {QStringLiteral("xssl"), QStringLiteral("数量")},
         {QStringLiteral("xsdw"), QStringLiteral("单位")},
         {QStringLiteral("xfje"), QStringLiteral("金额"), ListColumn::Money},
         {QStringLiteral("Users"), QStringLiteral("操作员")},
         {QStringLiteral("xfsj"), QStringLiteral("录单时间"), ListColumn::DateTime},
         {QStringLiteral("ysgh"), QStringLiteral("医师")},
         {QStringLiteral("fth"), QStringLiteral("处方号")},
         {QStringLiteral("xfjc"), QStringLiteral("备注")}},
        this);
    // Each query model has its own list: m_all always holds the empty-box search and m_found any
    // text search, so typing a search does not throw away the patched empty-box list.
    m_found = new QSqlQueryModel(this);
    m_all = new QSqlQueryModel(this);
    m_foundList = new PricingItemList(m_found, this);
    m_allList = new PricingItemList(m_all, this);
    // The grid starts on the empty-box list; showItems swaps the models later.
    m_items = m_allList;
    m_clients = new QSqlQueryModel(this);
    m_doctors = new QSqlQueryModel(this);
    // The form must exist before the branch below, which writes to labxm and labys.
    buildForm();

    // Without a preset client the screen opens on the walk-in client and the configured doctor.
    if (!Sess().PricingClientPreset) {
        ResetToWalkIn();
        LoadPendingLines(chargeline::kWalkInId, QString(), chargeline::kWalkInName);
    } else {
        // The opener (record save, vaccination, grooming) has chosen the client.
        const QString id = Sess().CurrentPatient.ClientId;
        QString name = Sess().CurrentPatient.OwnerName;
        // An empty name in the session is looked up from the client record by its id.
        if (name.isEmpty())
            pricing::findClient(Fdm->ADOCon, id, &name);
        QString doctor;
        // The doctor's name is taken only when the code is found; otherwise m_doctorName is left
        // as it was.
        if (pricing::findDoctor(Fdm->ADOCon, Sess().CurrentPatient.DoctorCode, &doctor))
            m_doctorName = doctor;
        labys->setText(m_doctorName);
        LoadPendingLines(id, QString(), name);
        // Called after LoadPendingLines, which sets the m_clientName the title shows.
        updateCaption(true);
    }

    // What the screen shows first: the category tree, every item, and what the rights allow.
    m_root = new QTreeWidgetItem(cptree);
    m_root->setText(0, QStringLiteral("项目分类"));
    // The root carries node data like the loaded nodes, though currentKind treats the root as no
    // kind.
    m_root->setData(0, Qt::UserRole, QStringList{QStringLiteral("YPFL"), QStringLiteral("项目分类"), QStringLiteral("0")});
    LoadProductKindTree(cptree, m_root, Fdm->ADOCon, QStringLiteral("YPFL"));
    cptree->expandAll();
    // An empty search fills m_all, shows m_allList and records that it was read for no kind.
    SearchItems(QString(), QString());
    applyRights();

    ui::installFormKeys(this);
    // Installed after the shared key filter, so these fields see their keys first.
    for (QWidget* w : {static_cast<QWidget*>(RzEdit1), static_cast<QWidget*>(RzEdit4), static_cast<QWidget*>(RzEdit2),
                       static_cast<QWidget*>(RzEdit3), static_cast<QWidget*>(DBGridEh2),
                       static_cast<QWidget*>(DBGridEh4), static_cast<QWidget*>(DBGridEh5)})
        w->installEventFilter(this);
    // The operator starts in the item search box.
    RzEdit2->setFocus();
}

void TFhjsf::buildForm()
{
    // Top: search mode, client and doctor fields, the buttons, the current client and doctor.
    RzCheckBox1 = new QCheckBox(QStringLiteral("所输所得模式"), this);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    // With 所输所得模式 on, each change in the client or doctor field opens the pop-up and searches;
    // with it off, searching waits for Enter, a double-click or a browse button.
    RzCheckBox1->setChecked(true);
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit4 = new QLineEdit(this);
    RzEdit4->setObjectName(QStringLiteral("RzEdit4"));
    RzBitBtn1 = button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("浏览客户"));
    RzBitBtn2 = button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("浏览医师"));
    RzBitBtn10 = button(this, QStringLiteral("RzBitBtn10"), QStringLiteral("删除"));
    RzBitBtn4 = button(this, QStringLiteral("RzBitBtn4"), QStringLiteral("结账[F6]"));
    RzBitBtn5 = button(this, QStringLiteral("RzBitBtn5"), QStringLiteral("关闭"));
    labxm = new QLabel(this);
    labxm->setObjectName(QStringLiteral("labxm"));
    labys = new QLabel(this);
    labys->setObjectName(QStringLiteral("labys"));

    auto* search = new QGridLayout;
    search->addWidget(RzCheckBox1, 0, 0, 1, 3);
    search->addWidget(new QLabel(QStringLiteral("输客户名或拼音码后回车[F2]"), this), 1, 0);
    search->addWidget(RzEdit1, 1, 1);
    search->addWidget(RzBitBtn1, 1, 2);
    search->addWidget(new QLabel(QStringLiteral("输医师名或拼音码后回车[F2]"), this), 2, 0);
    search->addWidget(RzEdit4, 2, 1);
    search->addWidget(RzBitBtn2, 2, 2);
    auto* current = new QGroupBox(QStringLiteral("当前收费客户及医师"), this);
    current->setObjectName(QStringLiteral("RzGroupBox1"));
    auto* cur = new QGridLayout(current);
    cur->addWidget(new QLabel(QStringLiteral("客户姓名:"), current), 0, 0);
    cur->addWidget(labxm, 0, 1);
    cur->addWidget(new QLabel(QStringLiteral("主治医师:"), current), 1, 0);
    cur->addWidget(labys, 1, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(search);
    top->addWidget(RzBitBtn10);
    top->addWidget(RzBitBtn4);
    top->addWidget(RzBitBtn5);
    top->addWidget(current, 1);

    // Pending lines with their totals.
    DBGridEh1 = makeGrid(this, QStringLiteral("DBGridEh1"), m_pendingRows);
    labFooter = new QLabel(this);
    labFooter->setObjectName(QStringLiteral("labFooter"));
    auto* pendingBox = new QWidget(this);
    auto* pl = new QVBoxLayout(pendingBox);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(DBGridEh1, 1);
    pl->addWidget(labFooter);

    // Items: search, quantity, the add button, the list and the category tree below it.
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    // The quantity starts at 1 and is read as typed when a line is added.
    RzEdit3 = new QLineEdit(QStringLiteral("1"), this);
    RzEdit3->setObjectName(QStringLiteral("RzEdit3"));
    labdw = new QLabel(this);
    labdw->setObjectName(QStringLiteral("labdw"));
    RzBitBtn6 = button(this, QStringLiteral("RzBitBtn6"), QStringLiteral("添加[F7]"));
    DBGridEh2 = makeGrid(this, QStringLiteral("DBGridEh2"), m_items);
    cptree = new QTreeWidget(this);
    cptree->setObjectName(QStringLiteral("cptree"));
    cptree->setHeaderHidden(true);
    auto* itemBar = new QHBoxLayout;
    itemBar->addWidget(new QLabel(QStringLiteral("输入项目名称或名称拼音码进行检索"), this));
    itemBar->addWidget(RzEdit2, 2);
    itemBar->addWidget(new QLabel(QStringLiteral("数量"), this));
    itemBar->addWidget(RzEdit3);
    itemBar->addWidget(labdw);
    itemBar->addWidget(RzBitBtn6);
    auto* itemSplit = new QSplitter(Qt::Vertical, this);
    itemSplit->setObjectName(QStringLiteral("RzSizePanel1"));
    itemSplit->addWidget(DBGridEh2);
    itemSplit->addWidget(cptree);
    itemSplit->setSizes({1, 0}); // the tree panel starts closed
    auto* itemBox = new QWidget(this);
    auto* il = new QVBoxLayout(itemBox);
    il->setContentsMargins(0, 0, 0, 0);
    il->addLayout(itemBar);
    il->addWidget(itemSplit, 1);

    auto* main = new QSplitter(Qt::Vertical, this);
    main->addWidget(pendingBox);
    main->addWidget(itemBox);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(main, 1);

    // The pop-up with its two pages, over the window.
    RzPageControl1 = new QStackedWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    auto makePage = [this](const QString& name, QTableView* grid, QPushButton* ok, QPushButton* close) {
        auto* page = new QWidget(RzPageControl1);
        page->setObjectName(name);
        auto* l = new QVBoxLayout(page);
        l->addWidget(grid, 1);
        auto* b = new QHBoxLayout;
        b->addStretch();
        b->addWidget(ok);
        b->addWidget(close);
        l->addLayout(b);
        RzPageControl1->addWidget(page);
    };
    DBGridEh4 = makeGrid(this, QStringLiteral("DBGridEh4"), m_clients);
    DBGridEh5 = makeGrid(this, QStringLiteral("DBGridEh5"), m_doctors);
    RzBitBtn3 = button(this, QStringLiteral("RzBitBtn3"), QStringLiteral("确定"));
    RzBitBtn9 = button(this, QStringLiteral("RzBitBtn9"), QStringLiteral("关闭"));
    RzBitBtn12 = button(this, QStringLiteral("RzBitBtn12"), QStringLiteral("确定"));
    RzBitBtn13 = button(this, QStringLiteral("RzBitBtn13"), QStringLiteral("关闭"));
    makePage(QStringLiteral("TabSheet1"), DBGridEh4, RzBitBtn3, RzBitBtn9);
    makePage(QStringLiteral("TabSheet2"), DBGridEh5, RzBitBtn12, RzBitBtn13);
    QWidget::setTabOrder(DBGridEh4, RzBitBtn3);
    QWidget::setTabOrder(RzBitBtn3, RzBitBtn9);
    QWidget::setTabOrder(DBGridEh5, RzBitBtn12);
    QWidget::setTabOrder(RzBitBtn12, RzBitBtn13);
    // Placed by a fixed geometry rather than a layout, so it floats over the main layout;
    // showPopup raises it above the other children.
    RzPageControl1->setGeometry(177, 68, 620, 320);
    RzPageControl1->setAutoFillBackground(true);
    RzPageControl1->hide();

    // Wiring.
    connect(RzEdit1, &QLineEdit::textChanged, this, [this] {
        if (RzCheckBox1->isChecked()) {
            showPopup(0);
            FindClientOrDoctor(RzEdit1->text());
        }
    });
    connect(RzEdit4, &QLineEdit::textChanged, this, [this] {
        if (RzCheckBox1->isChecked()) {
            showPopup(1);
            FindClientOrDoctor(RzEdit4->text());
        }
    });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { browse(0); });
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { browse(1); });
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFhjsf::pickClient);
    connect(RzBitBtn12, &QPushButton::clicked, this, &TFhjsf::pickDoctor);
    connect(RzBitBtn9, &QPushButton::clicked, this, &TFhjsf::hidePopup);
    connect(RzBitBtn13, &QPushButton::clicked, this, &TFhjsf::hidePopup);
    connect(DBGridEh4, &QTableView::doubleClicked, this, &TFhjsf::pickClient);
    connect(DBGridEh5, &QTableView::doubleClicked, this, &TFhjsf::pickDoctor);
    // Each change of the item text searches again; clearing the box by hand reads the empty-box
    // list afresh, unlike the cleared box after an add.
    connect(RzEdit2, &QLineEdit::textChanged, this, &TFhjsf::itemTextChanged);
    connect(cptree, &QTreeWidget::currentItemChanged, this, &TFhjsf::treeChanged);
    // A double-click on an item adds it, with the same right check as the button.
    connect(DBGridEh2, &QTableView::doubleClicked, this, &TFhjsf::AddCurrentItem);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFhjsf::AddCurrentItem);
    connect(RzBitBtn10, &QPushButton::clicked, this, &TFhjsf::DeleteCurrentLine);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFhjsf::Checkout);
    connect(RzBitBtn5, &QPushButton::clicked, this, &QDialog::close);
}

QString TFhjsf::msgNoRight() { return QStringLiteral("没有该操作的权限！"); }

// The id and code are kept in the session; the names are kept by this screen.
QString TFhjsf::ClientId() const { return Sess().CurrentPatient.ClientId; }
QString TFhjsf::ClientName() const { return m_clientName; }
QString TFhjsf::DoctorCode() const { return Sess().CurrentPatient.DoctorCode; }
QString TFhjsf::DoctorName() const { return m_doctorName; }

// Only enables the buttons; each action checks its right again when it runs.
void TFhjsf::applyRights()
{
    const Rights& r = Sess().Rights;
    RzBitBtn4->setEnabled(r.has(kRightCheckout));
    RzBitBtn10->setEnabled(r.has(kRightDelete));
    RzBitBtn6->setEnabled(r.has(kRightAdd));
}

// The title reads 划价收费, the client's name, its id in brackets when withClientId is true, then 医师：
// with the doctor's name and code in brackets, empty or not.
void TFhjsf::updateCaption(bool withClientId)
{
    QString c = QStringLiteral("划价收费 ") + m_clientName;
    if (withClientId)
        c += QLatin1Char('[') + Sess().CurrentPatient.ClientId + QLatin1Char(']');
    c += QStringLiteral("  医师：") + m_doctorName + QLatin1Char('[') + Sess().CurrentPatient.DoctorCode + QLatin1Char(']');
    setWindowTitle(c);
}

// Puts the session on the walk-in client and the doctor whose code the settings key cfg::YSGH
// holds, "000" when unset. If that doctor is not found, the doctor is cleared and the title is not
// updated.
void TFhjsf::ResetToWalkIn()
{
    Sess().CurrentPatient.ClientId = chargeline::kWalkInId;
    m_clientName = chargeline::kWalkInName;
    labxm->setText(m_clientName);
    Sess().CurrentPatient.PetName = QStringLiteral("无");
    const QString code = Fdm->SettingsFile->readString(cfg::YSGH, QStringLiteral("000"));
    QString name;
    if (pricing::findDoctor(Fdm->ADOCon, code, &name)) {
        Sess().CurrentPatient.DoctorCode = code;
        m_doctorName = name;
        labys->setText(name);
        updateCaption(true);
    } else {
        Sess().CurrentPatient.DoctorCode.clear();
        m_doctorName.clear();
        labys->clear();
    }
}

void TFhjsf::LoadPendingLines(const QString& clientId, const QString&, const QString& clientName)
{
    m_clientName = clientName;
    labxm->setText(clientName);
    // Counting loads lets Checkout tell that something reloaded the screen while the checkout
    // window was open.
    ++m_pendingLoads;
    ChargeLines(DeskContext::current()).loadPendingModel(m_pending, clientId);
    // The proxy's column setup is applied to the grid again after each reload of the model.
    m_pendingRows->applyTo(DBGridEh1);
    // The first line becomes current, so delete has a row to act on.
    if (m_pending->rowCount() > 0)
        DBGridEh1->setCurrentIndex(m_pendingRows->index(0, 0));
    updateFooter();
}

// Sums every pending row: quantities as doubles shown with two decimals, amounts as Money.
// Example: lines of 2 and 0.5 with amounts 30.00 and 12.50 show 信息2项, 数量：2.50 and 42.50 as Money
// formats it.
void TFhjsf::updateFooter()
{
    double quantity = 0;
    Money amount;
    for (int r = 0; r < m_pending->rowCount(); ++r) {
        const QSqlRecord rec = m_pending->record(r);
        quantity += rec.value(QStringLiteral("xssl")).toDouble();
        amount += Money::fromVariant(rec.value(QStringLiteral("xfje")));
    }
    labFooter->setText(QStringLiteral("信息%1项    数量：%2    金额：%3")
                           .arg(m_pending->rowCount())
                           .arg(QString::number(quantity, 'f', 2), amount.toString()));
}

// The pop-up has no place in a layout, so it is raised above the other children each time it is
// shown.
void TFhjsf::showPopup(int page)
{
    RzPageControl1->setCurrentIndex(page);
    RzPageControl1->show();
    RzPageControl1->raise();
}

void TFhjsf::browse(int page)
{
    // Searches with the field's current text, which may be empty.
    showPopup(page);
    QLineEdit* field = page == 0 ? RzEdit1 : RzEdit4;
    FindClientOrDoctor(field->text());
    // The keyboard goes where the operator goes on: the list to choose from, or the field to
    // type a name into when nothing was found.
    QTableView* grid = page == 0 ? DBGridEh4 : DBGridEh5;
    if (grid->model()->rowCount() > 0)
        grid->setFocus(Qt::OtherFocusReason);
    else
        field->setFocus(Qt::OtherFocusReason);
}

void TFhjsf::hidePopup()
{
    // The page index is read before hiding, so focus returns to that page's field; focus outside
    // the pop-up is left where it is.
    QWidget* focused = focusWidget();
    const bool hadKeyboard = focused && RzPageControl1->isAncestorOf(focused);
    const int page = RzPageControl1->currentIndex();
    RzPageControl1->hide();
    // The keyboard goes back to the field the pop-up belongs to, not to the next control in line.
    if (hadKeyboard)
        (page == 0 ? RzEdit1 : RzEdit4)->setFocus(Qt::OtherFocusReason);
}

// The page shown decides which search runs, so callers set the page with showPopup first.
void TFhjsf::FindClientOrDoctor(const QString& text)
{
    if (RzPageControl1->currentIndex() == 0) {
        pricing::searchClients(Fdm->ADOCon, m_clients, text);
        setHeaders(m_clients, {QStringLiteral("客户编号"), QStringLiteral("卡自编号"), QStringLiteral("姓名"),
                               QStringLiteral("性别"), QStringLiteral("固话"), QStringLiteral("手机"),
                               QStringLiteral("地址")});
        // The id column is hidden and the first visible column becomes current; pickClient reads
        // the id by column name instead.
        DBGridEh4->setColumnHidden(0, true);
        if (m_clients->rowCount() > 0)
            DBGridEh4->setCurrentIndex(m_clients->index(0, 1));
    } else {
        pricing::searchDoctors(Fdm->ADOCon, m_doctors, text);
        setHeaders(m_doctors, {QStringLiteral("医师工号"), QStringLiteral("医师姓名")});
        if (m_doctors->rowCount() > 0)
            DBGridEh5->setCurrentIndex(m_doctors->index(0, 0));
    }
}

void TFhjsf::pickClient()
{
    if (m_clients->rowCount() == 0)
        return;
    // With no valid current index, the first row is taken.
    const int row = DBGridEh4->currentIndex().isValid() ? DBGridEh4->currentIndex().row() : 0;
    const QString id = cell(m_clients, row, QStringLiteral("Empid"));
    const QString name = cell(m_clients, row, QStringLiteral("Empname"));
    Sess().CurrentPatient.ClientId = id;
    // Any chosen client gets the pet name 无, as the walk-in client does.
    Sess().CurrentPatient.PetName = QStringLiteral("无");
    m_clientName = name;
    labxm->setText(name);
    // The title is shown without the client id here.
    updateCaption(false);
    hidePopup();
    LoadPendingLines(id, QString(), name);
}

void TFhjsf::pickDoctor()
{
    if (m_doctors->rowCount() == 0)
        return;
    // With no valid current index, the first doctor is taken.
    const int row = DBGridEh5->currentIndex().isValid() ? DBGridEh5->currentIndex().row() : 0;
    m_doctorName = cell(m_doctors, row, QStringLiteral("ygxm"));
    Sess().CurrentPatient.DoctorCode = cell(m_doctors, row, QStringLiteral("yggh"));
    labys->setText(m_doctorName);
    updateCaption(true);
    hidePopup();
}

// No current node, or the root, means no kind filter and gives an empty string; otherwise the
// first element of the node's data is the kind.
QString TFhjsf::currentKind() const
{
    QTreeWidgetItem* n = cptree->currentItem();
    if (!n || n == m_root)
        return QString();
    const QStringList d = ui::NodeData(n);
    return d.isEmpty() ? QString() : d.first();
}

void TFhjsf::SearchItems(const QString& text, const QString& kind)
{
    // The empty box's list is read into its own rows and kept there for its branch.
    const bool all = text.trimmed().isEmpty();
    // Example: a text of spaces trims to empty, so m_all is read with kind K, m_allKind becomes K
    // and any patches are dropped by the model reset. The text is passed on as given.
    QSqlQueryModel* rows = all ? m_all : m_found;
    pricing::searchItems(Fdm->ADOCon, rows, text, kind, Sess().StoreCode);
    setHeaders(rows, {QStringLiteral("编码"), QStringLiteral("项目名称"), QStringLiteral("销售价"), QStringLiteral("单位"),
                      QStringLiteral("库存"), QStringLiteral("规格"), QStringLiteral("厂家")});
    if (all) {
        m_allRead = true;
        m_allKind = kind;
        // Not kept: the list matches a plain read of the database again.
        m_allKept = false;
    }
    showItems(all ? m_allList : m_foundList);
}

void TFhjsf::showItems(PricingItemList* list)
{
    // setModel does not delete the view's previous selection model, so it is deleted here.
    if (DBGridEh2->model() != list) {
        QItemSelectionModel* before = DBGridEh2->selectionModel();
        DBGridEh2->setModel(list);
        delete before;
    }
    m_items = list;
    for (int c = 0; c < list->columnCount(); ++c)
        DBGridEh2->setColumnHidden(c, c >= 7);
    if (list->rowCount() > 0)
        DBGridEh2->setCurrentIndex(list->index(0, 0));
    // The unit label shows the first row's degree value, not the current row's.
    labdw->setText(list->rowCount() > 0 ? list->record(0).value(QStringLiteral("degree")).toString().trimmed() : QString());
}

void TFhjsf::showEmptyBoxAfterAdd(const pricing::Item& item, double stockLeft)
{
    {
        // Clearing with signals blocked keeps itemTextChanged from reading the whole list again.
        const QSignalBlocker quiet(RzEdit2);
        RzEdit2->clear();
    }
    const QString kind = currentKind();
    // The kept list is patched only when it was read for the same tree kind and lineAdded finds
    // the item among its rows; every other case runs a fresh empty-box search.
    if (m_allRead && m_allKind == kind && m_allList->lineAdded(item, stockLeft)) {
        showItems(m_allList);
        // Marks the list as differing from a plain read, so readKeptList reads it again before
        // keys act on it.
        m_allKept = true;
        return;
    }
    // The list kept is of another branch, or the item has come into it since it was read.
    SearchItems(QString(), kind);
}

void TFhjsf::readKeptList()
{
    // Only a patched empty-box list that is currently shown is read again; text searches and
    // unpatched lists are left alone. The fresh read also makes the first row current again.
    if (m_items == m_allList && m_allKept)
        SearchItems(QString(), currentKind());
}

void TFhjsf::itemTextChanged() { SearchItems(RzEdit2->text().trimmed(), currentKind()); }

void TFhjsf::treeChanged()
{
    if (!m_root)
        return; // still building the tree
    SearchItems(RzEdit2->text().trimmed(), currentKind());
}

// Returns -1 for an empty list, and row 0 when no index is current.
int TFhjsf::currentItemRow() const
{
    if (m_items->rowCount() == 0)
        return -1;
    const QModelIndex i = DBGridEh2->currentIndex();
    return i.isValid() ? i.row() : 0;
}

bool TFhjsf::AddChargeLine(const QString& itemCode, const QString& quantity, const QString& lineKind,
                           const QString& petName, const QString& unitRatio, const QString& baseQuantity,
                           const QString& baseUnit, const QString& prescriptionNo, const QString& caseNo,
                           const QString& nurseCode, const QString& doctorCode, const QString& batchId,
                           const QString& unitPrice, const QString& saleUnit)
{
    NewChargeLine l;
    l.itemCode = itemCode;
    l.quantity = quantity;
    l.kind = lineKind;
    l.petName = petName;
    l.unitRatio = unitRatio;
    l.baseQuantity = baseQuantity;
    l.baseUnit = baseUnit;
    l.prescriptionNo = prescriptionNo;
    l.caseNo = caseNo;
    l.nurseCode = nurseCode;
    l.doctorCode = doctorCode;
    // A blank batch id becomes "-1", the value AddCurrentItem drafts for a line without a batch.
    l.batchId = batchId.trimmed().isEmpty() ? QStringLiteral("-1") : batchId;
    l.unitPrice = unitPrice;
    l.saleUnit = saleUnit;
    l.clientId = Sess().CurrentPatient.ClientId;
    l.clientName = m_clientName;
    l.operatorCode = Sess().OperatorCode;
    const ChargeLineResult r = ChargeLines(DeskContext::current()).addLine(l);
    // The message is kept for the caller to show when the add fails.
    m_lastMessage = r.message;
    return r.ok;
}

void TFhjsf::AddCurrentItem()
{
    if (!Sess().Rights.has(kRightAdd)) {
        ui::ShowInfo(msgNoRight());
        return;
    }
    const int row = currentItemRow();
    if (row < 0)
        return;
    Session& s = Sess();
    // The item, the uses the client's packages cover and its batches here, in one read.
    pricing::ItemToAdd known;
    // The item code is read from the Proid column by name, whatever columns the grid shows.
    const QString code = m_items->record(row).value(QStringLiteral("Proid")).toString().trimmed();
    // A failed read stops the add with the generic add-failed message.
    if (!pricing::readItemToAdd(Fdm->ADOCon, code, s.CurrentPatient.ClientId, s.StoreCode, &known)) {
        ui::ShowInfo(ChargeLines::msgAddFailed());
        return;
    }
    const pricing::Item& item = known.item;
    const QList<pricing::Batch>& batches = known.batches;
    ChargeLineDraftState& d = s.ChargeLineDraft;
    // Starts true, so paths that open no dialog go on to write; each path that opens a dialog sets
    // it false first, and going on then depends on the value the dialog leaves in it.
    s.DialogResultFlag = true;
    // The draft lives in the session; its fields after any dialog are what gets written.
    d = ChargeLineDraftState();
    d.ItemCode = item.code;
    d.BatchId = QStringLiteral("-1");
    // The quantity is taken as typed and also used as the base quantity, with ratio 1 and the base
    // unit as the sale unit.
    d.Quantity = RzEdit3->text().trimmed();
    d.BaseQuantity = d.Quantity;
    // The list price with four decimals, e.g. 12.5 becomes 12.5000.
    d.UnitPrice = QString::number(item.listPrice, 'f', 4);
    d.UnitRatio = QStringLiteral("1");
    d.SaleUnit = item.baseUnit;
    d.BaseUnit = item.baseUnit;
    QString kind = chargeline::kNormal;

    // A package use is tested first, so a count line is written with batch -1 and without any
    // dialog, even for a stock-kept item.
    if (known.usesLeft >= 1) {
        // Paid by the client's count package: no dialog, no batch.
        kind = chargeline::kCount;
    } else if (item.stockKept) {
        // A stock-kept item with no batch here cannot be added.
        if (batches.isEmpty()) {
            ui::ShowInfo(ChargeLines::msgNoStock());
            RzEdit2->setFocus();
            return;
        }
        // A single batch is taken directly, and the price dialog opens only when sale prices are
        // not locked; several batches always open the batch chooser, locked prices or not.
        if (batches.size() == 1) {
            d.BatchId = QString::number(batches.first().kcid);
            if (!s.LockSalePrice) {
                s.DialogResultFlag = false;
                TFsfxmtj dlg(item, true, this);
                ui::ShowModal(&dlg);
            }
        } else {
            s.DialogResultFlag = false;
            TFkcxxxz dlg(item, batches, this);
            ui::ShowModal(&dlg);
        }
    } else if (!s.LockSalePrice) {
        s.DialogResultFlag = false;
        TFsfxmtj dlg(item, false, this);
        ui::ShowModal(&dlg);
    }

    // A dialog closed without confirming ends the add with nothing written.
    if (!s.DialogResultFlag) {
        RzEdit2->setFocus();
        return;
    }
    // The right again at the moment of writing.
    if (!s.Rights.has(kRightAdd)) {
        ui::ShowInfo(msgNoRight());
        return;
    }
    // The pet name and nurse code are passed empty; the doctor comes from the session.
    if (AddChargeLine(d.ItemCode, d.Quantity, kind, QString(), d.UnitRatio, d.BaseQuantity, d.BaseUnit,
                      d.PrescriptionNo, d.CaseNo, QString(), s.CurrentPatient.DoctorCode, d.BatchId, d.UnitPrice,
                      d.SaleUnit)) {
        // What the add changed: the pending lines, and the empty box's list with the item's
        // stock here (its batches as just read, less what the line took from one of them).
        LoadPendingLines(s.CurrentPatient.ClientId, QString(), m_clientName);
        // Example: batches holding 5 and 3, and a line of 2 taken from one of them, give 8 − 2 =
        // 6. A batch id not among those read, such as -1 for a count line, or a quantity that does
        // not parse, takes nothing off.
        double stock = 0;
        for (const pricing::Batch& b : batches)
            stock += b.stock;
        double taken = 0;
        const int batch = d.BatchId.toInt();
        const bool fromBatch = std::any_of(batches.cbegin(), batches.cend(),
                                           [batch](const pricing::Batch& b) { return b.kcid == batch; });
        if (fromBatch && ChargeLines::parseQuantity(d.BaseQuantity, &taken))
            stock -= taken;
        // Rounded before lineAdded compares it with zero.
        showEmptyBoxAfterAdd(item, stock::roundQuantity(stock));
        RzEdit2->setFocus();
    } else {
        ui::ShowInfo(m_lastMessage.isEmpty() ? ChargeLines::msgAddFailed() : m_lastMessage);
        RzEdit2->setFocus();
    }
}

void TFhjsf::DeleteCurrentLine()
{
    if (!Sess().Rights.has(kRightDelete)) {
        ui::ShowInfo(msgNoRight());
        return;
    }
    if (m_pending->rowCount() == 0)
        return;
    // The proxy's current row mapped to a source row; a negative result becomes row 0.
    const int row = std::max(m_pendingRows->currentSourceRow(DBGridEh1), 0);
    const QString pkid = cell(m_pending, row, QStringLiteral("Pkid"));
    const QString name = cell(m_pending, row, QStringLiteral("xmmc"));
    // A line with a Cfid value is refused with msgFromRecord and cannot be deleted here.
    if (!cell(m_pending, row, QStringLiteral("Cfid")).isEmpty()) {
        ui::ShowInfo(ChargeLines::msgFromRecord());
        return;
    }
    if (!ui::Confirm(QStringLiteral("真的要删除") + name))
        return;
    // The line is described from the shown row and the session's client; the list is reloaded
    // whether or not the delete worked, so the grid shows what the database now holds.
    const ShownLine shown = ChargeLines::shownRow(m_pending, row, Sess().CurrentPatient.ClientId);
    const ChargeLineResult r = ChargeLines(DeskContext::current()).deleteLine(shown);
    if (!r.ok)
        ui::ShowInfo(r.message);
    LoadPendingLines(Sess().CurrentPatient.ClientId, QString(), m_clientName);
}

void TFhjsf::Checkout()
{
    if (!Sess().Rights.has(kRightCheckout)) {
        ui::ShowInfo(msgNoRight());
        return;
    }
    // The lines shown decide; the checkout window reads them afresh and says so when another
    // desk has taken them meanwhile.
    if (m_pending->rowCount() == 0) {
        ui::ShowInfo(::Checkout::msgNoLines());
        return;
    }
    const QString client = Sess().CurrentPatient.ClientId;
    // Any LoadPendingLines call made while the checkout window is open changes m_pendingLoads,
    // which is compared with this snapshot below.
    const quint64 shownBefore = m_pendingLoads;
    {
        // The wait cursor lasts only while OpenWindow runs.
        WaitCursor wait;
        OpenWindow(QStringLiteral("TFsfjz"), this);
    }
    // A settled bill has put the screen back to the walk-in client with its lines already.
    if (m_pendingLoads != shownBefore)
        return;
    const QString now = Sess().CurrentPatient.ClientId;
    // Reloads for whatever client the session now holds; a different client takes its name from
    // labxm, since m_clientName still belongs to the one shown before.
    LoadPendingLines(now, QString(), now == client ? m_clientName : labxm->text());
    // A client without pending lines left: on to the next client.
    if (now != chargeline::kWalkInId && m_pending->rowCount() == 0) {
        ResetToWalkIn();
        LoadPendingLines(chargeline::kWalkInId, QString(), chargeline::kWalkInName);
    }
}

bool TFhjsf::eventFilter(QObject* obj, QEvent* ev)
{
    // A double-click on the client or doctor field opens its page and searches, whatever the
    // search mode.
    if (ev->type() == QEvent::MouseButtonDblClick) {
        if (obj == RzEdit1 || obj == RzEdit4) {
            showPopup(obj == RzEdit1 ? 0 : 1);
            FindClientOrDoctor(static_cast<QLineEdit*>(obj)->text());
            return true;
        }
        return QDialog::eventFilter(obj, ev);
    }
    if (ev->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, ev);
    const int key = static_cast<QKeyEvent*>(ev)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool upDown = key == Qt::Key_Up || key == Qt::Key_Down;

    // Enter searches again unless live mode already shows this field's page; then one match is
    // picked at once, several move the focus into the grid, and none leaves the focus in the
    // field. The key is used up in every case.
    if ((obj == RzEdit1 || obj == RzEdit4) && enter) {
        const int page = obj == RzEdit1 ? 0 : 1;
        if (!RzCheckBox1->isChecked() || RzPageControl1->isHidden() || RzPageControl1->currentIndex() != page) {
            showPopup(page);
            FindClientOrDoctor(static_cast<QLineEdit*>(obj)->text());
        }
        QSqlQueryModel* m = page == 0 ? m_clients : m_doctors;
        if (m->rowCount() == 1)
            page == 0 ? pickClient() : pickDoctor();
        else if (m->rowCount() > 1)
            (page == 0 ? DBGridEh4 : DBGridEh5)->setFocus();
        return true;
    }
    // Enter on a pop-up grid picks its current row.
    if (obj == DBGridEh4 && enter) {
        pickClient();
        return true;
    }
    if (obj == DBGridEh5 && enter) {
        pickDoctor();
        return true;
    }
    // Keys that act on the item list act on the empty box's list as it is now.
    if ((obj == RzEdit2 || obj == RzEdit3) && (enter || upDown))
        readKeptList();
    // Enter in the search box moves on to the quantity only when items are listed; Up or Down
    // moves into the list.
    if (obj == RzEdit2) {
        if (enter) {
            if (m_items->rowCount() >= 1) {
                RzEdit3->setFocus();
                RzEdit3->selectAll();
            }
            return true;
        }
        if (upDown) {
            DBGridEh2->setFocus();
            return true;
        }
    }
    // Enter in the quantity adds at once when exactly one item is listed, otherwise moves into the
    // list, where Enter adds the current row.
    if (obj == RzEdit3) {
        if (enter) {
            if (m_items->rowCount() == 1)
                AddCurrentItem();
            else if (m_items->rowCount() > 1)
                DBGridEh2->setFocus();
            return true;
        }
        if (upDown) {
            DBGridEh2->setFocus();
            return true;
        }
    }
    if (obj == DBGridEh2 && enter) {
        AddCurrentItem();
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}
