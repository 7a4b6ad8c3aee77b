#pragma once
// "住院管理": the hospital stays in the clinic and those discharged, with admission, change,
// delete and discharge. Its twin "宠物寄养" (TFcwjy) is the same window on the boarding register.

#include "frontdesk/Stays.h"

#include <QDialog>

class ListGridProxy;
class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTabWidget;
class QTableView;

class TFzygl : public QDialog {
    Q_OBJECT
public:
    explicit TFzygl(QWidget* parent = nullptr, stays::Kind kind = stays::Kind::Stay);

    stays::Kind Kind() const { return m_kind; }

    QCheckBox* RzCheckBox1 = nullptr;            // 入院日期从 / 寄养日期从
    QDateTimeEdit* RzDateTimePicker1 = nullptr;
    QDateTimeEdit* RzDateTimePicker2 = nullptr;  // 截止到 (read by no step)
    QLineEdit* RzEdit2 = nullptr;                // 宠物主人
    QLineEdit* RzEdit1 = nullptr;                // 宠物名
    QPushButton* RzBitBtn4 = nullptr;            // 查找
    QTabWidget* RzPageControl1 = nullptr;
    QTableView* DBGridEh1 = nullptr;             // not discharged
    QTableView* DBGridEh2 = nullptr;             // discharged
    QPushButton* RzBitBtn1 = nullptr;            // 入院登记
    QPushButton* RzBitBtn2 = nullptr;            // 修改入院登记
    QPushButton* RzBitBtn3 = nullptr;            // 删除入院登记
    QPushButton* RzBitBtn5 = nullptr;            // 登记出院

    // The id of the first grid's current row (0 when it has none).
    int CurrentId() const;
    // Makes a row of the first grid current; false when it is not listed.
    bool SelectId(int id);

public slots:
    void RzBitBtn4Click();
    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn3Click();
    void RzBitBtn5Click();

private:
    stays::Kind m_kind;
    QSqlQueryModel* m_current = nullptr;
    QSqlQueryModel* m_left = nullptr;
    ListGridProxy* m_currentProxy = nullptr;
    ListGridProxy* m_leftProxy = nullptr;
};
