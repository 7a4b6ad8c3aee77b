#pragma once
// "库存批量导入": loads the opening stock of existing items from one worksheet into the default
// warehouse (StockImport), matching the rows to items by code or by name.

#include "storeroom/StockImport.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class TFkcpldr : public QDialog {
    Q_OBJECT
public:
    explicit TFkcpldr(QWidget* parent = nullptr);

    // Controls, named as the window's designer names them.
    QLineEdit* excel = nullptr;              // Excel文件：
    QPushButton* RzBitBtn3 = nullptr;        // 选择文件
    QComboBox* RzEdit2 = nullptr;            // sheet
    QRadioButton* RzRadioButton1 = nullptr;  // 通过药品编号匹配
    QRadioButton* RzRadioButton2 = nullptr;  // 通过药品名称匹配
    QPushButton* RzBitBtn1 = nullptr;        // 确定
    QPushButton* RzBitBtn2 = nullptr;        // 关闭
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* RzURLLabel1 = nullptr;           // status; a click opens the run's error list

    QString LastErrorFile() const { return m_errorFile; }

public slots:
    void RzBitBtn3Click();                   // choose the workbook and list its sheets
    void RzBitBtn1Click();                   // import
    void RzURLLabel1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();

    QString m_errorFile;
};
