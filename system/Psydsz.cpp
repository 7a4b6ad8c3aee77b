/*
 * Edits the cash-register stations. The grid on the left lists every station, and m_rows holds the
 * same list in the same order, so a grid row number indexes m_rows directly. Moving the current
 * row loads that station into the two tabs. Each tab's save button writes only its own group of
 * fields for the current station and, on success, reloads the list on that station. Add and edit
 * go through TFsydxx, and delete refuses the system default. Each designer link first needs the
 * operator's password in TFxtyzm, which reports back through Session::DialogResultFlag.
 */
#include "system/Psydsz.h"

#include "core/DbFailure.h"
#include "system/PWxts.h"
#include "core/Pdm.h"
#include "core/PdmRep.h"
#include "system/Psydxx.h"
#include "core/Services.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/print/RawPrint.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// A designer link: looks like a link, and is a button so that it is a Tab stop that opens by
// Enter (the shared keys press the focused button) and by Space as well as by the mouse.
QPushButton* linkButton(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    // Without auto-default, a focused link never becomes the dialog's default button, so Enter in
    // another box does not open a designer.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: blue; text-decoration: underline; border: none; padding: 2px; }"));
    return b;
}

// Runs one of the station's saves and tells the operator how it went.
bool saveAndTell(const std::function<bool()>& save, const QString& savedText)
{
    // Starts as the generic failure text; done may replace it through the pointer with the failure
    // it caught.
    QString failed = QStringLiteral("保存失败！");
    bool ok = false;
    dbfailure::done("station settings", failed, Fdm->ADOCon, [&] {
        ok = save();
    }, &failed);
    // Exactly one message either way: the saved text when the save returned true, otherwise the
    // failure text.
    ui::ShowInfo(ok ? savedText : failed);
    return ok;
}

} // namespace

