/*
 * A dialog for writing one stock document. On the left, a batch list is filtered by the search
 * text and a category tree; on the right, a grid of fixed size holds the document lines, and only
 * its quantity column can be edited. StockDocForm builds the layout, the key handling and the
 * signals, and it calls hooks such as takeCurrentBatch, adjustFilter, searchEnterTakes and
 * batchListEnter. finishForm fills the tree, logs the opening and loads the list. StockOutForm is
 * the outgoing version: its source warehouse is locked to this computer's, it adds a receiving
 * warehouse or a staff box, it reads the grid into a StockDocs::Document, checks and confirms it,
 * and saves it.
 */
#include "storeroom/StockDocForm.h"

#include "platform/ui/ListGrid.h"
#include "platform/ui/TreeNodes.h"
#include "platform/ui/WaitCursor.h"
#include "storeroom/HomeWarehouse.h"

#include "core/Pdm.h"
#include "core/Services.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "core/StoreLook.h"
#include "storeroom/Warehouses.h"
#include "storeroom/StoreWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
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

#include <functional>

namespace {

using ui::WaitCursor;

// The batch list, in the order of its query; the fields not listed stay hidden.
QList<ListColumn> batchColumns()
{
    // kc is shown as a quantity with five places, and yxq and scrq are shown as dates.
    return {{QStringLiteral("Proid"), QStringLiteral("编码")},
            {QStringLiteral("name"), QStringLiteral("名称")},
            {QStringLiteral("kc"), QStringLiteral("库存"), ListColumn::Quantity, 5},
            {QStringLiteral("degree"), QStringLiteral("单位")},
            {QStringLiteral("standard"), QStringLiteral("规格")},
            {QStringLiteral("yxq"), QStringLiteral("有效期至"), ListColumn::Date},
            {QStringLiteral("sccj"), QStringLiteral("厂家")},
            {QStringLiteral("scrq"), QStringLiteral("生产日期"), ListColumn::Date},
            {QStringLiteral("ph"), QStringLiteral("批号")}};
}

// Both the main Return key and the keypad Enter key count as Enter.
bool isEnter(const QKeyEvent* ke) { return ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter; }

} // namespace

// The quantity column is the only one that takes typing: digits and a decimal point. Enter
// stores the figure and moves to the next line's quantity.
class StockDocQuantityDelegate : public QStyledItemDelegate {
public:
    StockDocQuantityDelegate(StockDocForm* form) : QStyledItemDelegate(form), m_form(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Other columns get no editor, so the AnyKeyPressed trigger on the grid opens typing only
        // in the quantity cell.
        if (index.column() != m_form->m_quantityColumn)
            return nullptr;
        auto* box = new QLineEdit(parent);
        box->setFrame(false);
        // The input method is switched off so that keystrokes reach the box directly as digits.
        box->setAttribute(Qt::WA_InputMethodEnabled, false);
        // The pattern only limits which characters can be typed: an empty text or several points
        // such as "1.2.3" still pass this box.
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), box));
        // The row is stored on the editor so the key filter knows which line to move on from.
        box->setProperty("row", index.row());
        // The delegate filters its own editors' keys; const_cast is needed because createEditor is
        // const.
        box->installEventFilter(const_cast<StockDocQuantityDelegate*>(this));
        return box;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QLineEdit*>(editor);
        box->setText(index.data().toString());
        // Everything is selected so the first digit typed replaces the old figure.
        box->selectAll();
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The trimmed text is stored as it is; nothing here checks that it is a number.
        model->setData(index, static_cast<QLineEdit*>(editor)->text().trimmed());
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(ev))) {
            if (auto* box = qobject_cast<QLineEdit*>(obj)) {
                const int row = box->property("row").toInt();
                emit commitData(box);
                emit closeEditor(box, QAbstractItemDelegate::NoHint);
                // The move is posted to the event loop so the current editor has finished closing
                // before the next line's editor opens. Returning true keeps the grid from also
                // handling the Enter.
                QTimer::singleShot(0, m_form, [f = m_form, row] { f->editNextQuantity(row + 1); });
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(obj, ev);
    }

private:
    StockDocForm* m_form;
};

