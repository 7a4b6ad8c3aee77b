/*
 * Gathers system parameters into tabs: front-desk rounding and points, prescription rules, this
 * computer's warehouse and reminders, plus two hidden lists of stay and boarding fee standards.
 * The constructor builds every page. FormCreate then fills the warehouse box and reminders from
 * the settings file and the session, and FormShow fills the boxes kept in the database. Each save
 * checks the WH_CS right, copies its page into sysparams structs and saves. The warehouse and
 * reminder saves close the dialog and quit the program. A fee list loads only when its tab becomes
 * current or after an edit.
 */
#include "system/Pxtcssz.h"

#include "core/DbFailure.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/ProgramQuit.h"
#include "core/Session.h"
#include "core/StoreLook.h"
#include "core/SystemParams.h"
#include "model/FeeStandards.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// kSaved follows the saves that leave the dialog open. kSavedRestart follows the two saves that
// close it and quit.
const QString kSaved = QStringLiteral("保存成功,请重新启动前台软件！");
const QString kSavedRestart = QStringLiteral("保存成功,重新启动软件后生效！");
const QString kFailed = QStringLiteral("保存失败！");
const QString kNoRight = QStringLiteral("对不起，您没有该操作权限！");

// These values are tab indexes, so they must follow the order of the addTab calls in the
// constructor. setTabVisible and LoadFeeStandards depend on that.
enum Page { FrontDeskPage = 0, StaysPage = 1, BoardingPage = 2, PrescriptionPage = 3, StoreroomPage = 4, RemindersPage = 5 };

using ui::WaitCursor;

// Runs one of the window's saves under the wait cursor; a save that fails says so, with the
// reason when the database gives one.
bool saveParams(const std::function<bool()>& save)
{
    // failed starts as the generic message and is replaced when the database gives a reason. ok
    // stays false when a database failure interrupts the save, so a false return and a failure
    // both end in ShowInfo.
    QString failed = kFailed;
    bool ok = false;
    dbfailure::done("parameters not saved", kFailed, Fdm->ADOCon, [&] {
        // The cursor lives inside the lambda, so it is restored before any message box appears.
        WaitCursor wait;
        ok = save();
    }, &failed);
    if (!ok)
        ui::ShowInfo(failed);
    return ok;
}

QCheckBox* box(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

using formparts::button;

// Ticking one box of a group unticks the others; unticking leaves none ticked.
void makeExclusive(const QList<QCheckBox*>& group)
{
    // Unticking does nothing, so a group may end with no box ticked. The saves turn that case into
    // Unset, Fen or AskToPrint.
    for (QCheckBox* b : group)
        QObject::connect(b, &QCheckBox::toggled, b, [b, group](bool on) {
            if (!on)
                return;
            for (QCheckBox* other : group)
                if (other != b)
                    other->setChecked(false);
        });
}

QHBoxLayout* buttonRow(QPushButton* a, QPushButton* b = nullptr, QPushButton* c = nullptr)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // b and c default to null and are skipped, so a row may hold one to three buttons.
    for (QPushButton* p : {a, b, c})
        if (p)
            row->addWidget(p);
    return row;
}

// Renames the listed fields and hides every other column. The column named by hidden is hidden
// even if it is listed; bzbh and jybh are never shown.
void setHeaders(QSqlQueryModel* model, QTableView* view, const QList<QPair<QString, QString>>& columns,
                const QString& hidden)
{
    const QSqlRecord rec = model->record();
    for (const auto& c : columns) {
        const int i = rec.indexOf(c.first);
        if (i >= 0)
            model->setHeaderData(i, Qt::Horizontal, c.second);
    }
    for (int i = 0; i < rec.count(); ++i) {
        const bool shown = std::any_of(columns.begin(), columns.end(), [&](const auto& c) {
            return c.first.compare(rec.fieldName(i), Qt::CaseInsensitive) == 0;
        });
        view->setColumnHidden(i, !shown || rec.fieldName(i).compare(hidden, Qt::CaseInsensitive) == 0);
    }
}

