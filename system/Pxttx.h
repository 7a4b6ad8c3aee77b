#pragma once
// "系统提醒查看": the due reminders of one kind (vaccination or grooming), ended with a note
// or postponed to a later time.

#include <QDialog>
#include <QString>

class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;

class TFxttx : public QDialog {
    Q_OBJECT
public:
    // kind: the entry of the kind box to start on (0 vaccination, 1 grooming).
    explicit TFxttx(QWidget* parent = nullptr, int kind = 0);

    QComboBox* RzComboBox1 = nullptr;        // 提醒类别
    QTreeWidget* RzListView1 = nullptr;      // 蓄主, 蓄名, 提醒内容, 提醒时间, 客户id, 事件id
    QPushButton* RzBitBtn1 = nullptr;        // 结束提醒
    QPushButton* RzBitBtn2 = nullptr;        // 暂不提醒
    QPushButton* RzBitBtn3 = nullptr;        // 关闭
    QFrame* RzPanel3 = nullptr;              // the postpone panel
    QLabel* labzr = nullptr;                 // 蓄主
    QLabel* labcw = nullptr;                 // 蓄名
    QDateTimeEdit* RzDateTimePicker1 = nullptr;  // 提醒时间
    QPushButton* RzBitBtn4 = nullptr;        // 确定
    QPushButton* RzBitBtn5 = nullptr;        // 关闭 (the panel)

    // The note the note prompt handed back (empty: cancelled).
    QString Note;

    // Column of the reminder id in the list.
    static constexpr int kIdColumn = 5;

public slots:
    void LoadReminders();
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn4Click();

private:
    QString m_postponeId;
};
