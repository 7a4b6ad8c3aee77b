/*
 * A client list window: a search bar filters clients into a paged grid, a tree beside it lists the
 * current client's medical records, and a preview shows the chosen record as a report. search()
 * turns the bar into a ClientList::Filter, reads the grid with the grid's selection signals
 * blocked, and puts the cursor back on the kept client or on the first row. It then calls
 * followCurrentClient once, which reloads the tree only when the client changed and previews the
 * first record. Client and record actions check a right, open another window, then search again
 * keeping the client. In ClientOnly mode the history and preview are hidden and only the tree's
 * client id is tracked.
 */
#include "clients/Pkhjbxxgl.h"

#include "clients/ClientList.h"
#include "clients/Pkhjbxx.h"
#include "core/DbFailure.h"
#include "model/PetOwners.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/db/KeysetModel.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/ListGrid.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <memory>

namespace {

// Sits at index 0 of m_levelCodes so that code indexes match the level combo's items; search()
// skips index 0, so this code is never put in a filter.
const QString kAllLevels = QStringLiteral("All");
const QString kNoRight = QStringLiteral("对不起，您没有该操作权限！");
const QString kReportName = QStringLiteral("历史病历");
// Tells header and record nodes apart in the tree; Qt::UserRole itself holds a record node's id as
// a one-element string list.
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kHeaderImage = 0;
constexpr int kRecordImage = 3;

// A list column paired with its starting width in pixels.
struct GridColumn {
    ListColumn column;
    int width;
};

// Built once; its order is the proxy's column order through listColumns(), and layoutColumns()
// applies the widths by field name.
const QList<GridColumn>& gridColumns()
{
    static const QList<GridColumn> c{
        {{QStringLiteral("Empcode"), QStringLiteral("卡自编号")}, 85},
        {{QStringLiteral("Empname"), QStringLiteral("姓名")}, 70},
        {{QStringLiteral("EmpSex"), QStringLiteral("性别")}, 35},
        {{QStringLiteral("EmpPhone"), QStringLiteral("手机")}, 110},
        {{QStringLiteral("Emptel"), QStringLiteral("固定电话")}, 117},
        {{QStringLiteral("Empdz"), QStringLiteral("联系地址")}, 184},
        {{QStringLiteral("Emply"), QStringLiteral("客户来源")}, 98},
        {{QStringLiteral("Empbz"), QStringLiteral("客户信息备注")}, 183},
        {{QStringLiteral("EmpUser"), QStringLiteral("录入者")}, 64},
        {{QStringLiteral("Empcjsj"), QStringLiteral("录入时间"), ListColumn::DateTime}, 155},
        {{QStringLiteral("Empje"), QStringLiteral("金额"), ListColumn::Money}, 80},
        {{QStringLiteral("Empjf"), QStringLiteral("积分"), ListColumn::Quantity, 2}, 64},
    };
    return c;
}

// The same columns without their widths, in the form ListGridProxy takes.
QList<ListColumn> listColumns()
{
    QList<ListColumn> out;
    for (const GridColumn& c : gridColumns())
        out << c.column;
    return out;
}

// Field names compare without case, so "EMPID" finds "Empid"; -1 means the field is absent, and
// callers then return empty text or skip the column.
int columnOf(const QSqlRecord& rec, const QString& field)
{
    for (int i = 0; i < rec.count(); ++i)
        if (rec.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Hourglass while a window is made; back to normal also when it throws.
using ui::WaitCursor;

} // namespace

// ClientOnly parts are hidden before FormShow, so the first search already follows ClientOnly
// rules in followCurrentClient.
TFkhjbxxgl::TFkhjbxxgl(QWidget* parent, Mode mode) : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("TFkhjbxxgl"));
    setWindowTitle(QStringLiteral("客户基本信息"));
    buildForm();
    FormCreate();
    if (m_mode == Mode::ClientOnly) {
        pan_Khxx->hide();
        RzSizePanel2->hide();
        frxPreview1->hide();
        RzTreeView1->setContextMenuPolicy(Qt::NoContextMenu);
        // Gives all the width to the client grid; the hidden history and preview keep none.
        RzSplitter1->setSizes({1, 0, 0});
    }
    FormShow();
    ui::installFormKeys(this);
    // After the shared keys: Enter in the keyword runs the search.
    RzEdit2->installEventFilter(this);
}

TFkhjbxxgl::~TFkhjbxxgl() = default;

