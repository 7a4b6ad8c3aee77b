#include "frontdesk/Pjzdtj.h"

#include "core/InputMethod.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/Queries.h"
#include "frontdesk/QueryGrid.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

using querygrid::Format;

namespace {

const QString kUnknownLines = QStringLiteral("以下显示 [未知] 账单的消费明细");

QPushButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFjzdtj::TFjzdtj(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFjzdtj"));
    setWindowTitle(QStringLiteral("结帐单统计"));
    const QDate today = QDate::currentDate();
    RzDateTimePicker1 = querygrid::makeDatePicker(this, QStringLiteral("RzDateTimePicker1"), today);
    RzDateTimePicker2 = querygrid::makeTimePicker(this, QStringLiteral("RzDateTimePicker2"), QTime(0, 0, 0));
    RzDateTimePicker3 = querygrid::makeDatePicker(this, QStringLiteral("RzDateTimePicker3"), today);
    RzDateTimePicker4 = querygrid::makeTimePicker(this, QStringLiteral("RzDateTimePicker4"), QTime(23, 59, 59));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->setEditable(true);
    RzComboBox1->addItems(queries::billTimeTypes());
    RzComboBox2 = new QComboBox(this);
    RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
    RzComboBox5 = new QComboBox(this);
    RzComboBox5->setObjectName(QStringLiteral("RzComboBox5"));
    RzEdit3 = new QLineEdit(this);
    RzEdit3->setObjectName(QStringLiteral("RzEdit3"));
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    SetChineseInput(RzEdit3);
    SetChineseInput(RzEdit2);
    SetCodeInput(RzEdit1);
    RzBitBtn1 = button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("查找"));
    RzBitBtn2 = button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("导出"));

    m_billSource = new QSqlQueryModel(this);
    m_bills = new querygrid::GridModel(m_billSource,
                                       {{QStringLiteral("Zdh"), QStringLiteral("账单号")},
                                        {QStringLiteral("zdkhxm"), QStringLiteral("姓名")},
                                        {QStringLiteral("cfdh"), QStringLiteral("处方号")},
                                        {QStringLiteral("xfje"), QStringLiteral("消费金额"), Format::Money},
                                        {QStringLiteral("yhje"), QStringLiteral("折扣优惠"), Format::Money},
                                        {QStringLiteral("zsje"), QStringLiteral("赠送"), Format::Money},
                                        {QStringLiteral("mlje"), QStringLiteral("抹零"), Format::Money},
                                        {QStringLiteral("ysje"), QStringLiteral("应收额"), Format::Money},
                                        {QStringLiteral("jzsj"), QStringLiteral("结账时间"), Format::DateTime},
                                        {QStringLiteral("Users"), QStringLiteral("操作员")},
                                        {QStringLiteral("ZKms"), QStringLiteral("折扣")},
                                        {QStringLiteral("xgsj"), QStringLiteral("修改时间"), Format::DateTime},
                                        {QStringLiteral("xgms"), QStringLiteral("修改日志")}},
                                       this);
    m_lineSource = new QSqlQueryModel(this);
    m_lines = new querygrid::GridModel(m_lineSource,
                                       {{QStringLiteral("fth"), QStringLiteral("处方号")},
                                        {QStringLiteral("sjdh"), QStringLiteral("病历号")},
                                        {QStringLiteral("lbmc"), QStringLiteral("项目类别")},
                                        {QStringLiteral("xmmc"), QStringLiteral("项目名称")},
                                        {QStringLiteral("xsdj"), QStringLiteral("惠前价"), Format::Money},
                                        {QStringLiteral("dzbl"), QStringLiteral("折扣率"), Format::Number},
                                        {QStringLiteral("dqdj"), QStringLiteral("惠后价"), Format::Money},
                                        {QStringLiteral("xsdw"), QStringLiteral("单位")},
                                        {QStringLiteral("xssl"), QStringLiteral("数量"), Format::Number},
                                        {QStringLiteral("xfje"), QStringLiteral("金额"), Format::Money},
                                        {QStringLiteral("Users"), QStringLiteral("加单员")},
                                        {QStringLiteral("xfsj"), QStringLiteral("加单时间"), Format::DateTime},
                                        {QStringLiteral("ysgh"), QStringLiteral("医师工号")},
                                        {QStringLiteral("xmzs"), QStringLiteral("赠送")},
                                        {QStringLiteral("khxm"), QStringLiteral("客户姓名")},
                                        {QStringLiteral("Hsgh"), QStringLiteral("护士工号")},
                                        {QStringLiteral("jbsj"), QStringLiteral("交班时间"), Format::DateTime},
                                        {QStringLiteral("jbbc"), QStringLiteral("交班班次")},
                                        {QStringLiteral("jzsj"), QStringLiteral("结账时间"), Format::DateTime},
                                        {QStringLiteral("rjxf"), QStringLiteral("日结时间"), Format::DateTime}},
                                       this);
    m_paymentSource = new QSqlQueryModel(this);
    m_payments = new querygrid::GridModel(m_paymentSource,
                                          {{QStringLiteral("fkmc"), QStringLiteral("付款方式")},
                                           {QStringLiteral("fkje"), QStringLiteral("付款金额"), Format::Money},
                                           {QStringLiteral("Created"), QStringLiteral("付款时间"), Format::DateTime},
                                           {QStringLiteral("Users"), QStringLiteral("操作员")},
                                           {QStringLiteral("syd"), QStringLiteral("收银点")},
                                           {QStringLiteral("jbsj"), QStringLiteral("交班时间"), Format::DateTime},
                                           {QStringLiteral("jbbc"), QStringLiteral("交班班次")},
                                           {QStringLiteral("fkrj"), QStringLiteral("日结时间"), Format::DateTime}},
                                          this);
    DBGridEh1 = querygrid::makeGrid(this, QStringLiteral("DBGridEh1"), m_bills);
    DBGridEh2 = querygrid::makeGrid(this, QStringLiteral("DBGridEh2"), m_lines);
    DBGridEh3 = querygrid::makeGrid(this, QStringLiteral("DBGridEh3"), m_payments);
    RzLabel10 = new QLabel(kUnknownLines, this);
    RzLabel10->setObjectName(QStringLiteral("RzLabel10"));
    RzLabel8 = new QLabel(kUnknownLines, this);
    RzLabel8->setObjectName(QStringLiteral("RzLabel8"));
    labBills = new QLabel(this);
    labBills->setObjectName(QStringLiteral("labBills"));
    labLines = new QLabel(this);
    labLines->setObjectName(QStringLiteral("labLines"));

    auto* title = new QLabel(QStringLiteral("结帐单统计"), this);
    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("起始时间"), this), 0, 0);
    filters->addWidget(RzDateTimePicker1, 0, 1);
    filters->addWidget(RzDateTimePicker2, 0, 2);
    filters->addWidget(new QLabel(QStringLiteral("截至时间"), this), 0, 3);
    filters->addWidget(RzDateTimePicker3, 0, 4);
    filters->addWidget(RzDateTimePicker4, 0, 5);
    filters->addWidget(new QLabel(QStringLiteral("时间类型"), this), 0, 6);
    filters->addWidget(RzComboBox1, 0, 7);
    filters->addWidget(RzBitBtn1, 0, 8);
    filters->addWidget(new QLabel(QStringLiteral("付款方式"), this), 1, 0);
    filters->addWidget(RzComboBox2, 1, 1, 1, 2);
    filters->addWidget(new QLabel(QStringLiteral("操作员"), this), 1, 3);
    filters->addWidget(RzComboBox5, 1, 4, 1, 2);
    filters->addWidget(new QLabel(QStringLiteral("姓名/拼音码"), this), 1, 6);
    filters->addWidget(RzEdit3, 1, 7);
    filters->addWidget(RzBitBtn2, 1, 8);
    filters->addWidget(new QLabel(QStringLiteral("医  师"), this), 2, 0);
    filters->addWidget(RzEdit2, 2, 1, 1, 2);
    filters->addWidget(new QLabel(QStringLiteral("结账单号"), this), 2, 3);
    filters->addWidget(RzEdit1, 2, 4, 1, 2);

    auto* top = new QWidget(this);
    auto* tv = new QVBoxLayout(top);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->addWidget(DBGridEh1, 1);
    tv->addWidget(labBills);
    auto* linesBox = new QWidget(this);
    auto* lv = new QVBoxLayout(linesBox);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(RzLabel10);
    lv->addWidget(DBGridEh2, 1);
    lv->addWidget(labLines);
    auto* payBox = new QWidget(this);
    auto* pv = new QVBoxLayout(payBox);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->addWidget(RzLabel8);
    pv->addWidget(DBGridEh3, 1);
    auto* bottom = new QSplitter(Qt::Horizontal, this);
    bottom->addWidget(linesBox);
    bottom->addWidget(payBox);
    bottom->setStretchFactor(0, 2);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(top);
    split->addWidget(bottom);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(title);
    outer->addLayout(filters);
    outer->addWidget(split, 1);

    // The boxes filled; the first entries chosen.
    RzComboBox2->addItems(queries::methodEntries(Fdm->ADOCon));
    RzComboBox5->addItems(queries::operatorEntries(Fdm->ADOCon));
    RzComboBox1->setCurrentIndex(0);
    RzComboBox2->setCurrentIndex(0);
    RzComboBox5->setCurrentIndex(0);

    // Every change of a filter runs the query again.
    auto rerun = [this] { runQuery(false); };
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFjzdtj::RzBitBtn2Click);
    for (QComboBox* c : {RzComboBox1, RzComboBox2, RzComboBox5})
        connect(c, &QComboBox::activated, this, rerun);
    for (QLineEdit* e : {RzEdit1, RzEdit2, RzEdit3})
        connect(e, &QLineEdit::textChanged, this, rerun);
    for (QDateEdit* d : {RzDateTimePicker1, RzDateTimePicker3})
        connect(d, &QDateEdit::dateChanged, this, rerun);
    for (QTimeEdit* t : {RzDateTimePicker2, RzDateTimePicker4})
        connect(t, &QTimeEdit::timeChanged, this, rerun);
    connect(DBGridEh1, &QTableView::clicked, this, [this](const QModelIndex& i) { DBGridEh1CellClick(i.row()); });

    ui::installFormKeys(this);
    m_ready = true;
    runQuery(false);
}

