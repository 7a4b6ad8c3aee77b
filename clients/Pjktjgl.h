#pragma once
// "健康体检管理": the owner search of the vaccination desk; new entries go to the vaccination
// editor. Its list shows the shared item search; printing, export, deleting and the date range
// do nothing yet.

#include <QDialog>

class ListGridProxy;
class PetOwnerSearch;
class QDateEdit;
class QPushButton;
class QTableView;

class TFjktjgl : public QDialog {
    Q_OBJECT
public:
    explicit TFjktjgl(QWidget* parent = nullptr);

    // "新增体检信息".
    void RzBitBtn1Click();
    // "修改体检信息": the same check; the list holds no vaccination to change.
    void RzBitBtn2Click();

    PetOwnerSearch* Search = nullptr;
    QTableView* DBGridEh1 = nullptr;      // Fdm->ADOQcpxm
    QPushButton* RzBitBtn1 = nullptr;     // 新增体检信息
    QPushButton* RzBitBtn2 = nullptr;     // 修改体检信息
    QPushButton* RzBitBtn3 = nullptr;     // 删除体检信息
    QPushButton* RzBitBtn4 = nullptr;     // 打印
    QPushButton* RzBitBtn6 = nullptr;     // 导出
    QDateEdit* RzDateTimeEdit1 = nullptr;
    QDateEdit* RzDateTimeEdit2 = nullptr;

private:
    bool patientChosen();

    ListGridProxy* m_proxy = nullptr;
};