// Only creates widgets and wires buttons, the menu and the grid; the two search combos are wired
// later in FormShow, so the level items FormCreate adds start no search.
void TFkhjbxxgl::buildForm()
{
    auto* root = new QVBoxLayout(this);

    using formparts::button;

    // Search bar.
    auto* bar = new QHBoxLayout;
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->addItems(ClientList::fieldGroupCaptions());
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzComboBox2 = new QComboBox(this);
    RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
    RzCheckBox1 = new QCheckBox(QStringLiteral("登记日期从"), this);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    // Each date box starts at today, shows year-month-day and opens a calendar.
    auto datePicker = [this](const char* name) {
        auto* d = new QDateEdit(QDate::currentDate(), this);
        d->setObjectName(QLatin1String(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        return d;
    };
    RzDateTimePicker1 = datePicker("RzDateTimePicker1");
    RzDateTimePicker2 = datePicker("RzDateTimePicker2");
    RzBitBtn4 = button(this, "RzBitBtn4", QStringLiteral("查找"));
    bar->addWidget(RzComboBox1);
    bar->addWidget(RzEdit2, 1);
    bar->addWidget(RzComboBox2);
    bar->addWidget(RzCheckBox1);
    bar->addWidget(RzDateTimePicker1);
    bar->addWidget(new QLabel(QStringLiteral("至"), this));
    bar->addWidget(RzDateTimePicker2);
    bar->addWidget(RzBitBtn4);
    root->addLayout(bar);

    // Client buttons.
    auto* clientBar = new QHBoxLayout;
    RzBitBtn1 = button(this, "RzBitBtn1", QStringLiteral("新增客户信息"));
    RzBitBtn2 = button(this, "RzBitBtn2", QStringLiteral("修改客户信息"));
    RzBitBtn3 = button(this, "RzBitBtn3", QStringLiteral("删除客户信息"));
    RzBitBtn5 = button(this, "RzBitBtn5", QStringLiteral("预付款充值"));
    RzBitBtn6 = button(this, "RzBitBtn6", QStringLiteral("积分冲减"));
    RzBitBtn10 = button(this, "RzBitBtn10", QStringLiteral("计次充值"));
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2, RzBitBtn3, RzBitBtn5, RzBitBtn6, RzBitBtn10})
        clientBar->addWidget(b);
    clientBar->addStretch();
    root->addLayout(clientBar);

    RzSplitter1 = new QSplitter(Qt::Horizontal, this);
    RzSplitter1->setObjectName(QStringLiteral("RzSplitter1"));
    root->addWidget(RzSplitter1, 1);

    // The client grid with its row count.
    auto* left = new QWidget(RzSplitter1);
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    DBGridEh1 = new QTableView(left);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->verticalHeader()->hide();
    // Pages of clients on the server engine: the first screen shows before the rest is read.
    m_model = new db::KeysetModel(this);
    // The proxy lays the model's columns out as listColumns() and does the sorting, so view rows
    // must be mapped back to model rows (see currentSourceRow).
    m_proxy = new ListGridProxy(m_model, listColumns(), this);
    DBGridEh1->setModel(m_proxy);
    // No sort column at first: rows keep the order the model reads them in until a header is
    // clicked.
    DBGridEh1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    DBGridEh1->setSortingEnabled(true);
    labCount = new QLabel(QStringLiteral("共0人"), left);
    labCount->setObjectName(QStringLiteral("labCount"));
    ll->addWidget(DBGridEh1, 1);
    ll->addWidget(labCount);

    // The history of records: caption, record buttons, tree.
    RzSizePanel2 = new QWidget(RzSplitter1);
    RzSizePanel2->setObjectName(QStringLiteral("RzSizePanel2"));
    auto* hl = new QVBoxLayout(RzSizePanel2);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->addWidget(new QLabel(QStringLiteral("历史就诊记录【初—初诊;传—传染】"), RzSizePanel2));
    pan_Khxx = new QWidget(RzSizePanel2);
    pan_Khxx->setObjectName(QStringLiteral("pan_Khxx"));
    auto* pl = new QHBoxLayout(pan_Khxx);
    pl->setContentsMargins(0, 0, 0, 0);
    RzBitBtn7 = button(this, "RzBitBtn7", QStringLiteral("追加病历/处方"));
    RzBitBtn8 = button(this, "RzBitBtn8", QStringLiteral("修改病历/处方"));
    RzBitBtn9 = button(this, "RzBitBtn9", QStringLiteral("撤销病历/处方"));
    RzBitBtn11 = button(this, "RzBitBtn11", QStringLiteral("打印"));
    // Hidden, like its menu item N2 below; the button's click only shows a message.
    RzBitBtn8->setVisible(false);
    for (QPushButton* b : {RzBitBtn7, RzBitBtn8, RzBitBtn9, RzBitBtn11}) {
        // Moved into pan_Khxx so hiding pan_Khxx in ClientOnly mode hides all four record buttons
        // together.
        b->setParent(pan_Khxx);
        pl->addWidget(b);
    }
    hl->addWidget(pan_Khxx);
    RzTreeView1 = new QTreeWidget(RzSizePanel2);
    RzTreeView1->setObjectName(QStringLiteral("RzTreeView1"));
    RzTreeView1->setHeaderHidden(true);
    RzTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    hl->addWidget(RzTreeView1, 1);

    // The preview: a blank page until a record is shown.
    frxPreview1 = new QStackedWidget(RzSplitter1);
    frxPreview1->setObjectName(QStringLiteral("frxPreview1"));
    // Page 0 is the blank page clearPreview() returns to; the report preview is added later as a
    // second page.
    frxPreview1->addWidget(new QWidget(frxPreview1));
    // Grid, history and preview share extra width 3:1:3.
    RzSplitter1->setStretchFactor(0, 3);
    RzSplitter1->setStretchFactor(1, 1);
    RzSplitter1->setStretchFactor(2, 3);
    // The history starts wide enough for its buttons and a record's date and title.
    RzSplitter1->setSizes({450, 300, 350});

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("追加病历/处方"));
    N2 = PopupMenu1->addAction(QStringLiteral("修改病历/处方"));
    N3 = PopupMenu1->addAction(QStringLiteral("删除病历/处方"));
    QMenu* outcome = PopupMenu1->addMenu(QStringLiteral("处方疗效设置"));
    // The submenu's own action: treeSelectionChanged enables or disables it, which covers all
    // three outcome items at once.
    N5 = outcome->menuAction();
    N6 = outcome->addAction(QStringLiteral("治愈"));
    N7 = outcome->addAction(QStringLiteral("有效"));
    N8 = outcome->addAction(QStringLiteral("无效"));
    N1->setObjectName(QStringLiteral("N1"));
    N2->setObjectName(QStringLiteral("N2"));
    N3->setObjectName(QStringLiteral("N3"));
    N5->setObjectName(QStringLiteral("N5"));
    N6->setObjectName(QStringLiteral("N6"));
    N7->setObjectName(QStringLiteral("N7"));
    N8->setObjectName(QStringLiteral("N8"));
    N2->setVisible(false);

    connect(RzBitBtn4, &QPushButton::clicked, this, &TFkhjbxxgl::RzBitBtn4Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFkhjbxxgl::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFkhjbxxgl::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFkhjbxxgl::RzBitBtn3Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFkhjbxxgl::RzBitBtn5Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFkhjbxxgl::RzBitBtn6Click);
    connect(RzBitBtn10, &QPushButton::clicked, this, &TFkhjbxxgl::RzBitBtn10Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, &TFkhjbxxgl::RzBitBtn7Click);
    connect(RzBitBtn8, &QPushButton::clicked, this, &TFkhjbxxgl::RzBitBtn8Click);
    connect(RzBitBtn9, &QPushButton::clicked, this, &TFkhjbxxgl::RzBitBtn9Click);
    connect(RzBitBtn11, &QPushButton::clicked, this, &TFkhjbxxgl::RzBitBtn11Click);
    connect(RzCheckBox1, &QCheckBox::clicked, this, &TFkhjbxxgl::RzCheckBox1Click);
    // The pop-up items click their button only while that button is enabled.
    connect(N1, &QAction::triggered, this, [this] { if (RzBitBtn7->isEnabled()) RzBitBtn7Click(); });
    connect(N2, &QAction::triggered, this, [this] { if (RzBitBtn8->isEnabled()) RzBitBtn8Click(); });
    connect(N3, &QAction::triggered, this, [this] { if (RzBitBtn9->isEnabled()) RzBitBtn9Click(); });
    connect(N6, &QAction::triggered, this, &TFkhjbxxgl::N6Click);
    connect(N7, &QAction::triggered, this, &TFkhjbxxgl::N7Click);
    connect(N8, &QAction::triggered, this, &TFkhjbxxgl::N8Click);
    // The request gives a position in viewport coordinates, so it is mapped from the viewport to
    // place the menu under the mouse.
    connect(RzTreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(RzTreeView1->viewport()->mapToGlobal(pos)); });
    connect(RzTreeView1, &QTreeWidget::itemSelectionChanged, this, &TFkhjbxxgl::treeSelectionChanged);
    connect(RzTreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { treeClicked(item); });
    // Moving to another row reloads the tree only when that row holds a different client.
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { followCurrentClient(false); });
    // A double-click edits only while the edit button is enabled, so it follows the same KH_XG
    // right.
    connect(DBGridEh1, &QTableView::doubleClicked, this, [this] {
        if (RzBitBtn2->isEnabled())
            RzBitBtn2Click();
    });
    resize(1100, 650);
}

