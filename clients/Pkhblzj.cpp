/*
 * Registers a new client medical record, or shows a saved one when a record id is passed:
 * complaint and examination text with vital signs, several tooth grids, and a prescription grid
 * filled from an item search or from an earlier prescription. The constructor builds every widget,
 * then FormCreate loads the categories and system parameters, and FormShow fills in defaults; in
 * edit mode it then calls loadExisting, which fills the form and locks the prescription. Code
 * addresses the prescription grid through Cell and SetCell with 1-based rows, and raises m_filling
 * while it writes so that cellChanged stays quiet. Saving turns the form into a RecordDraft for
 * RecordStore, and afterSave can then print, charge or close.
 */
#include "clients/Pkhblzj.h"

#include "clients/TemplatePanel.h"
#include "clients/UsagePanel.h"
#include "clients/Usages.h"
#include "core/InputMethod.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/PdmRep.h"
#include "core/Session.h"
#include "core/DbFailure.h"
#include "core/SettingsKeys.h"
#include "core/SystemParams.h"
#include "platform/db/Sql.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/ListGrid.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

using records::PrescriptionLine;

namespace {

// Must equal the number of Col values (ColStandard is 14, the last) and the length of the heading
// list in setupPrescriptionGrid, because that loop calls headings.at(c) for every c below kCols.
constexpr int kCols = 15;

// Columns of the prescription grid.
enum Col {
    // ColName to ColCode is the block that gets bold headings and that ClearPrescription empties;
    // ColPlace and ColStandard come after ColCode and are editable, but neither fillLine nor
    // gridRows reads or writes them.
    ColNo = 0, ColTick = 1, ColName = 2, ColSpec = 3, ColQty = 4, ColClinical = 5, ColUnit = 6, ColPrice = 7,
    ColAmount = 8, ColUsage = 9, ColDoctor = 10, ColClerk = 11, ColCode = 12, ColPlace = 13, ColStandard = 14
};

using ui::WaitCursor;

// Matches the name case-insensitively against the record of the model's current query, and returns
// -1 when that query has no such field. Because the record is read on every call, the result
// follows whichever query ran last.
int columnOf(const QSqlQueryModel* m, const QString& field)
{
    const QSqlRecord rec = m->record();
    for (int i = 0; i < rec.count(); ++i)
        if (rec.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A missing field gives an empty string instead of an invalid index, and the text is trimmed. This
// lets callers read optional fields without checking for them first.
QString modelText(const QSqlQueryModel* m, int row, const QString& field)
{
    const int c = columnOf(m, field);
    return c < 0 ? QString() : m->data(m->index(row, c)).toString().trimmed();
}

// The item list and the earlier prescriptions, in the order of their queries; the fields not
// listed stay hidden.
QList<ListColumn> itemColumns()
{
    // The fields that AddCurrentItem reads but that are not listed here (xsj, degree, Proid) stay
    // hidden from the grid, yet they can still be read from m_items by name.
    return {{QStringLiteral("name"), QStringLiteral("项目名称")},
            {QStringLiteral("standard"), QStringLiteral("规格")},
            {QStringLiteral("zsl"), QStringLiteral("库存"), ListColumn::Quantity, 5},
            {QStringLiteral("usage1"), QStringLiteral("处方用法")},
            {QStringLiteral("tip"), QStringLiteral("注意事项")},
            {QStringLiteral("manual"), QStringLiteral("使用方法")},
            {QStringLiteral("element"), QStringLiteral("成份")},
            {QStringLiteral("efficacy"), QStringLiteral("疗效")},
            {QStringLiteral("sccj"), QStringLiteral("厂家")}};
}

QList<ListColumn> historyColumns()
{
    // ZS_blid is not listed, so the record id that CurrentHistoryId reads stays hidden; the Cf_je
    // amount column can also be hidden later by LoadHistoryPrescriptions when HideAmounts is set.
    return {{QStringLiteral("CF_sj"), QStringLiteral("处方日期"), ListColumn::DateTime},
            {QStringLiteral("BL_ZD"), QStringLiteral("诊断")},
            {QStringLiteral("Cf_je"), QStringLiteral("金额"), ListColumn::Money},
            {QStringLiteral("CF_nl"), QStringLiteral("年龄")},
            {QStringLiteral("BL_Lx"), QStringLiteral("状态")}};
}

} // namespace

// The models are created before buildForm because the grid proxies wrap them, and buildForm must
// run before FormCreate and FormShow, which write into its widgets. A non-empty recordId puts the
// dialog into edit mode for its whole life.
TFkhblzj::TFkhblzj(QWidget* parent, const QString& recordId) : QDialog(parent), RecordId(recordId)
{
    setObjectName(QStringLiteral("TFkhblzj"));
    setWindowTitle(QStringLiteral("客户病历登记"));
    setWindowState(windowState() | Qt::WindowMaximized);
    m_editMode = !recordId.isEmpty();
    m_items = new QSqlQueryModel(this);
    m_history = new QSqlQueryModel(this);
    buildForm();
    FormCreate();
    FormShow();
    // Runs after every widget exists, so the font setting reaches the whole form.
    ApplyFontSetting(this, *Fdm->SettingsFile);
    ui::installFormKeys(this);
    // F3 saves; F2 brings the complaint tab back.
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    f3->setContext(Qt::WindowShortcut);
    connect(f3, &QShortcut::activated, this, [this] { RzBitBtn1Click(); });
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    f2->setContext(Qt::WindowShortcut);
    connect(f2, &QShortcut::activated, this, [this] { RzPageControl1->setCurrentIndex(0); });
    // After the shared keys: Enter in the search text and in the item list adds the item.
    RzEdit1->installEventFilter(this);
    DBGridEh1->installEventFilter(this);
    // The filters on both memos serve only the FocusIn handling in eventFilter; Enter passes
    // through them, so new lines can still be typed.
    RzMemo1->installEventFilter(this);
    RzMemo2->installEventFilter(this);
}

TFkhblzj::~TFkhblzj() = default;

// ---- form ----

void TFkhblzj::buildForm()
{
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("客户姓名："), this));
    // labzr shows the owner's name in bold, while labmc holds the pet's name out of sight; Draft
    // still reads both labels into the saved record.
    labzr = new QLabel(this);
    labzr->setObjectName(QStringLiteral("labzr"));
    QFont bold = labzr->font();
    bold.setBold(true);
    labzr->setFont(bold);
    top->addWidget(labzr);
    labmc = new QLabel(this);
    labmc->setObjectName(QStringLiteral("labmc"));
    labmc->hide();
    top->addWidget(labmc);
    top->addStretch(1);
    root->addLayout(top);

    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    // Each page scrolls where the screen is narrower than its rows (1024 px), so the editor fits.
    auto scrolled = [this](QWidget* page) {
        auto* area = new QScrollArea(this);
        area->setFrameShape(QFrame::NoFrame);
        area->setFocusPolicy(Qt::NoFocus);
        area->setWidgetResizable(true);
        area->setWidget(page);
        return area;
    };
    RzPageControl1->addTab(scrolled(buildComplaintTab()), QStringLiteral("主诉及病史[F2]"));
    // The tooth pages use these captions by index, so records::kToothGrids must not exceed the
    // five captions listed here, or at(g) goes out of range.
    const QStringList toothTabs{QStringLiteral("检查"), QStringLiteral("X光检查"), QStringLiteral("诊断"),
                                QStringLiteral("治疗计划"), QStringLiteral("治疗")};
    for (int g = 0; g < records::kToothGrids; ++g)
        RzPageControl1->addTab(scrolled(buildToothTab(g)), toothTabs.at(g));
    // The prescription page is added last; the currentChanged handler below finds it as count() -
    // 1.
    RzPageControl1->addTab(scrolled(buildPrescriptionTab()), QStringLiteral("处方及医嘱"));
    root->addWidget(RzPageControl1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    RzBitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn1->setToolTip(QStringLiteral("F3"));
    RzBitBtn2 = new QPushButton(QStringLiteral("关闭"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    bottom->addWidget(RzBitBtn1);
    bottom->addWidget(RzBitBtn2);
    root->addLayout(bottom);

    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::close);
    connect(RzPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        // The prescription tab always opens on its item list.
        if (index == RzPageControl1->count() - 1)
            RzPageControl2->setCurrentIndex(0);
    });
}

QWidget* TFkhblzj::buildComplaintTab()
{
    auto* page = new QWidget(this);
    auto* outer = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;

    auto* g1 = new QGroupBox(QStringLiteral("主诉"), page);
    auto* l1 = new QVBoxLayout(g1);
    RzMemo1 = new QPlainTextEdit(g1);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    RzMemo1->setToolTip(QStringLiteral("鼠标双击后可调用模板"));
    l1->addWidget(RzMemo1);
    left->addWidget(g1, 1);

    auto* g2 = new QGroupBox(QStringLiteral("临床检查及诊断"), page);
    auto* l2 = new QVBoxLayout(g2);
    RzMemo2 = new QPlainTextEdit(g2);
    RzMemo2->setObjectName(QStringLiteral("RzMemo2"));
    RzMemo2->setToolTip(QStringLiteral("鼠标双击后可调用模板"));
    l2->addWidget(RzMemo2);
    left->addWidget(g2, 1);

    auto* zdRow = new QHBoxLayout;
    zdRow->addWidget(new QLabel(QStringLiteral("诊断"), page));
    RzEdit7 = new QLineEdit(page);
    RzEdit7->setObjectName(QStringLiteral("RzEdit7"));
    zdRow->addWidget(RzEdit7, 1);
    RzBitBtnZd = new QPushButton(QStringLiteral("选择诊断"), page);
    RzBitBtnZd->setObjectName(QStringLiteral("RzBitBtnZd"));
    RzBitBtnZd->hide();
    zdRow->addWidget(RzBitBtnZd);
    left->addLayout(zdRow);

    // The visit's kind and onset date on one row, the vital signs below it: in one row the signs'
    // boxes had no room for a blood pressure on a 1024 px screen.
    auto* visit = new QHBoxLayout;
    RzCheckBox2 = new QCheckBox(QStringLiteral("初诊"), page);
    RzCheckBox2->setObjectName(QStringLiteral("RzCheckBox2"));
    RzCheckBox1 = new QCheckBox(QStringLiteral("传染"), page);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    visit->addWidget(RzCheckBox2);
    visit->addWidget(RzCheckBox1);
    visit->addWidget(new QLabel(QStringLiteral("发病日期："), page));
    RzDateTimePicker1 = new QDateEdit(page);
    RzDateTimePicker1->setObjectName(QStringLiteral("RzDateTimePicker1"));
    RzDateTimePicker1->setCalendarPopup(true);
    RzDateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    visit->addWidget(RzDateTimePicker1);
    visit->addStretch(1);
    left->addLayout(visit);
    auto* vitals = new QHBoxLayout;
    // The widget pointer is taken by reference, so the member passed in (RzEdit2 to RzEdit6) is
    // assigned here. An empty unit adds no unit label.
    auto vital = [&](QLineEdit*& edit, const char* name, const QString& caption, const QString& unit) {
        vitals->addWidget(new QLabel(caption, page));
        edit = new QLineEdit(page);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaximumWidth(70);
        SetCodeInput(edit);
        vitals->addWidget(edit);
        if (!unit.isEmpty())
            vitals->addWidget(new QLabel(unit, page));
    };
    vital(RzEdit2, "RzEdit2", QStringLiteral("体温："), QStringLiteral("℃"));
    vital(RzEdit3, "RzEdit3", QStringLiteral("体重："), QString());
    vital(RzEdit4, "RzEdit4", QStringLiteral("心率："), QStringLiteral("次/分"));
    vital(RzEdit5, "RzEdit5", QStringLiteral("呼吸："), QStringLiteral("次/分"));
    vital(RzEdit6, "RzEdit6", QStringLiteral("血压："), QStringLiteral("mmhg"));
    vitals->addStretch(1);
    left->addLayout(vitals);
    outer->addLayout(left, 1);

    // The template side panel with its hot spot; it starts collapsed or open as last left.
    RzSizePanel1 = new TemplatePanel(page);
    outer->addWidget(RzSizePanel1);

    SetChineseInput(RzMemo1);
    SetChineseInput(RzMemo2);
    SetChineseInput(RzEdit7);

    // TemplateKind selects which text the template panel works on: 0 for the complaint and 1 for
    // the examination. It is also set by focus in eventFilter and by typing, below.
    connect(RzSizePanel1, &TemplatePanel::templateKindChanged, this, [this](int kind) { TemplateKind = kind; });
    // A template replaces all three fields rather than appending to them. Because RzMemo2 is
    // written after RzMemo1, its textChanged fires last and leaves TemplateKind at 1.
    connect(RzSizePanel1, &TemplatePanel::templateCalled, this,
            [this](const QString& complaint, const QString& examination, const QString& diagnosis) {
                RzMemo1->setPlainText(complaint);
                RzMemo2->setPlainText(examination);
                RzEdit7->setText(diagnosis);
            });
    connect(RzMemo1, &QPlainTextEdit::textChanged, this, [this] { TemplateKind = 0; });
    connect(RzMemo2, &QPlainTextEdit::textChanged, this, [this] { TemplateKind = 1; });
    return page;
}

// The grid is stored in ToothGrid[grid] before it is set up. Its object name counts from 1, so
// grid 0 becomes "ToothGrid1".
QWidget* TFkhblzj::buildToothTab(int grid)
{
    auto* page = new QWidget(this);
    auto* l = new QVBoxLayout(page);
    auto* g = new QTableWidget(page);
    g->setObjectName(QStringLiteral("ToothGrid%1").arg(grid + 1));
    ToothGrid[grid] = g;
    setupToothGrid(g);
    l->addWidget(g);
    return page;
}

QWidget* TFkhblzj::buildPrescriptionTab()
{
    auto* page = new QWidget(this);
    auto* split = new QSplitter(Qt::Horizontal, page);
    auto* outer = new QHBoxLayout(page);
    // The tab page has a frame of its own: without margins of its own, both sides fit a
    // 1024 px screen without scrolling.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(split);

    // Left: items, earlier prescriptions, usages.
    RzPageControl2 = new QTabWidget(split);
    RzPageControl2->setObjectName(QStringLiteral("RzPageControl2"));

    auto* items = new QWidget(RzPageControl2);
    auto* il = new QVBoxLayout(items);
    auto* search = new QGridLayout;
    search->addWidget(new QLabel(QStringLiteral("项目检索："), items), 0, 0);
    RzEdit1 = new QLineEdit(items);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    search->addWidget(RzEdit1, 0, 1);
    search->addWidget(new QLabel(QStringLiteral("项目类别："), items), 1, 0);
    RzComboBox1 = new QComboBox(items);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    search->addWidget(RzComboBox1, 1, 1);
    RzBitBtnAdd = new QPushButton(QStringLiteral("添加"), items);
    RzBitBtnAdd->setObjectName(QStringLiteral("RzBitBtnAdd"));
    search->addWidget(RzBitBtnAdd, 0, 2, 2, 1);
    il->addLayout(search);
    DBGridEh1 = new QTableView(items);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both SelectItem and AddCurrentItem use view row numbers directly as m_items rows, so the
    // proxy must keep the source's row order one-to-one.
    m_itemRows = new ListGridProxy(m_items, itemColumns(), DBGridEh1);
    DBGridEh1->setModel(m_itemRows);
    il->addWidget(DBGridEh1, 1);
    labItemCount = new QLabel(items);
    labItemCount->setObjectName(QStringLiteral("labItemCount"));
    il->addWidget(labItemCount);
    RzPageControl2->addTab(items, QStringLiteral("药品列表"));

    auto* hist = new QWidget(RzPageControl2);
    auto* hl = new QVBoxLayout(hist);
    auto* hb = new QHBoxLayout;
    RzBitBtn3 = new QPushButton(QStringLiteral("调用历史方"), hist);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    RzBitBtn4 = new QPushButton(QStringLiteral("撤销该方"), hist);
    RzBitBtn4->setObjectName(QStringLiteral("RzBitBtn4"));
    hb->addWidget(RzBitBtn3);
    hb->addWidget(RzBitBtn4);
    hb->addStretch(1);
    hl->addLayout(hb);
    DBGridEh2 = new QTableView(hist);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_historyRows = new ListGridProxy(m_history, historyColumns(), DBGridEh2);
    DBGridEh2->setModel(m_historyRows);
    hl->addWidget(DBGridEh2, 1);
    RzPageControl2->addTab(hist, QStringLiteral("历史处方"));

    UsageTab = new UsagePanel(RzPageControl2);
    connect(UsageTab, &UsagePanel::usageCalled, this, &TFkhblzj::PutUsage);
    RzPageControl2->addTab(UsageTab, QStringLiteral("用法"));

    auto* proven = new QWidget(RzPageControl2);
    RzPageControl2->addTab(proven, QStringLiteral("验方"));
    // Index 3 is the fourth tab added here, "验方". It stays in the widget but is not shown.
    RzPageControl2->setTabVisible(3, false);

    // Right: the prescription.
    auto* right = new QWidget(split);
    auto* rl = new QVBoxLayout(right);
    auto* rt = new QHBoxLayout;
    rt->addWidget(new QLabel(QStringLiteral("处方时间："), right));
    RzDateTimePicker2 = new QDateTimeEdit(right);
    RzDateTimePicker2->setObjectName(QStringLiteral("RzDateTimePicker2"));
    RzDateTimePicker2->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    RzDateTimePicker2->setCalendarPopup(true);
    rt->addWidget(RzDateTimePicker2);
    rt->addWidget(new QLabel(QStringLiteral("处方次数："), right));
    RzEdit8 = new QLineEdit(right);
    RzEdit8->setObjectName(QStringLiteral("RzEdit8"));
    RzEdit8->setMaximumWidth(60);
    SetCodeInput(RzEdit8);
    rt->addWidget(RzEdit8);
    rt->addStretch(1);
    RzBitBtnClear = new QPushButton(QStringLiteral("处方信息清除"), right);
    RzBitBtnClear->setObjectName(QStringLiteral("RzBitBtnClear"));
    RzBitBtnDelRows = new QPushButton(QStringLiteral("删除选择行"), right);
    RzBitBtnDelRows->setObjectName(QStringLiteral("RzBitBtnDelRows"));
    RzBitBtn14 = new QPushButton(QStringLiteral("打印处方"), right);
    RzBitBtn14->setObjectName(QStringLiteral("RzBitBtn14"));
    rt->addWidget(RzBitBtnClear);
    rt->addWidget(RzBitBtnDelRows);
    rt->addWidget(RzBitBtn14);
    rl->addLayout(rt);

    AdvStringGrid1 = new QTableWidget(right);
    AdvStringGrid1->setObjectName(QStringLiteral("AdvStringGrid1"));
    setupPrescriptionGrid();
    rl->addWidget(AdvStringGrid1, 1);

    rl->addWidget(new QLabel(QStringLiteral("请在下面填写处方医嘱："), right));
    auto* rb = new QHBoxLayout;
    RzMemo3 = new QPlainTextEdit(right);
    RzMemo3->setObjectName(QStringLiteral("RzMemo3"));
    RzMemo3->setMaximumHeight(80);
    SetChineseInput(RzMemo3);
    rb->addWidget(RzMemo3, 1);
    rb->addWidget(new QLabel(QStringLiteral("处方合计："), right));
    RzEdit9 = new QLineEdit(right);
    RzEdit9->setObjectName(QStringLiteral("RzEdit9"));
    // Read-only because only RecalcTotal writes the total.
    RzEdit9->setReadOnly(true);
    RzEdit9->setMaximumWidth(100);
    rb->addWidget(RzEdit9);
    rl->addLayout(rb);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    // The combo's index picks the category code from CategoryCodes, which FormCreate fills in step
    // with the combo. Index 0 maps to the empty code, meaning all categories, and an index of -1
    // on an empty combo also gives an empty code through value().
    connect(RzEdit1, &QLineEdit::textChanged, this,
            [this] { SearchItems(RzEdit1->text().trimmed(), CategoryCodes.value(RzComboBox1->currentIndex())); });
    // The activated signal fires only on a user's choice, so FormCreate's setCurrentIndex(0)
    // starts no query; the first search comes from FormShow.
    connect(RzComboBox1, &QComboBox::activated, this,
            [this] { SearchItems(RzEdit1->text().trimmed(), CategoryCodes.value(RzComboBox1->currentIndex())); });
    connect(RzBitBtnAdd, &QPushButton::clicked, this, [this] { AddCurrentItem(); });
    connect(DBGridEh1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        SelectItem(i.row());
        AddCurrentItem();
    });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { RzBitBtn3Click(); });
    connect(DBGridEh2, &QTableView::doubleClicked, this, [this] { RzBitBtn3Click(); });
    connect(RzBitBtn4, &QPushButton::clicked, this, [this] { RzBitBtn4Click(); });
    // The earlier prescriptions are queried again each time their tab is chosen, so a prescription
    // voided or saved in the meantime shows up.
    connect(RzPageControl2, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            LoadHistoryPrescriptions();
    });
    connect(RzBitBtnClear, &QPushButton::clicked, this, [this] { ClearPrescription(); });
    connect(RzBitBtnDelRows, &QPushButton::clicked, this, [this] { DeleteTickedRows(); });
    connect(RzBitBtn14, &QPushButton::clicked, this, [this] { RzBitBtn14Click(); });
    // While the dose count is being typed, text that does not parse leaves the total as it was;
    // when editing finishes, doseCountEdited resets such text to 1 and recalculates.
    connect(RzEdit8, &QLineEdit::textChanged, this, [this] {
        double d = 0;
        if (records::parseNumber(RzEdit8->text(), &d))
            RecalcTotal();
    });
    connect(RzEdit8, &QLineEdit::editingFinished, this, [this] { doseCountEdited(); });
    return page;
}

