#pragma once
// "系统锁屏": covers the program until the logged-in operator types the password again. It
// cannot be closed (close box, Esc, system keys) before it is unlocked, nor minimised.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TFxtsp : public QDialog {
    Q_OBJECT
public:
    explicit TFxtsp(QWidget* parent = nullptr);

    QLabel* RzLabel4 = nullptr;       // 口腔管理系统
    QLabel* Image1 = nullptr;         // the two pictures the timer shows in turn
    QLabel* Image3 = nullptr;
    QLineEdit* RzEdit1 = nullptr;     // 密码
    QPushButton* RzBitBtn1 = nullptr; // 解锁
    QTimer* Timer1 = nullptr;

    bool Unlocked() const { return m_unlocked; }

public slots:
    void RzBitBtn1Click();
    void Timer1Timer();
    void reject() override;
    void done(int r) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void refuse(const QString& text);
    bool m_unlocked = false;
};
