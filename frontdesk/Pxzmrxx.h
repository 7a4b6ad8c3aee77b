#pragma once
// "宠物洗澡美容": records one bathing or grooming job for the desk's client and pet, leaves its
// pending charge line, optionally sets a reminder, and offers to charge at once.

#include <QDialog>
#include <QString>

class ListGridProxy;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;

class TFxzmrxx : public QDialog {
    Q_OBJECT
public:
    // jobId: empty for a new job.
    TFxzmrxx(QWidget* parent, const QString& ownerName, const QString& petName, const QString& jobId = QString());

    QLabel* labzr = nullptr;                     // 畜 主
    QLabel* labcw = nullptr;                     // 畜 名
    QLineEdit* RzEdit1 = nullptr;                // 项目名称
    QToolButton* SpeedButton1 = nullptr;         // item search
    QLineEdit* RzEdit2 = nullptr;                // 项目数量
    QComboBox* RzComboBox1 = nullptr;            // 美容师
    QComboBox* RzComboBox2 = nullptr;            // 执行护士
    QPlainTextEdit* RzMemo1 = nullptr;           // 备 注
    QDateTimeEdit* RzDateTimePicker1 = nullptr;  // 下次提醒
    QPlainTextEdit* RzMemo2 = nullptr;           // 提醒内容
    QPushButton* RzBitBtn1 = nullptr;            // 保存
    QPushButton* RzBitBtn2 = nullptr;            // 关闭
    QLabel* labbm = nullptr;                     // the chosen item's code (hidden)
    QLabel* labid = nullptr;                     // the job id (hidden; empty for a new job)
    QFrame* xmpanel = nullptr;                   // item picker
    QTableView* DBGridEh1 = nullptr;
    QPushButton* RzBitBtn3 = nullptr;            // 确定
    QPushButton* RzBitBtn4 = nullptr;            // 取消

    // Picks the item of the picker's current row; false when there is none.
    bool PickItem();
    // The save with its checks; true when the job was saved.
    bool SaveGroomingJob();

signals:
    void saved(const QString& jobId);

public slots:
    void SearchItems();
    void RzBitBtn1Click();
    void RzBitBtn3Click() { PickItem(); }

private:
    ListGridProxy* m_itemsProxy = nullptr;
    QString m_clientId;   // the desk's client when the form was made
};