// Returns empty when no row is current or when the model has no such column. Otherwise it returns
// the trimmed cell text.
QString currentText(QTableView* view, QSqlQueryModel* model, const QString& column)
{
    const QModelIndex cur = view->currentIndex();
    const int col = model->record().indexOf(column);
    if (!cur.isValid() || col < 0)
        return QString();
    return model->data(model->index(cur.row(), col)).toString().trimmed();
}

} // namespace

TFxtcssz::TFxtcssz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFxtcssz"));
    setWindowTitle(QStringLiteral("系统参数设置"));
    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    RzPageControl1->addTab(buildFrontDesk(), QStringLiteral("前台收费设置"));
    RzPageControl1->addTab(buildStays(), QStringLiteral("住院管理设置"));
    RzPageControl1->addTab(buildBoarding(), QStringLiteral("寄养管理设置"));
    RzPageControl1->addTab(buildPrescription(), QStringLiteral("病历/处方设置"));
    RzPageControl1->addTab(buildStoreroom(), QStringLiteral("库房设置"));
    RzPageControl1->addTab(buildReminders(), QStringLiteral("本机提醒设置"));
    // The fee-standard tabs are kept but never shown.
    RzPageControl1->setTabVisible(StaysPage, false);
    RzPageControl1->setTabVisible(BoardingPage, false);
    // Because the hidden tabs keep their indexes, the Page values still match.
    RzPageControl1->setMinimumWidth(480);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(RzPageControl1);
    connect(RzPageControl1, &QTabWidget::currentChanged, this, &TFxtcssz::RzPageControl1Change);

    // currentChanged is already connected at this point, but LoadFeeStandards ignores every page
    // except the two hidden fee pages.
    FormCreate();
    FormShow();
    ui::installFormKeys(this);
}

QWidget* TFxtcssz::buildFrontDesk()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    RzCheckBox6 = box(page, "RzCheckBox6", QStringLiteral("应收金额保留到元"));
    RzCheckBox7 = box(page, "RzCheckBox7", QStringLiteral("应收金额保留到角"));
    RzCheckBox8 = box(page, "RzCheckBox8", QStringLiteral("四舍五入"));
    RzCheckBox9 = box(page, "RzCheckBox9", QStringLiteral("直接舍去"));
    RzCheckBox10 = box(page, "RzCheckBox10", QStringLiteral("进一法"));
    makeExclusive({RzCheckBox6, RzCheckBox7});
    makeExclusive({RzCheckBox8, RzCheckBox9, RzCheckBox10});
    RzCheckBox1 = box(page, "RzCheckBox1", QStringLiteral("加单不允许更改销售价"));
    RzSpinEdit1 = new QSpinBox(page);
    RzSpinEdit1->setObjectName(QStringLiteral("RzSpinEdit1"));
    // 0 turns points off: RzBitBtn12Click sets PointsOn only for a rate above zero.
    RzSpinEdit1->setRange(0, sysparams::kMaxPointsRate);
    RzBitBtn12 = button(page, "RzBitBtn12", QStringLiteral("保存"));
    connect(RzBitBtn12, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn12Click);

    auto* rounding = new QGroupBox(QStringLiteral("应收金额"), page);
    auto* r = new QVBoxLayout(rounding);
    auto* precision = new QHBoxLayout;
    precision->addWidget(RzCheckBox6);
    precision->addWidget(RzCheckBox7);
    precision->addStretch(1);
    auto* mode = new QHBoxLayout;
    mode->addWidget(RzCheckBox8);
    mode->addWidget(RzCheckBox9);
    mode->addWidget(RzCheckBox10);
    mode->addStretch(1);
    r->addLayout(precision);
    r->addLayout(mode);
    auto* points = new QHBoxLayout;
    points->addWidget(RzSpinEdit1);
    points->addWidget(new QLabel(QStringLiteral("元积一分。"), page));
    points->addWidget(new QLabel(QStringLiteral("0不启用该功能。"), page));
    points->addStretch(1);
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(rounding);
    lay->addWidget(RzCheckBox1);
    lay->addLayout(points);
    lay->addStretch(1);
    lay->addLayout(buttonRow(RzBitBtn12));
    return page;
}

