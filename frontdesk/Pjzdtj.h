#pragma once
// "结帐单统计": the bills of a time window with their filters; a click on a bill shows its
// settled lines and its payments, and 导出 writes those payments to a text file.

#include "frontdesk/QueryWindow.h"

#include <QString>

class QLabel;
class QLineEdit;
class QSqlQueryModel;
class QTableView;

class TFjzdtj : public BillQueryWindow {
    Q_OBJECT
public:
    explicit TFjzdtj(QWidget* parent = nullptr);

    QLineEdit* RzEdit2 = nullptr;             // 医  师
    QLineEdit* RzEdit1 = nullptr;             // 结账单号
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
