#pragma once
// "库房进货": receives goods from a supplier into the default warehouse. The supplier is picked
// from a search panel, the lines from the item list or an Excel sheet; the save writes the
// receipt through GoodsReceipt.

#include "storeroom/GoodsReceipt.h"

#include <QDialog>
#include <QList>

class ListGridProxy;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QSqlQueryModel;
class QTableView;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TFkfjh : public QDialog {
    Q_OBJECT
public:
    explicit TFkfjh(QWidget* parent = nullptr);
    ~TFkfjh() override;

    // The receipt lines as the list shows them.
    QList<GoodsReceipt::Line> Lines() const;
    void AppendLine(const GoodsReceipt::Line& line);

    // Controls, named as the window's designer names them.
    QLineEdit* RzEdit1 = nullptr;        // supplier search
    QPushButton* RzBitBtn4 = nullptr;    // 浏览
    QLabel* labbm = nullptr;             // supplier code
    QLabel* labxm = nullptr;             // supplier name
    QFrame* llpanel = nullptr;           // supplier pick panel
    QTableView* DBGridEh1 = nullptr;     // suppliers found
    QPushButton* RzBitBtn5 = nullptr;    // 确认[F3]
    QPushButton* RzBitBtn6 = nullptr;    // 取消[F4]
    QTreeWidget* RzTreeView1 = nullptr;  // categories
    QLineEdit* RzEdit4 = nullptr;        // item search
    QPushButton* RzBitBtn2 = nullptr;    // 添加
    QTableView* DBGridEh7 = nullptr;     // items found
    QTableWidget* RzListView1 = nullptr; // receipt lines
    QLineEdit* RzEdit3 = nullptr;        // remark (read-only)
    QLineEdit* RzEdit2 = nullptr;        // total (read-only)
    QPushButton* RzBitBtn7 = nullptr;    // 导入进货表格
    QPushButton* RzBitBtn3 = nullptr;    // 保存[F5]
    QPushButton* RzBitBtn1 = nullptr;    // 关闭[Esc]

public slots:
    void SupplierSearch();               // RzEdit1 change, 浏览
    void RzBitBtn5Click();               // confirm the supplier
    void RzBitBtn6Click();               // hide the pick panel
    void ItemSearch();                   // RzEdit4 change, category change
    void RzBitBtn2Click();               // add the selected items as lines
    void RzBitBtn7Click();               // import lines from a sheet
    void RzBitBtn3Click();               // save
    void DeleteSelectedLine();           // 删除选择
    void ClearLines();                   // 全部清除
    void reject() override;              // close, asking when lines are unsaved

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void setLineRow(int row, const GoodsReceipt::Line& line);
    void recomputeTotal();
    // Applies an edit of a cell of the line list by the rules of its column.
    void lineCellEdited(int row, int column, const QString& text);
    void editNextCell(int row, int column);
    // Opens the box of an editable cell; the line it is on is the line being edited.
    void editCell(int row, int column);
    // After lines were added: the first of them is the current line, at its quantity.
    void startAtQuantity(int row);
    // The box a key typed into the line list opens on `row`: the date box whose entry was just
    // refused on that line, else the quantity.
    int entryColumn(int row) const;
    // Commits the box open in the line list, if any, as Enter would; false when its entry was
    // refused (the box opens again with the message).
    bool commitOpenBox();

    QSqlQueryModel* m_suppliers = nullptr;
    QSqlQueryModel* m_items = nullptr;
    ListGridProxy* m_itemRows = nullptr;   // the item list's columns
    QSplitter* m_splitter = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    int m_editRow = -1;   // the line whose boxes were opened last
    // The cell whose entry was refused last, until it takes an entry or editing moves on.
    int m_refusedRow = -1;
    int m_refusedColumn = -1;
    bool m_lastEntryRefused = false;   // the last entry into a box was refused

    friend class LineDelegate;
};
