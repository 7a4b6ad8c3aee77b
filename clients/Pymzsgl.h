#pragma once
// "疫苗注射管理": finds an owner and a pet, lists the pet's vaccinations and starts a new one
// in the vaccination editor.

#include <QDialog>

class ListGridProxy;
class PetOwnerSearch;
class QPushButton;
class QSqlQueryModel;
class QTableView;

class TFymzsgl : public QDialog {
    Q_OBJECT
public:
    explicit TFymzsgl(QWidget* parent = nullptr);

    // The pet's vaccinations, newest first.
    void LoadVaccinations(const QString& clientId, const QString& petName);
    // "开始疫苗注射".
    void RzBitBtn1Click();
    // "修改选择信息": the editor on the list's current vaccination.
    void RzBitBtn2Click();

    QSqlQueryModel* ListModel() const { return m_list; }

    PetOwnerSearch* Search = nullptr;
    QTableView* DBGridEh1 = nullptr;      // vaccinations
    QPushButton* RzBitBtn1 = nullptr;     // 开始疫苗注射
    QPushButton* RzBitBtn2 = nullptr;     // 修改选择信息 (hidden)
    QPushButton* RzBitBtn3 = nullptr;     // 删除选择信息 (hidden)
    QPushButton* RzBitBtn4 = nullptr;     // 预付款充值 (hidden)

private:
    void openEditor(const QString& vaccinationId);

    QSqlQueryModel* m_list = nullptr;
    ListGridProxy* m_proxy = nullptr;
};
