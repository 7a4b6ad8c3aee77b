#pragma once
// "库房报损情况查询": loss reports by time window, warehouse, person and a keyword on the items
// or the remark, as documents on one tab and as lines on the other.

#include "storeroom/StockQueries.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSqlQueryModel;
class QTableView;
class QTabWidget;

class TFkfbscx : public QDialog {
    Q_OBJECT
public:
    explicit TFkfbscx(QWidget* parent = nullptr);

    QDateEdit* DateTimePicker1 = nullptr;   // 报损起始日期
    QDateEdit* DateTimePicker2 = nullptr;   // 报损截至日期
    QComboBox* RzComboBox2 = nullptr;       // 报损仓库: "所有仓库" + warehouses
    QComboBox* RzComboBox3 = nullptr;       // 报 损 人: "所有员工" + operator codes
    QComboBox* RzComboBox1 = nullptr;       // "报损项目" / "报损备注"
    QLineEdit* RzEdit1 = nullptr;           // keyword
    QPushButton* RzBitBtn1 = nullptr;       // "查询"
    QPushButton* RzBitBtn2 = nullptr;       // "导出"
    QTabWidget* RzPageControl1 = nullptr;   // "报损货单" / "货单明细"
    QTableView* DBGridEh1 = nullptr;        // documents
    QTableView* DBGridEh2 = nullptr;        // lines
    QLabel* DocumentFooter = nullptr;
    QLabel* LineFooter = nullptr;
    QStringList WarehouseCodes;             // parallel to RzComboBox2, "" first

    QSqlQueryModel* documents() const { return m_documents; }
    QSqlQueryModel* lines() const { return m_lines; }
    StockQueries::Filter filter() const;

public slots:
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void FormShow();

private:
    void updateFooters();

    QSqlQueryModel* m_documents = nullptr;
    QSqlQueryModel* m_lines = nullptr;
};
