#pragma once
// "药品资料批量导入": adds items from one worksheet of an Excel workbook (ItemImport), with a code
// prefix and a category for every row; the template's help files open from a menu.

#include "storeroom/ImportWindow.h"
#include "storeroom/ItemImport.h"

#include <QList>

class QToolButton;

class TFpldr : public ImportWindow {
    Q_OBJECT
public:
    explicit TFpldr(QWidget* parent = nullptr);

    // Controls, named as the window's designer names them (the workbook, sheet, status and
    // buttons come with ImportWindow; RzBitBtn3 is 选择导入的Excel).
    QComboBox* RzComboBox1 = nullptr;    // category
    QComboBox* RzComboBox2 = nullptr;    // code prefix
    QToolButton* TemplateButton = nullptr; // Excel模板浏览: 模板说明, 模板事例

    // The category code of the chosen list entry; empty when the text names no entry.
    QString SelectedKindCode() const;

public slots:
    void RzBitBtn1Click();               // import
    void OpenTemplateHelp();             // 模板说明
    void OpenTemplateSample();           // 模板事例

private:
    void buildForm();
    void focusField(ItemImport::Field field);

    QList<ItemImport::Category> m_kinds;
};
