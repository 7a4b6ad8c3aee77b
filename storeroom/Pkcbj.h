#pragma once
// "库存报警统计": each item's summed stock against its upper and lower limits, in one warehouse
// or all, with the rows at or over a limit coloured.

#include <QColor>
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSqlQueryModel;
class QTableView;
class QTreeWidget;

class TFkcbj : public QDialog {
    Q_OBJECT
public:
    explicit TFkcbj(QWidget* parent = nullptr);

    QLineEdit* RzEdit1 = nullptr;           // 项目搜索
    QComboBox* kcbj = nullptr;              // 报警状态: "所有状态" / "下限报警" / "上限报警"
    QComboBox* ck_com = nullptr;            // 仓库: "所有仓库" + warehouses
    QPushButton* RzMenuButton2 = nullptr;   // "查询"
    QPushButton* RzMenuButton1 = nullptr;   // "导出"
    QPushButton* RzBitBtn1 = nullptr;       // "查看库存"
    QTreeWidget* cptree = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QStringList WarehouseCodes;             // parallel to ck_com, "" first

    QSqlQueryModel* list() const { return m_model; }
    // The background a row of the list shows (invalid: the grid's own).
    QColor RowColour(int sourceRow) const;

public slots:
    void RzMenuButton2Click();      // the alert query (also a click on the tree)
    void RzMenuButton1Click();
    void RzBitBtn1Click();          // the current stock with this search text

private:
    QSqlQueryModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
};
