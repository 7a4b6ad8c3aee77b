#pragma once
// The frame the stock document windows share: on the left the batch list of this computer's
// warehouse with its search box and category tree, on the right a grid of up to 999 lines in
// which only the quantity column can be edited, and at the bottom the party boxes, the remark,
// "关闭[Esc]" and "保存[F5]". StockOutForm adds what the loss report, the transfer and the
// requisition have in common; the stocktake builds its own grid use on the frame.

#include "storeroom/StockDocs.h"

#include <QDialog>
#include <QStringList>

class ListGridProxy;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QSqlQueryModel;
class QTableView;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

class StockDocForm : public QDialog {
    Q_OBJECT
public:
    ~StockDocForm() override;

    // The grid's lines as text cells; lines 1 to 999 are rows 0 to 998.
    QStringList RowCells(int row) const;
    void SetRowCells(int row, const QStringList& cells);
    void ClearGrid();
    int LineCount() const { return StockDocs::MaxLines; }

    // The batch list.
    int BatchCount() const;
    StockDocs::Batch BatchAt(int row) const;
    // The batch list's current row (the first when none is current); -1 when the list is empty.
    int CurrentBatchRow() const;

    // Controls, named as the window's designer names them.
    QWidget* RzSizePanel1 = nullptr;       // left panel
    QLineEdit* RzEdit4 = nullptr;          // 项目检索
    QPushButton* RzBitBtn2 = nullptr;      // 添加 (全部导出 in the stocktake)
    QTableView* DBGridEh7 = nullptr;       // batch list
    QTreeWidget* RzTreeView1 = nullptr;    // categories
    QTableWidget* AdvStringGrid1 = nullptr; // document lines
    QLineEdit* RzEdit3 = nullptr;          // remark
    QPushButton* RzBitBtn1 = nullptr;      // 关闭[Esc]
    QPushButton* RzBitBtn3 = nullptr;      // 保存[F5]

public slots:
    // Refills the batch list for the selected category (all for the root or none) and the
    // trimmed search text.
    void LoadDocumentBatchList();
    virtual void RzBitBtn3Click() = 0;

protected:
    StockDocForm(QWidget* parent, const QString& objectName, const QString& caption, const QStringList& headers,
                 int quantityColumn, int defaultPanelWidth, bool withStockOnly);

    // Called at the end of the derived window's constructor, when its own controls exist: the
    // category tree, the log row, the first batch list and the shared keys.
    void finishForm(const QString& logText);
    // Window-specific conditions of the batch list.
    virtual void adjustFilter(StockDocs::BatchFilter*) {}
    // Enter in the batch list.
    virtual void batchListEnter() = 0;
    // Enter in the search box: with one batch listed, takes it; with more, goes to the list.
    virtual bool searchEnterTakes() const { return true; }
    virtual void takeCurrentBatch() = 0;

    // Commits a cell still being edited.
    void commitEditing();
    // After a batch was taken: the search box is cleared and focused, the scanner flag reset.
    void afterBatchTaken();
    // A combo box of warehouses (table order), the codes kept in parallel; `select` chooses the
    // preselected code from the list of codes (-1 for none).
    void fillWarehouses(QComboBox* box, QStringList* codes, int (*select)(const QStringList&, const QString& base));
    QString baseWarehouse() const;
    QString storeCode() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    QHBoxLayout* m_searchRow = nullptr;    // beside the search box
    QHBoxLayout* m_partyRow = nullptr;     // the bottom row, before the remark
    QHBoxLayout* m_buttonRow = nullptr;    // the bottom row, before 关闭 and 保存
    QLabel* m_remarkLabel = nullptr;       // "领取备注：" unless the window names it otherwise
    QSqlQueryModel* m_batches = nullptr;
    ListGridProxy* m_batchRows = nullptr;   // the batch list's columns
    QTreeWidgetItem* m_root = nullptr;
    QSplitter* m_splitter = nullptr;
    int m_quantityColumn = 0;
    bool m_withStockOnly = true;

    friend class StockDocQuantityDelegate;
    void editNextQuantity(int row);
};

// Loss report, transfer and requisition: the lines take batches with their whole stock as the
// quantity; the save writes the document through StockDocs.
class StockOutForm : public StockDocForm {
    Q_OBJECT
public:
    ~StockOutForm() override;

    MovementKind Kind() const { return m_kind; }
    QList<StockDocs::Line> Lines() const;
    // The document the save would write, from the controls.
    StockDocs::Document CurrentDocument() const;

    QComboBox* RzComboBox2 = nullptr;      // the warehouse the batches come from (fixed)
    QComboBox* RzComboBox1 = nullptr;      // transfer: receiving warehouse; requisition: person

public slots:
    void RzBitBtn2Click();                 // AddBatchLine
    void RzBitBtn3Click() override;        // save

protected:
    StockOutForm(QWidget* parent, MovementKind kind, const QString& objectName, const QString& caption);

    void batchListEnter() override { RzBitBtn2Click(); }
    void takeCurrentBatch() override { RzBitBtn2Click(); }

    MovementKind m_kind;
    QStringList m_sourceCodes;
    QStringList m_partyCodes;              // warehouse codes (transfer) or staff codes (requisition)
};