// Index 0 is "所有类别" with kAllLevels; each level read adds its name and its code at the same index,
// e.g. the second level read sits at index 2 in both.
void TFkhjbxxgl::FormCreate()
{
    RzComboBox2->addItem(QStringLiteral("所有类别"));
    m_levelCodes << kAllLevels;
    dbfailure::done("client levels", [&] {
        for (const ClientList::Level& l : ClientList::levels(Fdm->ADOCon)) {
            RzComboBox2->addItem(l.name);
            m_levelCodes << l.code;
        }
    });
    RzComboBox2->setCurrentIndex(0);
}

// Order matters: rights first, then the saved date-filter setting and today's dates, then the
// first search with no client to keep, and only then the combo connections.
void TFkhjbxxgl::FormShow()
{
    applyRights();
    RzCheckBox1->setChecked(Fdm->SettingsFile->readBool(cfg::lrsj, false));
    RzDateTimePicker1->setDate(QDate::currentDate());
    RzDateTimePicker2->setDate(QDate::currentDate());
    search(QString());
    // Choosing a field group or a level searches at once.
    auto choose = [this] {
        RzBitBtn4Click();
        RzEdit2->setFocus();
    };
    connect(RzComboBox1, &QComboBox::currentIndexChanged, this, choose);
    connect(RzComboBox2, &QComboBox::currentIndexChanged, this, choose);
}

