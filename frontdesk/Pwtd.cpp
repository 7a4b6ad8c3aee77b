/*
 * Window for looking up settled bills by time range, operator, client name, doctor and bill
 * number, with three grids stacked in a splitter: the bills, and the lines and payments of the
 * clicked bill. WtdGridModel wraps a QSqlQueryModel and shows a fixed column list looked up by
 * field name, formatting money and date-time columns. FindBills reloads the bill grid and its
 * totals. A click loads the detail grids and remembers the row, which reprint and void then act
 * on. A successful void runs the search again. Database failures are reported through the
 * dbfailure helpers.
 */
#include "frontdesk/Pwtd.h"

#include "core/Pdm.h"
#include "core/RightNames.h"
#include "core/Session.h"
#include "frontdesk/BillVoid.h"
#include "core/DbFailure.h"
#include "platform/db/Money.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/GridExport.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

using ui::WaitCursor;

// Caption shown before any bill has been clicked; ShowBillDetail replaces it with the bill number.
QString unknownCaption() { return QStringLiteral("以下显示 [未知] 账单的消费明细"); }

// Grids are read-only with whole-row, single selection, so one row at a time identifies a bill.
QTableView* makeGrid(QWidget* parent, const QString& name, QAbstractItemModel* model)
{
    auto* v = new QTableView(parent);
    v->setObjectName(name);
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->setDefaultSectionSize(22);
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

using Col = WtdGridModel::Column;
using Kind = WtdGridModel::Kind;

} // namespace

// ---- the grid model ----

