#pragma once
// "供货商设置": the supplier list with search, add, change, delete and export.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QSqlQueryModel;
class QTableView;

class TFwldw : public QDialog {
    Q_OBJECT
public:
    explicit TFwldw(QWidget* parent = nullptr);

    // Runs the search of the search box again and selects the supplier with that code when given.
    void Reload(const QString& positionCode = QString());
    QString CurrentCode() const;
    QString CurrentName() const;
    QSqlQueryModel* Model() const { return m_model; }

    QLineEdit* RzEdit1 = nullptr;       // "供货商检索："
    QTableView* DBGridEh1 = nullptr;
    QPushButton* RzBitBtn6 = nullptr;   // "修改供货商信息"
    QPushButton* RzBitBtn2 = nullptr;   // "添加供货商"
    QPushButton* RzBitBtn1 = nullptr;   // "删除供货商信息"
    QPushButton* RzBitBtn9 = nullptr;   // "导出供货商信息"

public slots:
    void RzBitBtn2Click();
    void RzBitBtn6Click();
    void RzBitBtn1Click();
    void RzBitBtn9Click();

private:
    void openEditor(const QString& editCode);
    void showAll(const QString& positionCode);

    QSqlQueryModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
};
