#pragma once
// The owner search of the service desks: a key field with its mode ("会员卡号" or
// "姓名/自编号/电话"), the owner list that drops below the key in the name mode, and the labels
// of the chosen owner and pet. Choosing an owner fills the session's CurrentPatient (the pet
// picker comes up when the owner has several pets) and then signals ownerChosen.

#include <QWidget>

class ListGridProxy;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;

class PetOwnerSearch : public QWidget {
    Q_OBJECT
public:
    explicit PetOwnerSearch(QWidget* parent = nullptr);
    // The keys of the key field and the owner list (Enter, Up, Down); call after the window's
    // ui::installFormKeys, so that they come first.
    void InstallKeys();

    // Each change (or a double-click) of the key: the owner list; the name mode shows it.
    void RunOwnerList();
    // Enter in the key field.
    void KeyEnter();
    // The card look-up (Enter without the owner list).
    void CardLookup();
    // "确定": the list's current owner (the only one when none is current).
    void OwnerOk();
    // "取消": hides the owner list.
    void OwnerCancel();
    // The card button: only answers an empty key.
    void CardButtonClick();
    // An owner chosen by id: CurrentPatient, the pet picker for several pets, the labels.
    void ChooseOwner(const QString& clientId);
    // The labels from CurrentPatient.
    void ShowPatient();

    bool OwnerListShown() const;
    QSqlQueryModel* OwnerModel() const { return m_owners; }

    QLineEdit* RzEdit1 = nullptr;          // 查关键字
    QComboBox* RzComboBox1 = nullptr;      // search mode
    QPushButton* RzBitBtn5 = nullptr;      // card button
    QWidget* RzPanel2 = nullptr;           // owner list panel
    QTableView* DBGridEh2 = nullptr;       // owners
    QPushButton* RzBitBtn8 = nullptr;      // 确定
    QPushButton* RzBitBtn9 = nullptr;      // 取消
    QLabel* labzr = nullptr;               // 畜主
    QLabel* labcw = nullptr;               // 畜名
    QLabel* labxb = nullptr;               // 畜别
    QLabel* labms = nullptr;               // 毛色
    QLabel* labtz = nullptr;               // 体重
    QLabel* labxx = nullptr;               // 血型

signals:
    void ownerChosen();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void hideOwnerList();
    void clearKey();

    QSqlQueryModel* m_owners = nullptr;
    ListGridProxy* m_proxy = nullptr;
};