WtdGridModel::WtdGridModel(QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_source(new QSqlQueryModel(this))
{
}

// The reset is begun before the query runs, so an exception must end it before rethrowing;
// otherwise attached views would stay in the middle of a reset.
void WtdGridModel::load(const QString& sql, const QVariantMap& params)
{
    beginResetModel();
    try {
        db::fillModel(Fdm->ADOCon, m_source, sql, params);
    } catch (...) {
        endResetModel();
        throw;
    }
    // Maps each displayed column to its position in the query result, or -1 when the query has no
    // such field; those cells then show empty.
    m_map.clear();
    for (const Column& c : m_columns)
        m_map << sourceColumn(c.field);
    endResetModel();
}

void WtdGridModel::clear()
{
    beginResetModel();
    m_source->clear();
    m_map.clear();
    endResetModel();
}

// Field names are matched without regard to case and the first match wins, e.g. "zdh" finds a
// result column named "Zdh".
int WtdGridModel::sourceColumn(const QString& field) const
{
    const QSqlRecord rec = m_source->record();
    for (int i = 0; i < rec.count(); ++i)
        if (rec.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A flat table: only the invalid root index has rows.
int WtdGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_source->rowCount(); }

// The column count comes from the configured list, not from the query, so the headers show even
// before any load.
int WtdGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant WtdGridModel::data(const QModelIndex& index, int role) const
{
    // Before the first load m_map is empty, so every cell is empty.
    if (!index.isValid() || index.column() >= m_map.size())
        return {};
    const Column& c = m_columns[index.column()];
    // Money columns are right-aligned even when their value is null.
    if (role == Qt::TextAlignmentRole && c.kind == Kind::Money)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const int col = m_map[index.column()];
    if (col < 0)
        return {};
    const QVariant v = m_source->data(m_source->index(index.row(), col));
    // A database null shows as empty text, not as a zero amount or a date.
    if (v.isNull())
        return QString();
    switch (c.kind) {
    case Kind::Money:
        return Money::fromVariant(v).toString();
    case Kind::DateTime:
        return db::dateTimeFrom(v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Kind::Text:
        break;
    }
    // Text columns, and any value that falls through, are shown trimmed.
    return v.toString().trimmed();
}

QVariant WtdGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Reads the raw query value by field name, whether or not that field is a displayed column. A
// missing field or an out-of-range row gives an invalid QVariant.
QVariant WtdGridModel::value(int row, const QString& field) const
{
    const int col = sourceColumn(field);
    if (col < 0 || row < 0 || row >= m_source->rowCount())
        return {};
    return m_source->data(m_source->index(row, col));
}

// Adds each row's raw value through Money rather than parsing the formatted cell text. With no
// rows the result is the text of a default Money.
QString WtdGridModel::sumText(const QString& field) const
{
    Money sum;
    for (int r = 0; r < rowCount(); ++r)
        sum += Money::fromVariant(value(r, field));
    return sum.toString();
}

// ---- the window ----

TFwtd::TFwtd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFwtd"));
    setWindowTitle(QStringLiteral("问题单处理"));
    buildForm();
    // FindBills treats combo index 0 as no operator filter. If loading the list fails, only
    // kAllOperators is added, so that index still exists.
    if (!dbfailure::done("operator list", [&] {
        RzComboBox1->addItems(billvoid::operatorEntries(Fdm->ADOCon));
    })) {
        RzComboBox1->addItem(billvoid::kAllOperators);
    }
    RzComboBox1->setCurrentIndex(0);
    // The first search runs on the default range built in buildForm, today from 00:00:00 to
    // 23:59:59.
    FindBills();
    ui::installFormKeys(this);
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TFwtd::buildForm()
{
    const QDate today = QDate::currentDate();
    auto date = [this](const QString& name, const QDate& d) {
        auto* e = new QDateEdit(d, this);
        e->setObjectName(name);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
        return e;
    };
    auto time = [this](const QString& name, const QTime& t) {
        auto* e = new QTimeEdit(t, this);
        e->setObjectName(name);
        e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return e;
    };
    auto edit = [this](const QString& name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    using formparts::button;

    // Date and time are separate widgets; FindBills joins each date with its time into the start
    // and end of the range.
    RzDateTimeEdit1 = date(QStringLiteral("RzDateTimeEdit1"), today);
    RzDateTimeEdit2 = time(QStringLiteral("RzDateTimeEdit2"), QTime(0, 0, 0));
    RzDateTimeEdit3 = date(QStringLiteral("RzDateTimeEdit3"), today);
    RzDateTimeEdit4 = time(QStringLiteral("RzDateTimeEdit4"), QTime(23, 59, 59));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzEdit1 = edit(QStringLiteral("RzEdit1"));
    RzEdit2 = edit(QStringLiteral("RzEdit2"));
    RzEdit3 = edit(QStringLiteral("RzEdit3"));
    RzBitBtn1 = button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("查找"));
    RzBitBtn4 = button(this, QStringLiteral("RzBitBtn4"), QStringLiteral("补打账单"));
    RzBitBtn3 = button(this, QStringLiteral("RzBitBtn3"), QStringLiteral("撤销账单"));
    RzBitBtn2 = button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("导出"));
    RzBitBtn5 = button(this, QStringLiteral("RzBitBtn5"), QStringLiteral("退出"));

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("起始时间："), this), 0, 0);
    filters->addWidget(RzDateTimeEdit1, 0, 1);
    filters->addWidget(RzDateTimeEdit2, 0, 2);
    filters->addWidget(new QLabel(QStringLiteral("操作员："), this), 0, 3);
    filters->addWidget(RzComboBox1, 0, 4);
    filters->addWidget(new QLabel(QStringLiteral("姓名/拼音码："), this), 0, 5);
    filters->addWidget(RzEdit2, 0, 6);
    filters->addWidget(new QLabel(QStringLiteral("截至时间："), this), 1, 0);
    filters->addWidget(RzDateTimeEdit3, 1, 1);
    filters->addWidget(RzDateTimeEdit4, 1, 2);
    filters->addWidget(new QLabel(QStringLiteral("医  师："), this), 1, 3);
    filters->addWidget(RzEdit1, 1, 4);
    filters->addWidget(new QLabel(QStringLiteral("结账单号："), this), 1, 5);
    filters->addWidget(RzEdit3, 1, 6);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {RzBitBtn1, RzBitBtn4, RzBitBtn3, RzBitBtn2, RzBitBtn5})
        buttons->addWidget(b);
    buttons->addStretch(1);

    // Each column names a result field, its header and, where given, how it is formatted. A field
    // the query does not return shows as an empty column.
    m_bills = new WtdGridModel({Col{QStringLiteral("Zdh"), QStringLiteral("账单号")},
                                Col{QStringLiteral("zdkhxm"), QStringLiteral("姓名")},
                                Col{QStringLiteral("cfdh"), QStringLiteral("处方号")},
                                Col{QStringLiteral("xfje"), QStringLiteral("消费金额"), Kind::Money},
                                Col{QStringLiteral("yhje"), QStringLiteral("折扣优惠"), Kind::Money},
                                Col{QStringLiteral("zsje"), QStringLiteral("赠送"), Kind::Money},
                                Col{QStringLiteral("mlje"), QStringLiteral("抹零"), Kind::Money},
                                Col{QStringLiteral("ysje"), QStringLiteral("应收额"), Kind::Money},
                                Col{QStringLiteral("jzsj"), QStringLiteral("结账时间"), Kind::DateTime},
                                Col{QStringLiteral("Users"), QStringLiteral("操作员")},
                                Col{QStringLiteral("ZKms"), QStringLiteral("折扣")},
                                Col{QStringLiteral("xgsj"), QStringLiteral("修改时间"), Kind::DateTime},
                                Col{QStringLiteral("xgms"), QStringLiteral("修改日志")}},
                               this);
    m_lines = new WtdGridModel({Col{QStringLiteral("fth"), QStringLiteral("处方号")},
                                Col{QStringLiteral("sjdh"), QStringLiteral("病历号")},
                                Col{QStringLiteral("lbmc"), QStringLiteral("项目类别")},
                                Col{QStringLiteral("xmmc"), QStringLiteral("项目名称")},
                                Col{QStringLiteral("xsdj"), QStringLiteral("惠前价"), Kind::Money},
                                Col{QStringLiteral("dzbl"), QStringLiteral("折扣率")},
                                Col{QStringLiteral("dqdj"), QStringLiteral("惠后价"), Kind::Money},
                                Col{QStringLiteral("xsdw"), QStringLiteral("单位")},
                                Col{QStringLiteral("xssl"), QStringLiteral("数量")},
                                Col{QStringLiteral("xfje"), QStringLiteral("金额"), Kind::Money},
                                Col{QStringLiteral("Users"), QStringLiteral("加单员")},
                                Col{QStringLiteral("xfsj"), QStringLiteral("加单时间"), Kind::DateTime},
                                Col{QStringLiteral("ysgh"), QStringLiteral("医师工号")},
                                Col{QStringLiteral("xmzs"), QStringLiteral("赠送")},
                                Col{QStringLiteral("khxm"), QStringLiteral("客户姓名")},
                                Col{QStringLiteral("Hsgh"), QStringLiteral("护士工号")},
                                Col{QStringLiteral("jbsj"), QStringLiteral("交班时间"), Kind::DateTime},
                                Col{QStringLiteral("jbbc"), QStringLiteral("交班班次")},
                                Col{QStringLiteral("jzsj"), QStringLiteral("结账时间"), Kind::DateTime},
                                Col{QStringLiteral("rjxf"), QStringLiteral("日结时间"), Kind::DateTime}},
                               this);
    m_payments = new WtdGridModel({Col{QStringLiteral("fkmc"), QStringLiteral("付款方式")},
                                   Col{QStringLiteral("fkje"), QStringLiteral("付款金额"), Kind::Money},
                                   Col{QStringLiteral("Created"), QStringLiteral("付款时间"), Kind::DateTime},
                                   Col{QStringLiteral("Users"), QStringLiteral("操作员")},
                                   Col{QStringLiteral("syd"), QStringLiteral("收银点")},
                                   Col{QStringLiteral("jbsj"), QStringLiteral("交班时间"), Kind::DateTime},
                                   Col{QStringLiteral("jbbc"), QStringLiteral("交班班次")},
                                   Col{QStringLiteral("fkrj"), QStringLiteral("日结时间"), Kind::DateTime}},
                                  this);

    // All three grids stay bound to their models; reloading a model refreshes its grid.
    DBGridEh1 = makeGrid(this, QStringLiteral("DBGridEh1"), m_bills);
    DBGridEh2 = makeGrid(this, QStringLiteral("DBGridEh2"), m_lines);
    DBGridEh3 = makeGrid(this, QStringLiteral("DBGridEh3"), m_payments);
    labSum = new QLabel(this);
    labSum->setObjectName(QStringLiteral("labSum"));
    RzLabel1 = new QLabel(unknownCaption(), this);
    RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
    RzLabel2 = new QLabel(unknownCaption(), this);
    RzLabel2->setObjectName(QStringLiteral("RzLabel2"));

    auto* billBox = new QWidget(this);
    auto* billLay = new QVBoxLayout(billBox);
    billLay->setContentsMargins(0, 0, 0, 0);
    billLay->addWidget(DBGridEh1);
    billLay->addWidget(labSum);
    auto* lineBox = new QWidget(this);
    auto* lineLay = new QVBoxLayout(lineBox);
    lineLay->setContentsMargins(0, 0, 0, 0);
    lineLay->addWidget(RzLabel1);
    lineLay->addWidget(DBGridEh2);
    auto* payBox = new QWidget(this);
    auto* payLay = new QVBoxLayout(payBox);
    payLay->setContentsMargins(0, 0, 0, 0);
    payLay->addWidget(RzLabel2);
    payLay->addWidget(DBGridEh3);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(billBox);
    split->addWidget(lineBox);
    split->addWidget(payBox);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(filters);
    lay->addLayout(buttons);
    lay->addWidget(split, 1);
    resize(1100, 700);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFwtd::FindBills);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFwtd::ReprintBill);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFwtd::VoidBill);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFwtd::ExportBills);
    connect(RzBitBtn5, &QPushButton::clicked, this, &QDialog::reject);
    // Only a click loads the detail. Moving the current row with the keyboard does not change
    // m_clicked, which currentBillRow prefers.
    connect(DBGridEh1, &QTableView::clicked, this, &TFwtd::DBGridEh1CellClick);
}