void TFkhblzj::setupPrescriptionGrid()
{
    QTableWidget* g = AdvStringGrid1;
    // Raised while the items are created so that no cellChanged logic runs during setup.
    m_filling = true;
    g->setColumnCount(kCols);
    g->setRowCount(records::kPrescriptionRows);
    g->verticalHeader()->hide();
    const QStringList headings{QString(), QString(), QStringLiteral("收费项目"), QStringLiteral("规格"),
                               QStringLiteral("计价量"), QStringLiteral("临床量"), QStringLiteral("单位"),
                               QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("用法"),
                               QStringLiteral("医师"), QStringLiteral("录单员"), QStringLiteral("编码"),
                               QStringLiteral("位置"), QStringLiteral("标准")};
    for (int c = 0; c < kCols; ++c) {
        auto* h = new QTableWidgetItem(headings.at(c));
        if (c >= ColName && c <= ColCode) {
            QFont f = h->font();
            f.setBold(true);
            h->setFont(f);
        }
        g->setHorizontalHeaderItem(c, h);
    }
    g->setColumnWidth(ColNo, 30);
    g->setColumnWidth(ColTick, 24);
    g->setColumnWidth(ColName, 150);
    g->setColumnWidth(ColUsage, 160);
    // Every cell gets an item, so Cell, SetCell and the tick helpers find an item for each
    // in-range position.
    for (int r = 0; r < records::kPrescriptionRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            auto* it = new QTableWidgetItem;
            Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            // The row number shown is 1-based, matching the row numbers that Cell and SetCell
            // take.
            if (c == ColNo) {
                it->setText(QString::number(r + 1));
                it->setBackground(g->palette().button());
                it->setTextAlignment(Qt::AlignCenter);
            } else if (c == ColTick) {
                f |= Qt::ItemIsUserCheckable;
                it->setCheckState(Qt::Unchecked);
            } else if (c == ColQty || c == ColClinical || c == ColPrice || c == ColUsage || c == ColPlace
                       || c == ColStandard) {
                f |= Qt::ItemIsEditable;
            }
            it->setFlags(f);
            g->setItem(r, c, it);
        }
    }
    m_filling = false;
    connect(g, &QTableWidget::cellChanged, this, &TFkhblzj::cellChanged);
    // Converts the 0-based table row into the 1-based InsertRow, so clicking the third row makes
    // InsertRow 3. A row of -1, meaning no current cell, is ignored.
    connect(g, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (row >= 0)
            InsertRow = row + 1;
    });
}

