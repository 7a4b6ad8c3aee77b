#pragma once
// "付款方式明细": the payments of a time window by method, operator and client.

#include <QDialog>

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

class TFfkfsmx : public QDialog {
    Q_OBJECT
public:
    explicit TFfkfsmx(QWidget* parent = nullptr);

    QDateEdit* RzDateTimePicker1 = nullptr;   // 起始时间: date
    QTimeEdit* RzDateTimePicker2 = nullptr;   //           time
    QDateEdit* RzDateTimePicker3 = nullptr;   // 截至时间: date
    QTimeEdit* RzDateTimePicker4 = nullptr;   //           time
    QComboBox* RzComboBox1 = nullptr;         // 时间类型
    QComboBox* RzComboBox2 = nullptr;         // 付款方式
    QComboBox* RzComboBox5 = nullptr;         // 操作员
    QLineEdit* RzEdit3 = nullptr;             // 姓名/拼音码
    QPushButton* RzBitBtn1 = nullptr;         // 查找
    QPushButton* RzBitBtn2 = nullptr;         // 导出
    QTableView* DBGridEh3 = nullptr;
    QLabel* labFooter = nullptr;              // "合计 N条" and the sum

    querygrid::GridModel* payments() const { return m_payments; }

public slots:
    // 查找 (and every filter change). False when the operator lacks the right.
    bool RzBitBtn1Click();
    // 导出 (Excel).
    void RzBitBtn2Click();

private:
    bool runQuery(bool tellRefusal);

    QSqlQueryModel* m_source = nullptr;
    querygrid::GridModel* m_payments = nullptr;
    bool m_ready = false;
};
