/*
 * Provides an owner search widget that windows embed. Each key change queries owners into
 * m_owners, shown through a ListGridProxy in a drop-down panel. Enter picks from that list when it
 * is visible, and otherwise looks the key up as a card. ChooseOwner reads the owner's pets, fills
 * the session's CurrentPatient, opens the pet picker for more than one pet, refreshes the six
 * labels, clears the key without searching again, hides the list and emits ownerChosen. The
 * embedding window must call InstallKeys after its own key setup.
 */
#include "clients/PetOwnerSearch.h"

#include "platform/ui/FormParts.h"
#include "platform/ui/ListGrid.h"
#include "clients/Pcwsfxz.h"
#include "core/DbFailure.h"
#include "model/PetOwners.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A value label with a name and a minimum width, so an empty label still holds its column.
QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setMinimumWidth(90);
    return l;
}

using formparts::button;

using formparts::isEnter;

} // namespace

PetOwnerSearch::PetOwnerSearch(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PetOwnerSearch"));
    m_owners = new QSqlQueryModel(this);
    m_proxy = new ListGridProxy(m_owners,
                                {{QStringLiteral("Empcode"), QStringLiteral("卡自编号")},
                                 {QStringLiteral("Empname"), QStringLiteral("姓名")},
                                 {QStringLiteral("EmpSex"), QStringLiteral("性别")},
                                 {QStringLiteral("Emptel"), QStringLiteral("电话")}},
                                this);

    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setPlaceholderText(QStringLiteral("查关键字"));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->addItems(petowners::searchModeCaptions());
    // The search starts in the name/code/phone mode.
    RzComboBox1->setCurrentIndex(int(petowners::SearchMode::NameCodePhone));
    RzBitBtn5 = button(this, "RzBitBtn5", QStringLiteral("读卡"));

    const formparts::DropList owners = formparts::dropList(this, QStringLiteral("RzPanel2"), QStringLiteral("DBGridEh2"),
                                                           m_proxy, QStringLiteral("RzBitBtn8"),
                                                           QStringLiteral("RzBitBtn9"), 180);
    RzPanel2 = owners.panel;
    DBGridEh2 = owners.grid;
    RzBitBtn8 = owners.ok;
    RzBitBtn9 = owners.cancel;

    labzr = valueLabel(this, "labzr");
    labcw = valueLabel(this, "labcw");
    labxb = valueLabel(this, "labxb");
    labms = valueLabel(this, "labms");
    labtz = valueLabel(this, "labtz");
    labxx = valueLabel(this, "labxx");

    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(new QLabel(QStringLiteral("查关键字"), this));
    keyRow->addWidget(RzEdit1, 1);
    keyRow->addWidget(RzComboBox1);
    keyRow->addWidget(RzBitBtn5);
    auto* labels = new QGridLayout;
    const QList<QPair<QString, QLabel*>> shown{{QStringLiteral("畜主："), labzr}, {QStringLiteral("畜名："), labcw},
                                               {QStringLiteral("畜别："), labxb}, {QStringLiteral("毛色："), labms},
                                               {QStringLiteral("体重："), labtz}, {QStringLiteral("血型："), labxx}};
    for (int i = 0; i < shown.size(); ++i) {
        // Three label pairs per row. For example, i = 4 (体重) goes to row 1, with its caption in
        // column 2 and its value in column 3.
        labels->addWidget(new QLabel(shown.at(i).first, this), i / 3, (i % 3) * 2);
        labels->addWidget(shown.at(i).second, i / 3, (i % 3) * 2 + 1);
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(keyRow);
    outer->addWidget(RzPanel2);
    outer->addLayout(labels);

    // Every keystroke runs a query.
    connect(RzEdit1, &QLineEdit::textChanged, this, &PetOwnerSearch::RunOwnerList);
    connect(RzComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Switching to card mode hides and clears the list, so Enter goes to the card look-up.
        if (index == int(petowners::SearchMode::Card))
            hideOwnerList();
    });
    connect(RzBitBtn5, &QPushButton::clicked, this, &PetOwnerSearch::CardButtonClick);
    connect(RzBitBtn8, &QPushButton::clicked, this, &PetOwnerSearch::OwnerOk);
    connect(RzBitBtn9, &QPushButton::clicked, this, &PetOwnerSearch::OwnerCancel);
    connect(DBGridEh2, &QTableView::doubleClicked, this, &PetOwnerSearch::OwnerOk);
}

void PetOwnerSearch::InstallKeys()
{
    RzEdit1->installEventFilter(this);
    DBGridEh2->installEventFilter(this);
}

bool PetOwnerSearch::OwnerListShown() const { return !RzPanel2->isHidden(); }

void PetOwnerSearch::RunOwnerList()
{
    const auto mode = petowners::SearchMode(RzComboBox1->currentIndex());
    if (mode == petowners::SearchMode::Card)
        return;   // the card is looked up on Enter
    dbfailure::readShown("owner search", Fdm->ADOCon, m_owners,
              [&] { petowners::searchOwners(Fdm->ADOCon, m_owners, mode, RzEdit1->text()); });
    // The model was reset by the query, so the column titles are applied again before the panel
    // shows.
    m_proxy->applyTo(DBGridEh2);
    RzPanel2->setVisible(true);
}