void TFwtd::FindBills()
{
    WaitCursor busy;
    billvoid::BillFilter f;
    f.start = QDateTime(RzDateTimeEdit1->date(), RzDateTimeEdit2->time());
    f.end = QDateTime(RzDateTimeEdit3->date(), RzDateTimeEdit4->time());
    // Index 0 means every operator; any other entry filters on the combo's text, trimmed.
    if (RzComboBox1->currentIndex() > 0)
        f.operatorCode = RzComboBox1->currentText().trimmed();
    f.nameText = RzEdit2->text();
    f.doctorText = RzEdit1->text();
    f.billNo = RzEdit3->text();
    // Row numbers from the previous list mean nothing after a reload, so the remembered click is
    // dropped.
    m_clicked = -1;
    // On failure the bill grid is emptied and the sum label cleared, so no stale totals stay on
    // screen.
    if (!dbfailure::readShown("bill list", Fdm->ADOCon, nullptr, [&] {
            const billvoid::Query q = billvoid::billListQuery(Fdm->ADOCon, f);
            m_bills->load(q.sql, q.params);
        })) {
        // No totals rather than zeros.
        m_bills->clear();
        labSum->clear();
        return;
    }
    updateSums();
}

void TFwtd::updateSums()
{
    // Count and sums come from the loaded rows, e.g. two bills with 消费金额 100 and 50 give 2 张 and
    // the Money text of 150.
    labSum->setText(QStringLiteral("合计：%1 张    消费金额 %2    折扣优惠 %3    赠送 %4    抹零 %5    应收额 %6")
                        .arg(m_bills->rowCount())
                        .arg(m_bills->sumText(QStringLiteral("xfje")), m_bills->sumText(QStringLiteral("yhje")),
                             m_bills->sumText(QStringLiteral("zsje")), m_bills->sumText(QStringLiteral("mlje")),
                             m_bills->sumText(QStringLiteral("ysje"))));
}

