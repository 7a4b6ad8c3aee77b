#pragma once
// "计次充值", the count top-up: a client found by card number gets uses of a counted service
// added to the count package for that item; the grid shows the client's packages. The rules
// live in topups::saveCount.

#include "frontdesk/CardTopUpWindow.h"

#include <QList>
#include <QString>

class QLabel;
class QSqlQueryModel;
class QTableView;

class TFjccz : public CardTopUpWindow {
    Q_OBJECT
public:
    explicit TFjccz(QWidget* parent = nullptr);

    // Fills the package grid for a client.
    void LoadCountBalances(const QString& clientName, const QString& clientId);
    // "确定". True when the uses were added.
    bool SaveCountTopUp();
    QSqlQueryModel* CountModel() const { return m_counts; }

    QComboBox* RzComboBox2 = nullptr;  // "充值项目："
    QComboBox* RzComboBox3 = nullptr;  // "付款方式："
    QLabel* labJcxm = nullptr;         // grid caption
    QLabel* labNoData = nullptr;       // "无数据"
    QTableView* DBGridEh1 = nullptr;   // count packages

protected:
    void showClient(const topups::CardClient& client) override;

private:
    QList<topups::CountItem> m_items;
    QSqlQueryModel* m_counts = nullptr;
};