// Each entry takes two rows. Column 0 and the text column 3 are merged over both rows, while
// columns 1 and 2 hold an upper value on the even row and a lower value on the odd row. For
// example, the entry at row 4 keeps its upper-left value at (4,1), its lower-left at (5,1), its
// upper-right at (4,2), its lower-right at (5,2) and its text at (4,3); Draft and loadExisting
// read the cells in that layout.
void TFkhblzj::setupToothGrid(QTableWidget* g)
{
    g->setColumnCount(4);
    g->setRowCount(records::kToothEntries * 2);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setColumnWidth(0, 30);
    g->setColumnWidth(1, 120);
    g->setColumnWidth(2, 120);
    g->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < g->rowCount(); ++r) {
        for (int c = 0; c < 4; ++c) {
            auto* it = new QTableWidgetItem;
            if (c == 0) {
                // Column 0 is neither editable nor selectable; it is only a shaded margin.
                it->setFlags(Qt::ItemIsEnabled);
                it->setBackground(g->palette().button());
            }
            g->setItem(r, c, it);
        }
    }
    // Each entry: column 0 and the text cell merged over its two rows.
    for (int r = 0; r < g->rowCount(); r += 2) {
        g->setSpan(r, 0, 2, 1);
        g->setSpan(r, 3, 2, 1);
    }
}