QWidget* TFxtcssz::buildStays()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    DBGridEh1 = new QTableView(page);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StayStandards = new QSqlQueryModel(this);
    DBGridEh1->setModel(StayStandards);
    RzBitBtn7 = button(page, "RzBitBtn7", QStringLiteral("增加收费标准"));
    RzBitBtn9 = button(page, "RzBitBtn9", QStringLiteral("修改收费标准"));
    RzBitBtn8 = button(page, "RzBitBtn8", QStringLiteral("删除收费标准"));
    connect(RzBitBtn9, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn9Click);
    connect(DBGridEh1, &QTableView::doubleClicked, this, &TFxtcssz::RzBitBtn9Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, [this] {
        // The list reloads as soon as OpenWindow returns, so a standard added there can show.
        OpenWindow(QStringLiteral("TFzybzxx"), this);
        LoadFeeStandards(StaysPage);
    });
    connect(RzBitBtn8, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn8Click);
    auto* params = new QGroupBox(QStringLiteral("住院参数设置"), page);
    RzCheckBox20 = box(params, "RzCheckBox20", QStringLiteral("入院当天参与计费"));
    RzCheckBox21 = box(params, "RzCheckBox21", QStringLiteral("出院当天参与计费"));
    auto* p = new QHBoxLayout(params);
    p->addWidget(RzCheckBox20);
    p->addWidget(RzCheckBox21);
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(DBGridEh1);
    lay->addLayout(buttonRow(RzBitBtn7, RzBitBtn9, RzBitBtn8));
    lay->addWidget(params);
    return page;
}

QWidget* TFxtcssz::buildBoarding()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    DBGridEh2 = new QTableView(page);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BoardingStandards = new QSqlQueryModel(this);
    DBGridEh2->setModel(BoardingStandards);
    RzBitBtn10 = button(page, "RzBitBtn10", QStringLiteral("增加收费标准"));
    RzBitBtn13 = button(page, "RzBitBtn13", QStringLiteral("修改收费标准"));
    RzBitBtn11 = button(page, "RzBitBtn11", QStringLiteral("删除收费标准"));
    connect(RzBitBtn13, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn13Click);
    connect(DBGridEh2, &QTableView::doubleClicked, this, &TFxtcssz::RzBitBtn13Click);
    connect(RzBitBtn10, &QPushButton::clicked, this, [this] {
        OpenWindow(QStringLiteral("TFjysfbz"), this);
        LoadFeeStandards(BoardingPage);
    });
    connect(RzBitBtn11, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn11Click);
    RzCheckBox22 = box(page, "RzCheckBox22", QStringLiteral("结账后不直接进行寄养结具操作"));
    RzBitBtn6 = button(page, "RzBitBtn6", QStringLiteral("保存"));
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn6Click);
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(DBGridEh2);
    lay->addLayout(buttonRow(RzBitBtn10, RzBitBtn13, RzBitBtn11));
    lay->addWidget(RzCheckBox22);
    lay->addLayout(buttonRow(RzBitBtn6));
    return page;
}

QWidget* TFxtcssz::buildPrescription()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet4"));
    RzCheckBox2 = box(page, "RzCheckBox2", QStringLiteral("处方上不显示金额"));
    RzCheckBox3 = box(page, "RzCheckBox3", QStringLiteral("处方窗口不能收费"));
    RzCheckBox4 = box(page, "RzCheckBox4", QStringLiteral("处方保存后不允许打印"));
    RzCheckBox5 = box(page, "RzCheckBox5", QStringLiteral("处方保存后直接打印处方"));
    makeExclusive({RzCheckBox4, RzCheckBox5});
    RzBitBtn2 = button(page, "RzBitBtn2", QStringLiteral("保存"));
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn2Click);
    auto* lay = new QVBoxLayout(page);
    for (QCheckBox* b : {RzCheckBox2, RzCheckBox3, RzCheckBox4, RzCheckBox5})
        lay->addWidget(b);
    lay->addStretch(1);
    lay->addLayout(buttonRow(RzBitBtn2));
    return page;
}

