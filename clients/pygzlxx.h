#pragma once
// "员工资料信息": adds a staff member (code box enabled; the window stays open for the next
// one) or changes one (code box disabled; the window closes after the save).

#include <QDialog>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFygzlxx : public QDialog {
    Q_OBJECT
public:
    // code empty: add mode; otherwise that staff member is changed.
    explicit TFygzlxx(QWidget* parent = nullptr, const QString& code = QString());

    void FormShow();
    void RzBitBtn1Click();       // "保存"
    void ChooseAddress();        // "选择"
    void MoreEducation();        // "更多"
    void FillEducation();
    bool IsAdding() const;
    // The position codes parallel to the position box's items.
    const QStringList& PositionCodes() const { return m_positionCodes; }

    QLineEdit* RzEdit1 = nullptr;          // 工号
    QLineEdit* RzEdit2 = nullptr;          // 姓名
    QComboBox* RzComboBox1 = nullptr;      // 职务级别
    QDateEdit* RzDateTimeEdit1 = nullptr;  // 出生日期 (the minimum date shows empty)
    QComboBox* RzComboBox2 = nullptr;      // 性别
    QLineEdit* RzEdit3 = nullptr;          // 联系地址
    QLineEdit* RzEdit4 = nullptr;          // 手机
    QLineEdit* RzEdit5 = nullptr;          // 固定电话
    QComboBox* RzComboBox3 = nullptr;      // 学历
    QLineEdit* RzEdit6 = nullptr;          // 拼音码
    QComboBox* RzComboBox4 = nullptr;      // 当前状态
    QPlainTextEdit* RzMemo1 = nullptr;     // 备注
    QPushButton* RzBitBtn1 = nullptr;      // 保存
    QPushButton* RzBitBtn2 = nullptr;      // 关闭

signals:
    // A staff member was saved (its code); the list reopens on it.
    void saved(const QString& code);

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    QDate birth() const;
    void setBirth(const QDate& d);

    QString m_code;
    QString m_proposed;   // the code last proposed in the code box, drawn when saved with it
    QStringList m_positionCodes;
};