// ---- creation and showing ----

void TFkhblzj::FormCreate()
{
    const QSqlDatabase con = Fdm->ADOCon;
    // The very first record of the system is a first visit.
    if (!records::anyRecord(con)) {
        RzCheckBox2->setChecked(true);
        RzCheckBox2->setEnabled(false);
    }
    // The combo and CategoryCodes are rebuilt together so that combo index i always maps to
    // CategoryCodes[i]; entry 0 is "all categories" with an empty code.
    RzComboBox1->clear();
    CategoryCodes.clear();
    RzComboBox1->addItem(QStringLiteral("所有分类"));
    CategoryCodes << QString();
    for (const auto& [code, name] : records::leafCategories(con)) {
        RzComboBox1->addItem(name);
        CategoryCodes << code;
    }
    RzComboBox1->setCurrentIndex(0);
    // The parameters are read once here and cached for this dialog. PrintMode 2 prints directly, 1
    // previews after a prompt, and 0 prints nothing after saving.
    const sysparams::Params p = sysparams::load(con);
    HideAmounts = p.HidePrescriptionAmounts;
    NoChargePrompt = p.NoChargeFromRecord;
    PrintMode = p.PrescriptionPrint;
}

void TFkhblzj::FormShow()
{
    const Session& s = Sess();
    // An empty search fills the item list straight away and selects its first row.
    SearchItems(QString(), QString());
    InsertRow = 1;
    RzDateTimePicker1->setDate(QDate::currentDate());
    RzDateTimePicker2->setDateTime(Fdm->ServerNow());

    labmc->setText(s.CurrentPatient.PetName);
    QString owner = s.CurrentPatient.OwnerName;
    // Falls back to looking up the name by client id when the session holds no owner name.
    if (owner.isEmpty())
        owner = records::clientName(Fdm->ADOCon, s.CurrentPatient.ClientId);
    labzr->setText(owner);
    // These are starting values only; in edit mode loadExisting then overwrites them with the
    // saved ones. The weight field, RzEdit3, gets no default.
    RzEdit8->setText(QStringLiteral("1"));
    RzEdit9->setText(QStringLiteral("0"));
    RzEdit7->setText(QStringLiteral("100"));
    RzEdit2->setText(QStringLiteral("39"));
    RzEdit4->setText(QStringLiteral("100"));
    RzEdit5->setText(QStringLiteral("20"));
    RzEdit6->setText(QStringLiteral("175"));

    RzPageControl1->setCurrentIndex(0);
    // Runs last, so the saved values replace the defaults set above.
    if (m_editMode)
        loadExisting();
}