void TFwtd::DBGridEh1CellClick(const QModelIndex& index)
{
    if (index.isValid())
        ShowBillDetail(index.row());
}

void TFwtd::ShowBillDetail(int row)
{
    // Rejects rows outside the current bill list.
    if (row < 0 || row >= m_bills->rowCount())
        return;
    WaitCursor busy;
    // The row is remembered before loading, so reprint and void target it even if the detail load
    // then fails.
    m_clicked = row;
    const QString bill = m_bills->text(row, QStringLiteral("Zdh"));
    // Lines and payments load in one step; if the lines query throws, the payment grid is not
    // reloaded, and the captions below are only updated on success.
    if (!dbfailure::doneOrShown("bill detail", dbfailure::kQueryFailed, Fdm->ADOCon, [&] {
        const billvoid::Query l = billvoid::billLinesQuery(bill);
        m_lines->load(l.sql, l.params);
        const billvoid::Query p = billvoid::billPaymentsQuery(bill);
        m_payments->load(p.sql, p.params);
    }))
        return;
    RzLabel1->setText(QStringLiteral("以下显示 [%1] 账单的消费明细").arg(bill));
    RzLabel2->setText(QStringLiteral("以下显示 [%1] 账单的付款明细").arg(bill));
}

// Picks the target row in this order: -1 with no bills; the last clicked row if it is still in
// range; the grid's current row; otherwise row 0. For example, after a search and no click, the
// first bill is used.
int TFwtd::currentBillRow() const
{
    if (m_bills->rowCount() == 0)
        return -1;
    if (m_clicked >= 0 && m_clicked < m_bills->rowCount())
        return m_clicked;
    const QModelIndex cur = DBGridEh1->currentIndex();
    return cur.isValid() ? cur.row() : 0;
}

