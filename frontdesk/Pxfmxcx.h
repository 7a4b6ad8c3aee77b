#pragma once
// "项目销售明细": settled or pending charge lines of a time window by doctor, nurse, operator,
// item text and item category.

#include "frontdesk/QueryWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSqlQueryModel;
class QTableView;
class QTreeWidget;

class TFxfmxcx : public QueryWindow {
    Q_OBJECT
public:
    explicit TFxfmxcx(QWidget* parent = nullptr);

    QComboBox* RzComboBox1 = nullptr;         // 时间类型
    QComboBox* RzComboBox2 = nullptr;         // 记账类型
    QComboBox* RzComboBox3 = nullptr;         // 医师号
    QComboBox* RzComboBox4 = nullptr;         // 护士号
    QComboBox* RzComboBox5 = nullptr;         // 操 作 员
    QLineEdit* RzEdit3 = nullptr;             // 项目名称
    QTreeWidget* cptree = nullptr;            // item categories
    QTableView* DBGridEh2 = nullptr;
    QLabel* labFooter = nullptr;              // "信息 N 项", quantity and amount sums

    querygrid::GridModel* lines() const { return m_lines; }

public slots:
    // 查找 (and every filter change but the time). False when the operator lacks the right.
    bool RzBitBtn1Click();
    // 导出 (Excel).
    void RzBitBtn2Click();

private:
    bool runQuery(bool tellRefusal);

    QSqlQueryModel* m_source = nullptr;
    querygrid::GridModel* m_lines = nullptr;
    bool m_ready = false;
};
