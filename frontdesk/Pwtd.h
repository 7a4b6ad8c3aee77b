#pragma once
// "问题单处理", the bill corrections: the settled bills of the open shifts with their lines and
// payments, the reprint of a bill's receipt and the void of a bill. The rules live in
// billvoid (BillVoid.h); this window reads its filters and shows the outcome.

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTimeEdit;

// The listed fields of a query result under their titles (money in "0.00", date-times to the
// second), read-only; any field of a row stays readable through value().
class WtdGridModel : public QAbstractTableModel {
public:
    enum class Kind { Text, Money, DateTime };
    struct Column {
        QString field;
        QString title;
        Kind kind = Kind::Text;
    };
    WtdGridModel(QList<Column> columns, QObject* parent = nullptr);

    QSqlQueryModel* source() const { return m_source; }
    // Runs bound SQL into the model, every row fetched. Throws db::DbError.
    void load(const QString& sql, const QVariantMap& params);
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QVariant value(int row, const QString& field) const;
    QString text(int row, const QString& field) const { return value(row, field).toString().trimmed(); }
    QString sumText(const QString& field) const;

private:
    int sourceColumn(const QString& field) const;
    QList<Column> m_columns;
    QSqlQueryModel* m_source;
    QList<int> m_map;
};

class TFwtd : public QDialog {
    Q_OBJECT
public:
    explicit TFwtd(QWidget* parent = nullptr);

    // "查找": the bills of the filters; also on create and after a void.
    void FindBills();
    // A click on a bill: its lines and payments.
    void ShowBillDetail(int row);
    // "补打账单".
    void ReprintBill();
    // "撤销账单".
    void VoidBill();
    // "导出": the bill list as a text file.
    void ExportBills();

    // The bill the buttons act on: the clicked row, else the first; -1 when the list is empty.
    int currentBillRow() const;

    QDateEdit* RzDateTimeEdit1 = nullptr;  // "起始时间：" date
    QTimeEdit* RzDateTimeEdit2 = nullptr;  // "起始时间：" time
    QDateEdit* RzDateTimeEdit3 = nullptr;  // "截至时间：" date
    QTimeEdit* RzDateTimeEdit4 = nullptr;  // "截至时间：" time
    QComboBox* RzComboBox1 = nullptr;      // "操作员："
    QLineEdit* RzEdit1 = nullptr;          // "医  师："
    QLineEdit* RzEdit2 = nullptr;          // "姓名/拼音码："
    QLineEdit* RzEdit3 = nullptr;          // "结账单号："
    QPushButton* RzBitBtn1 = nullptr;      // "查找"
    QPushButton* RzBitBtn4 = nullptr;      // "补打账单"
    QPushButton* RzBitBtn3 = nullptr;      // "撤销账单"
    QPushButton* RzBitBtn2 = nullptr;      // "导出"
    QPushButton* RzBitBtn5 = nullptr;      // "退出"
    QTableView* DBGridEh1 = nullptr;       // bills
    QTableView* DBGridEh2 = nullptr;       // lines of the chosen bill
    QTableView* DBGridEh3 = nullptr;       // payments of the chosen bill
    QLabel* RzLabel1 = nullptr;            // lines caption
    QLabel* RzLabel2 = nullptr;            // payments caption
    QLabel* labSum = nullptr;              // footer sums of the bill list

    WtdGridModel* bills() const { return m_bills; }
    WtdGridModel* lines() const { return m_lines; }
    WtdGridModel* payments() const { return m_payments; }

private:
    void buildForm();
    void DBGridEh1CellClick(const QModelIndex& index);
    void updateSums();

    WtdGridModel* m_bills = nullptr;
    WtdGridModel* m_lines = nullptr;
    WtdGridModel* m_payments = nullptr;
    int m_clicked = -1;
};
