/*
 * Lists the due reminders of the kind chosen in the combo and lets the operator end checked ones
 * with a note or postpone the current one. LoadReminders reloads the list from wake::due at start,
 * on each change of kind and after each end or postpone. Ending collects the ids of checked rows,
 * asks TFzdzfbj for a note into Note and calls wake::end. Postponing copies the current row into
 * the hidden panel RzPanel3, whose 确定 calls wake::postpone with the chosen time. Database work
 * runs through dbfailure::doneOrShown, which returns false when it fails.
 */
#include "system/Pxttx.h"

#include "core/DbFailure.h"
#include "core/Pdm.h"
#include "system/Pzdzfbj.h"
#include "core/Session.h"
#include "core/WakeReminders.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// One format both writes the due time into column 3 and parses it back for the postpone picker, so
// the two uses must stay identical. Seconds are kept so the time survives the round trip.
const QString kShownFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

TFxttx::TFxttx(QWidget* parent, int kind) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFxttx"));
    setWindowTitle(QStringLiteral("系统提醒查看"));

    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->addItems({QStringLiteral("疫苗注射提醒"), QStringLiteral("洗澡美容提醒")});
    // Any kind other than wake::Grooming starts on the vaccination entry.
    RzComboBox1->setCurrentIndex(kind == wake::Grooming ? 1 : 0);

    RzListView1 = new QTreeWidget(this);
    RzListView1->setObjectName(QStringLiteral("RzListView1"));
    RzListView1->setRootIsDecorated(false);
    RzListView1->setHeaderLabels({QStringLiteral("蓄主"), QStringLiteral("蓄名"), QStringLiteral("提醒内容"),
                                  QStringLiteral("提醒时间"), QStringLiteral("客户id"), QStringLiteral("事件id")});

    using formparts::button;
    RzBitBtn1 = button(this, "RzBitBtn1", QStringLiteral("结束提醒"));
    RzBitBtn2 = button(this, "RzBitBtn2", QStringLiteral("暂不提醒"));
    RzBitBtn3 = button(this, "RzBitBtn3", QStringLiteral("关闭"));

    RzPanel3 = new QFrame(this);
    RzPanel3->setObjectName(QStringLiteral("RzPanel3"));
    RzPanel3->setFrameShape(QFrame::StyledPanel);
    labzr = new QLabel(RzPanel3);
    labzr->setObjectName(QStringLiteral("labzr"));
    labcw = new QLabel(RzPanel3);
    labcw->setObjectName(QStringLiteral("labcw"));
    RzDateTimePicker1 = new QDateTimeEdit(RzPanel3);
    RzDateTimePicker1->setObjectName(QStringLiteral("RzDateTimePicker1"));
    RzDateTimePicker1->setDisplayFormat(kShownFormat);
    RzDateTimePicker1->setCalendarPopup(true);
    RzBitBtn4 = button(RzPanel3, "RzBitBtn4", QStringLiteral("确定"));
    RzBitBtn5 = button(RzPanel3, "RzBitBtn5", QStringLiteral("关闭"));
    auto* panel = new QGridLayout(RzPanel3);
    panel->addWidget(new QLabel(QStringLiteral("蓄主："), RzPanel3), 0, 0);
    panel->addWidget(labzr, 0, 1);
    panel->addWidget(new QLabel(QStringLiteral("蓄名："), RzPanel3), 1, 0);
    panel->addWidget(labcw, 1, 1);
    panel->addWidget(new QLabel(QStringLiteral("提醒时间："), RzPanel3), 2, 0);
    panel->addWidget(RzDateTimePicker1, 2, 1);
    auto* panelButtons = new QHBoxLayout;
    panelButtons->addStretch(1);
    panelButtons->addWidget(RzBitBtn4);
    panelButtons->addWidget(RzBitBtn5);
    panel->addLayout(panelButtons, 3, 0, 1, 2);
    // The postpone panel stays hidden until 暂不提醒 fills it.
    RzPanel3->setVisible(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("提醒类别："), this));
    top->addWidget(RzComboBox1);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    buttons->addWidget(RzBitBtn3);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(RzListView1, 1);
    lay->addWidget(RzPanel3);
    lay->addLayout(buttons);
    resize(760, 460);

    // The combo index is passed straight to wake::due as the kind, so the order of the two entries
    // carries meaning.
    connect(RzComboBox1, &QComboBox::currentIndexChanged, this, &TFxttx::LoadReminders);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFxttx::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFxttx::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFxttx::RzBitBtn4Click);
    // The panel's 关闭 only hides the panel; m_postponeId keeps the last row's id.
    connect(RzBitBtn5, &QPushButton::clicked, RzPanel3, &QWidget::hide);

    LoadReminders();
    ui::installFormKeys(this);
}

