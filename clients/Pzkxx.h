#pragma once
// "项目折扣维护": sets one level's rule for one item or for every item of one category branch,
// a discount ratio or a member price.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFzkxx : public QDialog {
    Q_OBJECT
public:
    TFzkxx(const QString& levelName, const QString& levelCode, const QString& targetName,
           const QString& targetCode, bool category, QWidget* parent = nullptr);

    // "确认[F2]": true when the rule was saved (the window then closes).
    bool Confirm();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    QLabel* RzLabel1 = nullptr;
    QLineEdit* RzEdit2 = nullptr;   // level name
    QLabel* labzkbm = nullptr;      // level code
    QLabel* RzLabel5 = nullptr;
    QLineEdit* RzEdit1 = nullptr;   // item or category name
    QLabel* xmlbbm = nullptr;       // item or category code
    QLabel* lbbm = nullptr;         // "0" item, "1" category
    QRadioButton* RzRadioButton1 = nullptr;
    QLineEdit* RzEdit3 = nullptr;   // ratio
    QRadioButton* RzRadioButton2 = nullptr;
    QLineEdit* RzEdit4 = nullptr;   // member price
    QPushButton* RzBitBtn1 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;
};