// Rights come from the session; handlers call this again so actions started other ways also need
// the right.
bool TFkhjbxxgl::allowed(const QString& right) const { return Sess().Rights.has(right); }

// Only enables buttons; each handler still checks the right itself before acting.
void TFkhjbxxgl::applyRights()
{
    RzBitBtn1->setEnabled(allowed(QStringLiteral("KH_TJ")));
    RzBitBtn2->setEnabled(allowed(QStringLiteral("KH_XG")));
    RzBitBtn3->setEnabled(allowed(QStringLiteral("KH_SC")));
    RzBitBtn5->setEnabled(allowed(QStringLiteral("KH_yfk")));
    RzBitBtn6->setEnabled(allowed(QStringLiteral("KH_CJJF")));
    RzBitBtn10->setEnabled(allowed(QStringLiteral("KH_JC")));
}

// Enter in the keyword box runs the search and is consumed here, so it goes no further in the
// dialog.
bool TFkhjbxxgl::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == RzEdit2 && ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(ev)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RzBitBtn4Click();
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

// ---- the list ----

int TFkhjbxxgl::rowCount() const { return m_model->rowCount(); }

// The current view row mapped to its model row, since sorting reorders view rows; -1 when the grid
// has no current cell.
int TFkhjbxxgl::currentSourceRow() const
{
    const QModelIndex cur = DBGridEh1->currentIndex();
    if (!cur.isValid())
        return -1;
    return m_proxy->mapToSource(cur).row();
}

// Trimmed text of a model cell, or empty for a row out of range or a missing field; so with no
// current row the client id and name are empty.
QString TFkhjbxxgl::cell(int row, const QString& field) const
{
    if (row < 0 || row >= m_model->rowCount())
        return QString();
    const int col = columnOf(m_model->record(), field);
    return col < 0 ? QString() : m_model->data(m_model->index(row, col)).toString().trimmed();
}

QString TFkhjbxxgl::currentClientId() const { return cell(currentSourceRow(), QStringLiteral("Empid")); }
QString TFkhjbxxgl::currentClientName() const { return cell(currentSourceRow(), QStringLiteral("Empname")); }

// seek returns the client's model row or a negative value; false when the read fails or the client
// is not found.
bool TFkhjbxxgl::selectClient(const QString& clientId)
{
    // The model finds the client's row itself (the rows before it are read when shown).
    int r = -1;
    if (!dbfailure::readShown("client search", Fdm->ADOCon, nullptr, [&] { r = m_model->seek(clientId.trimmed()); })
        || r < 0)
        return false;
    selectRow(r);
    return true;
}

// Takes a model row; the current cell goes to the column shown first (logicalIndex(0)), which
// stays right after headers are dragged.
void TFkhjbxxgl::selectRow(int r)
{
    const QModelIndex pi = m_proxy->mapFromSource(m_model->index(r, 0));
    DBGridEh1->setCurrentIndex(m_proxy->index(pi.row(), DBGridEh1->horizontalHeader()->logicalIndex(0)));
    DBGridEh1->selectRow(pi.row());
    DBGridEh1->scrollTo(DBGridEh1->currentIndex());
}

