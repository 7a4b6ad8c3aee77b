#pragma once
// "备注": asks for the note that ends reminders and hands it back to its caller.

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

class TFzdzfbj : public QDialog {
    Q_OBJECT
public:
    // `note` receives the trimmed note on "确定" and an empty text on "取消" or closing.
    explicit TFzdzfbj(QWidget* parent, QString* note);

    QPlainTextEdit* RzMemo1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr;   // 确定
    QPushButton* RzBitBtn2 = nullptr;   // 取消

public slots:
    void RzBitBtn1Click();
    void RzBitBtn2Click();

private:
    QString* m_note;
};
