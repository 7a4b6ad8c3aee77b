/*
 * Shows one owner's pets in a read-only six-column table with single-row selection, and on "选择"
 * writes the selected pet, together with the owner phone, name and address held in three hidden
 * labels, into the session's CurrentPatient through petowners::choosePet before accepting.
 * PetsFromQuery turns query rows into the PetRow list that SetPets takes. SetPets keeps that list
 * in m_pets in table-row order, so the selected row's number indexes it directly. The caller fills
 * the labels and calls SetPets before showing the dialog, because the choose handler reads both.
 */
#include "clients/Pcwsfxz.h"

#include "clients/FieldEnter.h"
#include "core/Session.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QVBoxLayout>

TFcwsfxz::TFcwsfxz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFcwsfxz"));
    setWindowTitle(QStringLiteral("宠物选择"));
    resize(560, 300);

    // The table starts with no rows; SetPets sets the row count from the list it gets.
    RzListView1 = new QTableWidget(0, 6, this);
    RzListView1->setObjectName(QStringLiteral("RzListView1"));
    RzListView1->setHorizontalHeaderLabels({QStringLiteral("宠物名字"), QStringLiteral("畜别"), QStringLiteral("毛色"),
                                            QStringLiteral("体重"), QStringLiteral("血型"), QStringLiteral("其它")});
    RzListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RzListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    RzListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RzListView1->verticalHeader()->setVisible(false);
    RzListView1->horizontalHeader()->setStretchLastSection(true);

    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("选择"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("取消"));
    labdh = new QLabel(this);
    labdh->setObjectName(QStringLiteral("labdh"));
    labzr = new QLabel(this);
    labzr->setObjectName(QStringLiteral("labzr"));
    labdz = new QLabel(this);
    labdz->setObjectName(QStringLiteral("labdz"));
    // The labels are never shown: they only carry the owner's text from the caller to choosePet.
    for (QLabel* l : {labdh, labzr, labdz})
        l->setVisible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(RzListView1, 1);
    outer->addLayout(buttons);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFcwsfxz::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click and Enter in the list go through the same handler as the button, so all three
    // do nothing while no row is selected.
    connect(RzListView1, &QTableWidget::cellDoubleClicked, this, [this] { RzBitBtn1Click(); });

    ui::installFormKeys(this);
    fieldkeys::onEnter(RzListView1, [this] { RzBitBtn1Click(); });
}

void TFcwsfxz::SetPets(const QList<petowners::PetRow>& pets)
{
    // Row r of the table is m_pets[r]; the choose handler relies on this order, so the table must
    // not be re-sorted on its own.
    m_pets = pets;
    // clearContents drops the old items but keeps the row count, and setRowCount then shrinks or
    // grows it to the new list; an empty list leaves zero rows.
    RzListView1->clearContents();
    RzListView1->setRowCount(int(pets.size()));
    for (int r = 0; r < pets.size(); ++r) {
        const petowners::PetRow& p = pets.at(r);
        const QStringList cells{p.petName, p.sex, p.colour, p.weight, p.bloodType, p.remark};
        for (int c = 0; c < cells.size(); ++c)
            RzListView1->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    // With no pets nothing is selected, so "选择" stays a no-op.
    if (!pets.isEmpty()) {
        RzListView1->setCurrentCell(0, 0);
        RzListView1->selectRow(0);
        RzListView1->setFocus();
    }
}

QList<petowners::PetRow> TFcwsfxz::PetsFromQuery(QSqlQuery& query)
{
    QList<petowners::PetRow> out;
    // An inactive or non-SELECT query yields an empty list and is not moved.
    if (!query.isActive() || !query.isSelect())
        return out;
    // Each column is looked up by name on every call; a column the query lacks gives an empty
    // string rather than failing, so the row still appears with that cell blank.
    auto text = [&query](const char* column) {
        const int i = query.record().indexOf(QLatin1String(column));
        return i < 0 ? QString() : query.value(i).toString().trimmed();
    };
    // A query already on a row (isValid) starts there; one before its first row is advanced once.
    // For example, after the caller's first(), that first row is included rather than skipped.
    bool onRow = query.isValid() || query.next();
    while (onRow) {
        petowners::PetRow r;
        r.petName = text("Petname");
        r.sex = text("PetXB");
        r.colour = text("PetMs");
        r.weight = text("PetTz");
        r.bloodType = text("PetXX");
        r.remark = text("Petbz");
        out << r;
        // The loop leaves the query past its last row.
        onRow = query.next();
    }
    return out;
}

void TFcwsfxz::RzBitBtn1Click()
{
    const QList<QTableWidgetItem*> selected = RzListView1->selectedItems();
    if (selected.isEmpty())
        return;
    // With whole-row selection every selected item lies in the same row, so the first item's row
    // is the chosen pet.
    const int row = selected.first()->row();
    // Guards against a table row without a matching entry in m_pets.
    if (row < 0 || row >= m_pets.size())
        return;
    petowners::choosePet(Sess().CurrentPatient, m_pets.at(row), labdh->text(), labzr->text(), labdz->text());
    accept();
}
