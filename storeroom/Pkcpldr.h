#pragma once
// "库存批量导入": loads the opening stock of existing items from one worksheet into the default
// warehouse (StockImport), matching the rows to items by code or by name.

#include "storeroom/ImportWindow.h"
#include "storeroom/StockImport.h"

class QRadioButton;

class TFkcpldr : public ImportWindow {
    Q_OBJECT
public:
    explicit TFkcpldr(QWidget* parent = nullptr);

    // Controls, named as the window's designer names them (the workbook, sheet, status and
    // buttons come with ImportWindow; RzBitBtn3 is 选择文件).
    QRadioButton* RzRadioButton1 = nullptr;  // 通过药品编号匹配
    QRadioButton* RzRadioButton2 = nullptr;  // 通过药品名称匹配

public slots:
    void RzBitBtn1Click();                   // import

private:
    void buildForm();
};
