/*
 * Receives stock from a supplier. The operator picks a supplier from a search panel, then adds
 * items from a filtered item list or imports lines from a workbook. Each line's quantity, price,
 * expiry, batch and production date are edited in place, and the whole receipt is saved through
 * GoodsReceipt::Save. The lines live only in the cells of RzListView1. Lines() reads them back,
 * lineCellEdited rewrites one line through setLineRow, and recomputeTotal refreshes the total
 * after every change. LineDelegate and eventFilter drive keyboard entry, and
 * m_refusedRow/m_refusedColumn remember a refused date box so that editing returns there. Closing
 * asks first while any line remains.
 */
#include "storeroom/Pkfjh.h"

#include "core/Pdm.h"
#include "core/Services.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/ListGrid.h"
#include "platform/ui/SheetReadDialog.h"
#include "platform/ui/TreeNodes.h"
#include "platform/ui/WaitCursor.h"
#include "storeroom/StoreWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Columns of the line list.
enum LineColumn { ColCode, ColName, ColUnit, ColQuantity, ColPrice, ColAmount, ColExpiry, ColBatch, ColProduced, ColCount };

// The only columns that get the editable flag in setLineRow and that editCell will open. The
// amount is always derived from quantity and price.
bool isEditable(int column)
{
    return column == ColQuantity || column == ColPrice || column == ColExpiry || column == ColBatch
        || column == ColProduced;
}

// Enter moves quantity -> price -> expiry -> batch -> production date -> the next line's quantity.
int nextEditable(int column)
{
    // The production date and any column that cannot be edited give -1. editNextCell reads -1 as a
    // move to the next line's quantity.
    switch (column) {
    case ColQuantity: return ColPrice;
    case ColPrice: return ColExpiry;
    case ColExpiry: return ColBatch;
    case ColBatch: return ColProduced;
    default: return -1;
    }
}

using ui::WaitCursor;

// The item list, in the order of its query; the fields not listed stay hidden.
QList<ListColumn> itemColumns()
{
    // Each entry pairs a field of the item query with its heading, and the purchase price is shown
    // as money.
    return {{QStringLiteral("Proid"), QStringLiteral("编码")},
            {QStringLiteral("name"), QStringLiteral("名称")},
            {QStringLiteral("degree"), QStringLiteral("单位")},
            {QStringLiteral("jhj"), QStringLiteral("进货价"), ListColumn::Money},
            {QStringLiteral("sl"), QStringLiteral("当前库存")},
            {QStringLiteral("sccj"), QStringLiteral("厂家")},
            {QStringLiteral("standard"), QStringLiteral("规格")}};
}

// Matches field names without regard to case and returns -1 when the field is absent. Callers
// therefore work whatever case the query gives its fields.
int fieldColumn(const QSqlQueryModel* model, const QString& field)
{
    const QSqlRecord rec = model->record();
    for (int i = 0; i < rec.count(); ++i) {
        if (rec.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// An absent field gives an empty string; a present one gives its text, trimmed.
QString fieldText(const QSqlQueryModel* model, int row, const QString& field)
{
    const int c = fieldColumn(model, field);
    return c < 0 ? QString() : model->data(model->index(row, c)).toString().trimmed();
}

// Hides every column first, then shows only the listed fields that are not in hidden, each under
// its title. A listed field missing from the query is skipped. For suppliers, Jp is titled but
// stays hidden because it is also in hidden.
void setTitles(QSqlQueryModel* model, QTableView* grid, const QList<std::pair<QString, QString>>& titles,
               const QStringList& hidden = {})
{
    for (int i = 0; i < model->columnCount(); ++i)
        grid->setColumnHidden(i, true);
    for (const auto& [field, title] : titles) {
        const int c = fieldColumn(model, field);
        if (c >= 0) {
            model->setHeaderData(c, Qt::Horizontal, title);
            grid->setColumnHidden(c, hidden.contains(field));
        }
    }
}

} // namespace

// In-place editing of the line list: the five editable columns get boxes with the input their
// column takes; a date is edited as "yyyymmdd".
class LineDelegate : public QStyledItemDelegate {
public:
    // Parented to the window, so the window frees it. The pointer is kept to reach the line logic.
    LineDelegate(TFkfjh* window) : QStyledItemDelegate(window), m_window(window) {}

    // Quantity and price accept only digits, minus signs and dots, in any order. Date boxes accept
    // at most eight digits, and the batch box takes anything. The cell's row and column are stored
    // on the box because eventFilter needs them after the box has closed.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* box = new QLineEdit(parent);
        box->setFrame(false);
        switch (index.column()) {
        case ColQuantity:
        case ColPrice:
            box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), box));
            break;
        case ColExpiry:
        case ColProduced:
            box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), box));
            break;
        default:
            break;
        }
        box->setProperty("row", index.row());
        box->setProperty("column", index.column());
        // createEditor is const, but installEventFilter needs a non-const filter object.
        box->installEventFilter(const_cast<LineDelegate*>(this));
        return box;
    }

    // A date cell is put into the box as its digits, the "yyyymmdd" form the box accepts.
    // Selecting all lets the first key typed replace the old value.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QLineEdit*>(editor);
        const QString cell = index.data().toString();
        const bool date = index.column() == ColExpiry || index.column() == ColProduced;
        box->setText(date ? GoodsReceipt::DateDigits(cell) : cell);
        box->selectAll();
    }

    // Leaves the model alone. lineCellEdited rewrites the whole line, including its amount, or
    // keeps a refused date.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        m_window->lineCellEdited(index.row(), index.column(), static_cast<QLineEdit*>(editor)->text());
    }

