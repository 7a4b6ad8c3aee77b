#pragma once
// "库房设置": the list of warehouses with add, rename and delete.

#include <QDialog>

class QPushButton;
class QSortFilterProxyModel;
class QSqlQueryModel;
class QTableView;

class TFkfsz : public QDialog {
    Q_OBJECT
public:
    explicit TFkfsz(QWidget* parent = nullptr);

    // Reloads the list and selects the warehouse with that code when given.
    void Reload(const QString& positionCode = QString());
    QString CurrentCode() const;
    QString CurrentName() const;

    QTableView* DBGridEh1 = nullptr;
    QPushButton* RzBitBtn6 = nullptr;   // "修改库房名称"
    QPushButton* RzBitBtn2 = nullptr;   // "添加新库房"
    QPushButton* RzBitBtn1 = nullptr;   // "删除库房信息"

public slots:
    void RzBitBtn2Click();
    void RzBitBtn6Click();
    void RzBitBtn1Click();

private:
    void openEditor(const QString& editCode);

    QSqlQueryModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
};