void TFkhblzj::loadExisting()
{
    records::RecordDraft d;
    // If the record cannot be loaded, the form keeps its defaults and the prescription stays
    // editable, because the lock at the end is never reached.
    if (!records::loadRecord(Fdm->ADOCon, RecordId, &d))
        return;
    RzMemo1->setPlainText(d.complaint);
    RzMemo2->setPlainText(d.examination);
    RzEdit7->setText(d.diagnosis);
    RzCheckBox2->setChecked(d.firstVisit);
    RzCheckBox1->setChecked(d.contagious);
    // An invalid saved date keeps the date that FormShow set instead of clearing the picker.
    if (d.onsetDate.isValid())
        RzDateTimePicker1->setDate(d.onsetDate);
    RzEdit2->setText(d.temperature);
    RzEdit3->setText(d.weight);
    RzEdit4->setText(d.heartRate);
    RzEdit5->setText(d.respiration);
    RzEdit6->setText(d.bloodPressure);
    RzMemo3->setPlainText(d.advice);
    if (d.prescribedAt.isValid())
        RzDateTimePicker2->setDateTime(d.prescribedAt);
    labmc->setText(d.petName);
    if (labzr->text().isEmpty())
        labzr->setText(records::clientName(Fdm->ADOCon, d.clientId));
    for (int g = 0; g < records::kToothGrids; ++g) {
        for (const records::ToothEntry& e : d.tooth[g]) {
            // An entry needs both its row and the row below to be inside the grid. With
            // kToothEntries at 10 there are 20 rows, so an entry at row 19 is skipped because 20
            // >= 20.
            if (e.row < 0 || e.row + 1 >= records::kToothEntries * 2)
                continue;
            SetToothCell(g, e.row, 3, e.text);
            SetToothCell(g, e.row, 1, e.upperLeft);
            SetToothCell(g, e.row + 1, 1, e.lowerLeft);
            SetToothCell(g, e.row, 2, e.upperRight);
            SetToothCell(g, e.row + 1, 2, e.lowerRight);
        }
    }
    // The lines are written with cellChanged silenced, and the total is computed once at the end,
    // after the dose count is restored.
    m_filling = true;
    for (const PrescriptionLine& l : d.lines)
        fillLine(l);
    m_filling = false;
    RzEdit8->setText(d.doses);
    RecalcTotal();
    // The prescription of a saved record stays as it was taken from stock and charged.
    AdvStringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Disables every way of changing the prescription: adding, clearing, deleting, recalling,
    // calling a usage, and the dose count.
    for (QWidget* w : std::initializer_list<QWidget*>{RzBitBtnAdd, RzBitBtnClear, RzBitBtnDelRows, RzBitBtn3,
                                                      UsageTab->CallButton, RzEdit8})
        w->setEnabled(false);
}

// ---- keys ----

