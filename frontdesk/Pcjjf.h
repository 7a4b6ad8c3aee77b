#pragma once
// "积分冲减", the points adjustment: a client found by card number, code, name or phone gets
// points added (positive) or deducted (negative) with a note. The rules live in
// topups::savePoints.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFcjjf : public QDialog {
    Q_OBJECT
public:
    explicit TFcjjf(QWidget* parent = nullptr);

    // Leaving the card field: finds exactly one client, or says why not.
    bool LookUpPointsClient();
    // "保存". True when the points were changed.
    bool SavePointsAdjustment();
    QString ClientId() const { return m_clientId; }

    QLineEdit* RzEdit1 = nullptr;        // "会员卡号："
    QLineEdit* RzEdit2 = nullptr;        // "客户姓名："
    QLineEdit* RzEdit3 = nullptr;        // "可用积分："
    QLineEdit* RzEdit4 = nullptr;        // "本次冲减："
    QPlainTextEdit* Memo1 = nullptr;     // "备    注："
    QPushButton* RzBitBtn1 = nullptr;    // "保存"
    QPushButton* RzBitBtn2 = nullptr;    // "关闭[Esc]"

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void clearClient();

    QString m_clientId;
    QString m_lookedUp;   // the text of the last look-up, so that leaving the field twice asks once
};