bool TFjzdtj::RzBitBtn1Click()
{
    return runQuery(true);
}

bool TFjzdtj::runQuery(bool tellRefusal)
{
    if (!m_ready)
        return false;
    if (!Sess().Rights.has(queries::kRightBills)) {
        m_bills->clear();
        labBills->clear();
        if (tellRefusal)
            ui::ShowInfo(queries::kNoRight);
        return false;
    }
    querygrid::BusyCursor busy;
    queries::BillFilter f;
    f.start = querygrid::bound(RzDateTimePicker1->date(), RzDateTimePicker2->time());
    f.end = querygrid::bound(RzDateTimePicker3->date(), RzDateTimePicker4->time());
    f.timeType = RzComboBox1->currentText().trimmed();
    f.method = querygrid::choice(RzComboBox2);
    f.operatorCode = querygrid::choice(RzComboBox5);
    f.nameText = RzEdit3->text();
    f.doctorText = RzEdit2->text();
    f.billNo = RzEdit1->text();
    try {
        querygrid::open(Fdm->ADOCon, m_billSource, queries::billQuery(Fdm->ADOCon, f));
        m_bills->refresh();
    } catch (const db::DbError& e) {
        if (e.isConnectionLost())
            throw;
        m_bills->clear();
    }
    QStringList parts{QStringLiteral("合计 %1条").arg(m_bills->rowCount())};
    const std::pair<const char*, const char*> sums[] = {{"xfje", "消费金额"}, {"yhje", "折扣优惠"}, {"zsje", "赠送"},
                                                        {"mlje", "抹零"},     {"ysje", "应收额"},   {"ssje", "实收"},
                                                        {"zlje", "找零"}};
    for (const auto& s : sums)
        parts << QString::fromUtf8(s.second) + QStringLiteral("：")
                     + m_bills->sum(QString::fromLatin1(s.first)).toString();
    labBills->setText(parts.join(QStringLiteral("    ")));
    return true;
}