QWidget* TFxtcssz::buildStoreroom()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet5"));
    RzComboBox1 = new QComboBox(page);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->setMinimumWidth(200);
    RzCheckBox11 = box(page, "RzCheckBox11", QStringLiteral("启用库房管理"));
    // The box is hidden but still loaded by FormShow and read by RzBitBtn3Click, so its stored
    // value is written back unchanged.
    RzCheckBox11->setVisible(false);
    RzBitBtn3 = button(page, "RzBitBtn3", QStringLiteral("保存"));
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn3Click);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("本机使用仓库："), page));
    row->addWidget(RzComboBox1);
    row->addStretch(1);
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(row);
    lay->addWidget(RzCheckBox11);
    lay->addStretch(1);
    lay->addLayout(buttonRow(RzBitBtn3));
    return page;
}

QWidget* TFxtcssz::buildReminders()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet6"));
    RzSpinEdit2 = new QSpinBox(page);
    RzSpinEdit2->setObjectName(QStringLiteral("RzSpinEdit2"));
    // The label says -1 turns the expiry reminder off. The range comes from sysparams.
    RzSpinEdit2->setRange(sysparams::kMinExpiryDays, sysparams::kMaxExpiryDays);
    RzCheckBox12 = box(page, "RzCheckBox12", QStringLiteral("库存报警"));
    RzCheckBox13 = box(page, "RzCheckBox13", QStringLiteral("疫苗提醒"));
    RzCheckBox14 = box(page, "RzCheckBox14", QStringLiteral("预约提醒"));
    RzCheckBox15 = box(page, "RzCheckBox15", QStringLiteral("美容提醒"));
    RzCheckBox16 = box(page, "RzCheckBox16", QStringLiteral("体检提醒"));
    RzCheckBox17 = box(page, "RzCheckBox17", QStringLiteral("寄养到期提醒"));
    RzCheckBox18 = box(page, "RzCheckBox18", QStringLiteral("住院到期提醒"));
    RzCheckBox19 = box(page, "RzCheckBox19", QStringLiteral("通知公告"));
    RzBitBtn5 = button(page, "RzBitBtn5", QStringLiteral("保存设置"));
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn5Click);
    auto* expiry = new QHBoxLayout;
    expiry->addWidget(new QLabel(QStringLiteral("有效期到期提前"), page));
    expiry->addWidget(RzSpinEdit2);
    expiry->addWidget(new QLabel(QStringLiteral("天提醒。"), page));
    expiry->addWidget(new QLabel(QStringLiteral("注：-1该提醒不启用"), page));
    expiry->addStretch(1);
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(expiry);
    lay->addWidget(RzCheckBox12);
    // These seven boxes are hidden but still loaded in FormCreate and saved in RzBitBtn5Click, so
    // their stored values pass through a save unchanged.
    for (QCheckBox* b : {RzCheckBox13, RzCheckBox14, RzCheckBox15, RzCheckBox16, RzCheckBox17, RzCheckBox18, RzCheckBox19}) {
        b->setVisible(false);
        lay->addWidget(b);
    }
    lay->addStretch(1);
    lay->addLayout(buttonRow(RzBitBtn5));
    return page;
}

