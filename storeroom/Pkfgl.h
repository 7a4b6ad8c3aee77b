#pragma once
// "库房管理": the storeroom's entry, one button per window, each enabled by one right of the
// logged-in operator as the rights stand when the hub opens.

#include <QDialog>

class QPushButton;

class TFkfgl : public QDialog {
    Q_OBJECT
public:
    explicit TFkfgl(QWidget* parent = nullptr);

    // Documents.
    QPushButton* RzBitBtn5 = nullptr;    // "库房进货"      KF_JH
    QPushButton* RzBitBtn3 = nullptr;    // "库房报损"      KF_BS
    QPushButton* RzBitBtn2 = nullptr;    // "库房盘点"      KF_PD
    QPushButton* RzBitBtn1 = nullptr;    // "库房调拨"      KF_DB
    QPushButton* RzBitBtn15 = nullptr;   // "库房领用"      KF_LY
    // Stock views.
    QPushButton* RzBitBtn6 = nullptr;    // "库存报警"      KF_KCBJ
    QPushButton* RzBitBtn8 = nullptr;    // "当前库存"      KF_KC
    QPushButton* RzBitBtn7 = nullptr;    // "有效期报警"    KF_YXQ
    // Queries.
    QPushButton* RzBitBtn11 = nullptr;   // "进货查询"      KF_JHCX
    QPushButton* RzBitBtn12 = nullptr;   // "报损查询"      KF_BSCX
    QPushButton* RzBitBtn13 = nullptr;   // "盘点查询"      KF_PDCX
    QPushButton* RzBitBtn14 = nullptr;   // "调拨查询"      KF_DBCX
    QPushButton* RzBitBtn16 = nullptr;   // "领用查询"      KF_LYCX
    // Settings.
    QPushButton* RzBitBtn10 = nullptr;   // "分库设置"      KF_CK
    QPushButton* RzBitBtn4 = nullptr;    // "供货商设置"    KF_GHS
    QPushButton* RzBitBtn9 = nullptr;    // "项目资料设置"  JC_XMZL
    QPushButton* RzBitBtn17 = nullptr;   // "库存平衡表": never shown, opens nothing

    // The window class each button opens.
    static QString WindowOf(const QString& buttonName);
    // The right that enables a button.
    static QString RightOf(const QString& buttonName);

public slots:
    void FormCreate();   // enables each button by its right
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn3Click();
    void RzBitBtn4Click();
    void RzBitBtn5Click();
    void RzBitBtn6Click();
    void RzBitBtn7Click();
    void RzBitBtn8Click();
    void RzBitBtn9Click();
    void RzBitBtn10Click();
    void RzBitBtn11Click();
    void RzBitBtn12Click();
    void RzBitBtn13Click();
    void RzBitBtn14Click();
    void RzBitBtn15Click();
    void RzBitBtn16Click();

private:
    void open(const QString& buttonName);
};
