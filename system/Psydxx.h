#pragma once
// "收银点信息": code and name of one station, to add stations one after another or to rename one.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFsydxx : public QDialog {
    Q_OBJECT
public:
    // An empty code: add mode (the code box gets the next free code); otherwise rename mode
    // for that station (the code box is disabled).
    explicit TFsydxx(QWidget* parent = nullptr, const QString& renameCode = QString());

    // The code of the last station saved here (empty when none was).
    QString SavedCode;

    QLineEdit* RzEdit1 = nullptr;   // 收银点编码
    QLineEdit* RzEdit4 = nullptr;   // 收银点名称
    QPushButton* RzBitBtn3 = nullptr;   // 确认[F2]
    QPushButton* RzBitBtn1 = nullptr;   // 取消[Esc]

public slots:
    void RzBitBtn3Click();

signals:
    // After each save, while the window may stay open for the next station: the list behind
    // reopens at once.
    void saved(const QString& code);

private:
    bool m_rename = false;
};
