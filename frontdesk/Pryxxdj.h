#pragma once
// "入院信息登记": registers a hospital stay for a client's pet, or changes one (its number box
// disabled). Its twin "寄养信息登记" (TFjydjxx) registers a boarding.

#include "frontdesk/Stays.h"

#include <QDialog>

class ListGridProxy;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;

class TFryxxdj : public QDialog {
    Q_OBJECT
public:
    // editId: the record to change; 0 for a new one.
    explicit TFryxxdj(QWidget* parent = nullptr, int editId = 0, stays::Kind kind = stays::Kind::Stay);

    bool IsEdit() const { return m_editId > 0; }
    QString ClientId() const { return m_clientId; }

    QLineEdit* RzEdit1 = nullptr;                // 住院号 / 寄养单号
    QLineEdit* RzEdit3 = nullptr;                // 主人姓名
    QPushButton* RzBitBtn1 = nullptr;            // 浏览
    QLineEdit* RzEdit5 = nullptr;                // 移动电话
    QComboBox* RzComboBox3 = nullptr;            // 宠物名字
    QDateTimeEdit* RzDateTimePicker1 = nullptr;  // 入院日期 / 寄养日期
    QDateTimeEdit* RzDateTimePicker2 = nullptr;  // 预离日期 (stays only)
    QLineEdit* RzEdit2 = nullptr;                // 住院天数 / 寄养天数
    QComboBox* RzComboBox1 = nullptr;            // 住院标准 / 寄养标准
    QPlainTextEdit* RzMemo1 = nullptr;           // 备注
    QPushButton* RzBitBtn2 = nullptr;            // 保存
    QPushButton* RzBitBtn4 = nullptr;            // 取消
    QFrame* PanEmp = nullptr;                    // client picker
    QTableView* DBGridEh1 = nullptr;
    QPushButton* RzBitBtn3 = nullptr;            // 确定
    QPushButton* RzBitBtn5 = nullptr;            // 取消 (the picker)

    // Picks the client of the picker's current row; false when the picker has no rows.
    bool PickClient();

signals:
    void saved(int id);

public slots:
    void RzBitBtn1Click();   // client search
    void RzBitBtn2Click();   // save
    void RzBitBtn3Click() { PickClient(); }
    void UpdateDays();

private:
    void ownerEnter();
    void hideClientPicker();
    stays::Kind m_kind;
    int m_editId = 0;
    QString m_clientId;
    QSqlQueryModel* m_clients = nullptr;
    ListGridProxy* m_clientsProxy = nullptr;
};