void TFxtcssz::FormCreate()
{
    Session& s = Sess();
    const QString mine = sysparams::thisWarehouse(*Fdm->SettingsFile);
    RzComboBox1->clear();
    // WarehouseCodes is rebuilt in the session in step with the combo items. RzBitBtn3Click maps
    // the combo index through it.
    s.WarehouseCodes.clear();
    int current = 0;
    for (const sysparams::Warehouse& w : sysparams::warehouses(Fdm->ADOCon)) {
        // Same index pattern as the station list: when no code matches this computer's warehouse,
        // the first one stays selected.
        if (w.Code == mine)
            current = RzComboBox1->count();
        RzComboBox1->addItem(w.Name);
        s.WarehouseCodes << w.Code;
    }
    RzComboBox1->setCurrentIndex(s.WarehouseCodes.isEmpty() ? -1 : current);

    // Reminders belong to this computer and come from its settings file, unlike the database
    // values FormShow loads.
    const sysparams::Reminders r = sysparams::loadReminders(*Fdm->SettingsFile);
    RzCheckBox13->setChecked(r.Vaccination);
    RzCheckBox14->setChecked(r.Appointment);
    RzCheckBox15->setChecked(r.Grooming);
    RzCheckBox16->setChecked(r.Checkup);
    RzCheckBox12->setChecked(r.StockAlarm);
    RzCheckBox17->setChecked(r.BoardingDue);
    RzCheckBox18->setChecked(r.StayDue);
    RzCheckBox19->setChecked(r.Notices);
    RzSpinEdit2->setValue(r.ExpiryDays);
}

void TFxtcssz::FormShow()
{
    // A missing row shows the value the program works with when the row is missing.
    const sysparams::Params p = sysparams::load(Fdm->ADOCon);
    // Each box is ticked only for its own value, so RoundTo::Fen or RoundWay::Unset leaves that
    // group unticked.
    RzCheckBox6->setChecked(p.DueRounding.to == sysparams::RoundTo::Yuan);
    RzCheckBox7->setChecked(p.DueRounding.to == sysparams::RoundTo::Jiao);
    RzCheckBox8->setChecked(p.DueRounding.way == sysparams::RoundWay::HalfUp);
    RzCheckBox9->setChecked(p.DueRounding.way == sysparams::RoundWay::CutOff);
    RzCheckBox10->setChecked(p.DueRounding.way == sysparams::RoundWay::Up);
    RzCheckBox1->setChecked(p.LockSalePrice);
    RzSpinEdit1->setValue(p.PointsRate);
    RzCheckBox2->setChecked(p.HidePrescriptionAmounts);
    RzCheckBox3->setChecked(p.NoChargeFromRecord);
    // AskToPrint leaves both boxes unticked.
    RzCheckBox4->setChecked(p.PrescriptionPrint == sysparams::NeverPrint);
    RzCheckBox5->setChecked(p.PrescriptionPrint == sysparams::PrintAtOnce);
    RzCheckBox11->setChecked(p.StoreroomEnabled);
    RzCheckBox22->setChecked(p.EndBoardingOnCheckout);
    RzPageControl1->setCurrentIndex(FrontDeskPage);
}

// Shows the no-right message and returns false. Every save and both deletes call this first;
// adding and editing a fee standard do not.
bool TFxtcssz::allowed()
{
    if (Sess().Rights.has(QStringLiteral("WH_CS")))
        return true;
    ui::ShowInfo(kNoRight);
    return false;
}

void TFxtcssz::RzBitBtn12Click()
{
    if (!allowed())
        return;
    sysparams::Params p;
    // Boxes are checked in order and none ticked gives Unset. For example, RzCheckBox7 and
    // RzCheckBox9 ticked save Jiao with CutOff.
    p.DueRounding.way = RzCheckBox8->isChecked() ? sysparams::RoundWay::HalfUp
        : RzCheckBox9->isChecked()               ? sysparams::RoundWay::CutOff
        : RzCheckBox10->isChecked()              ? sysparams::RoundWay::Up
                                                 : sysparams::RoundWay::Unset;
    // No precision box ticked means Fen.
    p.DueRounding.to = RzCheckBox6->isChecked() ? sysparams::RoundTo::Yuan
        : RzCheckBox7->isChecked()              ? sysparams::RoundTo::Jiao
                                                : sysparams::RoundTo::Fen;
    p.LockSalePrice = RzCheckBox1->isChecked();
    p.PointsRate = RzSpinEdit1->value();
    if (!saveParams([&p] { return sysparams::saveFrontDesk(Fdm->ADOCon, p); }))
        return;
    // The session changes only after a successful save. A rate of 0, for example, sets PointsOn
    // false.
    Sess().PointsRate = p.PointsRate;
    Sess().PointsOn = p.PointsRate > 0;
    ui::ShowInfo(kSaved);
}