bool TFkhblzj::eventFilter(QObject* obj, QEvent* ev)
{
    // Focus alone chooses the template kind; returning false lets the focus change go ahead as
    // normal.
    if (ev->type() == QEvent::FocusIn) {
        if (obj == RzMemo1)
            TemplateKind = 0;
        else if (obj == RzMemo2)
            TemplateKind = 1;
        return false;
    }
    if (ev->type() != QEvent::KeyPress)
        return false;
    auto* ke = static_cast<QKeyEvent*>(ev);
    // Only a plain Enter counts, with keypad Enter allowed; Enter with Shift or Ctrl passes
    // through.
    const bool enter = (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
        && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!enter)
        return false;
    if (obj == RzEdit1) {
        // Exactly one hit is added at once. Otherwise focus moves to the list so the user can pick
        // a row and press Enter there; with no hits, AddCurrentItem then does nothing.
        if (ItemCount() == 1) {
            SelectItem(0);
            AddCurrentItem();
        } else {
            DBGridEh1->setFocus();
        }
        // The key is consumed so that nothing else in the dialog reacts to this Enter.
        return true;
    }
    if (obj == DBGridEh1) {
        AddCurrentItem();
        return true;
    }
    return false;
}

// ---- cells ----

QString TFkhblzj::Cell(int row, int col) const
{
    // Rows run from 1 to kPrescriptionRows; an out-of-range position reads as empty instead of
    // failing.
    if (row < 1 || row > records::kPrescriptionRows || col < 0 || col >= kCols)
        return QString();
    const QTableWidgetItem* it = AdvStringGrid1->item(row - 1, col);
    return it ? it->text() : QString();
}

void TFkhblzj::SetCell(int row, int col, const QString& text)
{
    if (row < 1 || row > records::kPrescriptionRows || col < 0 || col >= kCols)
        return;
    QTableWidgetItem* it = AdvStringGrid1->item(row - 1, col);
    if (it)
        it->setText(text);
}

bool TFkhblzj::RowTicked(int row) const
{
    // There is no explicit range check; an out-of-range row gets no item and so reads as unticked.
    const QTableWidgetItem* it = AdvStringGrid1->item(row - 1, ColTick);
    return it && it->checkState() == Qt::Checked;
}

void TFkhblzj::SetRowTicked(int row, bool on)
{
    if (QTableWidgetItem* it = AdvStringGrid1->item(row - 1, ColTick))
        it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QString TFkhblzj::ToothCell(int grid, int row, int col) const
{
    // Only the grid index is checked; an out-of-range row or column finds no item and gives empty
    // text.
    if (grid < 0 || grid >= records::kToothGrids)
        return QString();
    const QTableWidgetItem* it = ToothGrid[grid]->item(row, col);
    return it ? it->text() : QString();
}

void TFkhblzj::SetToothCell(int grid, int row, int col, const QString& text)
{
    if (grid < 0 || grid >= records::kToothGrids)
        return;
    if (QTableWidgetItem* it = ToothGrid[grid]->item(row, col))
        it->setText(text);
}

void TFkhblzj::cellChanged(int row, int col)
{
    if (m_filling)
        return;
    // Converts to the 1-based row that Cell and SetCell use.
    const int r = row + 1;
    if (col == ColTick)
        return;
    // The amount is recomputed only when the quantity or price was edited and quantity, price and
    // item code are all present. It is written with m_filling raised so the amount cell does not
    // re-enter this handler.
    if ((col == ColQty || col == ColPrice) && !Cell(r, ColQty).isEmpty() && !Cell(r, ColPrice).isEmpty()
        && !Cell(r, ColCode).isEmpty()) {
        m_filling = true;
        SetCell(r, ColAmount, records::lineAmount(Cell(r, ColQty), Cell(r, ColPrice)));
        m_filling = false;
    }
    // DoseCount first resets an unparseable dose count to 1, so the total below always has a valid
    // count.
    DoseCount();
    RecalcTotal();
}

// Returns every grid row, empty ones included, each tagged with its 1-based order. Draft keeps
// only the rows that have a code, while recalcTotal receives all of them.
QList<PrescriptionLine> TFkhblzj::gridRows() const
{
    QList<PrescriptionLine> out;
    for (int r = 1; r <= records::kPrescriptionRows; ++r) {
        PrescriptionLine l;
        l.order = r;
        l.name = Cell(r, ColName);
        l.spec = Cell(r, ColSpec);
        l.quantity = Cell(r, ColQty);
        l.clinical = Cell(r, ColClinical);
        l.unit = Cell(r, ColUnit);
        l.price = Cell(r, ColPrice);
        l.amount = Cell(r, ColAmount);
        l.usage = Cell(r, ColUsage);
        l.doctor = Cell(r, ColDoctor);
        l.clerk = Cell(r, ColClerk);
        l.code = Cell(r, ColCode).trimmed();
        out << l;
    }
    return out;
}

// Writes into the row named by l.order and ignores an out-of-range order. It leaves the tick,
// place and standard cells alone; callers raise m_filling around it.
void TFkhblzj::fillLine(const PrescriptionLine& l)
{
    const int r = l.order;
    if (r < 1 || r > records::kPrescriptionRows)
        return;
    SetCell(r, ColName, l.name);
    SetCell(r, ColSpec, l.spec);
    SetCell(r, ColQty, l.quantity);
    SetCell(r, ColClinical, l.clinical);
    SetCell(r, ColUnit, l.unit);
    SetCell(r, ColPrice, l.price);
    SetCell(r, ColAmount, l.amount);
    SetCell(r, ColUsage, l.usage);
    SetCell(r, ColDoctor, l.doctor);
    SetCell(r, ColClerk, l.clerk);
    SetCell(r, ColCode, l.code);
}

double TFkhblzj::DoseCount()
{
    double d = 0;
    // Any text that does not parse becomes "1". The blocker keeps the textChanged handler from
    // recalculating in the middle of this correction.
    if (!records::parseNumber(RzEdit8->text(), &d)) {
        const QSignalBlocker block(RzEdit8);
        RzEdit8->setText(QStringLiteral("1"));
        d = 1;
    }
    return d;
}

void TFkhblzj::doseCountEdited()
{
    DoseCount();
    RecalcTotal();
}

void TFkhblzj::RecalcTotal()
{
    double d = 0;
    // The dose count falls back to DoseCount, and so to 1, when the field holds no number.
    if (!records::parseNumber(RzEdit8->text(), &d))
        d = DoseCount();
    RzEdit9->setText(records::recalcTotal(gridRows(), d));
}

// ---- items ----

void TFkhblzj::SearchItems(const QString& text, const QString& categoryCode)
{
    // After the query, the item count label is updated and the first row is selected, so that Add
    // or Enter always has a row to act on.
    dbfailure::readShown("item search", Fdm->ADOCon, m_items,
              [&] { records::searchItems(Fdm->ADOCon, m_items, text, categoryCode, Sess().StoreCode); });
    m_itemRows->applyTo(DBGridEh1);
    labItemCount->setText(QString::number(m_items->rowCount()));
    if (m_items->rowCount() > 0)
        SelectItem(0);
}

int TFkhblzj::ItemCount() const { return m_items->rowCount(); }

void TFkhblzj::SelectItem(int row)
{
    if (row < 0 || row >= m_items->rowCount())
        return;
    DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(row, 0));
}

