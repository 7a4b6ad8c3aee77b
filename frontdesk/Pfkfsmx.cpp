#include "frontdesk/Pfkfsmx.h"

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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

using querygrid::Format;

TFfkfsmx::TFfkfsmx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFfkfsmx"));
    setWindowTitle(QStringLiteral("付款方式明细"));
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
    SetChineseInput(RzEdit3);
    RzBitBtn1 = new QPushButton(QStringLiteral("查找"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn1->setAutoDefault(false);
    RzBitBtn2 = new QPushButton(QStringLiteral("导出"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    RzBitBtn2->setAutoDefault(false);

    m_source = new QSqlQueryModel(this);
    m_payments = new querygrid::GridModel(m_source,
                                          {{QStringLiteral("fkmc"), QStringLiteral("付款方式")},
                                           {QStringLiteral("fkje"), QStringLiteral("付款金额"), Format::Money},
                                           {QStringLiteral("Created"), QStringLiteral("付款时间"), Format::DateTime},
                                           {QStringLiteral("Users"), QStringLiteral("操作员")},
                                           {QStringLiteral("syd"), QStringLiteral("收银点")},
                                           {QStringLiteral("jbsj"), QStringLiteral("交班时间"), Format::DateTime},
                                           {QStringLiteral("jbbc"), QStringLiteral("交班班次")},
                                           {QStringLiteral("fkrj"), QStringLiteral("日结时间"), Format::DateTime}},
                                          this);
    DBGridEh3 = querygrid::makeGrid(this, QStringLiteral("DBGridEh3"), m_payments);
    labFooter = new QLabel(this);
    labFooter->setObjectName(QStringLiteral("labFooter"));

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
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("付款方式明细"), this));
    outer->addLayout(filters);
    outer->addWidget(DBGridEh3, 1);
    outer->addWidget(labFooter);

    RzComboBox2->addItems(queries::methodEntries(Fdm->ADOCon));
    RzComboBox5->addItems(queries::operatorEntries(Fdm->ADOCon));
    RzComboBox1->setCurrentIndex(0);
    RzComboBox2->setCurrentIndex(0);
    RzComboBox5->setCurrentIndex(0);

    auto rerun = [this] { runQuery(false); };
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFfkfsmx::RzBitBtn2Click);
    for (QComboBox* c : {RzComboBox1, RzComboBox2, RzComboBox5})
        connect(c, &QComboBox::activated, this, rerun);
    connect(RzEdit3, &QLineEdit::textChanged, this, rerun);
    for (QDateEdit* d : {RzDateTimePicker1, RzDateTimePicker3})
        connect(d, &QDateEdit::dateChanged, this, rerun);
    for (QTimeEdit* t : {RzDateTimePicker2, RzDateTimePicker4})
        connect(t, &QTimeEdit::timeChanged, this, rerun);

    ui::installFormKeys(this);
    m_ready = true;
    runQuery(false);
}

bool TFfkfsmx::RzBitBtn1Click()
{
    return runQuery(true);
}

bool TFfkfsmx::runQuery(bool tellRefusal)
{
    if (!m_ready)
        return false;
    if (!Sess().Rights.has(queries::kRightPayments)) {
        m_payments->clear();
        labFooter->clear();
        if (tellRefusal)
            ui::ShowInfo(queries::kNoRight);
        return false;
    }
    querygrid::BusyCursor busy;
    queries::PaymentFilter f;
    f.start = querygrid::bound(RzDateTimePicker1->date(), RzDateTimePicker2->time());
    f.end = querygrid::bound(RzDateTimePicker3->date(), RzDateTimePicker4->time());
    f.timeType = RzComboBox1->currentText().trimmed();
    f.method = querygrid::choice(RzComboBox2);
    f.operatorCode = querygrid::choice(RzComboBox5);
    f.nameText = RzEdit3->text();
    try {
        querygrid::open(Fdm->ADOCon, m_source, queries::paymentQuery(Fdm->ADOCon, f));
        m_payments->refresh();
    } catch (const db::DbError& e) {
        if (e.isConnectionLost())
            throw;
        m_payments->clear();
    }
    labFooter->setText(QStringLiteral("合计 %1条    付款金额：%2")
                           .arg(m_payments->rowCount())
                           .arg(m_payments->sum(QStringLiteral("fkje")).toString()));
    return true;
}

void TFfkfsmx::RzBitBtn2Click()
{
    if (!Sess().Rights.has(queries::kRightPayments)) {
        ui::ShowInfo(queries::kNoRight);
        return;
    }
    Fdm->ExportGrid(m_payments, 0);
}