void TFxtcssz::RzBitBtn2Click()
{
    if (!allowed())
        return;
    sysparams::Params p;
    p.HidePrescriptionAmounts = RzCheckBox2->isChecked();
    p.NoChargeFromRecord = RzCheckBox3->isChecked();
    p.PrescriptionPrint = RzCheckBox4->isChecked() ? sysparams::NeverPrint
        : RzCheckBox5->isChecked()                 ? sysparams::PrintAtOnce
                                                   : sysparams::AskToPrint;
    if (saveParams([&p] { return sysparams::savePrescription(Fdm->ADOCon, p); }))
        ui::ShowInfo(kSaved);
}

void TFxtcssz::RzBitBtn3Click()
{
    if (!allowed())
        return;
    Session& s = Sess();
    const int i = RzComboBox1->currentIndex();
    // This catches the -1 of an empty warehouse list as well as any index that has no code.
    if (i < 0 || i >= s.WarehouseCodes.size()) {
        ui::ShowInfo(QStringLiteral("请选择本机使用仓库！"));
        return;
    }
    const QString code = s.WarehouseCodes[i];
    const bool enabled = RzCheckBox11->isChecked();
    if (!saveParams([enabled, &code] { return sysparams::saveStoreroom(Fdm->ADOCon, enabled, *Fdm->SettingsFile, code); }))
        return;
    // StoreCode is updated in this session before the program quits.
    s.StoreCode = code;
    ui::ShowInfo(kSavedRestart);
    accept();
    QuitProgram();
}

void TFxtcssz::RzBitBtn5Click()
{
    if (!allowed())
        return;
    sysparams::Reminders r;
    r.Vaccination = RzCheckBox13->isChecked();
    r.Appointment = RzCheckBox14->isChecked();
    r.Grooming = RzCheckBox15->isChecked();
    r.Checkup = RzCheckBox16->isChecked();
    r.StockAlarm = RzCheckBox12->isChecked();
    r.BoardingDue = RzCheckBox17->isChecked();
    r.StayDue = RzCheckBox18->isChecked();
    r.Notices = RzCheckBox19->isChecked();
    r.ExpiryDays = RzSpinEdit2->value();
    // Reminders go straight to the settings file, not through saveParams, so there is no wait
    // cursor and only kFailed is shown.
    if (!sysparams::saveReminders(*Fdm->SettingsFile, r)) {
        ui::ShowInfo(kFailed);
        return;
    }
    Sess().ExpiryReminderDays = r.ExpiryDays;
    ui::ShowInfo(kSavedRestart);
    accept();
    QuitProgram();
}

void TFxtcssz::RzBitBtn6Click()
{
    if (!allowed())
        return;
    const bool on = RzCheckBox22->isChecked();
    // The result of saveBoarding is not used. Only a database failure caught by saveParams counts
    // as failing.
    if (!saveParams([on] {
            sysparams::saveBoarding(Fdm->ADOCon, on);
            return true;
        }))
        return;
    Sess().EndBoardingOnCheckout = on;
    ui::ShowInfo(kSaved);
}