void TFkhblzj::AddCurrentItem()
{
    // In edit mode the prescription stays locked, and an empty item list has nothing to add.
    if (m_editMode || m_items->rowCount() == 0)
        return;
    int row = DBGridEh1->currentIndex().isValid() ? DBGridEh1->currentIndex().row() : 0;
    if (row < 0 || row >= m_items->rowCount())
        row = 0;
    // The selected row takes the item only while it has none: a filled line is never
    // overwritten, the first row without an item takes it instead.
    auto rowFree = [this](int r) { return Cell(r, ColCode).trimmed().isEmpty() && Cell(r, ColName).isEmpty(); };
    // For example, if InsertRow is 3 and rows 1 to 3 are filled, the scan from row 1 finds row 4
    // first. If every row is filled, nothing is added.
    int target = InsertRow;
    if (target < 1 || target > records::kPrescriptionRows || !rowFree(target)) {
        target = 0;
        for (int r = 1; r <= records::kPrescriptionRows && target == 0; ++r)
            if (rowFree(r))
                target = r;
        if (target == 0)
            return;
    }
    const QString op = Sess().OperatorCode;
    const QString price = Money::fromVariant(m_items->data(m_items->index(row, columnOf(m_items, QStringLiteral("xsj")))))
                              .toString();
    PrescriptionLine l;
    l.order = target;
    l.name = modelText(m_items, row, QStringLiteral("name"));
    l.spec = modelText(m_items, row, QStringLiteral("standard"));
    // The quantity starts at 1, so the amount starts equal to the unit price.
    l.quantity = QStringLiteral("1");
    l.unit = modelText(m_items, row, QStringLiteral("degree"));
    l.price = price;
    l.amount = price;
    l.usage = modelText(m_items, row, QStringLiteral("usage1"));
    l.doctor = op;
    l.clerk = op;
    l.code = modelText(m_items, row, QStringLiteral("Proid"));
    m_filling = true;
    fillLine(l);
    m_filling = false;
    // Moves InsertRow past the row just filled and refreshes the total.
    linesFilled(target);
}

void TFkhblzj::ClearPrescription()
{
    if (m_editMode)
        return;
    // Clears the columns from name to code plus each tick, but keeps the place and standard cells;
    // the next item then goes to row 1.
    m_filling = true;
    for (int r = 1; r <= records::kPrescriptionRows; ++r) {
        for (int c = ColName; c <= ColCode; ++c)
            SetCell(r, c, QString());
        SetRowTicked(r, false);
    }
    m_filling = false;
    InsertRow = 1;
}

void TFkhblzj::DeleteTickedRows()
{
    if (m_editMode)
        return;
    // Rows are emptied in place and not moved up, so the other lines keep their order numbers.
    WaitCursor wait;
    m_filling = true;
    for (int r = 1; r <= records::kPrescriptionRows; ++r) {
        if (!RowTicked(r))
            continue;
        for (int c = ColName; c < kCols; ++c)
            SetCell(r, c, QString());
        SetRowTicked(r, false);
    }
    m_filling = false;
}

records::RecordDraft TFkhblzj::Draft() const
{
    const Session& s = Sess();
    records::RecordDraft d;
    d.clientId = s.CurrentPatient.ClientId;
    d.clientName = labzr->text();
    d.petName = labmc->text();
    d.petAge = s.CurrentPatient.PetAge;
    d.petSex = s.CurrentPatient.PetSex;
    d.operatorCode = s.OperatorCode;
    d.storeCode = s.StoreCode;
    d.onsetDate = RzDateTimePicker1->date();
    d.firstVisit = RzCheckBox2->isChecked();
    d.contagious = RzCheckBox1->isChecked();
    d.diagnosis = RzEdit7->text();
    d.complaint = RzMemo1->toPlainText();
    d.examination = RzMemo2->toPlainText();
    d.temperature = RzEdit2->text();
    d.weight = RzEdit3->text();
    d.heartRate = RzEdit4->text();
    d.respiration = RzEdit5->text();
    d.bloodPressure = RzEdit6->text();
    d.doses = RzEdit8->text();
    d.prescribedAt = RzDateTimePicker2->dateTime();
    d.advice = RzMemo3->toPlainText();
    for (int g = 0; g < records::kToothGrids; ++g) {
        for (int r = 0; r < records::kToothEntries * 2; r += 2) {
            records::ToothEntry e;
            e.row = r;
            e.text = ToothCell(g, r, 3);
            e.upperLeft = ToothCell(g, r, 1);
            e.lowerLeft = ToothCell(g, r + 1, 1);
            e.upperRight = ToothCell(g, r, 2);
            e.lowerRight = ToothCell(g, r + 1, 2);
            d.tooth[g] << e;
        }
    }
    for (const PrescriptionLine& l : gridRows())
        if (!l.code.isEmpty())
            d.lines << l;
    return d;
}

// ---- save ----

void TFkhblzj::RzBitBtn1Click()
{
    // A new record recalculates the total first. In edit mode the prescription is locked, so the
    // total that loadExisting computed still holds.
    WaitCursor wait;
    records::RecordStore store(*Fdm);
    records::SaveOutcome out;
    if (m_editMode) {
        out = store.saveExisting(RecordId, Draft());
    } else {
        RecalcTotal();
        out = store.saveNew(Draft());
    }
    wait.restore();
    // On failure the message is shown and the dialog stays open, so the entries are not lost.
    if (!out.ok) {
        ui::ShowInfo(out.message);
        return;
    }
    // Keeps the saved id so that printing and later saves refer to this record.
    RecordId = out.recordId;
    afterSave();
}

