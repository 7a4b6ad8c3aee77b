#pragma once
// "洗澡美容管理": finds a client and pet, lists the pet's bathing and grooming jobs and starts
// a new job.

#include <QDialog>
#include <QString>

class ListGridProxy;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QToolButton;

class TFxzmrgl : public QDialog {
    Q_OBJECT
public:
    explicit TFxzmrgl(QWidget* parent = nullptr);

    QComboBox* RzComboBox1 = nullptr;        // "会员卡号" / "姓名/自编号/电话"
    QLineEdit* RzEdit2 = nullptr;            // 查关键字
    QToolButton* SpeedButton1 = nullptr;     // search
    QLabel* labzr = nullptr;                 // 畜主
    QLabel* labcw = nullptr;                 // 畜名
    QLabel* labxb = nullptr;                 // 畜别
    QLabel* labms = nullptr;                 // 毛色
    QLabel* labtz = nullptr;                 // 体重
    QLabel* labxx = nullptr;                 // 血型
    QPushButton* RzBitBtn7 = nullptr;        // 开始洗澡美容
    QTableView* DBGridEh1 = nullptr;         // the pet's jobs
    QLabel* labEmpty = nullptr;              // "无数据"
    QFrame* xmpanel = nullptr;               // clients found by name
    QTableView* DBGridEh2 = nullptr;
    QPushButton* RzBitBtn1 = nullptr;        // 确定
    QPushButton* RzBitBtn2 = nullptr;        // 取消
    // Not shown: 刷卡 (the card lookup), 修改选择信息, 删除选择信息, 预付款充值.
    QPushButton* RzBitBtn4 = nullptr;
    QPushButton* RzBitBtn3 = nullptr;
    QPushButton* RzBitBtn5 = nullptr;
    QPushButton* RzBitBtn6 = nullptr;

    // Makes a client the current one: its pet (the pet picker when it has several), the header,
    // the pet's jobs.
    void ChooseClient(const QString& clientId);
    void LoadGroomingJobs(const QString& clientId, const QString& petName);
    int JobCount() const;

public slots:
    void SpeedButton1Click();
    void RzBitBtn4Click();
    void RzBitBtn1Click();
    void RzBitBtn7Click();

private:
    void keywordEnter();
    void showHeader();
    QSqlQueryModel* m_jobs = nullptr;
    QSqlQueryModel* m_clients = nullptr;
    ListGridProxy* m_jobsProxy = nullptr;
    ListGridProxy* m_clientsProxy = nullptr;
    QString m_clientId;   // the client and pet whose jobs are listed
    QString m_petName;
};