void TFwtd::ReprintBill()
{
    const int row = currentBillRow();
    if (row < 0) {
        ui::ShowInfo(billvoid::msgNoBillToReprint());
        return;
    }
    // The reprint runs inside printedOrShown, so its failures are reported there rather than
    // through this window.
    dbfailure::printedOrShown("bill reprint", Fdm->ADOCon, [&] {
        billvoid::reprint(*Fdm, Sess(), m_bills->text(row, QStringLiteral("Zdh")));
        return true;
    });
}

void TFwtd::VoidBill()
{
    const int row = currentBillRow();
    if (row < 0) {
        ui::ShowInfo(billvoid::msgNoBillToVoid());
        return;
    }
    // Bill number and client are read from the row before the checks, so every later step works on
    // the same bill.
    const QString bill = m_bills->text(row, QStringLiteral("Zdh"));
    const QString client = m_bills->text(row, QStringLiteral("zdkhbh"));
    billvoid::BillVoid rules(*Fdm, Sess());
    // The right is checked before any database query for the bill.
    if (!rules.mayVoid()) {
        ui::ShowInfo(rights::kMsgNoRight);
        return;
    }
    bool voided = false;
    QString question;
    // The voided check and the confirmation text come from one guarded step; the question is built
    // only when the bill is still active.
    if (!dbfailure::doneOrShown("bill void check", billvoid::msgVoidFailed(), Fdm->ADOCon, [&] {
            voided = rules.isVoided(bill);
            if (!voided)
                question = billvoid::confirmQuestion(Fdm->ADOCon, bill, client);
        }))
        return;
    if (voided) {
        ui::ShowInfo(billvoid::msgAlreadyVoided());
        return;
    }
    if (!ui::Confirm(question))
        return;
    // The outcome message is shown whether the void succeeded or not. Only on success is the list
    // searched again, which also clears the remembered row.
    const billvoid::BillVoid::Outcome o = rules.voidBill(bill);
    ui::ShowInfo(o.message);
    if (o.ok())
        FindBills();
}

void TFwtd::ExportBills()
{
    // Exports the bill grid only, as text; the detail grids are not included.
    ui::ExportGrid(DBGridEh1, ui::TextExport);
}
