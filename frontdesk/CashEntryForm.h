#pragma once
// The entry window of the cash book, one income ("收入项目", TFsrxm) or one expense ("费用项目",
// TFfyxm) entry: an item name from its dictionary kind, the amount, the handler and a remark.
// The two windows are twins; the rules live in cashbook::save.

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

class CashEntryForm : public QDialog {
    Q_OBJECT
public:
    // The dictionary kind of the item names ("SRXM" or "FYXM").
    QString dictionaryKind() const;
    // The number of the entry saved by the last 确定 (empty when none was saved).
    QString savedCode() const { return m_savedCode; }

    QComboBox* RzComboBox1 = nullptr;  // 项目名称 (a list, no typing)
    QPushButton* RzBitBtn3 = nullptr;  // 更多
    QLineEdit* RzEdit1 = nullptr;      // 项目金额
    QComboBox* RzComboBox2 = nullptr;  // 经 手 人
    QLineEdit* RzEdit2 = nullptr;      // 备注信息
    QPushButton* RzBitBtn1 = nullptr;  // 确定
    QPushButton* RzBitBtn2 = nullptr;  // 取消

public slots:
    // 确定: checks and saves the entry, then closes the window. False when refused or failed.
    bool RzBitBtn1Click();
    // 更多: the dictionary of the item names, then the item list again.
    void RzBitBtn3Click();
    // Refills the item list from the dictionary, keeping the chosen item when it is still there.
    void LoadItems();

protected:
    CashEntryForm(bool expense, QWidget* parent);
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    bool m_expense;
    QString m_savedCode;
};
