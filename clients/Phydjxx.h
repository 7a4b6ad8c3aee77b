#pragma once
// "客户类别信息设置": adds client levels (code, name, stored-value ratio). The window stays open
// for the next level after each save and tells its opener through saved().

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFhydjxx : public QDialog {
    Q_OBJECT
public:
    explicit TFhydjxx(QWidget* parent = nullptr);

    // "确认": true when the level was added.
    bool Confirm();

signals:
    // After every save attempt: the level tree should be read again.
    void saved();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void proposeCode();

    QLineEdit* RzEdit2 = nullptr;  // code
    QLineEdit* djmc_ed = nullptr;  // name
    QLineEdit* RzEdit1 = nullptr;  // stored-value ratio
    QPushButton* RzBitBtn1 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;
};