TFsydsz::TFsydsz(QWidget* parent, const QStringList* printers) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFsydsz"));
    setWindowTitle(QStringLiteral("收银点设置"));
    setWindowState(windowState() | Qt::WindowMaximized);
    resize(980, 640);

    // Uses the shared report module when one exists. Otherwise a temporary TFDMRep, parented to
    // this dialog, serves this one design and is destroyed when the call returns.
    OpenDesigner = [this](const QString& name) {
        if (FDMRep) {
            FDMRep->DesignReport(name);
        } else {
            TFDMRep rep;
            rep.ParentWindow = this;
            rep.DesignReport(name);
        }
    };

    // The list
    DBGridEh2 = new QTableWidget(0, 2, this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setHorizontalHeaderLabels({QStringLiteral("站点名称"), QStringLiteral("系统默认")});
    // The list is read-only; station records are added and edited through TFsydxx.
    DBGridEh2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh2->verticalHeader()->hide();
    DBGridEh2->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    DBGridEh2->setMinimumWidth(260);

    // Tab "公共参数"
    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    auto* common = new QWidget;
    chkQTGL = new QCheckBox(QStringLiteral("该站点含【前台管理】"), common);
    chkKH = new QCheckBox(QStringLiteral("该站点含【客户\\病历\\处方管理】"), common);
    chkBB = new QCheckBox(QStringLiteral("该站点含【查询报表及分析】"), common);
    chkSJWH = new QCheckBox(QStringLiteral("该站点含【基础资料维护】"), common);
    chkXTCS = new QCheckBox(QStringLiteral("该站点含【数据维护及参数】"), common);
    RzBitBtn4 = new QPushButton(QStringLiteral("保存以上配置参数"), common);
    auto* commonLay = new QVBoxLayout(common);
    for (QWidget* w : {static_cast<QWidget*>(chkQTGL), static_cast<QWidget*>(chkKH), static_cast<QWidget*>(chkBB),
                       static_cast<QWidget*>(chkSJWH), static_cast<QWidget*>(chkXTCS)})
        commonLay->addWidget(w);
    commonLay->addSpacing(12);
    commonLay->addWidget(RzBitBtn4, 0, Qt::AlignLeft);
    commonLay->addStretch(1);
    RzPageControl1->addTab(common, QStringLiteral("公共参数"));

    // Tab "收费打印机设置"
    auto* printing = new QWidget;
    chkDYJ = new QCheckBox(QStringLiteral("启用打印机"), printing);
    cmbPrinter = new QComboBox(printing);
    cmbPrinter->setEditable(true);
    // A list passed in is used as it stands; otherwise the names come from print::printerNames.
    cmbPrinter->addItems(printers ? *printers : print::printerNames());
    cmbPrinter->setToolTip(QStringLiteral("接收钱箱开启指令的打印机；留空为系统默认打印机"));
    cmbPaper = new QComboBox(printing);
    cmbPaper->addItems(stations::paperWidths());
    spnCopies = new QSpinBox(printing);
    // Copies run from 1 to 99; ShowStationSettings raises a stored value below 1 so that it fits.
    spnCopies->setRange(1, 99);
    edtBT1 = new QLineEdit(printing);
    edtBT2 = new QLineEdit(printing);
    edtWZ1 = new QLineEdit(printing);
    edtWZ2 = new QLineEdit(printing);
    chkBox = new QCheckBox(QStringLiteral("打印小票的同时打开钱箱"), printing);
    chkZJDY = new QCheckBox(QStringLiteral("预览后打印账单"), printing);
    RzBitBtn5 = new QPushButton(QStringLiteral("保存以上配置参数"), printing);
    RzURLLabel1 = linkButton(QStringLiteral("RzURLLabel1"), QStringLiteral("结账单打印格式设计"), printing);
    RzURLLabel3 = linkButton(QStringLiteral("RzURLLabel3"), QStringLiteral("未结单打印格式设计"), printing);
    RzURLLabel2 = linkButton(QStringLiteral("RzURLLabel2"), QStringLiteral("处方格式设计"), printing);
    auto* form = new QFormLayout;
    form->addRow(chkDYJ);
    form->addRow(QStringLiteral("打印机选择："), cmbPrinter);
    form->addRow(QStringLiteral("打印纸宽(mm)："), cmbPaper);
    form->addRow(QStringLiteral("打印份数："), spnCopies);
    form->addRow(QStringLiteral("小票标题一："), edtBT1);
    form->addRow(QStringLiteral("小票标题二："), edtBT2);
    form->addRow(QStringLiteral("小票尾注一："), edtWZ1);
    form->addRow(QStringLiteral("小票尾注二："), edtWZ2);
    form->addRow(chkBox);
    form->addRow(chkZJDY);
    auto* links = new QHBoxLayout;
    links->addWidget(RzURLLabel1);
    links->addSpacing(16);
    links->addWidget(RzURLLabel3);
    links->addSpacing(16);
    links->addWidget(RzURLLabel2);
    links->addStretch(1);
    auto* printLay = new QVBoxLayout(printing);
    printLay->addLayout(form);
    printLay->addSpacing(8);
    printLay->addWidget(RzBitBtn5, 0, Qt::AlignLeft);
    printLay->addSpacing(8);
    printLay->addLayout(links);
    printLay->addStretch(1);
    RzPageControl1->addTab(printing, QStringLiteral("收费打印机设置"));

    // Buttons
    btnRefresh = new QPushButton(QStringLiteral("刷新"), this);
    btnAdd = new QPushButton(QStringLiteral("添加"), this);
    btnEdit = new QPushButton(QStringLiteral("修改"), this);
    RzBitBtn9 = new QPushButton(QStringLiteral("删除"), this);
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnRefresh, btnAdd, btnEdit, RzBitBtn9})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnExit);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(DBGridEh2);
    split->addWidget(RzPageControl1);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(split, 1);
    lay->addLayout(buttons);

    const struct { QWidget* w; const char* name; } names[] = {
        {chkQTGL, "chkQTGL"}, {chkKH, "chkKH"}, {chkBB, "chkBB"}, {chkSJWH, "chkSJWH"}, {chkXTCS, "chkXTCS"},
        {RzBitBtn4, "RzBitBtn4"}, {chkDYJ, "chkDYJ"}, {cmbPrinter, "cmbPrinter"}, {cmbPaper, "cmbPaper"},
        {spnCopies, "spnCopies"}, {edtBT1, "edtBT1"}, {edtBT2, "edtBT2"}, {edtWZ1, "edtWZ1"}, {edtWZ2, "edtWZ2"},
        {chkBox, "chkBox"}, {chkZJDY, "chkZJDY"}, {RzBitBtn5, "RzBitBtn5"}, {RzURLLabel1, "RzURLLabel1"},
        {RzURLLabel3, "RzURLLabel3"}, {RzURLLabel2, "RzURLLabel2"}, {btnRefresh, "btnRefresh"},
        {btnAdd, "btnAdd"}, {btnEdit, "btnEdit"}, {RzBitBtn9, "RzBitBtn9"}, {btnExit, "btnExit"}};
    // All object names are set in one pass from the table above, so each widget keeps the name the
    // rest of the program looks up.
    for (const auto& n : names)
        n.w->setObjectName(QString::fromLatin1(n.name));

    // Enter walks paper width, copies, the titles and the footers; Enter in the last footer saves.
    setTabOrder(cmbPaper, spnCopies);
    setTabOrder(spnCopies, edtBT1);
    setTabOrder(edtBT1, edtBT2);
    setTabOrder(edtBT2, edtWZ1);
    setTabOrder(edtWZ1, edtWZ2);

    // Reloads while staying on the station that is current now.
    connect(btnRefresh, &QPushButton::clicked, this, [this] { Refresh(CurrentCode()); });
    connect(btnAdd, &QPushButton::clicked, this, &TFsydsz::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TFsydsz::btnEditClick);
    connect(DBGridEh2, &QTableWidget::cellDoubleClicked, this, &TFsydsz::btnEditClick);
    connect(RzBitBtn9, &QPushButton::clicked, this, &TFsydsz::RzBitBtn9Click);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFsydsz::RzBitBtn4Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFsydsz::RzBitBtn5Click);
    connect(RzURLLabel1, &QPushButton::clicked, this, &TFsydsz::RzURLLabel1Click);
    connect(RzURLLabel3, &QPushButton::clicked, this, &TFsydsz::RzURLLabel3Click);
    connect(RzURLLabel2, &QPushButton::clicked, this, &TFsydsz::RzURLLabel2Click);
    // Every change of the current row refills both tabs; Refresh blocks this signal and calls
    // ShowStationSettings itself.
    connect(DBGridEh2, &QTableWidget::currentCellChanged, this, [this] { ShowStationSettings(); });

    ui::installFormKeys(this);
    edtWZ2->installEventFilter(this);  // after the shared filter, so that it sees Enter first

    // The list opens on this computer's own station when it is among the rows.
    Refresh(Sess().StationCode.trimmed());
    RzPageControl1->setCurrentIndex(0);
}

