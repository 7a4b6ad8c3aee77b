#pragma once
// "收入/支出及财务管理": the cash book's entries of a date range with the two entry windows, and
// the per-item business statistic on a second tab that the window keeps hidden.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTreeWidget;

namespace querygrid {
class GridModel;
}

class TFcwgl : public QDialog {
    Q_OBJECT
public:
    explicit TFcwgl(QWidget* parent = nullptr);

    QTabWidget* RzPageControl1 = nullptr;
    // Tab "收入/支出管理".
    QPushButton* RzBitBtn5 = nullptr;         // 增加收入
    QPushButton* RzBitBtn6 = nullptr;         // 增加支出
    QDateEdit* RzDateTimePicker2 = nullptr;   // 起始日期
    QDateEdit* RzDateTimePicker1 = nullptr;   // 截至日期
    QLineEdit* RzEdit3 = nullptr;             // 关 键 字
    QComboBox* RzComboBox3 = nullptr;         // 统计类型
    QPushButton* RzBitBtn3 = nullptr;         // 统计
    QPushButton* RzBitBtn4 = nullptr;         // 导出
    QTableView* DBGridEh1 = nullptr;
    QLabel* labFooter = nullptr;              // "共N条信息" and the sum of the amounts
    // Tab "营业排行统计分析" (hidden).
    QDateEdit* RzDateTimePicker3 = nullptr;   // 起始日期
    QDateEdit* RzDateTimePicker4 = nullptr;   // 结束日期
    QLineEdit* RzEdit1 = nullptr;             // 编号/名称
    QComboBox* RzComboBox2 = nullptr;         // 统计仓库
    QCheckBox* cbSales = nullptr;             // 销售项目
    QCheckBox* cbStock = nullptr;             // 库存项目
    QCheckBox* cbPurchases = nullptr;         // 进货项目
    QCheckBox* cbReturns = nullptr;           // 退货项目
    QCheckBox* cbShortfall = nullptr;         // 盘亏项目
    QCheckBox* cbSurplus = nullptr;           // 盘盈项目
    QCheckBox* cbConsumption = nullptr;       // 消耗领用
    QCheckBox* cbAmounts = nullptr;           // 项目金额
    QCheckBox* cbWriteOff = nullptr;          // 报损项目
    QCheckBox* cbOpening = nullptr;           // 期初项目
    QPushButton* RzBitBtn2 = nullptr;         // 统计
    QPushButton* RzBitBtn1 = nullptr;         // 导出
    QTreeWidget* cptree = nullptr;
    QTableView* DBGridEh2 = nullptr;
    QLabel* labStatFooter = nullptr;

    querygrid::GridModel* listModel() const { return m_list; }
    QStandardItemModel* statModel() const { return m_stat; }

public slots:
    // 统计: the entries of the date range by keyword and type.
    void RzBitBtn3Click();
    // 增加收入 / 增加支出: the entry window; the list runs again after a save.
    void RzBitBtn5Click();
    void RzBitBtn6Click();
    // 导出 of the list (Excel).
    void RzBitBtn4Click();
    // 统计 of the business statistic.
    void RzBitBtn2Click();
    // 导出 of the statistic (Excel).
    void RzBitBtn1Click();

private:
    void buildListTab(QWidget* page);
    void buildStatTab(QWidget* page);
    void updateFooter();

    QSqlQueryModel* m_listSource = nullptr;
    querygrid::GridModel* m_list = nullptr;
    QStandardItemModel* m_stat = nullptr;
    QStringList m_warehouseCodes;   // parallel to RzComboBox2, "ALL" first
};