// headers gives the grid's columns, quantityColumn the one editable column, defaultPanelWidth the
// left panel width when none is saved, and withStockOnly is passed on to every batch search.
StockDocForm::StockDocForm(QWidget* parent, const QString& objectName, const QString& caption,
                           const QStringList& headers, int quantityColumn, int defaultPanelWidth, bool withStockOnly)
    : QDialog(parent), m_quantityColumn(quantityColumn), m_withStockOnly(withStockOnly)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1100, 680);
    m_batches = new QSqlQueryModel(this);

    auto* main = new QVBoxLayout(this);
    m_splitter = new QSplitter(Qt::Horizontal, this);

    // Left: search, batch list, categories.
    RzSizePanel1 = new QWidget(m_splitter);
    RzSizePanel1->setObjectName(QStringLiteral("RzSizePanel1"));
    auto* left = new QVBoxLayout(RzSizePanel1);
    left->setContentsMargins(0, 0, 0, 0);
    m_searchRow = new QHBoxLayout;
    m_searchRow->addWidget(new QLabel(QStringLiteral("项目检索："), RzSizePanel1));
    RzEdit4 = new QLineEdit(RzSizePanel1);
    RzEdit4->setObjectName(QStringLiteral("RzEdit4"));
    m_searchRow->addWidget(RzEdit4, 1);
    RzBitBtn2 = new QPushButton(QStringLiteral("添加"), RzSizePanel1);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    m_searchRow->addWidget(RzBitBtn2);
    left->addLayout(m_searchRow);
    DBGridEh7 = new QTableView(RzSizePanel1);
    DBGridEh7->setObjectName(QStringLiteral("DBGridEh7"));
    m_batchRows = new ListGridProxy(m_batches, batchColumns(), DBGridEh7);
    DBGridEh7->setModel(m_batchRows);
    // The batch list is read-only; a batch is taken by double-click, by Enter or by the Add
    // button.
    DBGridEh7->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh7->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh7->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh7->verticalHeader()->setDefaultSectionSize(DBGridEh7->fontMetrics().height() + 8);
    left->addWidget(DBGridEh7, 3);
    left->addWidget(new QLabel(QStringLiteral("以下显示项目分类【单击可过滤上面的项目】"), RzSizePanel1));
    RzTreeView1 = new QTreeWidget(RzSizePanel1);
    RzTreeView1->setObjectName(QStringLiteral("RzTreeView1"));
    RzTreeView1->setHeaderHidden(true);
    RzTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(RzTreeView1, 2);

    // Right: the document grid.
    AdvStringGrid1 = new QTableWidget(StockDocs::MaxLines, int(headers.size()), m_splitter);
    AdvStringGrid1->setObjectName(QStringLiteral("AdvStringGrid1"));
    AdvStringGrid1->setHorizontalHeaderLabels(headers);
    AdvStringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    AdvStringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    AdvStringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    AdvStringGrid1->setItemDelegate(new StockDocQuantityDelegate(this));
    AdvStringGrid1->verticalHeader()->setDefaultSectionSize(AdvStringGrid1->fontMetrics().height() + 8);

    m_splitter->addWidget(RzSizePanel1);
    m_splitter->addWidget(AdvStringGrid1);
    // With the 1100-wide window, a saved width of 400 gives sizes 400 and 700. The floors of 120
    // and 200 keep both sides visible when the saved value is tiny or too large.
    const int panelWidth =
        Fdm && Fdm->SettingsFile ? Fdm->SettingsFile->readInteger(cfg::Barwith1, defaultPanelWidth) : defaultPanelWidth;
    m_splitter->setSizes({std::max(120, panelWidth), std::max(200, width() - panelWidth)});
    main->addWidget(m_splitter, 1);

    // Bottom: party boxes, remark, buttons.
    auto* bottom = new QHBoxLayout;
    m_partyRow = new QHBoxLayout;
    bottom->addLayout(m_partyRow);
    m_remarkLabel = new QLabel(QStringLiteral("领取备注："), this);
    bottom->addWidget(m_remarkLabel);
    RzEdit3 = new QLineEdit(this);
    RzEdit3->setObjectName(QStringLiteral("RzEdit3"));
    bottom->addWidget(RzEdit3, 1);
    m_buttonRow = new QHBoxLayout;
    bottom->addLayout(m_buttonRow);
    RzBitBtn1 = new QPushButton(QStringLiteral("关闭[Esc]"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn3 = new QPushButton(QStringLiteral("保存[F5]"), this);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    bottom->addWidget(RzBitBtn1);
    bottom->addWidget(RzBitBtn3);
    main->addLayout(bottom);

    // Every change to the search text reloads the batch list at once.
    connect(RzEdit4, &QLineEdit::textChanged, this, &StockDocForm::LoadDocumentBatchList);
    connect(RzTreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        WaitCursor wait;
        LoadDocumentBatchList();
    });
    connect(DBGridEh7, &QTableView::doubleClicked, this, [this] { takeCurrentBatch(); });
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::close);
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { RzBitBtn3Click(); });
    // The panel width is saved at each move and read back at construction by the next form.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        if (Fdm && Fdm->SettingsFile)
            Fdm->SettingsFile->writeInteger(cfg::Barwith1, m_splitter->sizes().value(0));
    });
    // WindowShortcut makes F5 work from any widget in the dialog; it clicks Save, so the button's
    // handler stays the only save path.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WindowShortcut);
    connect(f5, &QShortcut::activated, RzBitBtn3, &QPushButton::click);
}

