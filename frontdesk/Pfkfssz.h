#pragma once
// "付款方式设置": the payment methods in checkout order; add, change, delete.

#include "frontdesk/PfkfsMethods.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

class TFfkfssz : public QDialog {
    Q_OBJECT
public:
    explicit TFfkfssz(QWidget* parent = nullptr);

    QTableWidget* DBGridEh2 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;   // 添加
    QPushButton* RzBitBtn6 = nullptr;   // 修改
    QPushButton* RzBitBtn9 = nullptr;   // 删除
    QPushButton* RzBitBtn1 = nullptr;   // 刷新
    QPushButton* RzBitBtn3 = nullptr;   // 退出

    // The code of the method in the current row (empty when none).
    QString CurrentCode() const;
    void Refresh(const QString& locateCode = QString());

public slots:
    void RzBitBtn2Click();
    void RzBitBtn6Click();
    void RzBitBtn9Click();

private:
    QList<payments::Method> m_rows;
};