// Searching keeps the current client, so the cursor stays on it when it is still in the result.
void TFkhjbxxgl::RzBitBtn4Click() { search(currentClientId()); }

void TFkhjbxxgl::search(const QString& keepId)
{
    ClientList::Filter f;
    f.byEntryDate = RzCheckBox1->isChecked();
    f.from = RzDateTimePicker1->date();
    f.to = RzDateTimePicker2->date();
    f.fieldGroup = RzComboBox1->currentIndex();
    f.keyword = RzEdit2->text();
    const int level = RzComboBox2->currentIndex();
    // Level 0 (all) leaves levelCode empty; the bound check also skips any index without a code.
    if (level > 0 && level < m_levelCodes.size())
        f.levelCode = m_levelCodes.at(level);
    // The client kept is found while the clients are counted.
    int keptRow = -1;
    const bool read = dbfailure::readShown("client search", Fdm->ADOCon, m_model, [&] {
        // Blocks currentRowChanged while the model is refilled, so the tree is not reloaded for
        // passing rows; followCurrentClient runs once at the end.
        const QSignalBlocker block(DBGridEh1->selectionModel());
        keptRow = ClientList::searchKeeping(m_model, Fdm->ADOCon, f, keepId, &m_found);
    });
    // A failed read shows no count and leaves the tree as it was.
    if (!read) {
        m_found = 0;
        labCount->clear();
        return;
    }
    layoutColumns();
    // For example a count of 12 gives "共12人", with the number formatted by ClientList::countText.
    labCount->setText(QStringLiteral("共%1人").arg(ClientList::countText(m_found)));
    {
        // Signals stay blocked while the cursor is placed, for the same reason as above.
        const QSignalBlocker block(DBGridEh1->selectionModel());
        if (keptRow >= 0) {
            selectRow(keptRow);
        } else {
            // When the kept client is gone (deleted, or filtered out) the first view row becomes
            // current.
            if (m_proxy->rowCount() > 0) {
                DBGridEh1->setCurrentIndex(m_proxy->index(0, DBGridEh1->horizontalHeader()->logicalIndex(0)));
                DBGridEh1->selectRow(0);
            }
        }
    }
    // Not forced: the tree is read again only when the current client differs from the loaded one.
    followCurrentClient(false);
}

// Run after every read so the proxy layout and the widths follow the model's current fields;
// fields not in the result are skipped.
void TFkhjbxxgl::layoutColumns()
{
    m_proxy->applyTo(DBGridEh1);
    const QSqlRecord rec = m_model->record();
    for (const GridColumn& c : gridColumns()) {
        const int col = columnOf(rec, c.column.field);
        if (col >= 0)
            DBGridEh1->setColumnWidth(col, c.width);
    }
}

// The date-filter choice is saved in the settings before the search, so FormShow restores it next
// time.
void TFkhjbxxgl::RzCheckBox1Click()
{
    Fdm->SettingsFile->writeBool(cfg::lrsj, RzCheckBox1->isChecked());
    RzBitBtn4Click();
}

// ---- the record tree and the preview ----

void TFkhjbxxgl::followCurrentClient(bool force)
{
    // force makes a reload even for the same client, used after edits and voids; otherwise an
    // already loaded client is left alone.
    const QString id = currentClientId();
    if (!force && m_treeLoaded && id == m_treeClientId)
        return;
    // In ClientOnly mode the client is only recorded, so later calls for the same client return
    // early.
    if (m_mode == Mode::ClientOnly) {
        m_treeClientId = id;
        m_treeLoaded = true;
        return;
    }
    // With no current client the tree gets a bare header with an empty name and no records.
    LoadRecordTree(id.isEmpty() ? QString() : currentClientName(), id);
    // The oldest record is chosen and shown, so the preview and the print always belong to this client.
    QTreeWidgetItem* header = RzTreeView1->topLevelItem(0);
    if (header && header->childCount() > 0) {
        RzTreeView1->setCurrentItem(header->child(0));
        treeClicked(header->child(0));
    } else {
        clearPreview();
    }
}

