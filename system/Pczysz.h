#pragma once
// "操作员设置": the operator list with the chosen operator's rights shown read-only; add,
// change and delete operators. The discount plans an operator may grant have their own tab and
// buttons, kept hidden in this build (they have no effect on pricing).

#include "core/Operators.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

class QCheckBox;
class QPushButton;
class QTabWidget;
class QTableWidget;

class TFczysz : public QDialog {
    Q_OBJECT
public:
    explicit TFczysz(QWidget* parent = nullptr);

    QTableWidget* DBGridEh1 = nullptr;      // operators
    QTabWidget* RzPageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;           // 操作员权限
    QWidget* TabSheet2 = nullptr;           // 折扣方案分配 (hidden)
    QHash<QString, QCheckBox*> Boxes;       // read-only rights of the current row, by column
    QTableWidget* DBGridEh2 = nullptr;      // discount plans of the current operator
    QPushButton* RzBitBtn3 = nullptr;       // 添加操作员
    QPushButton* RzBitBtn6 = nullptr;       // 修改操作员信息
    QPushButton* RzBitBtn9 = nullptr;       // 删除操作员
    QPushButton* RzBitBtn7 = nullptr;       // 添加折扣权限 (hidden)
    QPushButton* RzBitBtn1 = nullptr;       // 删除折扣权限 (hidden)
    QPushButton* btnExit = nullptr;         // 退出

    // The operator of the current row (empty when the list is empty).
    QString CurrentCode() const;
    QString CurrentName() const;
    // Reloads the list and makes the operator with that code current (the first row when absent).
    void Refresh(const QString& locateCode = QString());
    // Fills the plan grid with the plans the operator holds.
    void LoadOperatorDiscountPlans(const QString& code);

public slots:
    void RzBitBtn3Click();
    void RzBitBtn6Click();
    void RzBitBtn9Click();
    void RzBitBtn7Click();
    void RzBitBtn1Click();

private:
    void showCurrent();
    // Whether the operator at the desk manages operators; says so when not.
    bool mayManage() const;
    // The current row's operator when the desk may change it, else empty (said why): the
    // system default operator refused with `systemDefaultRefusal` when one is given.
    QString managedCode(const QString& systemDefaultRefusal = QString()) const;
    QList<operators::Operator> m_rows;
};
