#pragma once
// "操作员交班", the shift handover: the shift runs from the end of the operator's last handover
// (or from 1899-12-30 for the first one, which the operator may change) to the server time when
// the window opened. "确认交班[F5]" stamps the shift and shows its slip, then ends the program;
// "预览本班情况[F2]" shows what would be handed over; "出错补打[F9]" shows the last handover
// again. The rules live in handover (Handover.h).

#include <QDateTime>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QTimeEdit;

class TFczyjb : public QDialog {
    Q_OBJECT
public:
    explicit TFczyjb(QWidget* parent = nullptr);

    // Fills the operator, the shift start and the shift end; runs on creation.
    void FormShow();
    void RzBitBtn1Click();   // "预览本班情况[F2]"
    void RzBitBtn2Click();   // "确认交班[F5]"
    void RzBitBtn4Click();   // "出错补打[F9]"
    void RzBitBtn3Click();   // "放弃[Esc]"

    QDateTime shiftStart() const;
    QDateTime shiftEnd() const;

    QLabel* labCzy = nullptr;              // "本班操 作 员："
    QDateEdit* RzDateTimeEdit1 = nullptr;  // "本班起始时间：" date
    QTimeEdit* RzDateTimeEdit2 = nullptr;  // "本班起始时间：" time
    QDateEdit* RzDateTimeEdit3 = nullptr;  // "本班结束时间：" date
    QTimeEdit* RzDateTimeEdit4 = nullptr;  // "本班结束时间：" time
    QPushButton* RzBitBtn1 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;
    QPushButton* RzBitBtn4 = nullptr;
    QPushButton* RzBitBtn3 = nullptr;

private:
    void buildForm();
};
