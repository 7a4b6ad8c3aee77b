#pragma once
// "结帐单统计": the bills of a time window with their filters; a click on a bill shows its
// settled lines and its payments, and 导出 writes those payments to a text file.

#include <QDialog>
#include <QString>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTimeEdit;

namespace querygrid {
class GridModel;
}

class TFjzdtj : public QDialog {
    Q_OBJECT
public:
    explicit TFjzdtj(QWidget* parent = nullptr);

    QDateEdit* RzDateTimePicker1 = nullptr;   // 起始时间: date
    QTimeEdit* RzDateTimePicker2 = nullptr;   //           time
    QDateEdit* RzDateTimePicker3 = nullptr;   // 截至时间: date
    QTimeEdit* RzDateTimePicker4 = nullptr;   //           time
    QComboBox* RzComboBox1 = nullptr;         // 时间类型
    QComboBox* RzComboBox2 = nullptr;         // 付款方式
    QComboBox* RzComboBox5 = nullptr;         // 操作员
    QLineEdit* RzEdit3 = nullptr;             // 姓名/拼音码
    QLineEdit* RzEdit2 = nullptr;             // 医  师
    QLineEdit* RzEdit1 = nullptr;             // 结账单号
    QPushButton* RzBitBtn1 = nullptr;         // 查找
    QPushButton* RzBitBtn2 = nullptr;         // 导出
    QTableView* DBGridEh1 = nullptr;          // bills
    QTableView* DBGridEh2 = nullptr;          // lines of the clicked bill
    QTableView* DBGridEh3 = nullptr;          // payments of the clicked bill
    QLabel* RzLabel10 = nullptr;              // lines heading
    QLabel* RzLabel8 = nullptr;               // payments heading
    QLabel* labBills = nullptr;               // bill footer
    QLabel* labLines = nullptr;               // line footer

    querygrid::GridModel* bills() const { return m_bills; }
    querygrid::GridModel* lines() const { return m_lines; }
    querygrid::GridModel* payments() const { return m_payments; }
    // The bill whose lines and payments are shown (empty: none yet).
    QString shownBill() const { return m_shownBill; }

public slots:
    // 查找 (and every filter change). False when the operator lacks the right.
    bool RzBitBtn1Click();
    // A click on a bill row: its lines and payments.
    void DBGridEh1CellClick(int row);
    // 导出: the payments of the clicked bill as a text file.
    void RzBitBtn2Click();

private:
    bool runQuery(bool tellRefusal);

    QSqlQueryModel* m_billSource = nullptr;
    QSqlQueryModel* m_lineSource = nullptr;
    QSqlQueryModel* m_paymentSource = nullptr;
    querygrid::GridModel* m_bills = nullptr;
    querygrid::GridModel* m_lines = nullptr;
    querygrid::GridModel* m_payments = nullptr;
    QString m_shownBill;
    bool m_ready = false;
};