void TFkhjbxxgl::LoadRecordTree(const QString& clientName, const QString& clientId)
{
    // The client is marked loaded before the read, so a failed read is not retried for the same
    // client until forced.
    m_treeClientId = clientId.trimmed();
    m_treeLoaded = true;
    // Repaints are held while the tree is cleared and refilled, and turned on again once it is
    // expanded.
    RzTreeView1->setUpdatesEnabled(false);
    RzTreeView1->clear();
    auto* header = new QTreeWidgetItem(RzTreeView1);
    header->setText(0, clientName + QStringLiteral("的病历"));
    header->setData(0, kImageRole, kHeaderImage);
    dbfailure::readShown("record tree", Fdm->ADOCon, nullptr, [&] {
        for (const ClientList::RecordEntry& e : ClientList::records(Fdm->ADOCon, m_treeClientId)) {
            auto* node = new QTreeWidgetItem(header);
            node->setText(0, e.caption);
            // The record id is stored as a one-element list, which selectedRecordId and
            // treeClicked read with value(0).
            node->setData(0, Qt::UserRole, QStringList{e.id});
            node->setData(0, kImageRole, kRecordImage);
            // First-visit records are drawn in red.
            if (e.firstVisit)
                node->setForeground(0, QBrush(Qt::red));
        }
    });
    RzTreeView1->expandAll();
    RzTreeView1->setUpdatesEnabled(true);
    treeSelectionChanged();
}

// Empty when nothing is selected or the header is selected; otherwise the selected record's
// trimmed id.
QString TFkhjbxxgl::selectedRecordId() const
{
    const QList<QTreeWidgetItem*> sel = RzTreeView1->selectedItems();
    if (sel.isEmpty() || sel.first()->data(0, kImageRole).toInt() != kRecordImage)
        return QString();
    return sel.first()->data(0, Qt::UserRole).toStringList().value(0).trimmed();
}

// The header allows only adding a record; a record allows add, edit, void and outcome. With
// nothing selected the menu is left as it was.
void TFkhjbxxgl::treeSelectionChanged()
{
    const QList<QTreeWidgetItem*> sel = RzTreeView1->selectedItems();
    if (sel.isEmpty())
        return;
    const int image = sel.first()->data(0, kImageRole).toInt();
    if (image == kHeaderImage) {
        N1->setEnabled(true);
        N2->setEnabled(false);
        N3->setEnabled(false);
        N5->setEnabled(false);
    } else if (image == kRecordImage) {
        N1->setEnabled(true);
        N2->setEnabled(true);
        N3->setEnabled(true);
        N5->setEnabled(true);
    }
}

// Clicks on the header, or with no item, show nothing.
void TFkhjbxxgl::treeClicked(QTreeWidgetItem* item)
{
    if (!item || item->data(0, kImageRole).toInt() != kRecordImage)
        return;
    ShowRecordReport(currentClientId(), item->data(0, Qt::UserRole).toStringList().value(0).trimmed());
}

// The report template is loaded again for each record; then each data set is read with the record
// id bound as :r.
void TFkhjbxxgl::ShowRecordReport(const QString& clientId, const QString& recordId)
{
    if (m_mode == Mode::ClientOnly)
        return;
    const QVariantMap r{{QStringLiteral(":r"), recordId.trimmed()}};
    // A missing template leaves an empty page.
    if (!m_report.load(kReportName)) {
        qWarning() << "record report:" << m_report.error();
        clearPreview();
        return;
    }
    const bool read = dbfailure::readShown("record report", Fdm->ADOCon, nullptr, [&] {
        const QSqlDatabase& con = Fdm->ADOCon;
        m_report.setDataSetFromSql(QStringLiteral("frxDBDtt1"), con,
                                   QStringLiteral("SELECT * FROM EMPBLZS WHERE ZS_blid=:r"), r,
                                   {QStringLiteral("Cf_je")});
        m_report.setDataSetFromSql(QStringLiteral("frxDBDtt2"), con,
                                   QStringLiteral("SELECT * FROM EMPBLJC WHERE JC_Blid=:r ORDER BY JC_Row"), r);
        m_report.setDataSetFromSql(QStringLiteral("frxDBDtt3"), con,
                                   QStringLiteral("SELECT * FROM EMPBLXG WHERE XG_Blid=:r ORDER BY XG_Row"), r);
        m_report.setDataSetFromSql(QStringLiteral("frxDBDtt4"), con,
                                   QStringLiteral("SELECT * FROM EMPBLZD WHERE ZD_Blid=:r ORDER BY ZD_Row"), r);
        m_report.setDataSetFromSql(QStringLiteral("frxDBDtt5"), con,
                                   QStringLiteral("SELECT * FROM EMPBLZLJH WHERE ZLJH_Blid=:r ORDER BY ZLJH_Row"), r);
        m_report.setDataSetFromSql(QStringLiteral("frxDBDtt6"), con,
                                   QStringLiteral("SELECT * FROM EMPBLZL WHERE ZL_Blid=:r ORDER BY ZL_Row"), r);
        m_report.setDataSetFromSql(
            QStringLiteral("frxDBDtt7"), con,
            QStringLiteral("SELECT * FROM EMPCF_Book,product WHERE Proid=CF_xmbm AND CF_Blid=:r ORDER BY CF_id"), r,
            {QStringLiteral("CF_xmdj")});
    });
    // On a failed read the blank page is shown and the shown ids are cleared, so printing is
    // refused.
    if (!read) {
        clearPreview();
        return;
    }
    // The preview widget is made once, on the first record shown, and refreshed for every later
    // record.
    if (!m_previewWidget) {
        m_previewWidget = m_report.createPreviewWidget(frxPreview1);
        frxPreview1->addWidget(m_previewWidget);
    }
    m_report.refreshPreviewWidget(m_previewWidget);
    frxPreview1->setCurrentWidget(m_previewWidget);
    // Set only after a successful show; RzBitBtn11Click compares them with the current row.
    m_shownRecordId = recordId.trimmed();
    m_shownClientId = clientId.trimmed();
}