protected:
    // Enter is handled here instead of in the view. The box is committed first, which runs
    // lineCellEdited at once and sets m_lastEntryRefused, and only then closed. The move to the
    // next cell waits for a zero-length timer, so the closing editor is gone before another one
    // opens.
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(ev);
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
                auto* box = qobject_cast<QLineEdit*>(obj);
                if (box) {
                    const int row = box->property("row").toInt();
                    const int column = box->property("column").toInt();
                    emit commitData(box);
                    emit closeEditor(box, QAbstractItemDelegate::NoHint);
                    // A refused entry opens its box again after its message: editing stays there.
                    if (!m_window->m_lastEntryRefused)
                        QTimer::singleShot(0, m_window, [w = m_window, row, column] { w->editNextCell(row, column); });
                    // Consumed, so the view does not also act on the same Enter.
                    return true;
                }
            }
        }
        return QStyledItemDelegate::eventFilter(obj, ev);
    }

private:
    TFkfjh* m_window;
};

// The models are created before buildForm because the grids are bound to them there.
TFkfjh::TFkfjh(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Fkfjh"));
    setWindowTitle(QStringLiteral("库房进货"));
    m_suppliers = new QSqlQueryModel(this);
    m_items = new QSqlQueryModel(this);
    buildForm();

    // Opening: the category tree under "项目分类", fully expanded, and every item listed.
    m_root = storewin::addKindTree(RzTreeView1, QString());
    WriteLog(QStringLiteral("打开采购进货窗口"), LogKind::Open);
    // Fills the item list before anything is typed. The total starts from the empty line list.
    ItemSearch();
    recomputeTotal();

    ui::installFormKeys(this);
    // Installed after the shared key filter, so these run first.
    for (QObject* o : {static_cast<QObject*>(RzEdit1), static_cast<QObject*>(RzEdit4),
                       static_cast<QObject*>(DBGridEh1), static_cast<QObject*>(DBGridEh7),
                       static_cast<QObject*>(RzListView1)})
        o->installEventFilter(this);
}

TFkfjh::~TFkfjh() = default;

