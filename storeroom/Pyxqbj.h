#pragma once
// "有效期报警": the batches of this computer's warehouse that expire within a number of days.

#include <QDialog>

class QPushButton;
class QSpinBox;
class QSqlQueryModel;
class QTableView;

class TFyxqbj : public QDialog {
    Q_OBJECT
public:
    explicit TFyxqbj(QWidget* parent = nullptr);

    QSpinBox* RzSpinEdit5 = nullptr;    // days, 0 to 100000
    QPushButton* RzBitBtn1 = nullptr;   // "查询"
    QPushButton* RzBitBtn2 = nullptr;   // "导出"
    QTableView* DBGridEh6 = nullptr;

    QSqlQueryModel* list() const { return m_model; }

public slots:
    void RzBitBtn1Click();
    void RzBitBtn2Click();

private:
    QSqlQueryModel* m_model = nullptr;
};
