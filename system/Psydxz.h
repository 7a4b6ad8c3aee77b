#pragma once
// "本机站点选择": the station this computer works as. Saving writes [sydbm] sydbm and ends the
// program, since the station is read once, when the main window is shown.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;

class TFsydxz : public QDialog {
    Q_OBJECT
public:
    explicit TFsydxz(QWidget* parent = nullptr);

    QComboBox* RzComboBox1 = nullptr;   // 本机所在站点
    QPushButton* RzBitBtn1 = nullptr;   // 保存
    QPushButton* RzBitBtn2 = nullptr;   // 退出
    QStringList StationCodes;           // parallel to the items of RzComboBox1

public slots:
    void RzBitBtn1Click();
};
