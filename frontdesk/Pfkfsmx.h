#pragma once
// "付款方式明细": the payments of a time window by method, operator and client.

#include "frontdesk/QueryWindow.h"

class QLabel;
class QSqlQueryModel;
class QTableView;

class TFfkfsmx : public BillQueryWindow {
    Q_OBJECT
public:
    explicit TFfkfsmx(QWidget* parent = nullptr);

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
