#pragma once
// What the windows of the "查询报表" menu share: the time window of two date and two time
// pickers (today from 00:00:00 to 23:59:59), the 查找 and 导出 buttons, the check of the
// window's right and the export of a grid. The bill and payment windows share their filter
// rows too (BillQueryWindow).

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <functional>

class QAbstractItemModel;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QSqlDatabase;
class QTimeEdit;

namespace querygrid {
class GridModel;
}
namespace queries {
struct BillFilter;
struct PaymentFilter;
}

class QueryWindow : public QDialog {
    Q_OBJECT
public:
    QDateEdit* RzDateTimePicker1 = nullptr;   // 起始时间: date
    QTimeEdit* RzDateTimePicker2 = nullptr;   //           time
    QDateEdit* RzDateTimePicker3 = nullptr;   // 截至时间: date
    QTimeEdit* RzDateTimePicker4 = nullptr;   //           time
    QPushButton* RzBitBtn1 = nullptr;         // 查找
    QPushButton* RzBitBtn2 = nullptr;         // 导出

protected:
    // Names the window and makes its time pickers, the first controls of its focus order.
    QueryWindow(QWidget* parent, const QString& objectName, const QString& title);

    // 查找 and 导出, made where they stand in the window's focus order.
    void makeButtons();
    QComboBox* makeCombo(const QString& name, bool editable = false);
    // "起始时间" and "截至时间" with their pickers in columns 0 to 5 of the grid's first row.
    void addTimeWindow(QGridLayout* grid);
    QDateTime start() const;
    QDateTime end() const;
    // Calls f on every change of a time picker.
    void onTimeChange(const std::function<void()>& f);

    // Whether the operator holds the right. Without it the grid and the footer given are
    // emptied, and the refusal is shown when `tell`.
    bool allowed(const QString& right, bool tell, querygrid::GridModel* grid = nullptr, QLabel* footer = nullptr);
    // 导出 of a grid (ui::ExportGrid's kind), refused without the right.
    void exportGrid(const QString& right, QTableView* grid, int kind);
};

// The bill and payment windows: the time window, 时间类型, 付款方式, 操作员 and 姓名/拼音码.
class BillQueryWindow : public QueryWindow {
    Q_OBJECT
public:
    QComboBox* RzComboBox1 = nullptr;         // 时间类型
    QComboBox* RzComboBox2 = nullptr;         // 付款方式
    QComboBox* RzComboBox5 = nullptr;         // 操作员
    QLineEdit* RzEdit3 = nullptr;             // 姓名/拼音码

protected:
    BillQueryWindow(QWidget* parent, const QString& objectName, const QString& title);

    // The two filter rows with 查找 and 导出 at their ends (columns 0 to 8).
    QGridLayout* makeFilterRows();
    // Fills the boxes, their first entries chosen, and calls rerun on every change of a filter.
    void loadFilters(const QSqlDatabase& con, const std::function<void()>& rerun);
    // The shared filters as chosen.
    void readFilters(queries::BillFilter& f) const;
    void readFilters(queries::PaymentFilter& f) const;

private:
    template <class Filter>
    void readCommon(Filter& f) const;
};