TFsydsz::~TFsydsz() = default;

QString TFsydsz::CurrentCode() const
{
    const int r = DBGridEh2->currentRow();
    // A row outside m_rows gives an empty code, which the buttons treat as nothing to work on.
    return r >= 0 && r < m_rows.size() ? m_rows[r].Code : QString();
}

void TFsydsz::Refresh(const QString& locateCode)
{
    m_rows = stations::list(Fdm->ADOCon);
    // Blocked so that setRowCount and setCurrentCell do not refill the tabs half-way through; they
    // are refilled once, at the end.
    const QSignalBlocker block(DBGridEh2);
    DBGridEh2->setRowCount(int(m_rows.size()));
    const QString mine = Sess().StationCode.trimmed();
    // The first row is the fallback, and -1 (no current cell) when the list is empty.
    int current = m_rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const stations::Station& s = m_rows[i];
        auto* name = new QTableWidgetItem(s.Name);
        // The station this computer runs as is marked yellow.
        if (s.Code == mine)
            name->setBackground(QBrush(QColor(Qt::yellow)));
        DBGridEh2->setItem(i, 0, name);
        DBGridEh2->setItem(i, 1, new QTableWidgetItem(s.SystemDefault ? QStringLiteral("是") : QStringLiteral("否")));
        // The code to find is trimmed before comparing. Example: Refresh("02 ") lands on the row
        // whose code is "02"; a code not in the list leaves the first row current.
        if (!locateCode.isEmpty() && s.Code == locateCode.trimmed())
            current = i;
    }
    DBGridEh2->setCurrentCell(current, 0);
    ShowStationSettings();
}