StockDocForm::~StockDocForm() = default;

void StockDocForm::finishForm(const QString& logText)
{
    // With auto-default off, Enter in a box does not press a dialog button, and the key filters
    // installed below get the Enter instead.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    {
        // Signals are blocked while the tree is rebuilt, so clearing and filling it do not reload
        // the list for each item; the list is loaded once further down.
        const QSignalBlocker block(RzTreeView1);
        RzTreeView1->clear();
        // m_root is the root node, which the list loading treats as "no category chosen".
        m_root = storewin::addKindTree(RzTreeView1, QStringLiteral("0"));
    }
    WriteLog(logText, LogKind::Open);
    LoadDocumentBatchList();

    storelook::applyFontSetting(this);
    ui::installFormKeys(this);
    // Installed after the shared key filter, so these see Enter first.
    for (QObject* o : {static_cast<QObject*>(RzEdit4), static_cast<QObject*>(DBGridEh7),
                       static_cast<QObject*>(AdvStringGrid1)})
        o->installEventFilter(this);
}

QString StockDocForm::baseWarehouse() const
{
    return homeWarehouse();
}

QString StockDocForm::storeCode() const
{
    // The session's store code wins; when it is blank, this computer's warehouse is used.
    const QString s = Sess().StoreCode.trimmed();
    return s.isEmpty() ? baseWarehouse() : s;
}

void StockDocForm::fillWarehouses(QComboBox* box, QStringList* codes,
                                  int (*select)(const QStringList&, const QString& base))
{
    box->clear();
    codes->clear();
    // codes is kept parallel to the box items, so a box index is also an index into codes.
    for (const Warehouse& w : Warehouses::all(Fdm->ADOCon)) {
        box->addItem(w.mc);
        *codes << w.code;
    }
    // Each call replaces the session's warehouse codes, so the last box filled decides what the
    // session holds.
    Sess().WarehouseCodes = *codes;
    // A select result of -1 leaves the box with no current item.
    box->setCurrentIndex(select(*codes, baseWarehouse()));
}

