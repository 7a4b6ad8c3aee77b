/*
 * Provides the helpers the stock list windows share, and StockQueryForm, a dialog whose subclasses
 * add filters with addFilter, supply filter() and linesOnly(), and call finish(). The query button
 * either loads Documents into m_documents and selects the first row, whose current-row change then
 * loads LinesOf into m_lines, or, in lines-only mode, loads Lines into m_lines directly. Both
 * models sit behind list proxies in cxGrid2 and cxGrid1, and HeaderText maps the current proxy row
 * back to the source row to fill the header labels. After each query the footers fetch the models
 * to their end for counts and sums, and a refused query empties the grids.
 */
#include "storeroom/StockQueryForm.h"

#include "core/DbFailure.h"
#include "core/Pdm.h"
#include "core/SettingsKeys.h"
#include "model/CategoryTree.h"
#include "platform/excel/ExcelWriter.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/GridExport.h"
#include "platform/ui/GridFit.h"
#include "core/StoreLook.h"
#include "platform/ui/TreeNodes.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace storequery {

// Uses the same column kind and five places as the quantity column of lineSpec, so the footer sum
// reads like the grid cells.
QString quantityText(double value)
{
    return ListColumn{QString(), QString(), ListColumn::Quantity, 5}.display(value).toString();
}

void fetchAll(QSqlQueryModel* model)
{
    // A model without a query never reaches its end: stop when a fetch brings nothing.
    while (model->canFetchMore()) {
        // QSqlQueryModel fetches rows in batches, so until this loop ends rowCount counts only the
        // rows fetched so far.
        const int before = model->rowCount();
        model->fetchMore();
        if (model->rowCount() == before)
            break;
    }
}

double numberOf(const QVariant& value)
{
    // A NULL cell counts as 0, so a line without an amount adds nothing to a sum.
    return value.isNull() ? 0.0 : value.toDouble();
}

int columnOf(QSqlQueryModel* model, const QString& field)
{
    // Field names are compared case-insensitively. A model with no query has an empty record, so
    // the result is -1.
    const QSqlRecord rec = model->record();
    for (int i = 0; i < rec.count(); ++i)
        if (rec.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

double columnSum(QSqlQueryModel* model, const QString& field)
{
    // Fetching first makes the sum cover every row, not just the first batch. Example: hdmxsl
    // values of 1.5, NULL and 2 give 3.5, and a cleared model gives 0.
    storequery::fetchAll(model);
    const int col = columnOf(model, field);
    if (col < 0)
        return 0;
    double sum = 0;
    for (int r = 0; r < model->rowCount(); ++r)
        sum += numberOf(model->data(model->index(r, col)));
    return sum;
}

void fillWarehouses(QComboBox* box, QStringList* codes, const QString& allText, const QString& preselect)
{
    box->clear();
    codes->clear();
    // Index 0 is the 'all' entry with an empty code, which the query filters read as no condition.
    // codes stays parallel to the box's indexes.
    box->addItem(allText);
    codes->append(QString());
    db::Sql q(Fdm->ADOCon, QStringLiteral("SELECT code, mc FROM base ORDER BY code"));
    q.exec();
    while (q.next()) {
        box->addItem(q.trimmed(QStringLiteral("mc")));
        codes->append(q.trimmed(QStringLiteral("code")));
    }
    const int at = preselect.trimmed().isEmpty() ? -1 : codes->indexOf(preselect.trimmed());
    // A blank or unlisted preselect gives -1 and falls back to the 'all' entry.
    box->setCurrentIndex(at > 0 ? at : 0);
}

void makeDatePickers(QWidget* parent, QDateEdit** from, QDateEdit** to)
{
    *from = new QDateEdit(QDate::currentDate(), parent);
    (*from)->setObjectName(QStringLiteral("DateTimePicker1"));
    *to = new QDateEdit(QDate::currentDate(), parent);
    (*to)->setObjectName(QStringLiteral("DateTimePicker2"));
    // Both pickers start at today, so the first query covers today only.
    for (QDateEdit* d : {*from, *to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
}

void exportShown(QTableView* grid, QSqlQueryModel* source)
{
    // The grid shows a proxy over source, and fetching the source first lets the export see every
    // row.
    storequery::fetchAll(source);
    ui::ExportGrid(grid, ui::ExcelExport);
}

void applySpec(QTableView* grid)
{
    // A grid whose model is not a ListGridProxy only gets its widths fitted.
    if (auto* rows = dynamic_cast<ListGridProxy*>(grid->model()))
        rows->applyTo(grid);
    // Each column as wide as what it shows: document numbers and times whole.
    ui::fitColumns(grid);
}

bool showQuery(QTableView* grid, QSqlQueryModel* model, const SqlStatement& s)
{
    if (!storelook::openList(model, s.sql, s.params))
        return false;
    applySpec(grid);
    return true;
}

ListGridProxy* setUpGrid(QTableView* grid, QSqlQueryModel* model, const GridSpec& spec, ListGridProxy* proxy)
{
    // A new proxy is parented to the grid, so it lives as long as the grid.
    if (!proxy)
        proxy = new ListGridProxy(model, spec, grid);
    storelook::setUpGrid(grid, proxy, model, {});
    applySpec(grid);
    return proxy;
}

void fillCategoryTree(QTreeWidget* tree)
{
    tree->clear();
    auto* root = new QTreeWidgetItem(tree);
    root->setText(0, QStringLiteral("项目分类"));
    root->setData(0, Qt::UserRole, QStringList{QStringLiteral("YPFL"), QStringLiteral("项目分类"), QString()});
    root->setData(0, Qt::UserRole + 1, 0);   // image index
    LoadProductKindTree(tree, root, Fdm->ADOCon, QStringLiteral("YPFL"));
    tree->expandAll();
}

QString chosenCategory(const QTreeWidget* tree)
{
    const QTreeWidgetItem* item = tree->currentItem();
    return item ? ui::NodeData(item).value(0).trimmed() : QString();
}

void markEmpty(QTableView* grid)
{
    // The label is a child of the viewport and sits in a layout on it, so it stays centred as the
    // grid resizes, and mouse events pass through it to the grid.
    auto* mark = new QLabel(QStringLiteral("无数据"), grid->viewport());
    mark->setObjectName(QStringLiteral("emptyMark"));
    mark->setAlignment(Qt::AlignCenter);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(grid->viewport());
    layout->addWidget(mark);
    // The model is read only once, so call this after setUpGrid has given the grid its proxy; a
    // later setModel would leave the mark on the old model. The rows counted are the proxy's.
    QAbstractItemModel* model = grid->model();
    auto update = [mark, model] { mark->setVisible(model->rowCount() == 0); };
    QObject::connect(model, &QAbstractItemModel::modelReset, mark, update);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, mark, update);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, mark, update);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, mark, update);
    update();
}

} // namespace storequery