void TFxtcssz::LoadFeeStandards(int page)
{
    // Pages other than the two fee lists have nothing to load.
    if (page != StaysPage && page != BoardingPage)
        return;
    WaitCursor wait;
    if (page == StaysPage) {
        storelook::openList(StayStandards, stays::standardListQuery(stays::Kind::Stay));
        // Each pair maps a field name to its header. bzbh is named as hidden and also falls
        // outside the list.
        setHeaders(StayStandards, DBGridEh1,
                   {{QStringLiteral("bzmc"), QStringLiteral("住院标准名称")}, {QStringLiteral("bzDj"), QStringLiteral("住院标准")},
                    {QStringLiteral("bzdw"), QStringLiteral("计价单位")}, {QStringLiteral("bzcj"), QStringLiteral("创建时间")},
                    {QStringLiteral("bzczy"), QStringLiteral("创建人")}, {QStringLiteral("xgsj"), QStringLiteral("修改时间")},
                    {QStringLiteral("xgczy"), QStringLiteral("修改操作员")}},
                   QStringLiteral("bzbh"));
    } else {
        storelook::openList(BoardingStandards, stays::standardListQuery(stays::Kind::Boarding));
        setHeaders(BoardingStandards, DBGridEh2,
                   {{QStringLiteral("jymc"), QStringLiteral("寄养标准名称")}, {QStringLiteral("jyDj"), QStringLiteral("寄养标准")},
                    {QStringLiteral("jydw"), QStringLiteral("计价单位")}, {QStringLiteral("jycj"), QStringLiteral("创建时间")},
                    {QStringLiteral("jyczy"), QStringLiteral("创建人")}, {QStringLiteral("Jybz"), QStringLiteral("备注")},
                    {QStringLiteral("xgsj"), QStringLiteral("修改时间")}, {QStringLiteral("xgczy"), QStringLiteral("修改人")}},
                   QStringLiteral("jybh"));
    }
}

void TFxtcssz::RzPageControl1Change(int page) { LoadFeeStandards(page); }

namespace {

// Needs a current row with a non-empty name and deletes by that name. When doneOrShown returns
// false the handler stops without a message of its own. NotFound is reported the same way as
// Deleted.
void deleteFee(QTableView* view, QSqlQueryModel* model, const QString& column, stays::Kind kind)
{
    const QString name = currentText(view, model, column);
    if (model->rowCount() == 0 || name.isEmpty())
        return;
    stays::FeeDelete r = stays::FeeDelete::NotFound;
    if (!dbfailure::doneOrShown("fee standard not deleted", QStringLiteral("操作失败！"), Fdm->ADOCon,
                                [&] { r = stays::deleteStandard(Fdm->ADOCon, kind, name); }))
        return;
    switch (r) {
    case stays::FeeDelete::InUse:
        ui::ShowInfo(QStringLiteral("该标准在被使用中，不能被删除！"));
        return;
    case stays::FeeDelete::Deleted:
    case stays::FeeDelete::NotFound:
        ui::ShowInfo(QStringLiteral("操作成功！"));
        return;
    }
}

} // namespace

// Opens the named editor on the current row's name and reloads the list once OpenEditor returns.
// Nothing happens on an empty list or a blank name.
void TFxtcssz::editFee(QTableView* view, QSqlQueryModel* model, const QString& column, const QString& editor, int page)
{
    const QString name = currentText(view, model, column);
    if (model->rowCount() == 0 || name.isEmpty())
        return;
    OpenEditor(editor, this, name);
    LoadFeeStandards(page);
}

void TFxtcssz::RzBitBtn9Click()
{
    editFee(DBGridEh1, StayStandards, QStringLiteral("bzmc"), QStringLiteral("TFzybzxx"), StaysPage);
}

void TFxtcssz::RzBitBtn13Click()
{
    editFee(DBGridEh2, BoardingStandards, QStringLiteral("jymc"), QStringLiteral("TFjysfbz"), BoardingPage);
}

void TFxtcssz::RzBitBtn8Click()
{
    if (!allowed())
        return;
    // The list reloads whatever the result of the delete.
    deleteFee(DBGridEh1, StayStandards, QStringLiteral("bzmc"), stays::Kind::Stay);
    LoadFeeStandards(StaysPage);
}

void TFxtcssz::RzBitBtn11Click()
{
    if (!allowed())
        return;
    deleteFee(DBGridEh2, BoardingStandards, QStringLiteral("jymc"), stays::Kind::Boarding);
    LoadFeeStandards(BoardingPage);
}