void StockDocForm::LoadDocumentBatchList()
{
    StockDocs::BatchFilter f;
    f.warehouse = storeCode();
    QTreeWidgetItem* node = RzTreeView1->currentItem();
    // No node or the root node passes "YPFL"; otherwise the first value of the node's data is
    // used.
    f.kind = node && node != m_root ? ui::NodeData(node).value(0) : QStringLiteral("YPFL");
    f.text = RzEdit4->text().trimmed();
    // Text counts as scanned only when it is longer than two characters and the scanner check
    // accepts it.
    f.scanned = !f.text.isEmpty() && Fdm->IsScannerInput(f.text) && f.text.size() > 2;
    f.withStockOnly = m_withStockOnly;
    // The hook can change any part of the filter before the search runs.
    adjustFilter(&f);
    StockDocs::SearchBatches(*Fdm, m_batches, f);
    m_batchRows->applyTo(DBGridEh7);
    // The first row is selected so that Enter and Add have a current batch right after a search.
    if (m_batches->rowCount() > 0)
        DBGridEh7->selectRow(0);
}

int StockDocForm::BatchCount() const { return m_batches->rowCount(); }

StockDocs::Batch StockDocForm::BatchAt(int row) const { return StockDocs::BatchAt(m_batches, row); }

int StockDocForm::CurrentBatchRow() const
{
    if (m_batches->rowCount() == 0)
        return -1;
    const QModelIndex cur = DBGridEh7->currentIndex();
    // No current index yet counts as the first row; -1 means only an empty list.
    return cur.isValid() ? cur.row() : 0;
}

QStringList StockDocForm::RowCells(int row) const
{
    QStringList cells;
    for (int c = 0; c < AdvStringGrid1->columnCount(); ++c) {
        const QTableWidgetItem* it = AdvStringGrid1->item(row, c);
        // A cell without an item reads as empty, so every row gives exactly columnCount cells.
        cells << (it ? it->text() : QString());
    }
    return cells;
}

void StockDocForm::SetRowCells(int row, const QStringList& cells)
{
    for (int c = 0; c < AdvStringGrid1->columnCount(); ++c) {
        const QString text = cells.value(c).trimmed();
        // An existing item is only rewritten when its text changes; an empty text clears it but
        // keeps the item.
        if (QTableWidgetItem* it = AdvStringGrid1->item(row, c)) {
            if (it->text() != text)
                it->setText(text);
            continue;
        }
        // New items are made only for non-empty cells, plus the quantity cell, which must exist
        // even when empty so that it can be edited. Only the quantity cell gets ItemIsEditable.
        if (text.isEmpty() && c != m_quantityColumn)
            continue;
        auto* it = new QTableWidgetItem(text);
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (c == m_quantityColumn)
            f |= Qt::ItemIsEditable;
        it->setFlags(f);
        AdvStringGrid1->setItem(row, c, it);
    }
}

void StockDocForm::ClearGrid()
{
    // clearContents removes the items but keeps the MaxLines rows and the headers.
    AdvStringGrid1->clearContents();
}

void StockDocForm::commitEditing()
{
    // Moving focus off an open quantity editor makes the delegate commit the figure being typed,
    // so a save that follows reads it.
    if (QWidget* f = QApplication::focusWidget(); f && AdvStringGrid1->viewport()->isAncestorOf(f))
        AdvStringGrid1->setFocus();
}

void StockDocForm::afterBatchTaken()
{
    {
        // Signals are blocked so clearing the search does not reload the batch list.
        const QSignalBlocker block(RzEdit4);
        RzEdit4->clear();
    }
    RzEdit4->setFocus();
    if (Fdm)
        Fdm->ScanFlag = false;
}

void StockDocForm::editNextQuantity(int row)
{
    // Past the last row nothing happens, so Enter on the last line only closes its editor.
    if (row < 0 || row >= AdvStringGrid1->rowCount())
        return;
    const QModelIndex idx = AdvStringGrid1->model()->index(row, m_quantityColumn);
    AdvStringGrid1->setCurrentIndex(idx);
    // The editor opens only on a line whose first cell is filled. For example, Enter on row 3 with
    // row 4 empty makes row 4's quantity current without editing it.
    if (!RowCells(row).value(0).trimmed().isEmpty())
        AdvStringGrid1->edit(idx);
}

