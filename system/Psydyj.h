#pragma once
// "打印机选择": this computer's printers for receipts, top-up slips and prescriptions, kept in
// its settings file.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;

class TFsydyj : public QDialog {
    Q_OBJECT
public:
    // printers: the names to offer (default: the installed queues).
    explicit TFsydyj(QWidget* parent = nullptr, const QStringList* printers = nullptr);

    QComboBox* RzComboBox1 = nullptr;   // 本机结账收费打印机 [sydPrint]
    QComboBox* RzComboBox2 = nullptr;   // 本机充值单打印机 [syyjPrint]
    QComboBox* RzComboBox3 = nullptr;   // 本机处方打印机 [syCFrint]
    QPushButton* RzBitBtn1 = nullptr;   // 保存并关闭

public slots:
    void RzBitBtn1Click();
};