void TFsydsz::ShowStationSettings()
{
    const int r = DBGridEh2->currentRow();
    // With no valid row a default Station fills the tabs, so they show no stale values from a
    // station no longer selected.
    const stations::Station s = r >= 0 && r < m_rows.size() ? m_rows[r] : stations::Station{};
    chkQTGL->setChecked(s.FrontDesk);
    chkKH->setChecked(s.Clients);
    chkBB->setChecked(s.Reports);
    chkSJWH->setChecked(s.BasicData);
    chkXTCS->setChecked(s.Maintenance);
    chkZJDY->setChecked(s.PreviewFirst);
    chkDYJ->setChecked(s.PrintOn);
    cmbPrinter->setCurrentText(s.DrawerPrinter);
    // A stored width outside the list leaves no item chosen.
    cmbPaper->setCurrentIndex(cmbPaper->findText(s.PaperWidth));
    // Example: a stored 0 shows as 1, the spin box's minimum.
    spnCopies->setValue(std::max(1, s.Copies));
    chkBox->setChecked(s.Drawer);
    edtBT1->setText(s.Title1);
    edtBT2->setText(s.Title2);
    edtWZ1->setText(s.Footer1);
    edtWZ2->setText(s.Footer2);
}

void TFsydsz::btnAddClick()
{
    TFsydxx dlg(this);
    // Each save inside the add window reloads the list while that window is still open.
    connect(&dlg, &TFsydxx::saved, this, [this](const QString& code) { Refresh(code); });
    ui::ShowModal(&dlg);
    // After the window closes, the list goes to the code it last saved, or stays on the current
    // station when nothing was saved.
    Refresh(dlg.SavedCode.isEmpty() ? CurrentCode() : dlg.SavedCode);
}

void TFsydsz::btnEditClick()
{
    const QString code = CurrentCode();
    if (code.isEmpty()) {
        ShowTip(QStringLiteral("没有可操作的信息！"), this);
        return;
    }
    TFsydxx dlg(this, code);
    ui::ShowModal(&dlg);
    // Reloads even when the edit was cancelled, so the list shows what the database now holds.
    Refresh(code);
}

void TFsydsz::RzBitBtn9Click()
{
    const int r = DBGridEh2->currentRow();
    if (r < 0 || r >= m_rows.size()) {
        ShowTip(QStringLiteral("没有可操作的信息！"), this);
        return;
    }
    // Checked against the loaded list first, to avoid asking for confirmation that would only lead
    // to a refusal.
    if (m_rows[r].SystemDefault) {
        ShowTip(QStringLiteral("系统默认不能删除！"), this);
        return;
    }
    if (!ui::Confirm(QStringLiteral("删除此收银点可能会造成部分数据的丢失,系统建议使用禁用功能,真的要删除吗？")))
        return;
    dbfailure::doneOrShown("station delete", QStringLiteral("删除失败！"), Fdm->ADOCon, [&] {
        // remove repeats the system-default check against the database, so a station that became
        // the default after the list was loaded is still refused.
        if (stations::remove(Fdm->ADOCon, m_rows[r].Code) == stations::DeleteResult::SystemDefault)
            ShowTip(QStringLiteral("系统默认不能删除！"), this);
    });
    // Reloads whether the delete went through or not.
    Refresh();
}

void TFsydsz::RzBitBtn4Click()
{
    const QString code = CurrentCode();
    if (code.isEmpty()) {
        ShowTip(QStringLiteral("没有可操作的信息！"), this);
        return;
    }
    // Only the code and the five menu-group flags are filled in; every other field of the struct
    // keeps its default.
    stations::Station s;
    s.Code = code;
    s.FrontDesk = chkQTGL->isChecked();
    s.Clients = chkKH->isChecked();
    s.Reports = chkBB->isChecked();
    s.BasicData = chkSJWH->isChecked();
    s.Maintenance = chkXTCS->isChecked();
    // The list reloads only when the save returned true; the message tells the operator the change
    // takes effect after a restart.
    if (saveAndTell([&s] { return stations::saveMenuGroups(Fdm->ADOCon, s); },
                    QStringLiteral("保存成功，系统重启后生效！")))
        Refresh(code);
}