// Back to the blank page, and no record counts as shown.
void TFkhjbxxgl::clearPreview()
{
    m_shownRecordId.clear();
    m_shownClientId.clear();
    frxPreview1->setCurrentIndex(0);
}

void TFkhjbxxgl::RzBitBtn11Click()
{
    // Only a record of the client in the current row is printed.
    if (m_shownRecordId.isEmpty() || m_shownClientId != currentClientId()) {
        ui::ShowInfo(QStringLiteral("请在右边选择病历！"));
        return;
    }
    // A false result with no error text shows no message.
    if (!m_report.print(QString(), 1, this) && !m_report.error().isEmpty())
        ui::ShowInfo(m_report.error());
}

// ---- client actions ----

void TFkhjbxxgl::RzBitBtn1Click()
{
    // The right is checked here as well as by the enabled state of the button.
    if (!allowed(QStringLiteral("KH_TJ"))) {
        ui::ShowInfo(kNoRight);
        return;
    }
    const QString keep = currentClientId();
    // Cleared so that after the modal editor a non-empty session client id means a client was
    // added.
    Sess().CurrentPatient.ClientId.clear();
    {
        // The editor is destroyed when this block ends, before the final search.
        std::unique_ptr<TFkhjbxx> w;
        {
            // The hourglass covers only the editor's construction, not the time it is open.
            WaitCursor wait;
            w = std::make_unique<TFkhjbxx>(this);
        }
        // The editor stays open for the next client after each save, so each save searches at once
        // and moves the cursor to the saved client.
        connect(w.get(), &TFkhjbxx::saved, this, [this](const QString& id) { search(id); });
        ui::ShowModal(w.get());
    }
    const QString added = Sess().CurrentPatient.ClientId;
    // For example a client added and saved gets the cursor; with nothing added the cursor goes
    // back to the client current before.
    search(added.isEmpty() ? keep : added);
}

void TFkhjbxxgl::RzBitBtn2Click()
{
    if (!allowed(QStringLiteral("KH_XG"))) {
        ui::ShowInfo(kNoRight);
        return;
    }
    // With an empty list there is no client to change, and nothing is shown.
    if (rowCount() == 0)
        return;
    const QString id = currentClientId();
    // The chosen client goes into the session before the editor opens.
    petowners::chooseClient(Sess().CurrentPatient, id, currentClientName());
    {
        std::unique_ptr<TFkhjbxx> w;
        {
            WaitCursor wait;
            w = std::make_unique<TFkhjbxx>(this, id);
        }
        connect(w.get(), &TFkhjbxx::saved, this, [this](const QString& saved) { search(saved); });
        ui::ShowModal(w.get());
    }
    search(id);
    // Forced, because the client is the same and the tree's header and records may have changed in
    // the editor.
    followCurrentClient(true);
}

void TFkhjbxxgl::RzBitBtn3Click()
{
    if (!allowed(QStringLiteral("KH_SC"))) {
        ui::ShowInfo(kNoRight);
        return;
    }
    if (rowCount() == 0) {
        ui::ShowInfo(QStringLiteral("没有可操作的客户信息！"));
        return;
    }
    const QString id = currentClientId();
    // A refusal text from the database check stops the delete; otherwise the user confirms and the
    // client is deleted.
    if (refuseConfirmAct([&] { return ClientList::deleteRefusal(Fdm->ADOCon, id); }, QStringLiteral("真的要删除吗？"),
                         [&] { return ClientList::deleteClient(Fdm->ADOCon, id); }))
        search(id);
}