void TFjzdtj::DBGridEh1CellClick(int row)
{
    const QString billNo = m_bills->text(row, QStringLiteral("Zdh"));
    if (billNo.isEmpty() || !Sess().Rights.has(queries::kRightBills))
        return;
    querygrid::BusyCursor busy;
    try {
        querygrid::open(Fdm->ADOCon, m_lineSource, queries::billLinesQuery(billNo));
        m_lines->refresh();
        querygrid::open(Fdm->ADOCon, m_paymentSource, queries::billPaymentsQuery(billNo));
        m_payments->refresh();
    } catch (const db::DbError& e) {
        if (e.isConnectionLost())
            throw;
        m_lines->clear();
        m_payments->clear();
    }
    m_shownBill = billNo;
    RzLabel10->setText(QStringLiteral("以下显示 [") + billNo + QStringLiteral("] 账单的消费明细"));
    RzLabel8->setText(QStringLiteral("以下显示 [") + billNo + QStringLiteral("] 账单的付款明细"));
    labLines->setText(QStringLiteral("合计：    金额：") + m_lines->sum(QStringLiteral("xfje")).toString());
}

void TFjzdtj::RzBitBtn2Click()
{
    if (!Sess().Rights.has(queries::kRightBills)) {
        ui::ShowInfo(queries::kNoRight);
        return;
    }
    Fdm->ExportGrid(m_payments, 1);
}
