/*
 * Builds the health-check management window: a PetOwnerSearch on top, a row of actions and a date
 * range, and a grid over the shared item model Fdm->ADOQcpxm seen through a ListGridProxy. The
 * constructor empties CurrentPatient, so only this window's own search can supply a pet. "新增体检信息"
 * requires both a client and a pet in the session and then opens the TFymzsxx editor modally with
 * the owner's and pet's names.
 */
#include "clients/Pjktjgl.h"

#include "platform/ui/FormParts.h"
#include "platform/ui/ListGrid.h"
#include "clients/PetOwnerSearch.h"
#include "clients/Pymzsxx.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"

#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using formparts::button;

} // namespace

TFjktjgl::TFjktjgl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFjktjgl"));
    setWindowTitle(QStringLiteral("健康体检管理"));
    resize(980, 620);

    // No pet is chosen until this window's own search chooses one: a client left in the session by
    // another window (the pricing screen's walk-in client) is never treated as found here.
    Sess().CurrentPatient = CurrentPatientState{};

    // The proxy maps the shared model's columns to the grid's titles; the model itself belongs to
    // Fdm.
    m_proxy = new ListGridProxy(Fdm->ADOQcpxm,
                                {{QStringLiteral("Proid"), QStringLiteral("编码")},
                                 {QStringLiteral("name"), QStringLiteral("项目名称")},
                                 {QStringLiteral("xsj"), QStringLiteral("销售价")},
                                 {QStringLiteral("degree"), QStringLiteral("单位")},
                                 {QStringLiteral("zsl"), QStringLiteral("库存")},
                                 {QStringLiteral("standard"), QStringLiteral("规格")},
                                 {QStringLiteral("sccj"), QStringLiteral("厂家")}},
                                this);

    Search = new PetOwnerSearch(this);
    RzBitBtn1 = button(this, "RzBitBtn1", QStringLiteral("新增体检信息"));
    RzBitBtn2 = button(this, "RzBitBtn2", QStringLiteral("修改体检信息"));
    RzBitBtn3 = button(this, "RzBitBtn3", QStringLiteral("删除体检信息"));
    RzBitBtn4 = button(this, "RzBitBtn4", QStringLiteral("打印"));
    RzBitBtn6 = button(this, "RzBitBtn6", QStringLiteral("导出"));
    // Both ends of the range default to today.
    RzDateTimeEdit1 = new QDateEdit(QDate::currentDate(), this);
    RzDateTimeEdit1->setObjectName(QStringLiteral("RzDateTimeEdit1"));
    RzDateTimeEdit1->setCalendarPopup(true);
    RzDateTimeEdit2 = new QDateEdit(QDate::currentDate(), this);
    RzDateTimeEdit2->setObjectName(QStringLiteral("RzDateTimeEdit2"));
    RzDateTimeEdit2->setCalendarPopup(true);
    for (QDateEdit* d : {RzDateTimeEdit1, RzDateTimeEdit2})
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // The grid is set up and given its titles once at construction; later resets of the shared
    // model re-apply the titles through the queued connection below.
    setUpListGrid(DBGridEh1, m_proxy);
    m_proxy->applyTo(DBGridEh1);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2, RzBitBtn3, RzBitBtn4, RzBitBtn6})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(new QLabel(QStringLiteral("从"), this));
    buttons->addWidget(RzDateTimeEdit1);
    buttons->addWidget(new QLabel(QStringLiteral("至"), this));
    buttons->addWidget(RzDateTimeEdit2);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(Search);
    outer->addLayout(buttons);
    outer->addWidget(DBGridEh1, 1);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFjktjgl::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFjktjgl::RzBitBtn2Click);
    // The shared item list changes under other views too: the titles follow once every view has
    // taken in the new rows.
    connect(Fdm->ADOQcpxm, &QSqlQueryModel::modelReset, this, [this] { m_proxy->applyTo(DBGridEh1); },
            Qt::QueuedConnection);

    // The window's form keys go in first and the search's keys after them, as
    // PetOwnerSearch::InstallKeys requires.
    ui::installFormKeys(this);
    Search->InstallKeys();
    Search->RzEdit1->setFocus();
}

bool TFjktjgl::patientChosen()
{
    const CurrentPatientState& p = Sess().CurrentPatient;
    // Both a client and a pet name are needed. An owner whose pet was not set, for example when
    // the pet picker was cancelled and CurrentPatient was left without a pet, stops here with the
    // prompt.
    if (p.ClientId.isEmpty() || p.PetName.isEmpty()) {
        ui::ShowInfo(QStringLiteral("请检索要进行注射疫苗的对象！"));
        Search->RzEdit1->setFocus();
        return false;
    }
    return true;
}

void TFjktjgl::RzBitBtn1Click()
{
    if (!patientChosen())
        return;
    TFymzsxx editor(this);
    editor.labxm->setText(Sess().CurrentPatient.OwnerName);
    editor.labcw->setText(Sess().CurrentPatient.PetName);
    // The editor gets the names for its labels and an empty vaccination id.
    editor.SetVaccinationId(QString());
    ui::ShowModal(&editor);
}

void TFjktjgl::RzBitBtn2Click()
{
    // The result is ignored: the only visible effect is the prompt and the focus move when no pet
    // is chosen.
    patientChosen();
}
