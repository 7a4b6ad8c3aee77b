#pragma once
// "宠物选择": the pet picker. The caller gives it the owner's pets and the owner's phone, name
// and address (the hidden labels labdh, labzr, labdz) and shows it modally; "选择" puts the
// chosen pet and those owner fields into the session's CurrentPatient.

#include "model/PetOwners.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QSqlQuery;
class QTableWidget;

class TFcwsfxz : public QDialog {
    Q_OBJECT
public:
    explicit TFcwsfxz(QWidget* parent = nullptr);

    // The rows of the list; the first is selected and focused.
    void SetPets(const QList<petowners::PetRow>& pets);
    // The rows from a caller's open query with the columns Petname, PetXB, PetMs, PetTz, PetXX
    // and Petbz, from its current row on (from the first when it stands before it).
    static QList<petowners::PetRow> PetsFromQuery(QSqlQuery& query);
    // "选择" (also Enter or a double-click in the list): nothing without a selected row.
    void RzBitBtn1Click();

    QTableWidget* RzListView1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr;   // 选择
    QPushButton* RzBitBtn2 = nullptr;   // 取消
    QLabel* labdh = nullptr;            // owner's phone
    QLabel* labzr = nullptr;            // owner's name
    QLabel* labdz = nullptr;            // owner's address

private:
    QList<petowners::PetRow> m_pets;
};
