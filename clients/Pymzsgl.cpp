/*
 * Finds an owner and pet, lists that pet's vaccinations and opens the vaccination editor for a new
 * or an existing record. The constructor empties the session's current patient. When the embedded
 * search emits ownerChosen, the list is loaded from the client id and pet name then held in the
 * session. Every path through the editor ends with the list reloaded from the session, so whatever
 * the editor leaves there decides what is shown next.
 */
#include "clients/Pymzsgl.h"

#include "platform/ui/FormParts.h"
#include "platform/ui/ListGrid.h"
#include "clients/PetOwnerSearch.h"
#include "clients/Pymzsxx.h"
#include "clients/Vaccinations.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/DbFailure.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"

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

TFymzsgl::TFymzsgl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFymzsgl"));
    setWindowTitle(QStringLiteral("疫苗注射管理"));
    resize(980, 620);

    // No pet is chosen until this window's own search chooses one: a client left in the session by
    // another window (the pricing screen's walk-in client) is never treated as found here.
    Sess().CurrentPatient = CurrentPatientState{};

    m_list = new QSqlQueryModel(this);
    // The proxy maps query field names to captions, in this display order; zssj is shown as a
    // date-time.
    m_proxy = new ListGridProxy(m_list,
                                {{QStringLiteral("zssj"), QStringLiteral("接种时间"), ListColumn::DateTime},
                                 {QStringLiteral("Zsmc"), QStringLiteral("接种疫苗")},
                                 {QStringLiteral("Zssl"), QStringLiteral("数量")},
                                 {QStringLiteral("zsdw"), QStringLiteral("单位")},
                                 {QStringLiteral("zsys"), QStringLiteral("执行医师")},
                                 {QStringLiteral("zsbz"), QStringLiteral("备注")},
                                 {QStringLiteral("Zszt"), QStringLiteral("状态")}},
                                this);

    Search = new PetOwnerSearch(this);
    Search->RzBitBtn5->setVisible(false);
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    setUpListGrid(DBGridEh1, m_proxy);
    RzBitBtn1 = button(this, "RzBitBtn1", QStringLiteral("开始疫苗注射"));
    RzBitBtn2 = button(this, "RzBitBtn2", QStringLiteral("修改选择信息"));
    RzBitBtn3 = button(this, "RzBitBtn3", QStringLiteral("删除选择信息"));
    RzBitBtn4 = button(this, "RzBitBtn4", QStringLiteral("预付款充值"));
    // Only the start button is shown. RzBitBtn2 stays connected, so RzBitBtn2Click still works
    // when called directly.
    for (QPushButton* b : {RzBitBtn2, RzBitBtn3, RzBitBtn4})
        b->setVisible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    buttons->addWidget(RzBitBtn3);
    buttons->addWidget(RzBitBtn4);
    buttons->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(Search);
    outer->addLayout(buttons);
    outer->addWidget(DBGridEh1, 1);

    // The signal carries no data: the lambda reads the chosen client and pet from the session, so
    // the search must have stored them there before emitting.
    connect(Search, &PetOwnerSearch::ownerChosen, this, [this] {
        LoadVaccinations(Sess().CurrentPatient.ClientId, Sess().CurrentPatient.PetName);
    });
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFymzsgl::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFymzsgl::RzBitBtn2Click);

    ui::installFormKeys(this);
    Search->InstallKeys();
    Search->RzEdit1->setFocus();
}

void TFymzsgl::LoadVaccinations(const QString& clientId, const QString& petName)
{
    // The load runs inside dbfailure::readShown, which is given the connection and the model being
    // filled.
    dbfailure::readShown("vaccination list", Fdm->ADOCon, m_list,
              [&] { vaccines::loadVaccinations(Fdm->ADOCon, m_list, clientId, petName); });
    // Reapplied after every load so the grid takes the proxy's columns over the refreshed model.
    m_proxy->applyTo(DBGridEh1);
}

void TFymzsgl::RzBitBtn1Click()
{
    const CurrentPatientState& p = Sess().CurrentPatient;
    // Both values must be present. Choosing an owner who has no pet selected leaves PetName empty
    // and stops here.
    if (p.ClientId.isEmpty() || p.PetName.isEmpty()) {
        ui::ShowInfo(QStringLiteral("请检索要进行注射疫苗的对象！"));
        Search->RzEdit1->setFocus();
        return;
    }
    // An empty id makes the editor start a new vaccination.
    openEditor(QString());
}

void TFymzsgl::RzBitBtn2Click()
{
    const int row = m_proxy->currentSourceRow(DBGridEh1);
    if (row < 0)
        return;
    // Zsid is not a displayed column, but the proxy reads it by name from the source row.
    openEditor(m_proxy->text(row, QStringLiteral("Zsid")));
}

void TFymzsgl::openEditor(const QString& vaccinationId)
{
    {
        TFymzsxx editor(this);
        editor.labxm->setText(Sess().CurrentPatient.OwnerName);
        editor.labcw->setText(Sess().CurrentPatient.PetName);
        editor.SetVaccinationId(vaccinationId);
        ui::ShowModal(&editor);
    }
    // The list is reloaded whether the editor saved or was closed. It uses the session, which a
    // save followed by charging overwrites with the editor's client, owner and pet.
    LoadVaccinations(Sess().CurrentPatient.ClientId, Sess().CurrentPatient.PetName);
}