void TFkfjh::buildForm()
{
    // Sized before the splitter is set up, because the splitter's share is computed from width().
    resize(1100, 640);
    auto* main = new QVBoxLayout(this);

    // Supplier row.
    auto* supplierRow = new QHBoxLayout;
    supplierRow->addWidget(new QLabel(QStringLiteral("供货商选择[F2]："), this));
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    supplierRow->addWidget(RzEdit1);
    RzBitBtn4 = formparts::button(this, QStringLiteral("RzBitBtn4"), QStringLiteral("浏览"));
    supplierRow->addWidget(RzBitBtn4);
    supplierRow->addSpacing(16);
    supplierRow->addWidget(new QLabel(QStringLiteral("供货商编号："), this));
    labbm = new QLabel(this);
    labbm->setObjectName(QStringLiteral("labbm"));
    labbm->setMinimumWidth(80);
    supplierRow->addWidget(labbm);
    supplierRow->addWidget(new QLabel(QStringLiteral("供货商名称："), this));
    labxm = new QLabel(this);
    labxm->setObjectName(QStringLiteral("labxm"));
    labxm->setMinimumWidth(160);
    supplierRow->addWidget(labxm);
    supplierRow->addStretch();
    main->addLayout(supplierRow);
    auto* hint = new QLabel(QStringLiteral("提示：有效期和生产日期必须是8位数字.譬如：2012-01-09,可输入20120109"), this);
    main->addWidget(hint);

    // Supplier pick panel, hidden until a search runs.
    llpanel = new QFrame(this);
    llpanel->setObjectName(QStringLiteral("llpanel"));
    llpanel->setFrameShape(QFrame::StyledPanel);
    auto* panelLayout = new QVBoxLayout(llpanel);
    DBGridEh1 = new QTableView(llpanel);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setModel(m_suppliers);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    panelLayout->addWidget(DBGridEh1);
    auto* panelButtons = new QHBoxLayout;
    panelButtons->addStretch();
    RzBitBtn5 = formparts::button(llpanel, QStringLiteral("RzBitBtn5"), QStringLiteral("确认[F3]"));
    RzBitBtn6 = formparts::button(llpanel, QStringLiteral("RzBitBtn6"), QStringLiteral("取消[F4]"));
    panelButtons->addWidget(RzBitBtn5);
    panelButtons->addWidget(RzBitBtn6);
    panelLayout->addLayout(panelButtons);
    llpanel->setMaximumHeight(220);
    llpanel->hide();
    main->addWidget(llpanel);

    // Items on the left, receipt lines on the right.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(m_splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("项目检索："), left));
    RzEdit4 = new QLineEdit(left);
    RzEdit4->setObjectName(QStringLiteral("RzEdit4"));
    searchRow->addWidget(RzEdit4);
    RzBitBtn2 = formparts::button(left, QStringLiteral("RzBitBtn2"), QStringLiteral("添加"));
    searchRow->addWidget(RzBitBtn2);
    leftLayout->addLayout(searchRow);
    DBGridEh7 = new QTableView(left);
    DBGridEh7->setObjectName(QStringLiteral("DBGridEh7"));
    m_itemRows = new ListGridProxy(m_items, itemColumns(), DBGridEh7);
    DBGridEh7->setModel(m_itemRows);
    DBGridEh7->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh7->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGridEh7->setEditTriggers(QAbstractItemView::NoEditTriggers);
    leftLayout->addWidget(DBGridEh7, 3);
    leftLayout->addWidget(new QLabel(QStringLiteral("以下显示项目分类【单击可过滤上面的项目】"), left));
    RzTreeView1 = new QTreeWidget(left);
    RzTreeView1->setObjectName(QStringLiteral("RzTreeView1"));
    RzTreeView1->setHeaderHidden(true);
    RzTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    leftLayout->addWidget(RzTreeView1, 2);

    auto* right = new QWidget(m_splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(new QLabel(QStringLiteral("以下显示当前的采购情况"), right));
    // One column for each LineColumn value. The header labels and setLineRow's cell array must
    // keep the same order as the enum.
    RzListView1 = new QTableWidget(0, ColCount, right);
    RzListView1->setObjectName(QStringLiteral("RzListView1"));
    RzListView1->setHorizontalHeaderLabels({QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("单位"),
                                            QStringLiteral("数量"), QStringLiteral("进价"), QStringLiteral("金额"),
                                            QStringLiteral("有效期至"), QStringLiteral("批号"),
                                            QStringLiteral("生产日期")});
    RzListView1->setSelectionBehavior(QAbstractItemView::SelectItems);
    RzListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing opens by choosing a line, by Enter or by typing, at the line's quantity (F2 opens
    // the current cell): what is typed while no box is open goes into the quantity box.
    RzListView1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                 | QAbstractItemView::AnyKeyPressed);
    RzListView1->setItemDelegate(new LineDelegate(this));
    RzListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    rightLayout->addWidget(RzListView1);
    m_splitter->addWidget(left);
    m_splitter->addWidget(right);
    // The width of the line side is stored under cfg::Barwith1 and defaults to 747. With the width
    // of 1100, the item side gets 1100 − 747 = 353, and never less than 200.
    const int lineWidth = Fdm && Fdm->SettingsFile ? Fdm->SettingsFile->readInteger(cfg::Barwith1, 747) : 747;
    m_splitter->setSizes({std::max(200, width() - lineWidth), lineWidth});
    main->addWidget(m_splitter, 1);

    // Bottom row.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("采购备注："), this));
    RzEdit3 = new QLineEdit(this);
    RzEdit3->setObjectName(QStringLiteral("RzEdit3"));
    RzEdit3->setReadOnly(true);
    bottom->addWidget(RzEdit3, 1);
    bottom->addWidget(new QLabel(QStringLiteral("消费合计："), this));
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzEdit2->setReadOnly(true);
    RzEdit2->setMaximumWidth(120);
    bottom->addWidget(RzEdit2);
    RzBitBtn7 = formparts::button(this, QStringLiteral("RzBitBtn7"), QStringLiteral("导入进货表格"));
    RzBitBtn3 = formparts::button(this, QStringLiteral("RzBitBtn3"), QStringLiteral("保存[F5]"));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("关闭[Esc]"));
    bottom->addWidget(RzBitBtn7);
    bottom->addWidget(RzBitBtn3);
    bottom->addWidget(RzBitBtn1);
    main->addLayout(bottom);

    // Wiring.
    connect(RzEdit1, &QLineEdit::textChanged, this, &TFkfjh::SupplierSearch);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFkfjh::SupplierSearch);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFkfjh::RzBitBtn5Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFkfjh::RzBitBtn6Click);
    connect(DBGridEh1, &QTableView::doubleClicked, this, &TFkfjh::RzBitBtn5Click);
    connect(RzEdit4, &QLineEdit::textChanged, this, &TFkfjh::ItemSearch);
    connect(RzTreeView1, &QTreeWidget::currentItemChanged, this, &TFkfjh::ItemSearch);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFkfjh::RzBitBtn2Click);
    connect(DBGridEh7, &QTableView::doubleClicked, this, &TFkfjh::RzBitBtn2Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, &TFkfjh::RzBitBtn7Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFkfjh::RzBitBtn3Click);
    // For a visible QDialog, close() goes through reject(), so the unsaved-lines question applies
    // to this button too.
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFkfjh::close);
    connect(RzListView1, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // Choosing a line puts it into editing at its quantity, whichever cell was clicked; a
        // click on another box of the line being edited opens that box.
        editCell(row, row == m_editRow && isEditable(column) ? column : int(ColQuantity));
    });
    connect(RzListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("删除选择"), this, &TFkfjh::DeleteSelectedLine);
        menu.addAction(QStringLiteral("全部清除"), this, &TFkfjh::ClearLines);
        menu.exec(RzListView1->viewport()->mapToGlobal(pos));
    });
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        if (Fdm && Fdm->SettingsFile)
            Fdm->SettingsFile->writeInteger(cfg::Barwith1, m_splitter->sizes().value(1));
    });

    // The window's keys.
    auto key = [this](Qt::Key k, auto slot) {
        auto* s = new QShortcut(QKeySequence(k), this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    key(Qt::Key_F2, [this] { RzEdit1->setFocus(); });
    key(Qt::Key_F3, [this] { RzBitBtn5->click(); });
    key(Qt::Key_F4, [this] { RzBitBtn6->click(); });
    key(Qt::Key_F5, [this] { RzBitBtn3->click(); });
}

// ---------------------------------------------------------------- suppliers

void TFkfjh::SupplierSearch()
{
    // The panel opens on every search, even for empty text.
    llpanel->show();
    GoodsReceipt::SearchSuppliers(*Fdm, m_suppliers, RzEdit1->text());
    // Fetches every row so that rowCount is the full count. RzBitBtn5Click and the Enter handling
    // in eventFilter rely on it, for example picking at once when exactly one supplier matches.
    while (m_suppliers->canFetchMore())
        m_suppliers->fetchMore();
    setTitles(m_suppliers, DBGridEh1,
              {{QStringLiteral("Ghscode"), QStringLiteral("供货商代码")},
               {QStringLiteral("ghsname"), QStringLiteral("供货商")},
               {QStringLiteral("Jp"), QString()},
               {QStringLiteral("Address"), QStringLiteral("地址")}},
              {QStringLiteral("Jp")});
    // The first match is selected, so confirming right away takes it.
    if (m_suppliers->rowCount() > 0)
        DBGridEh1->selectRow(0);
}

void TFkfjh::RzBitBtn5Click()
{
    // Takes the current row, or row 0 when there is none. labbm is what the save later requires.
    if (m_suppliers->rowCount() > 0) {
        const QModelIndex current = DBGridEh1->currentIndex();
        const int row = current.isValid() ? current.row() : 0;
        labxm->setText(fieldText(m_suppliers, row, QStringLiteral("ghsname")));
        labbm->setText(fieldText(m_suppliers, row, QStringLiteral("Ghscode")));
        {
            // Blocked so that clearing the text does not fire SupplierSearch and open the panel
            // again.
            const QSignalBlocker block(RzEdit1);
            RzEdit1->clear();
        }
        llpanel->hide();
        RzEdit4->setFocus();
        return;
    }
    // No match: only a message; the box is cleared and keeps the focus.
    ui::ShowInfo(QStringLiteral("该客户信息不存在！"));
    {
        const QSignalBlocker block(RzEdit1);
        RzEdit1->clear();
    }
    RzEdit1->setFocus();
}

void TFkfjh::RzBitBtn6Click() { llpanel->hide(); }

// ---------------------------------------------------------------- items and lines

void TFkfjh::ItemSearch()
{
    // The category is the first value stored on the current tree node, or empty when there is
    // none. SearchItems gets the keyword and that category together.
    const QStringList node = ui::NodeData(RzTreeView1->currentItem());
    GoodsReceipt::SearchItems(*Fdm, m_items, RzEdit4->text(), node.value(0));
    m_itemRows->applyTo(DBGridEh7);
}

void TFkfjh::RzBitBtn2Click()
{
    // Selected rows, or the current row when nothing is selected. They are sorted so that lines
    // are added in list order.
    QList<int> rows;
    for (const QModelIndex& i : DBGridEh7->selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty() && DBGridEh7->currentIndex().isValid())
        rows << DBGridEh7->currentIndex().row();
    std::sort(rows.begin(), rows.end());
    // Remembered so that editing starts at the first line added. For example, with 3 lines already
    // there and 2 added, editing starts at row 3's quantity.
    const int firstNew = RzListView1->rowCount();
    for (int r : rows) {
        const QModelIndex price = m_items->index(r, fieldColumn(m_items, QStringLiteral("jhj")));
        AppendLine(GoodsReceipt::LineForItem(fieldText(m_items, r, QStringLiteral("Proid")),
                                             fieldText(m_items, r, QStringLiteral("name")),
                                             fieldText(m_items, r, QStringLiteral("degree")),
                                             Money::fromVariant(m_items->data(price))));
    }
    recomputeTotal();
    startAtQuantity(firstNew);
    // Clearing the search text fires ItemSearch again, so the list shows all items of the category
    // for the next pick.
    RzEdit4->clear();
    RzEdit4->setFocus();
}

// Only makes the quantity cell current without opening it. With m_editRow at -1, the next click on
// any cell of the line opens its quantity, and a typed key goes there through eventFilter.
void TFkfjh::startAtQuantity(int row)
{
    if (row < 0 || row >= RzListView1->rowCount())
        return;
    m_editRow = -1;
    RzListView1->setCurrentCell(row, ColQuantity);
}

// The refused date box on its line, otherwise the quantity. Enter and typing on the line use it.
int TFkfjh::entryColumn(int row) const { return row == m_refusedRow ? m_refusedColumn : int(ColQuantity); }

// Reads each row cell by cell; a cell without an item gives an empty string.
QList<GoodsReceipt::Line> TFkfjh::Lines() const
{
    QList<GoodsReceipt::Line> out;
    auto cell = [this](int r, int c) {
        const QTableWidgetItem* it = RzListView1->item(r, c);
        return it ? it->text() : QString();
    };
    for (int r = 0; r < RzListView1->rowCount(); ++r) {
        GoodsReceipt::Line l;
        l.code = cell(r, ColCode);
        l.name = cell(r, ColName);
        l.unit = cell(r, ColUnit);
        l.quantity = cell(r, ColQuantity);
        l.price = cell(r, ColPrice);
        l.amount = cell(r, ColAmount);
        l.expiry = cell(r, ColExpiry);
        l.batch = cell(r, ColBatch);
        l.produced = cell(r, ColProduced);
        out << l;
    }
    return out;
}

// Existing items get new text only when it differs. Missing items are created with the editable
// flag on the five editable columns only, so the amount, code, name and unit never open a box.
void TFkfjh::setLineRow(int row, const GoodsReceipt::Line& l)
{
    const QString cells[ColCount] = {l.code, l.name, l.unit, l.quantity, l.price, l.amount, l.expiry, l.batch, l.produced};
    for (int c = 0; c < ColCount; ++c) {
        if (QTableWidgetItem* it = RzListView1->item(row, c)) {
            if (it->text() != cells[c])
                it->setText(cells[c]);
            continue;
        }
        auto* it = new QTableWidgetItem(cells[c]);
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (isEditable(c))
            f |= Qt::ItemIsEditable;
        it->setFlags(f);
        RzListView1->setItem(row, c, it);
    }
}

void TFkfjh::AppendLine(const GoodsReceipt::Line& line)
{
    const int row = RzListView1->rowCount();
    RzListView1->insertRow(row);
    setLineRow(row, line);
    recomputeTotal();
}

// Rebuilds every line from the cells, changes the edited one and writes it back. An empty quantity
// or price becomes "0", and the amount is recomputed from both. For example, quantity 3 with price
// 2.5 gives the amount AmountText returns for them.
void TFkfjh::lineCellEdited(int row, int column, const QString& typed)
{
    if (row < 0 || row >= RzListView1->rowCount())
        return;
    QList<GoodsReceipt::Line> lines = Lines();
    GoodsReceipt::Line& l = lines[row];
    const QString text = typed.trimmed();
    // Cleared on every call, so the delegate and commitOpenBox read the outcome of this edit only.
    m_lastEntryRefused = false;
    switch (column) {
    case ColQuantity:
        l.quantity = text.isEmpty() ? QStringLiteral("0") : text;
        l.amount = GoodsReceipt::AmountText(l.quantity, l.price);
        break;
    case ColPrice:
        l.price = text.isEmpty() ? QStringLiteral("0") : text;
        l.amount = GoodsReceipt::AmountText(l.quantity, l.price);
        break;
    case ColExpiry:
    case ColProduced: {
        QString& cell = column == ColExpiry ? l.expiry : l.produced;
        // A refused box counts as done with once something else is entered into it; closed as
        // it was opened, it still is the box a key typed on its line goes to.
        if (row == m_refusedRow && column == m_refusedColumn && text != GoodsReceipt::DateDigits(cell))
            m_refusedRow = m_refusedColumn = -1;
        // EnterDate writes a valid entry into the cell. An invalid one leaves the old date there.
        if (GoodsReceipt::EnterDate(text, &cell) == GoodsReceipt::DateEntry::Invalid) {
            m_lastEntryRefused = true;
            // The cell keeps its date. The message is told once the box has closed, and the box
            // opens again only after the message is gone: a box open under a modal message loses
            // its focus to it and closes, and what is typed next would go elsewhere.
            m_refusedRow = row;
            m_refusedColumn = column;
            QTimer::singleShot(0, this, [this, row, column] {
                ui::ShowInfo(QStringLiteral("不是合法的日期！"));
                // The line may have been removed while the message was up.
                if (row >= RzListView1->rowCount())
                    return;
                // Set again before editCell, so the reopened box still counts as the refused one.
                m_refusedRow = row;
                m_refusedColumn = column;
                editCell(row, column);
            });
        }
        break;
    }
    case ColBatch:
        l.batch = text;
        break;
    default:
        // A column that cannot be edited writes nothing back.
        return;
    }
    setLineRow(row, l);
    recomputeTotal();
}

void TFkfjh::editNextCell(int row, int column)
{
    // A negative column starts at the same row's quantity. From the batch it moves to the
    // production date, and from the production date to the next row's quantity.
    int nextRow = row;
    int nextColumn = column < 0 ? ColQuantity : nextEditable(column);
    if (nextColumn < 0) {
        nextRow = row + 1;
        nextColumn = ColQuantity;
    }
    // For example, after the production date on the last row there is no next row, so the focus
    // goes to the item search.
    if (nextRow >= RzListView1->rowCount()) {
        // The last line is done: the next one starts in the item search.
        RzEdit4->setFocus(Qt::OtherFocusReason);
        return;
    }
    editCell(nextRow, nextColumn);
}

void TFkfjh::editCell(int row, int column)
{
    // Out-of-range rows and columns that cannot be edited are ignored.
    if (row < 0 || row >= RzListView1->rowCount() || !isEditable(column))
        return;
    if (row != m_refusedRow || column != m_refusedColumn)
        m_refusedRow = m_refusedColumn = -1;   // editing moves on from a refused box
    // Remembered so that a click on another editable box of this line opens that box instead of
    // jumping to the quantity.
    m_editRow = row;
    const QModelIndex idx = RzListView1->model()->index(row, column);
    RzListView1->setCurrentIndex(idx);
    RzListView1->edit(idx);
}

void TFkfjh::DeleteSelectedLine()
{
    // The current row, or nothing when no row is current.
    const int row = RzListView1->currentRow();
    if (row < 0)
        return;
    RzListView1->removeRow(row);
    // Rows below shift up, so a remembered refused box would point at the wrong line.
    m_refusedRow = m_refusedColumn = -1;
    recomputeTotal();
}

void TFkfjh::ClearLines()
{
    RzListView1->setRowCount(0);
    m_editRow = m_refusedRow = m_refusedColumn = -1;
    // The next lines show from their code and name on.
    RzListView1->horizontalScrollBar()->setValue(RzListView1->horizontalScrollBar()->minimum());
    recomputeTotal();
}

// Sums the lines as they now stand in the cells.
void TFkfjh::recomputeTotal() { RzEdit2->setText(GoodsReceipt::Total(Lines()).toString()); }

// ---------------------------------------------------------------- import, save, close

void TFkfjh::RzBitBtn7Click()
{
    // An empty name means the choice was cancelled.
    const QString file = storewin::askSheet1Workbook(this);
    if (file.isEmpty())
        return;
    QList<GoodsReceipt::Line> lines;
    GoodsReceipt::Result r;
    {
        WaitCursor wait;
        ui::SheetReadDialog reading(this);
        r = GoodsReceipt::ReadSheet(file, &lines, QStringLiteral("Sheet1"), &reading);
    }
    if (!r.ok) {
        if (!r.message.isEmpty()) // empty: the operator cancelled the reading
            ui::ShowInfo(r.message);
        return;
    }
    const int firstNew = RzListView1->rowCount();
    // Imported lines are added after the existing ones, with one total at the end instead of one
    // per line.
    for (const GoodsReceipt::Line& l : lines) {
        const int row = RzListView1->rowCount();
        RzListView1->insertRow(row);
        setLineRow(row, l);
    }
    recomputeTotal();
    startAtQuantity(firstNew);
}

bool TFkfjh::commitOpenBox()
{
    // A focused widget inside the viewport means an editor box is open. Without one, there is
    // nothing to commit.
    QWidget* f = QApplication::focusWidget();
    if (!f || !RzListView1->viewport()->isAncestorOf(f))
        return true;
    // Taking the focus from the box commits it through lineCellEdited, by the rules Enter
    // applies: a date refused there is said and its box opened again once this returns.
    m_lastEntryRefused = false;
    RzListView1->setFocus();
    return !m_lastEntryRefused;
}

void TFkfjh::RzBitBtn3Click()
{
    // A cell still being edited counts as typed; a date in it that is no date stops the save.
    if (!commitOpenBox())
        return;
    // The supplier code comes only from picking a supplier. Without it nothing is saved.
    if (labbm->text().trimmed().isEmpty()) {
        ui::ShowInfo(QStringLiteral("请输入要保存的供货商信息！"));
        RzEdit1->setFocus();
        return;
    }
    GoodsReceipt::Receipt receipt;
    receipt.supplierCode = labbm->text().trimmed();
    receipt.supplierName = labxm->text().trimmed();
    receipt.remark = RzEdit3->text();
    receipt.operatorCode = Sess().OperatorCode;
    receipt.lines = Lines();
    GoodsReceipt::Result r;
    {
        WaitCursor wait;
        r = GoodsReceipt::Save(*Fdm, receipt);
    }
    // The result's message is shown whether or not the save worked. A failed save keeps the lines
    // for another try.
    ui::ShowInfo(r.message);
    if (!r.ok)
        return;
    // Ready for the next receipt from the same supplier.
    storewin::resetItemFilter(RzEdit4, RzTreeView1, m_root);
    ItemSearch();
    // Emptying the lines also means closing afterwards asks nothing.
    ClearLines();
}

void TFkfjh::reject()
{
    // Asks only while lines remain. Esc, the close button and close() all come through here.
    if (RzListView1->rowCount() > 0 && !ui::Confirm(QStringLiteral("有未保存的信息，是否退出？")))
        return;
    QDialog::reject();
}

bool TFkfjh::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are handled; all other events go on unchanged.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* ke = static_cast<QKeyEvent*>(event);
    const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
    const bool upDown = ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down;
    if (watched == RzEdit1) {
        // With the pick panel shown, Enter picks a single match at once and moves to the list when
        // there are more. With no match it is consumed and does nothing.
        if (enter && llpanel->isVisible()) {
            if (m_suppliers->rowCount() == 1)
                RzBitBtn5Click();
            else if (m_suppliers->rowCount() > 1)
                DBGridEh1->setFocus();
            return true;
        }
        if (upDown && llpanel->isVisible() && m_suppliers->rowCount() > 0) {
            DBGridEh1->setFocus();
            return true;
        }
    } else if (watched == DBGridEh1 && enter) {
        RzBitBtn5Click();
        return true;
    } else if (watched == RzEdit4) {
        if (enter) {
            // Enter adds a single matching item at once. With more matches it moves to the list
            // and selects its first row when none is current.
            if (m_items->rowCount() == 1) {
                DBGridEh7->selectRow(0);
                RzBitBtn2Click();
            } else if (m_items->rowCount() > 1) {
                DBGridEh7->setFocus();
                if (!DBGridEh7->currentIndex().isValid())
                    DBGridEh7->selectRow(0);
            }
            return true;
        }
        // Up or Down leaves the search box for the item list, so the arrows start moving there.
        if (upDown && m_items->rowCount() > 0) {
            DBGridEh7->setFocus();
            if (!DBGridEh7->currentIndex().isValid())
                DBGridEh7->selectRow(0);
            return true;
        }
    } else if (watched == DBGridEh7 && enter) {
        RzBitBtn2Click();
        return true;
    } else if (watched == RzListView1) {
        // The line list itself has the focus: no box is open. Enter opens the current line at
        // its quantity (at the date box just refused, if any); a key typed opens the same box and
        // goes into it.
        if (RzListView1->rowCount() == 0)
            return QDialog::eventFilter(watched, event);
        // With no current row, row 0 is used.
        const int row = std::max(RzListView1->currentRow(), 0);
        if (enter) {
            editCell(row, entryColumn(row));
            return true;
        }
        // Only printable text typed without Ctrl or Alt opens a box, so shortcuts keep working.
        if (!ke->text().isEmpty() && ke->text().at(0).isPrint()
            && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            m_editRow = row;
            RzListView1->setCurrentCell(row, entryColumn(row));
            return false;   // the view opens that box with this key (AnyKeyPressed)
        }
    }
    return QDialog::eventFilter(watched, event);
}
