#pragma once
// "当前库存": stock per item (with the batches of the clicked item) and per batch, by category,
// warehouse and text; a double-click on a batch writes off part of it.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSqlQueryModel;
class QTableView;
class QTabWidget;
class QTreeWidget;

// The input box of the write-off: "请在下面输入报损量" and one line of text.
class TFbsslInput : public QDialog {
    Q_OBJECT
public:
    explicit TFbsslInput(QWidget* parent = nullptr);
    QLineEdit* Edit = nullptr;
};

class TFdqkc : public QDialog {
    Q_OBJECT
public:
    explicit TFdqkc(QWidget* parent = nullptr);

    QTreeWidget* cptree = nullptr;
    QTabWidget* RzPageControl1 = nullptr;   // "库存统计" / "库存名细"
    // Per item.
    QLineEdit* RzEdit1 = nullptr;           // 商品编号/名称: every change searches
    QComboBox* RzComboBox2 = nullptr;       // 仓库
    QPushButton* RzBitBtn1 = nullptr;       // "查找"
    QPushButton* RzMenuButton1 = nullptr;   // "导出"
    QTableView* DBGridEh1 = nullptr;        // items
    QTableView* DBGridEh2 = nullptr;        // batches of the clicked item
    // Per batch.
    QLineEdit* RzEdit2 = nullptr;           // 药品编号/名称
    QComboBox* RzComboBox1 = nullptr;       // 仓库
    QPushButton* RzBitBtn3 = nullptr;       // "查找"
    QPushButton* RzMenuButton2 = nullptr;   // "导出"
    QTableView* DBGridEh3 = nullptr;        // batches

    QStringList WarehouseCodes;             // parallel to both warehouse boxes, "" first

    QSqlQueryModel* items() const { return m_items; }
    QSqlQueryModel* itemBatches() const { return m_itemBatches; }
    QSqlQueryModel* batches() const { return m_batches; }

public slots:
    void FormShow();
    void RzBitBtn1Click();          // item search
    void DBGridEh1CellClick();      // batches of the current item
    void RzBitBtn3Click();          // batch search
    void DBGridEh3DblClick();       // write-off of part of the current batch
    void cptreeChange();            // search of the visible tab
    void RzMenuButton1Click();
    void RzMenuButton2Click();

private:
    QSqlQueryModel* m_items = nullptr;
    QSqlQueryModel* m_itemBatches = nullptr;
    QSqlQueryModel* m_batches = nullptr;
    QSortFilterProxyModel* m_itemProxy = nullptr;
    QSortFilterProxyModel* m_batchProxy = nullptr;
};
