#pragma once
// "划价收费", the pricing screen: the cashier chooses the client and the doctor, finds items,
// adds them as pending charge lines (stock leaves the batch at once), deletes lines and goes
// on to the checkout.
//
// The checkout ("TFsfjz", opened with this window as its parent) finds the bill in hand in
// the properties ClientId, ClientName, DoctorCode and DoctorName (also in
// Sess().CurrentPatient.ClientId / DoctorCode), and may call ResetToWalkIn and
// LoadPendingLines on this window. When it returns without having shown the lines again and
// the client has no pending line left, the screen goes back to the walk-in client by itself.

#include <QDialog>
#include <QString>

class ListGridProxy;
class PricingItemList;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QStackedWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
namespace pricing {
struct Item;
}

class TFhjsf : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString ClientId READ ClientId)
    Q_PROPERTY(QString ClientName READ ClientName)
    Q_PROPERTY(QString DoctorCode READ DoctorCode)
    Q_PROPERTY(QString DoctorName READ DoctorName)
public:
    explicit TFhjsf(QWidget* parent = nullptr);

    QString ClientId() const;
    QString ClientName() const;
    QString DoctorCode() const;
    QString DoctorName() const;

    // The walk-in client and the default doctor ([YSGH] YSGH, when that staff member is a doctor).
    Q_INVOKABLE void ResetToWalkIn();
    // Shows a client's pending lines, newest first; the second argument is not used.
    Q_INVOKABLE void LoadPendingLines(const QString& clientId, const QString& unused, const QString& clientName);
    // The pop-up search of the page being shown (clients or doctors).
    void FindClientOrDoctor(const QString& text);
    // The item list by a text and a category branch.
    void SearchItems(const QString& text, const QString& kind);
    // Adds one pending line; false when refused or failed (the reason shown by the caller).
    bool AddChargeLine(const QString& itemCode, const QString& quantity, const QString& lineKind,
                       const QString& petName, const QString& unitRatio, const QString& baseQuantity,
                       const QString& baseUnit, const QString& prescriptionNo, const QString& caseNo,
                       const QString& nurseCode, const QString& doctorCode, const QString& batchId,
                       const QString& unitPrice, const QString& saleUnit);

    // "添加[F7]", Enter in the quantity field, Enter or a double-click in the item grid.
    void AddCurrentItem();
    // "删除".
    void DeleteCurrentLine();
    // "结账[F6]".
    void Checkout();

    QSqlQueryModel* PendingModel() const { return m_pending; }

    static QString msgNoRight();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void buildForm();
    void applyRights();
    void updateCaption(bool withClientId);
    void updateFooter();
    void showPopup(int page);
    // "浏览客户" / "浏览医师": the page shown and searched, the keyboard on its list.
    void browse(int page);
    void hidePopup();
    void pickClient();
    void pickDoctor();
    void itemTextChanged();
    void treeChanged();
    QString currentKind() const;
    int currentItemRow() const;
    // The grid shows `list` from its first row.
    void showItems(PricingItemList* list);
    // After a line of `item` was added, with `stockLeft` of it here: the empty box's list.
    void showEmptyBoxAfterAdd(const pricing::Item& item, double stockLeft);
    // The keys act on the list: the empty box's list as kept since an add is read afresh first.
    void readKeptList();

    QSqlQueryModel* m_pending = nullptr;
    ListGridProxy* m_pendingRows = nullptr;
    QSqlQueryModel* m_found = nullptr;   // the items of the box's text
    QSqlQueryModel* m_all = nullptr;     // the items of the empty box, kept for the branch m_allKind
    PricingItemList* m_foundList = nullptr;
    PricingItemList* m_allList = nullptr;
    PricingItemList* m_items = nullptr;  // the list shown
    bool m_allRead = false;
    QString m_allKind;
    bool m_allKept = false;              // shown as kept since an add, not read again
    QSqlQueryModel* m_clients = nullptr;
    QSqlQueryModel* m_doctors = nullptr;
    QString m_clientName;
    QString m_doctorName;
    QString m_lastMessage;              // why the last AddChargeLine was refused or failed
    quint64 m_pendingLoads = 0;         // pending lines shown so far (the checkout window shows them too)

    QCheckBox* RzCheckBox1 = nullptr;   // "所输所得模式"
    QLineEdit* RzEdit1 = nullptr;       // client field
    QLineEdit* RzEdit4 = nullptr;       // doctor field
    QPushButton* RzBitBtn1 = nullptr;   // "浏览客户"
    QPushButton* RzBitBtn2 = nullptr;   // "浏览医师"
    QPushButton* RzBitBtn10 = nullptr;  // "删除"
    QPushButton* RzBitBtn4 = nullptr;   // "结账[F6]"
    QPushButton* RzBitBtn5 = nullptr;   // "关闭"
    QLabel* labxm = nullptr;
    QLabel* labys = nullptr;
    QTableView* DBGridEh1 = nullptr;    // pending lines
    QLabel* labFooter = nullptr;
    QLineEdit* RzEdit2 = nullptr;       // item field
    QLineEdit* RzEdit3 = nullptr;       // quantity field
    QLabel* labdw = nullptr;            // base unit of the current item
    QPushButton* RzBitBtn6 = nullptr;   // "添加[F7]"
    QTableView* DBGridEh2 = nullptr;    // items
    QTreeWidget* cptree = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    QStackedWidget* RzPageControl1 = nullptr;
    QTableView* DBGridEh4 = nullptr;    // clients
    QTableView* DBGridEh5 = nullptr;    // doctors
    QPushButton* RzBitBtn3 = nullptr;   // "确定" clients
    QPushButton* RzBitBtn9 = nullptr;   // "关闭" clients
    QPushButton* RzBitBtn12 = nullptr;  // "确定" doctors
    QPushButton* RzBitBtn13 = nullptr;  // "关闭" doctors
};