void PetOwnerSearch::KeyEnter()
{
    // A hidden list, whether in card mode or after a cancel or a choice, sends Enter to the card
    // look-up.
    if (!OwnerListShown()) {
        CardLookup();
        return;
    }
    // A single match is taken directly, without the operator moving into the grid.
    if (m_owners->rowCount() == 1) {
        OwnerOk();
        return;
    }
    DBGridEh2->setFocus();
    // Selects the first row when none is current, so the next Enter in the grid has an owner to
    // take.
    if (m_proxy->rowCount() > 0 && !DBGridEh2->currentIndex().isValid())
        DBGridEh2->selectRow(0);
}

void PetOwnerSearch::CardLookup()
{
    if (RzEdit1->text().trimmed().isEmpty()) {
        ui::ShowInfo(QStringLiteral("请填写关键字！"));
        return;
    }
    QString id;
    // A failed read returns at once; readShown has already handled it.
    if (!dbfailure::readShown("owner card", Fdm->ADOCon, nullptr,
                   [&] { id = petowners::findOwnerByCard(Fdm->ADOCon, RzEdit1->text()); }))
        return;
    if (id.isEmpty()) {
        ui::ShowInfo(QStringLiteral("该客户信息不存在！"));
        // An unknown card clears the key without starting a new owner search.
        clearKey();
        return;
    }
    ChooseOwner(id);
}

void PetOwnerSearch::OwnerOk()
{
    // A negative row means no current row in the grid; the proxy maps grid rows to model rows.
    int row = m_proxy->currentSourceRow(DBGridEh2);
    if (row < 0 && m_owners->rowCount() == 1)
        row = 0;
    if (row < 0)
        return;
    // The owner id is read from the Empid column, which is not one of the displayed columns.
    ChooseOwner(m_proxy->text(row, QStringLiteral("Empid")));
}

void PetOwnerSearch::OwnerCancel() { hideOwnerList(); }

void PetOwnerSearch::CardButtonClick()
{
    if (RzEdit1->text().trimmed().isEmpty())
        ui::ShowInfo(QStringLiteral("请填写关键字！"));
}

void PetOwnerSearch::ChooseOwner(const QString& clientId)
{
    QList<petowners::PetRow> pets;
    if (!dbfailure::readShown("owner pets", Fdm->ADOCon, nullptr, [&] { pets = petowners::ownerPets(Fdm->ADOCon, clientId); }))
        return;
    petowners::chooseOwner(Sess().CurrentPatient, clientId, pets);
    // With one pet or none, the picker is skipped and CurrentPatient stays as chooseOwner set it.
    // The owner's phone, name and address are taken from the first pet row.
    if (pets.size() > 1) {
        TFcwsfxz picker(this);
        picker.labdh->setText(pets.first().phone);
        picker.labzr->setText(pets.first().ownerName);
        picker.labdz->setText(pets.first().address);
        picker.SetPets(pets);
        ui::ShowModal(&picker);
    }
    // Runs whether the picker was accepted or cancelled, so the labels show what CurrentPatient
    // holds after the picker closes.
    ShowPatient();
    clearKey();
    hideOwnerList();
    emit ownerChosen();
}

void PetOwnerSearch::ShowPatient()
{
    const CurrentPatientState& p = Sess().CurrentPatient;
    labzr->setText(p.OwnerName);
    labcw->setText(p.PetName);
    labxb->setText(p.PetSex);
    labms->setText(p.PetColour);
    labtz->setText(p.PetWeight);
    labxx->setText(p.PetBloodType);
}

void PetOwnerSearch::hideOwnerList()
{
    RzPanel2->setVisible(false);
    m_owners->clear();
}

void PetOwnerSearch::clearKey()
{
    // blockSignals returns the previous state, which is restored afterwards, so clearing the key
    // does not trigger RunOwnerList.
    const bool was = RzEdit1->blockSignals(true);
    RzEdit1->clear();
    RzEdit1->blockSignals(was);
}

bool PetOwnerSearch::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == RzEdit1 && ev->type() == QEvent::MouseButtonDblClick) {
        RunOwnerList();
        // Returning false lets the edit still handle the double-click itself.
        return false;
    }
    if (ev->type() != QEvent::KeyPress)
        return QWidget::eventFilter(obj, ev);
    auto* ke = static_cast<QKeyEvent*>(ev);
    if (obj == RzEdit1) {
        if (isEnter(ke)) {
            KeyEnter();
            return true;
        }
        // Up and Down move into the list only while it is shown; otherwise the edit keeps them.
        if ((ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down) && OwnerListShown()) {
            DBGridEh2->setFocus();
            if (m_proxy->rowCount() > 0 && !DBGridEh2->currentIndex().isValid())
                DBGridEh2->selectRow(0);
            return true;
        }
    } else if (obj == DBGridEh2 && isEnter(ke)) {
        OwnerOk();
        return true;
    }
    return QWidget::eventFilter(obj, ev);
}