void TFxttx::LoadReminders()
{
    QList<wake::Reminder> rows;
    RzListView1->clear();
    // Rows of another choice would pass for the answer: the list stays empty.
    if (!dbfailure::doneOrShown("reminders", QStringLiteral("查询失败！"), Fdm->ADOCon, [&] {
        rows = wake::due(Fdm->ADOCon, RzComboBox1->currentIndex());
    }))
        return;
    for (const wake::Reminder& r : rows) {
        auto* item = new QTreeWidgetItem(RzListView1);
        item->setText(0, r.petName);
        item->setText(1, r.petName);
        item->setText(2, r.text);
        item->setText(3, r.due.toString(kShownFormat));
        item->setText(4, r.clientId);
        // The id is kept as text in kIdColumn, and both actions read it back with toInt.
        item->setText(kIdColumn, QString::number(r.id));
        // The checkboxes sit in column 0. Ending works on checked rows, not on the selection.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
}

void TFxttx::RzBitBtn1Click()
{
    QList<int> ids;
    for (int i = 0; i < RzListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = RzListView1->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            ids << item->text(kIdColumn).toInt();
    }
    if (ids.isEmpty()) {
        ui::ShowInfo(QStringLiteral("请选择结束的信息！"));
        return;
    }
    {
        // The inner block destroys the prompt before Note is read.
        TFzdzfbj prompt(this, &Note);
        ui::ShowModal(&prompt);
    }
    // An empty Note means the prompt was cancelled or closed, because TFzdzfbj clears it on
    // opening and on 取消. In that case nothing is ended.
    if (Note.trimmed().isEmpty())
        return;
    if (!dbfailure::doneOrShown("reminders end", QStringLiteral("操作失败！"), Fdm->ADOCon, [&] {
        // The end time comes from the server clock through ServerNow, and the operator code comes
        // from the session.
        wake::end(Fdm->ADOCon, ids, Note, Sess().OperatorCode, Fdm->ServerNow());
    }))
        return;
    LoadReminders();
}

void TFxttx::RzBitBtn2Click()
{
    // Postponing works on the current item, not on the checked ones. With no current row the click
    // does nothing.
    const QTreeWidgetItem* item = RzListView1->currentItem();
    if (!item)
        return;
    labzr->setText(item->text(1));
    labcw->setText(item->text(1));
    m_postponeId = item->text(kIdColumn);
    RzDateTimePicker1->setDateTime(QDateTime::fromString(item->text(3), kShownFormat));
    RzPanel3->setVisible(true);
}

void TFxttx::RzBitBtn4Click()
{
    // If no row has ever been chosen, the id is empty and 确定 does nothing.
    if (m_postponeId.isEmpty())
        return;
    if (!dbfailure::doneOrShown("reminder postpone", QStringLiteral("操作失败！"), Fdm->ADOCon, [&] {
        wake::postpone(Fdm->ADOCon, m_postponeId.toInt(), RzDateTimePicker1->dateTime(), Sess().OperatorCode);
    }))
        return;
    // On failure the method returns early, so the panel stays open with the chosen time for
    // another try.
    LoadReminders();
    RzPanel3->setVisible(false);
}
