#pragma once
// "项目添加": quantity, unit and price of the line being added at the pricing screen.
// On "确定" it fills the session's ChargeLineDraft and sets DialogResultFlag.

#include "model/ChargeLines.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFsfxmtj : public QDialog {
    Q_OBJECT
public:
    // `item` as the add has just read it: its base unit and list price head the unit list.
    TFsfxmtj(const pricing::Item& item, bool unitsEnabled, QWidget* parent = nullptr);

    // "确定": checks quantity and price, fills ChargeLineDraft, closes. False when refused.
    bool Confirm();
    // "取消".
    void Cancel();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void unitChosen(int index);

    QList<pricing::SaleUnit> m_units;
    QLabel* labbm = nullptr;      // the item code (hidden)
    QLabel* labmc = nullptr;      // the item name
    QLineEdit* RzEdit1 = nullptr; // quantity
    QComboBox* RzComboBox1 = nullptr;
    QLineEdit* RzEdit2 = nullptr; // price
    QPushButton* RzBitBtn1 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;
};
