#pragma once
// "药品资料批量导入": adds items from one worksheet of an Excel workbook (ItemImport), with a code
// prefix and a category for every row; the template's help files open from a menu.

#include "storeroom/ItemImport.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

class TFpldr : public QDialog {
    Q_OBJECT
public:
    explicit TFpldr(QWidget* parent = nullptr);

    // Controls, named as the window's designer names them.
    QLineEdit* excel = nullptr;          // Excel文件：
    QPushButton* RzBitBtn3 = nullptr;    // 选择导入的Excel
    QComboBox* RzEdit2 = nullptr;        // sheet
    QComboBox* RzComboBox1 = nullptr;    // category
    QComboBox* RzComboBox2 = nullptr;    // code prefix
    QPushButton* RzBitBtn1 = nullptr;    // 确定
    QPushButton* RzBitBtn2 = nullptr;    // 关闭
    QToolButton* TemplateButton = nullptr; // Excel模板浏览: 模板说明, 模板事例
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* RzURLLabel1 = nullptr;       // status; a click opens the run's error list

    // The category code of the chosen list entry; empty when the text names no entry.
    QString SelectedKindCode() const;
    // The error list the last run wrote (empty: none).
    QString LastErrorFile() const { return m_errorFile; }

public slots:
    void RzBitBtn3Click();               // choose the workbook and list its sheets
    void RzBitBtn1Click();               // import
    void OpenTemplateHelp();             // 模板说明
    void OpenTemplateSample();           // 模板事例
    void RzURLLabel1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void focusField(ItemImport::Field field);

    QList<ItemImport::Category> m_kinds;
    QString m_errorFile;
};