namespace {

storequery::GridSpec documentSpec()
{
    // Only the time and the number show. The other Hd columns stay hidden but remain in the model
    // for HeaderText and the header labels.
    return {{QStringLiteral("hdsj"), QStringLiteral("货单日期"), ListColumn::DateTime},
            {QStringLiteral("hddjh"), QStringLiteral("货单单号")}};
}

storequery::GridSpec lineSpec()
{
    return {{QStringLiteral("hdmxbm"), QStringLiteral("编码")},
            {QStringLiteral("hdmxmc"), QStringLiteral("名称")},
            {QStringLiteral("hdmxsl"), QStringLiteral("数量"), ListColumn::Quantity, 5},
            {QStringLiteral("hdmxdj"), QStringLiteral("单价"), ListColumn::Money},
            {QStringLiteral("hdmxje"), QStringLiteral("金额"), ListColumn::Money},
            {QStringLiteral("hdmxyxq"), QStringLiteral("有效期至"), ListColumn::Date},
            {QStringLiteral("hdmxph"), QStringLiteral("批号")},
            {QStringLiteral("hdmxscrq"), QStringLiteral("生产日期"), ListColumn::Date}};
}

} // namespace

StockQueryForm::StockQueryForm(const Setup& setup, QWidget* parent) : QDialog(parent), m_setup(setup)
{
    setWindowTitle(setup.caption);
    resize(1000, 640);
    if (setup.maximised)
        setWindowState(windowState() | Qt::WindowMaximized);

    storequery::makeDatePickers(this, &DateTimePicker1, &DateTimePicker2);
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), setup.queryCaption);
    // Without the export button RzBitBtn2 stays null, and its layout slot and click connection
    // below are guarded.
    if (setup.exportButton) {
        RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("导出"));
    }

    m_filters = new QGridLayout;
    auto* filterBox = new QGroupBox(this);
    auto* filterLayout = new QHBoxLayout(filterBox);
    filterLayout->addLayout(m_filters, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(RzBitBtn1);
    if (RzBitBtn2)
        buttons->addWidget(RzBitBtn2);
    buttons->addStretch();
    filterLayout->addLayout(buttons);
    // The two pickers take the first two filter slots, so a subclass's first addFilter lands in
    // the third label-and-control pair of row 0.
    addFilter(setup.startLabel, DateTimePicker1);
    addFilter(setup.endLabel, DateTimePicker2);

    // Documents on the left.
    m_documents = new QSqlQueryModel(this);
    cxGrid2 = new QTableView(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    // HeaderText reaches m_documents through currentSourceRow with this proxy, because sorting
    // makes view rows and model rows differ.
    m_documentProxy = storequery::setUpGrid(cxGrid2, m_documents, documentSpec());
    storequery::markEmpty(cxGrid2);
    DocumentFooter = new QLabel(this);
    DocumentFooter->setObjectName(QStringLiteral("DocumentFooter"));
    m_left = new QWidget(this);
    QWidget* left = m_left;
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral("以下显示符合条件的货单号【单击可看明细】"), left));
    leftLayout->addWidget(cxGrid2, 1);
    leftLayout->addWidget(DocumentFooter);

    // The chosen document's header and its lines on the right.
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QGroupBox(right);
    auto* headerLayout = new QGridLayout(header);
    std::vector<std::pair<QString, QString>> fields{{QStringLiteral("hddjh"), QStringLiteral("货 单 号：")},
                                                    {QStringLiteral("hdbz"), QStringLiteral("货单备注：")},
                                                    {QStringLiteral("hdczy"), QStringLiteral("操作员：")}};
    fields.insert(fields.end(), setup.headerFields.begin(), setup.headerFields.end());
    int i = 0;
    for (const auto& [field, label] : fields) {
        auto* value = new QLabel(header);
        value->setObjectName(QStringLiteral("Header_") + field);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Fields are laid out two per row: field i goes to row i/2, with its label in column
        // (i%2)*2 and its value beside it. For example, the fourth field (i = 3) lands in row 1,
        // columns 2 and 3.
        headerLayout->addWidget(new QLabel(label, header), i / 2, (i % 2) * 2);
        headerLayout->addWidget(value, i / 2, (i % 2) * 2 + 1);
        m_header.emplace_back(field, value);
        ++i;
    }
    m_lines = new QSqlQueryModel(this);
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    m_lineProxy = storequery::setUpGrid(cxGrid1, m_lines, lineSpec());
    storequery::markEmpty(cxGrid1);
    LineFooter = new QLabel(this);
    LineFooter->setObjectName(QStringLiteral("LineFooter"));
    rightLayout->addWidget(header);
    rightLayout->addWidget(new QLabel(QStringLiteral("以下显示当前的货单明细"), right));
    rightLayout->addWidget(cxGrid1, 1);
    rightLayout->addWidget(LineFooter);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(right);
    // Extra width goes to the lines pane, while the document list's width is held up by
    // keepDocumentColumnsInSight instead.
    split->setStretchFactor(1, 3);
    split->setChildrenCollapsible(false);
    // Called once here for the initial widths, and then again on every column resize of the
    // document grid.
    keepDocumentColumnsInSight();
    connect(cxGrid2->horizontalHeader(), &QHeaderView::sectionResized, this,
            &StockQueryForm::keepDocumentColumnsInSight);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filterBox);
    layout->addWidget(split, 1);

    // These connections come after setUpGrid, so the selection model of cxGrid2 is the one created
    // when its proxy was set. A later setModel would replace it and drop the lines loading.
    connect(RzBitBtn1, &QPushButton::clicked, this, &StockQueryForm::RzBitBtn1Click);
    if (RzBitBtn2)
        connect(RzBitBtn2, &QPushButton::clicked, this, &StockQueryForm::RzBitBtn2Click);
    // A click on a document and the arrow keys both move the current row.
    connect(cxGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &StockQueryForm::cxGrid2CellClick);
    // With no query yet, both models are empty, so the footers start at zero rows and zero sums.
    updateFooters();
}

