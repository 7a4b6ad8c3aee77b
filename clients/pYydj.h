#pragma once
// "预约登记管理": books appointments for clients with a doctor, a content text and a reminder
// time, lists the open appointments (due ones in their own colour) and ends them.

#include <QDialog>
#include <QStringList>

class ListGridProxy;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;

class TFYydj : public QDialog {
    Q_OBJECT
public:
    explicit TFYydj(QWidget* parent = nullptr);

    void FormShow();
    void SearchClients();         // client search box change
    void RzBitBtn1Click();        // "添加预约"
    void Query();                 // "查询"
    void EndAppointment();        // "结束预约"
    void AppointmentTimeChanged();

    // The reminder lead of this computer, [wakeyy] wakeyy days.
    static double Lead();

    QSqlQueryModel* ClientModel() const { return m_clients; }
    QSqlQueryModel* ListModel() const { return m_list; }
    ListGridProxy* ListProxy() const { return m_listProxy; }
    const QStringList& DoctorCodes() const { return m_doctorCodes; }

    QLineEdit* RzEdit1 = nullptr;            // 预约人检索
    QTableView* DBGridEh1 = nullptr;         // clients
    QDateTimeEdit* RzDateTimeEdit1 = nullptr;// 预约时间
    QDateTimeEdit* RzDateTimeEdit2 = nullptr;// 提醒时间
    QComboBox* RzComboBox1 = nullptr;        // 预约医师
    QPlainTextEdit* RzMemo1 = nullptr;       // 预约内容
    QPushButton* RzBitBtn1 = nullptr;        // 添加预约
    QCheckBox* RzCheckBox1 = nullptr;        // 从
    QDateTimeEdit* RzDateTimeEdit3 = nullptr;// from
    QDateTimeEdit* RzDateTimeEdit4 = nullptr;// to
    QLineEdit* RzEdit2 = nullptr;            // keyword
    QPushButton* RzBitBtn2 = nullptr;        // 查询
    QPushButton* RzBitBtn3 = nullptr;        // 结束预约
    QTableView* DBGridEh2 = nullptr;         // appointments

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    int currentClientRow() const;

    QSqlQueryModel* m_clients = nullptr;
    QSqlQueryModel* m_list = nullptr;
    ListGridProxy* m_clientProxy = nullptr;
    ListGridProxy* m_listProxy = nullptr;
    QStringList m_doctorCodes;
};