// Shared by the three money windows: right check, optional step, window, then a search that keeps
// the client current before.
void TFkhjbxxgl::openKeepingClient(const QString& right, const QString& window, const std::function<void()>& before)
{
    if (!allowed(right)) {
        ui::ShowInfo(kNoRight);
        return;
    }
    const QString keep = currentClientId();
    // Runs after the right check and before the window opens.
    if (before)
        before();
    OpenWindow(window, this);
    search(keep);
}

void TFkhjbxxgl::RzBitBtn5Click() { openKeepingClient(QStringLiteral("KH_yfk"), QStringLiteral("TFhycz")); }

void TFkhjbxxgl::RzBitBtn6Click() { openKeepingClient(QStringLiteral("KH_CJJF"), QStringLiteral("TFcjjf")); }

void TFkhjbxxgl::RzBitBtn10Click()
{
    // Clears this shared data set, when it exists, before the count top-up window opens.
    openKeepingClient(QStringLiteral("KH_JC"), QStringLiteral("TFjccz"), [] {
        if (Fdm->ADOQcxfx4)
            Fdm->ADOQcxfx4->clear();
    });
}

// ---- record actions ----

void TFkhjbxxgl::RzBitBtn7Click()
{
    // An empty list gives a message and opens no editor.
    if (rowCount() == 0) {
        ui::ShowInfo(QStringLiteral("请选择客户信息！"));
        return;
    }
    const QString id = currentClientId();
    // The record editor takes its client from the session: id and owner name, and no pet.
    petowners::chooseClient(Sess().CurrentPatient, id, currentClientName());
    OpenWindow(QStringLiteral("TFkhblzj"), this);
    // The editor may have gone on to the pricing screen; the list and the tree are read again.
    search(id);
    // Forced, so a new record for the same client shows up in the tree.
    followCurrentClient(true);
}

// Behind a hidden button and a hidden menu item; it only shows one of two messages.
void TFkhjbxxgl::RzBitBtn8Click()
{
    if (rowCount() == 0) {
        ui::ShowInfo(QStringLiteral("请选择客户信息！"));
        return;
    }
    ui::ShowInfo(QStringLiteral("请选择要修改的病历处方！"));
}

// Checks in order: an empty list or a tree without records returns quietly, nothing selected shows
// a message, and a selected header returns quietly.
void TFkhjbxxgl::RzBitBtn9Click()
{
    if (rowCount() == 0)
        return;
    QTreeWidgetItem* header = RzTreeView1->topLevelItem(0);
    if (!header || header->childCount() == 0)
        return;
    if (RzTreeView1->selectedItems().isEmpty()) {
        ui::ShowInfo(QStringLiteral("请选择作废的病历信息！"));
        return;
    }
    const QString r = selectedRecordId();
    if (r.isEmpty())
        return;
    if (refuseConfirmAct([&] { return ClientList::voidRefusal(Fdm->ADOCon, r); }, QStringLiteral("真的要作废吗？"),
                         [&] { return ClientList::voidRecord(Fdm->ADOCon, r); }))
        followCurrentClient(true);
}

// Returns false when the check refuses or the user declines, and true once the action has run,
// even when the action returns a message to show.
bool TFkhjbxxgl::refuseConfirmAct(const std::function<QString()>& refusal, const QString& question,
                                  const std::function<QString()>& act)
{
    QString refused;
    dbfailure::done("delete check", QStringLiteral("操作失败！"), Fdm->ADOCon, [&] { refused = refusal(); }, &refused);
    // Any non-empty text from the check is a refusal, and it is shown as given.
    if (!refused.isEmpty()) {
        ui::ShowInfo(refused);
        return false;
    }
    if (!ui::Confirm(question))
        return false;
    const QString msg = act();
    if (!msg.isEmpty())
        ui::ShowInfo(msg);
    return true;
}

// Writes the outcome for the selected record, then shows that record again so the preview carries
// the new outcome; nothing happens with no record selected.
void TFkhjbxxgl::setOutcome(const QString& outcome)
{
    const QString r = selectedRecordId();
    if (r.isEmpty())
        return;
    // A failed write returns without showing the record again.
    if (!dbfailure::doneOrShown("record outcome", QStringLiteral("操作失败！"), Fdm->ADOCon,
                     [&] { ClientList::setOutcome(Fdm->ADOCon, r, outcome); }))
        return;
    ShowRecordReport(currentClientId(), r);
}

// Each outcome item passes its own caption text as the stored outcome.
void TFkhjbxxgl::N6Click() { setOutcome(QStringLiteral("治愈")); }
void TFkhjbxxgl::N7Click() { setOutcome(QStringLiteral("有效")); }
void TFkhjbxxgl::N8Click() { setOutcome(QStringLiteral("无效")); }