void TFkhblzj::afterSave()
{
    // The client list reads its record tree again when this window closes.
    if (PrintMode == 2)
        PrintPrescription(2);
    else if (PrintMode != 0 && ui::Confirm(QStringLiteral("处方保存成功，是否打印该方？")))
        PrintPrescription(PrintMode);

    if (NoChargePrompt) {
        ui::ShowInfo(QStringLiteral("保存成功！"));
        accept();
        return;
    }
    if (!ui::Confirm(QStringLiteral("是否对处方进行收费？"))) {
        accept();
        return;
    }
    // The preset flag and the owner name hand the client over to the charging window through the
    // session. The flag is cleared as soon as OpenWindow returns.
    Session& s = Sess();
    s.PricingClientPreset = true;
    s.CurrentPatient.OwnerName = labzr->text();
    OpenWindow(QStringLiteral("TFhjsf"), this);
    s.PricingClientPreset = false;
    accept();
}

// ---- print ----

void TFkhblzj::RzBitBtn14Click() { PrintPrescription(PrintMode); }

void TFkhblzj::PrintPrescription(int mode)
{
    // Only 1 (preview) and 2 (print directly) produce output; any other mode returns at once.
    if (mode != 1 && mode != 2)
        return;
    report::Report::setTemplateDir(TFDMRep::TemplateDir());
    report::Report r;
    // A missing template prints nothing.
    if (!r.load(records::prescriptionReportName()))
        return;
    records::PrintData data;
    data.prescribedAt = RzDateTimePicker2->dateTime();
    data.diagnosis = RzEdit7->text();
    data.operatorCode = Sess().OperatorCode;
    data.recordId = RecordId;
    data.total = RzEdit9->text();
    data.doses = RzEdit8->text();
    data.hideAmounts = HideAmounts;
    data.clientId = Sess().CurrentPatient.ClientId;
    data.rows = gridRows();
    records::fillPrescriptionReport(r, Fdm->ADOCon, data);
    // An empty setting leaves the printer name empty.
    const QString printer = Fdm->SettingsFile->readString(cfg::syCFrint, QString()).trimmed();
    if (mode == 2)
        r.print(printer, 1, this);
    else
        r.preview(this, printer, 1);
}

// ---- earlier prescriptions ----

void TFkhblzj::LoadHistoryPrescriptions()
{
    dbfailure::readShown("earlier prescriptions", Fdm->ADOCon, m_history,
              [this] { records::loadHistory(Fdm->ADOCon, m_history, Sess().CurrentPatient.ClientId); });
    m_historyRows->applyTo(DBGridEh2);
    // The amount column is hidden or shown by HideAmounts each time the list is loaded.
    const int je = columnOf(m_history, QStringLiteral("Cf_je"));
    if (je >= 0)
        DBGridEh2->setColumnHidden(je, HideAmounts);
    if (m_history->rowCount() > 0)
        SelectHistory(0);
}

int TFkhblzj::HistoryCount() const { return m_history->rowCount(); }

void TFkhblzj::SelectHistory(int row)
{
    if (row < 0 || row >= m_history->rowCount())
        return;
    DBGridEh2->setCurrentIndex(DBGridEh2->model()->index(row, 0));
}

int TFkhblzj::historySourceRow() const
{
    // The view's row is used directly as a row of m_history, with no proxy mapping.
    const QModelIndex i = DBGridEh2->currentIndex();
    if (!i.isValid() || i.row() >= m_history->rowCount())
        return -1;
    return i.row();
}

QString TFkhblzj::CurrentHistoryId() const
{
    const int row = historySourceRow();
    return row < 0 ? QString() : modelText(m_history, row, QStringLiteral("ZS_blid"));
}

void TFkhblzj::RzBitBtn3Click()
{
    if (m_editMode)
        return;
    const QString id = CurrentHistoryId();
    if (id.isEmpty())
        return;
    // Empties the current prescription first, then puts each recalled line back at its own order,
    // skipping out-of-range ones. For lines with orders 1, 2 and 5, last becomes 5 and InsertRow
    // 6.
    ClearPrescription();
    const QList<PrescriptionLine> lines =
        records::recallLines(Fdm->ADOCon, id, Sess().CurrentPatient.DoctorCode, Sess().OperatorCode);
    int last = 0;
    m_filling = true;
    for (const PrescriptionLine& l : lines) {
        if (l.order < 1 || l.order > records::kPrescriptionRows)
            continue;
        fillLine(l);
        last = std::max(last, l.order);
    }
    m_filling = false;
    linesFilled(last);
}

void TFkhblzj::linesFilled(int lastRow)
{
    // With HideAmounts set, only InsertRow moves; the dose count and total are left untouched.
    // Writing "1" into an unparseable dose field triggers the textChanged handler, which then
    // recalculates.
    InsertRow = lastRow + 1;
    if (!HideAmounts) {
        double d = 0;
        if (!records::parseNumber(RzEdit8->text(), &d))
            RzEdit8->setText(QStringLiteral("1"));
        else
            RecalcTotal();
    }
}

void TFkhblzj::RzBitBtn4Click()
{
    const QString id = CurrentHistoryId();
    if (id.isEmpty())
        return;
    const QString charged = QStringLiteral("该方已收费，不能被作废！");
    // A prescription with no pending lines is treated as already charged and cannot be voided.
    if (!records::hasPendingLines(Fdm->ADOCon, id)) {
        ui::ShowInfo(charged);
        return;
    }
    // Asked before the transaction begins, so that nothing stays locked while it waits.
    const bool keep = ui::Confirm(QStringLiteral("是否保留该历史处方？"));
    records::VoidResult r;
    QString failure;
    {
        WaitCursor wait;
        r = records::voidPrescription(Fdm->ADOCon, id, Sess().OperatorCode, keep, &failure);
    }
    switch (r) {
    case records::VoidResult::Done:
        ui::ShowInfo(QStringLiteral("撤销成功！"));
        break;
    case records::VoidResult::AlreadyCharged:
        ui::ShowInfo(charged);
        break;
    case records::VoidResult::Failed:
        ui::ShowInfo(failure);
        break;
    }
    // Reloads in every outcome, so the list shows the state after the attempt.
    LoadHistoryPrescriptions();
}

// ---- usage ----

void TFkhblzj::PutUsage(const QString& usage)
{
    // A saved record's prescription stays as it was charged.
    if (m_editMode || InsertRow < 1 || InsertRow > records::kPrescriptionRows)
        return;
    // Appends the usage to the current row's existing usage and then moves down one row, so usages
    // called one after another fill consecutive rows.
    SetCell(InsertRow, ColUsage, usages::appendUsage(Cell(InsertRow, ColUsage), usage));
    ++InsertRow;
}