void TFsydsz::RzBitBtn5Click()
{
    const QString code = CurrentCode();
    if (code.isEmpty()) {
        ShowTip(QStringLiteral("没有可操作的信息！"), this);
        return;
    }
    // Only the printing fields are filled in; the menu-group flags keep their defaults.
    stations::Station s;
    s.Code = code;
    s.PrintOn = chkDYJ->isChecked();
    // The box is editable, so this can be a typed name that is not in the list.
    s.DrawerPrinter = cmbPrinter->currentText();
    s.PaperWidth = cmbPaper->currentText();
    s.Copies = spnCopies->value();
    s.Drawer = chkBox->isChecked();
    s.Title1 = edtBT1->text();
    s.Title2 = edtBT2->text();
    s.Footer1 = edtWZ1->text();
    s.Footer2 = edtWZ2->text();
    s.PreviewFirst = chkZJDY->isChecked();
    // As with the menu groups, the list reloads on the saved station only on success.
    if (saveAndTell([&s] { return stations::savePrinting(Fdm->ADOCon, s); }, QStringLiteral("保存成功！")))
        Refresh(code);
}

void TFsydsz::designLink(stations::DesignLink link)
{
    Session& s = Sess();
    // Cleared before the prompt so that a true left over from an earlier dialog cannot open the
    // designer.
    s.DialogResultFlag = false;
    TFxtyzm prompt(this);
    ui::ShowModal(&prompt);
    if (!s.DialogResultFlag)
        return;
    // Cleared again after reading it, so the passed check does not carry over to a later caller.
    s.DialogResultFlag = false;
    // The width chosen in the window, not the saved one.
    if (OpenDesigner)
        OpenDesigner(stations::designTemplate(link, cmbPaper->currentText()));
}

void TFsydsz::RzURLLabel1Click() { designLink(stations::DesignLink::Receipt); }
void TFsydsz::RzURLLabel3Click() { designLink(stations::DesignLink::Unsettled); }
void TFsydsz::RzURLLabel2Click() { designLink(stations::DesignLink::Prescription); }

bool TFsydsz::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == edtWZ2 && ev->type() == QEvent::KeyPress) {
        const auto* ke = static_cast<QKeyEvent*>(ev);
        // Any modifier still counts here: Shift+Enter or Ctrl+Enter in the last footer saves as
        // well.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            RzBitBtn5Click();
            // Consumed, so the shared form keys do not also act on this Enter.
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

// ------------------------------------------------------------------------------- TFxtyzm

TFxtyzm::TFxtyzm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFxtyzm"));
    setWindowTitle(QStringLiteral("安全验证码"));
    auto* prompt = new QLabel(QStringLiteral("请在下面输入当前操作员的登录密码："), this);
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setEchoMode(QLineEdit::Password);
    // With the input method off, keys go straight into the masked box rather than through an input
    // method's composition.
    RzEdit1->setAttribute(Qt::WA_InputMethodEnabled, false);
    RzBitBtn9 = new QPushButton(QStringLiteral("确认"), this);
    RzBitBtn9->setObjectName(QStringLiteral("RzBitBtn9"));
    RzBitBtn1 = new QPushButton(QStringLiteral("取消"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn9);
    buttons->addWidget(RzBitBtn1);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(prompt);
    lay->addWidget(RzEdit1);
    lay->addLayout(buttons);
    connect(RzBitBtn9, &QPushButton::clicked, this, &TFxtyzm::RzBitBtn9Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the box confirms, Esc cancels.
    RzBitBtn9->setDefault(true);
}

void TFxtyzm::RzBitBtn9Click()
{
    Session& s = Sess();
    // The check weighs the session's operator and rights together with the typed password and
    // gives one of three answers.
    const stations::Access a = stations::checkDesignerAccess(Fdm->ADOCon, s.OperatorCode, s.Rights, RzEdit1->text());
    // Without the right, the typed password stays and the prompt remains open.
    if (a == stations::Access::NoRight) {
        ShowTip(QStringLiteral("没有设计报表格式的权限！"), this);
        return;
    }
    if (a == stations::Access::WrongPassword) {
        // A wrong password empties the box and puts focus back in it for another try.
        RzEdit1->clear();
        ShowTip(QStringLiteral("密码错误！！"), this);
        RzEdit1->setFocus();
        return;
    }
    // This flag is what designLink reads after the prompt closes; it is set only on this path.
    s.DialogResultFlag = true;
    // Each successful entry to the designer is logged under the operator's code before the prompt
    // closes.
    WriteLog(s.OperatorCode + QStringLiteral("进入设计器"), LogKind::Open);
    accept();
}
