#pragma once
// "计次充值", the count top-up: a client found by card number gets uses of a counted service
// added to the count package for that item; the grid shows the client's packages. The rules
// live in topups::saveCount.

#include "frontdesk/TopUps.h"

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;

class TFjccz : public QDialog {
    Q_OBJECT
public:
    explicit TFjccz(QWidget* parent = nullptr);

    bool LookUpCardClient();
    // Fills the package grid for a client.
    void LoadCountBalances(const QString& clientName, const QString& clientId);
    // "确定". True when the uses were added.
    bool SaveCountTopUp();
    QString ClientId() const { return m_clientId; }
    QSqlQueryModel* CountModel() const { return m_counts; }

    QLineEdit* hybh_ed = nullptr;      // "客户卡号："
    QLineEdit* edKhxm = nullptr;       // "客户姓名："
    QLineEdit* edKhxb = nullptr;       // "客户性别："
    QLineEdit* edKhdj = nullptr;       // "客户等级："
    QComboBox* RzComboBox2 = nullptr;  // "充值项目："
    QLineEdit* RzEdit1 = nullptr;      // "实收现金："
    QLineEdit* RzEdit2 = nullptr;      // "卡内充次："
    QComboBox* RzComboBox3 = nullptr;  // "付款方式："
    QComboBox* RzComboBox1 = nullptr;  // "介绍员工："
    QCheckBox* RzCheckBox1 = nullptr;  // "打印储值小票"
    QCheckBox* RzCheckBox2 = nullptr;  // "充值成功后关闭该窗口"
    QPushButton* RzBitBtn1 = nullptr;  // "确定"
    QPushButton* RzBitBtn2 = nullptr;  // "关闭"
    QLabel* labJcxm = nullptr;         // grid caption
    QLabel* labNoData = nullptr;       // "无数据"
    QTableView* DBGridEh1 = nullptr;   // count packages

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    QList<topups::CountItem> m_items;
    QSqlQueryModel* m_counts = nullptr;
    QString m_clientId;
    QString m_clientName;
};