void StockQueryForm::keepDocumentColumnsInSight()
{
    // The list beside the lines widens with its columns, so that a date and a whole document
    // number always show.
    m_left->setMinimumWidth(ui::fullWidth(cxGrid2));
}

void StockQueryForm::addFilter(const QString& label, QWidget* control)
{
    // Filters go three labelled controls per row. For example, the fifth filter (count 4) goes to
    // row 1, with its label in column 2 and its control in column 3.
    const int row = m_filterCount / 3;
    const int col = (m_filterCount % 3) * 2;
    m_filters->addWidget(new QLabel(label, this), row, col);
    m_filters->addWidget(control, row, col + 1);
    ++m_filterCount;
}

void StockQueryForm::finish()
{
    // Not called by the base constructor; subclasses call it once their own controls exist.
    storelook::applyFontSetting(this);
    ui::installFormKeys(this);
}

StockQueries::Filter StockQueryForm::baseFilter() const
{
    // Fills only the kind and the time window. Party, target, operator and keyword stay blank,
    // which the queries treat as no condition.
    StockQueries::Filter f;
    f.kind = m_setup.kind;
    f.from = DateTimePicker1->date();
    f.to = DateTimePicker2->date();
    return f;
}

QString StockQueryForm::CurrentDocument() const { return HeaderText(QStringLiteral("hddjh")); }

