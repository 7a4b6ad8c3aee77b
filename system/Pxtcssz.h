#pragma once
// "系统参数设置": the parameters every workstation shares (table xtcs) and this computer's
// warehouse and reminder switches (settings file). Saving this computer's settings ends the
// program, since the main window reads them only at start.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class QSqlQueryModel;
class QTabWidget;
class QTableView;

class TFxtcssz : public QDialog {
    Q_OBJECT
public:
    explicit TFxtcssz(QWidget* parent = nullptr);

    // Tab pages, by index: 0 "前台收费设置", 1 "住院管理设置" (hidden), 2 "寄养管理设置" (hidden),
    // 3 "病历/处方设置", 4 "库房设置", 5 "本机提醒设置".
    QTabWidget* RzPageControl1 = nullptr;

    // 前台收费设置
    QCheckBox* RzCheckBox6 = nullptr;    // 应收金额保留到元
    QCheckBox* RzCheckBox7 = nullptr;    // 应收金额保留到角
    QCheckBox* RzCheckBox8 = nullptr;    // 四舍五入
    QCheckBox* RzCheckBox9 = nullptr;    // 直接舍去
    QCheckBox* RzCheckBox10 = nullptr;   // 进一法
    QCheckBox* RzCheckBox1 = nullptr;    // 加单不允许更改销售价
    QSpinBox* RzSpinEdit1 = nullptr;     // n 元积一分
    QPushButton* RzBitBtn12 = nullptr;   // 保存

    // 住院管理设置 (hidden)
    QTableView* DBGridEh1 = nullptr;
    QSqlQueryModel* StayStandards = nullptr;
    QPushButton* RzBitBtn7 = nullptr;    // 增加收费标准
    QPushButton* RzBitBtn9 = nullptr;    // 修改收费标准
    QPushButton* RzBitBtn8 = nullptr;    // 删除收费标准
    QCheckBox* RzCheckBox20 = nullptr;   // 入院当天参与计费
    QCheckBox* RzCheckBox21 = nullptr;   // 出院当天参与计费

    // 寄养管理设置 (hidden)
    QTableView* DBGridEh2 = nullptr;
    QSqlQueryModel* BoardingStandards = nullptr;
    QPushButton* RzBitBtn10 = nullptr;   // 增加收费标准
    QPushButton* RzBitBtn13 = nullptr;   // 修改收费标准
    QPushButton* RzBitBtn11 = nullptr;   // 删除收费标准
    QCheckBox* RzCheckBox22 = nullptr;   // 结账后不直接进行寄养结具操作
    QPushButton* RzBitBtn6 = nullptr;    // 保存

    // 病历/处方设置
    QCheckBox* RzCheckBox2 = nullptr;    // 处方上不显示金额
    QCheckBox* RzCheckBox3 = nullptr;    // 处方窗口不能收费
    QCheckBox* RzCheckBox4 = nullptr;    // 处方保存后不允许打印
    QCheckBox* RzCheckBox5 = nullptr;    // 处方保存后直接打印处方
    QPushButton* RzBitBtn2 = nullptr;    // 保存

    // 库房设置
    QComboBox* RzComboBox1 = nullptr;    // 本机使用仓库
    QCheckBox* RzCheckBox11 = nullptr;   // 启用库房管理 (hidden)
    QPushButton* RzBitBtn3 = nullptr;    // 保存

    // 本机提醒设置
    QSpinBox* RzSpinEdit2 = nullptr;     // 有效期到期提前 n 天提醒
    QCheckBox* RzCheckBox12 = nullptr;   // 库存报警
    QCheckBox* RzCheckBox13 = nullptr;   // 疫苗提醒 (hidden)
    QCheckBox* RzCheckBox14 = nullptr;   // 预约提醒 (hidden)
    QCheckBox* RzCheckBox15 = nullptr;   // 美容提醒 (hidden)
    QCheckBox* RzCheckBox16 = nullptr;   // 体检提醒 (hidden)
    QCheckBox* RzCheckBox17 = nullptr;   // 寄养到期提醒 (hidden)
    QCheckBox* RzCheckBox18 = nullptr;   // 住院到期提醒 (hidden)
    QCheckBox* RzCheckBox19 = nullptr;   // 通知公告 (hidden)
    QPushButton* RzBitBtn5 = nullptr;    // 保存设置

    void FormCreate();
    void FormShow();
    // Reloads the fee standards of a hidden tab (1 stays, 2 boarding); other pages: nothing.
    void LoadFeeStandards(int page);

public slots:
    void RzBitBtn12Click();   // front desk
    void RzBitBtn2Click();    // prescriptions
    void RzBitBtn3Click();    // warehouse, then the program ends
    void RzBitBtn5Click();    // reminders, then the program ends
    void RzBitBtn6Click();    // boarding
    void RzBitBtn9Click();    // change a stay standard (also a double click on its row)
    void RzBitBtn8Click();    // delete a stay standard
    void RzBitBtn13Click();   // change a boarding standard (also a double click on its row)
    void RzBitBtn11Click();   // delete a boarding standard
    void RzPageControl1Change(int page);

private:
    bool allowed();
    // Opens the editor on the standard of the grid's current row, then reloads the grid.
    void editFee(QTableView* view, QSqlQueryModel* model, const QString& column, const QString& editor, int page);
    QWidget* buildFrontDesk();
    QWidget* buildStays();
    QWidget* buildBoarding();
    QWidget* buildPrescription();
    QWidget* buildStoreroom();
    QWidget* buildReminders();
};
