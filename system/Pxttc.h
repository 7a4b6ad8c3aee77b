#pragma once
// The exit dialog: back up and exit, exit, or stay. Its choice is left in
// Sess().DialogResultFlag (true: the program ends).

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFxttc : public QDialog {
    Q_OBJECT
public:
    explicit TFxttc(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;        // the backup folder, read-only
    QPushButton* RzBitBtn1 = nullptr;  // "备份退出[F3]"
    QPushButton* RzBitBtn2 = nullptr;  // "直接退出[F4]"
    QPushButton* RzBitBtn3 = nullptr;  // "放弃"

public slots:
    void FormShow();
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn3Click();

protected:
    void showEvent(QShowEvent* e) override;
};