QString StockQueryForm::HeaderText(const QString& field) const
{
    // No current row, as after a new query or a cleared model, gives empty text, which clears the
    // header labels.
    const int row = storelook::currentSourceRow(cxGrid2, m_documentProxy);
    if (row < 0)
        return QString();
    const QVariant v = m_documents->record(row).value(field);
    // The amount payable is shown with two decimals, so 12.5 becomes '12.50'; NULL shows nothing,
    // and other fields are trimmed text.
    if (field.compare(QLatin1String("hdys"), Qt::CaseInsensitive) == 0)
        return v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 2);
    return v.toString().trimmed();
}

void StockQueryForm::RzBitBtn1Click()
{
    const StockQueries::Filter f = filter();
    ui::WaitCursor wait;
    // readShown runs the lambda and returns false when the database refused the read, after the
    // operator has been told; queryFailed then empties the grids.
    if (!dbfailure::readShown("stock query", Fdm->ADOCon, nullptr, [&] {
        if (linesOnly()) {
            const SqlStatement s = StockQueries::Lines(Fdm->ADOCon, f);
            Fdm->OpenQuery(m_lines, s.sql, s.params);
            storequery::applySpec(cxGrid1);
        } else {
            // The lines shown belong to the documents of the last query: they go with it.
            m_lines->clear();
            const SqlStatement s = StockQueries::Documents(Fdm->ADOCon, f);
            Fdm->OpenQuery(m_documents, s.sql, s.params);
            // Fetched to its end so that the row-count test below and the footer see every
            // document.
            storequery::fetchAll(m_documents);
            storequery::applySpec(cxGrid2);
            // After the model reset there is no current row, so this clears the header labels.
            showHeader();
            // Selecting row 0 makes it current, and the currentRowChanged connection then loads
            // its lines through cxGrid2CellClick.
            if (m_documents->rowCount() > 0)
                cxGrid2->selectRow(0);
        }
    }))
        queryFailed();
    // Runs after success and failure alike, so the footers match what the grids now hold.
    updateFooters();
}

void StockQueryForm::cxGrid2CellClick()
{
    // The header is refreshed first, so it follows the current row even when no lines load below.
    showHeader();
    const QString number = CurrentDocument();
    // No rows or a blank number ends the call here, without touching m_lines or the footers.
    if (m_documents->rowCount() == 0 || number.isEmpty())
        return;
    if (!dbfailure::readShown("stock query", Fdm->ADOCon, nullptr, [&] {
        const SqlStatement s = StockQueries::LinesOf(number);
        Fdm->OpenQuery(m_lines, s.sql, s.params);
        storequery::applySpec(cxGrid1);
    }))
        queryFailed();
    updateFooters();
}

void StockQueryForm::queryFailed()
{
    // Rows of an earlier query would pass for the answer: the grids are emptied.
    m_lines->clear();
    // In lines-only mode the document list was not part of the failed query, so it stays.
    if (!linesOnly())
        m_documents->clear();
    showHeader();
}

void StockQueryForm::RzBitBtn2Click() { storequery::exportShown(cxGrid1, m_lines); }

void StockQueryForm::showHeader()
{
    for (const auto& [field, label] : m_header)
        label->setText(HeaderText(field));
}

void StockQueryForm::updateFooters()
{
    // Example: lines with quantities 1.5 and 2 and amounts 10 and 2.5 read 数量合计：3.5 and
    // 金额合计：12.50. The document count is the full one because the model is fetched first.
    storequery::fetchAll(m_documents);
    DocumentFooter->setText(QStringLiteral("信息%1项").arg(m_documents->rowCount()));
    const double qty = storequery::columnSum(m_lines, QStringLiteral("hdmxsl"));
    const double amount = storequery::columnSum(m_lines, QStringLiteral("hdmxje"));
    LineFooter->setText(QStringLiteral("信息%1项    数量合计：%2    金额合计：%3")
                            .arg(m_lines->rowCount())
                            .arg(storequery::quantityText(qty), QString::number(amount, 'f', 2)));
}
