#pragma once
// "疫苗注射信息": records one vaccination of the chosen pet, leaves its pending charge line,
// optionally sets a reminder for the next dose and offers to charge at once.

#include <QDialog>
#include <QString>

class ListGridProxy;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

class TFymzsxx : public QDialog {
    Q_OBJECT
public:
    explicit TFymzsxx(QWidget* parent = nullptr);
    ~TFymzsxx() override;

    // Empty: a new vaccination; else the stored vaccination to change, shown in the fields.
    void SetVaccinationId(const QString& id);
    QString VaccinationId() const { return m_id; }

    // Typing in (or a double-click on) the vaccine field: the vaccine list below it.
    void SearchVaccines();
    // Enter in the vaccine field: the only vaccine listed, or into the list.
    void VaccineEnter();
    // "确定" (Enter or a double-click in the list): the current vaccine into the field.
    void TakeVaccine();
    // "保存".
    void RzBitBtn1Click();

    QLabel* labxm = nullptr;                  // owner name, set by the opener
    QLabel* labcw = nullptr;                  // pet name, set by the opener
    QLabel* labbm = nullptr;                  // chosen vaccine code (hidden)
    QLabel* labdw = nullptr;                  // its unit (hidden)
    QLineEdit* RzEdit1 = nullptr;             // 疫苗名称
    QLineEdit* RzEdit2 = nullptr;             // 疫苗数量
    QComboBox* RzComboBox1 = nullptr;         // 开方医师
    QComboBox* RzComboBox2 = nullptr;         // 执行护士
    QPlainTextEdit* RzMemo1 = nullptr;        // 备注
    QDateTimeEdit* RzDateTimeEdit1 = nullptr; // 下次提醒
    QPlainTextEdit* RzMemo2 = nullptr;        // 提醒内容
    QPushButton* RzBitBtn1 = nullptr;         // 保存
    QPushButton* RzBitBtn2 = nullptr;         // 关闭
    QWidget* xmpanel = nullptr;               // vaccine list panel
    QTableView* DBGridEh1 = nullptr;          // vaccines (Fdm->ADOQcpxm)
    QPushButton* RzBitBtn3 = nullptr;         // 确定
    QPushButton* RzBitBtn4 = nullptr;         // 取消

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void fillStaff();
    void selectCode(QComboBox* box, const QStringList& codes, const QString& code);

    QString m_id;
    QString m_clientId;       // the client of a stored vaccination
    bool m_taking = false;
    ListGridProxy* m_itemProxy = nullptr;
};