bool StockDocForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* ke = static_cast<QKeyEvent*>(event);
    const bool upDown = ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down;
    if (watched == RzEdit4 && searchEnterTakes()) {
        // With one result, Enter takes that batch; with several, it moves to the list; with none,
        // it does nothing. Enter is always consumed here.
        if (isEnter(ke)) {
            if (m_batches->rowCount() == 1) {
                DBGridEh7->selectRow(0);
                takeCurrentBatch();
            } else if (m_batches->rowCount() > 1) {
                DBGridEh7->setFocus();
            }
            return true;
        }
        // Up and Down in the search box move into the list, but only when the list has rows.
        if (upDown && m_batches->rowCount() > 0) {
            DBGridEh7->setFocus();
            return true;
        }
    } else if (watched == DBGridEh7 && isEnter(ke)) {
        batchListEnter();
        return true;
    } else if (watched == AdvStringGrid1 && isEnter(ke)) {
        // Enter walks the grid's cells (Tab itself leaves the grid, as in every window).
        AdvStringGrid1->setTabKeyNavigation(true);
        // Tab navigation is switched on only for this made-up Tab, so a real Tab still leaves the
        // grid.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(AdvStringGrid1, &tab);
        AdvStringGrid1->setTabKeyNavigation(false);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------------------------------ StockOutForm

namespace {

// This returns -1 when this computer's warehouse is not among the codes, and the box is then left
// unselected.
int selectBase(const QStringList& codes, const QString& base) { return int(codes.indexOf(base)); }

// The receiving warehouse: the last one other than this computer's, else the first.
int selectOther(const QStringList& codes, const QString& base)
{
    // For example, with codes A, B, C and base C, this picks B; with base A, it picks C; with only
    // A, the fallback is index 0, which is the base itself.
    for (int i = int(codes.size()) - 1; i >= 0; --i) {
        if (codes[i] != base)
            return i;
    }
    return codes.isEmpty() ? -1 : 0;
}

} // namespace

// The quantity column is StockDocs::ColQuantity, the default panel width is 400, and only batches
// with stock are listed.
StockOutForm::StockOutForm(QWidget* parent, MovementKind kind, const QString& objectName, const QString& caption)
    : StockDocForm(parent, objectName, caption, StockDocs::GridHeaders(kind), StockDocs::ColQuantity, 400, true),
      m_kind(kind)
{
    QString sourceLabel;
    switch (kind) {
    case MovementKind::Transfer: sourceLabel = QStringLiteral("调出仓库："); break;
    case MovementKind::Requisition: sourceLabel = QStringLiteral("领用仓库："); break;
    default: sourceLabel = QStringLiteral("报损仓库："); break;
    }
    m_partyRow->addWidget(new QLabel(sourceLabel, this));
    RzComboBox2 = new QComboBox(this);
    RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
    RzComboBox2->setMinimumWidth(120);
    m_partyRow->addWidget(RzComboBox2);
    fillWarehouses(RzComboBox2, &m_sourceCodes, &selectBase);
    // The source box is fixed to this computer's warehouse, or left empty when that warehouse is
    // not listed.
    RzComboBox2->setEnabled(false);

    if (kind == MovementKind::Transfer || kind == MovementKind::Requisition) {
        m_partyRow->addWidget(new QLabel(kind == MovementKind::Transfer ? QStringLiteral("调入仓库：")
                                                                        : QStringLiteral("领 用 人："),
                                         this));
        RzComboBox1 = new QComboBox(this);
        RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
        RzComboBox1->setMinimumWidth(120);
        m_partyRow->addWidget(RzComboBox1);
        if (kind == MovementKind::Transfer) {
            fillWarehouses(RzComboBox1, &m_partyCodes, &selectOther);
        } else {
            // Staff names fill the box, and their codes are kept in m_partyCodes in the same
            // order.
            db::Sql q(Fdm->ADOCon, QStringLiteral("SELECT yggh, ygxm FROM ygzl ORDER BY yggh"));
            q.exec();
            while (q.next()) {
                RzComboBox1->addItem(q.trimmed(QStringLiteral("ygxm")));
                m_partyCodes << q.trimmed(QStringLiteral("yggh"));
            }
            Sess().ServiceStaffCodes = m_partyCodes;
            const QString preset = Fdm->SettingsFile ? Fdm->SettingsFile->readString(cfg::yggh, QString()).trimmed()
                                                     : QString();
            const int at = int(m_partyCodes.indexOf(preset));
            // The staff member saved in settings is preselected when found; otherwise the first
            // one is chosen, or none when there are no staff.
            RzComboBox1->setCurrentIndex(at >= 0 ? at : (m_partyCodes.isEmpty() ? -1 : 0));
        }
        // Transfers and requisitions carry no remark.
        RzEdit3->setReadOnly(true);
    }

    connect(RzBitBtn2, &QPushButton::clicked, this, &StockOutForm::RzBitBtn2Click);
}

StockOutForm::~StockOutForm() = default;

QList<StockDocs::Line> StockOutForm::Lines() const
{
    QList<StockDocs::Line> out;
    // Each of the LineCount rows becomes a line, empty rows included.
    for (int r = 0; r < LineCount(); ++r)
        out << StockDocs::FromCells(RowCells(r));
    return out;
}

StockDocs::Document StockOutForm::CurrentDocument() const
{
    StockDocs::Document d;
    d.kind = m_kind;
    const int source = RzComboBox2->currentIndex();
    // value(-1) gives an empty code when no source is selected, and the name stays null to match.
    d.warehouseCode = m_sourceCodes.value(source);
    d.warehouseName = source >= 0 ? RzComboBox2->currentText().trimmed() : QString();
    // The party box exists only for transfers and requisitions; other kinds skip this block.
    if (RzComboBox1) {
        const int party = RzComboBox1->currentIndex();
        const QString code = m_partyCodes.value(party);
        const QString name = party >= 0 ? RzComboBox1->currentText().trimmed() : QString();
        if (m_kind == MovementKind::Transfer) {
            d.targetCode = code;
            d.targetName = name;
        } else {
            // For a requisition only the staff code goes into the document, not the name.
            d.staffCode = code;
        }
    }
    d.remark = RzEdit3->text();
    d.operatorCode = Sess().OperatorCode;
    d.lines = Lines();
    return d;
}

void StockOutForm::RzBitBtn2Click()
{
    const int row = CurrentBatchRow();
    if (row < 0)
        return;
    QList<StockDocs::Line> lines = Lines();
    const int at = StockDocs::AddBatchLine(&lines, BatchAt(row));
    // A negative result means no row was filled, so nothing is redrawn; otherwise only that row is
    // updated from the lines.
    if (at >= 0)
        SetRowCells(at, StockDocs::Cells(lines[at]));
    // The search is cleared and focused again whether or not a line was added.
    afterBatchTaken();
}

void StockOutForm::RzBitBtn3Click()
{
    // This runs first so that a quantity still being typed is part of the document that gets
    // checked.
    commitEditing();
    const StockDocs::Document doc = CurrentDocument();
    if (const QString refusal = StockDocs::Check(doc); !refusal.isEmpty()) {
        ui::ShowInfo(refusal);
        return;
    }
    if (!ui::Confirm(StockDocs::ConfirmText(doc)))
        return;
    StockDocs::Result r;
    {
        WaitCursor wait;
        r = StockDocs::Save(*Fdm, doc);
    }
    ui::ShowInfo(r.message);
    if (!r.ok)
        return;
    // The stock has moved: the list shows it as it now is.
    LoadDocumentBatchList();
    // The grid is cleared only after a successful save, so a refused save keeps the lines for
    // another try.
    ClearGrid();
}
