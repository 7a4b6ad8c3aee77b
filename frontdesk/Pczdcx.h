#pragma once
// "充值单查询": member-card top-ups in three tabs (all, prepaid, count). 查找 fills the grid of
// the open tab only; the window opens on "计次充值" with empty grids.

#include "frontdesk/QueryWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSqlQueryModel;
class QTabWidget;
class QTableView;

class TFczdcx : public QueryWindow {
    Q_OBJECT
public:
    explicit TFczdcx(QWidget* parent = nullptr);

    QComboBox* RzComboBox1 = nullptr;         // 统计时间类型
    QComboBox* RzComboBox5 = nullptr;         // 操作员
    QComboBox* RzComboBox4 = nullptr;         // 介绍人
    QComboBox* RzComboBox2 = nullptr;         // 付款方式
    QLineEdit* RzEdit3 = nullptr;             // 卡号/姓名/拼音码
    QTabWidget* RzPageControl1 = nullptr;     // 充值汇总, 预付充值, 计次充值
    QTableView* DBGridEh1 = nullptr;          // 充值汇总
    QTableView* DBGridEh5 = nullptr;          // 预付充值
    QTableView* DBGridEh2 = nullptr;          // 计次充值
    QLabel* labFooter = nullptr;

    // The grid model of a tab (0 all, 1 prepaid, 2 count).
    querygrid::GridModel* tabModel(int tab) const;

public slots:
    // 查找: the open tab's grid. False when the operator lacks the right.
    bool RzBitBtn1Click();
    // 导出 of the open tab's grid (Excel).
    void RzBitBtn2Click();

private:
    void updateFooter();

    QSqlQueryModel* m_sources[3] = {nullptr, nullptr, nullptr};
    querygrid::GridModel* m_models[3] = {nullptr, nullptr, nullptr};
};
