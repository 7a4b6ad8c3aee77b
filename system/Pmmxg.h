#pragma once
// "修改当前操作员登陆密码": replaces an operator's password after the old one is given. The
// code comes from the session (the login puts the code typed there before it opens this window).

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFmmxg : public QDialog {
    Q_OBJECT
public:
    explicit TFmmxg(QWidget* parent = nullptr);

    QLineEdit* RzEdit1 = nullptr;   // 用户工号 (disabled)
    QLineEdit* RzEdit2 = nullptr;   // 旧 密 码
    QLineEdit* RzEdit3 = nullptr;   // 新 密 码
    QLineEdit* RzEdit4 = nullptr;   // 确认密码
    QPushButton* RzBitBtn1 = nullptr;   // 确认
    QPushButton* RzBitBtn2 = nullptr;   // 放弃

public slots:
    void RzBitBtn1Click();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
};
