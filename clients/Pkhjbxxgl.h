#pragma once
// TFkhjbxxgl, "客户基本信息": the client list with its search, the client actions (add, change,
// delete, top-ups, points, counts) and, for the client in the current row, the history of
// clinical records as a tree with the chosen record shown in an embedded report "历史病历".
// In client-only mode ("客户管理") every record function is hidden.

#include "platform/report/Report.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class ListGridProxy;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QSqlQueryModel;
namespace db {
class KeysetModel;
}
class QStackedWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

class TFkhjbxxgl : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Records, ClientOnly };

    explicit TFkhjbxxgl(QWidget* parent = nullptr, Mode mode = Mode::Records);
    ~TFkhjbxxgl() override;

    Mode mode() const { return m_mode; }

    // Search controls.
    QComboBox* RzComboBox1 = nullptr;        // field group of the keyword
    QLineEdit* RzEdit2 = nullptr;            // keyword
    QComboBox* RzComboBox2 = nullptr;        // level filter, "所有类别" first
    QCheckBox* RzCheckBox1 = nullptr;        // 登记日期从
    QDateEdit* RzDateTimePicker1 = nullptr;  // first day
    QDateEdit* RzDateTimePicker2 = nullptr;  // last day
    QPushButton* RzBitBtn4 = nullptr;        // 查找
    // Client actions.
    QPushButton* RzBitBtn1 = nullptr;        // 新增客户信息
    QPushButton* RzBitBtn2 = nullptr;        // 修改客户信息
    QPushButton* RzBitBtn3 = nullptr;        // 删除客户信息
    QPushButton* RzBitBtn5 = nullptr;        // 预付款充值
    QPushButton* RzBitBtn6 = nullptr;        // 积分冲减
    QPushButton* RzBitBtn10 = nullptr;       // 计次充值
    // Record actions.
    QPushButton* RzBitBtn7 = nullptr;        // 追加病历/处方
    QPushButton* RzBitBtn8 = nullptr;        // 修改病历/处方 (not visible)
    QPushButton* RzBitBtn9 = nullptr;        // 撤销病历/处方
    QPushButton* RzBitBtn11 = nullptr;       // 打印
    QTableView* DBGridEh1 = nullptr;
    QLabel* labCount = nullptr;              // "共0人"
    QSplitter* RzSplitter1 = nullptr;
    QWidget* RzSizePanel2 = nullptr;         // history panel
    QWidget* pan_Khxx = nullptr;             // record buttons
    QTreeWidget* RzTreeView1 = nullptr;
    QStackedWidget* frxPreview1 = nullptr;   // blank page or the report preview
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;                   // 追加病历/处方
    QAction* N2 = nullptr;                   // 修改病历/处方 (not visible)
    QAction* N3 = nullptr;                   // 删除病历/处方
    QAction* N5 = nullptr;                   // 处方疗效设置
    QAction* N6 = nullptr;                   // 治愈
    QAction* N7 = nullptr;                   // 有效
    QAction* N8 = nullptr;                   // 无效

    int rowCount() const;
    QString currentClientId() const;
    QString currentClientName() const;
    // Makes the client with this id the current row; false when it is not listed.
    bool selectClient(const QString& clientId);
    // The record the preview shows and its client; empty when it shows nothing.
    QString shownRecordId() const { return m_shownRecordId; }
    // The record id of the selected tree node, empty for the header or no selection.
    QString selectedRecordId() const;

public slots:
    // 查找: runs the search; the current client stays current when it is still listed.
    void RzBitBtn4Click();
    // Rebuilds the history tree for one client.
    void LoadRecordTree(const QString& clientName, const QString& clientId);
    // Shows one record in the preview pane.
    void ShowRecordReport(const QString& clientId, const QString& recordId);

    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn3Click();
    void RzBitBtn5Click();
    void RzBitBtn6Click();
    void RzBitBtn10Click();
    void RzBitBtn7Click();
    void RzBitBtn8Click();
    void RzBitBtn9Click();
    void RzBitBtn11Click();
    void RzCheckBox1Click();
    // Outcome marks of the selected record.
    void N6Click();
    void N7Click();
    void N8Click();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void buildForm();
    void FormCreate();
    void FormShow();
    void applyRights();
    // Runs the search and makes keepId current (the first row when it is not listed).
    void search(const QString& keepId);
    // Makes a row of the model current and shows it.
    void selectRow(int sourceRow);
    void layoutColumns();
    QString cell(int row, const QString& field) const;
    int currentSourceRow() const;
    // Follows the current row: rebuilds the tree and shows the first record (force: even for
    // the same client).
    void followCurrentClient(bool force);
    void clearPreview();
    void setOutcome(const QString& outcome);
    void treeSelectionChanged();
    void treeClicked(QTreeWidgetItem* item);
    bool allowed(const QString& right) const;
    // With the right: opens window (before() first), then makes the client that was current
    // current again; without it: the missing right's message.
    void openKeepingClient(const QString& right, const QString& window, const std::function<void()>& before = {});
    // Shows what refusal() says ("操作失败！" when it cannot be read); else asks question and
    // runs act(), showing what it reports. False when refused or not confirmed.
    bool refuseConfirmAct(const std::function<QString()>& refusal, const QString& question,
                          const std::function<QString()>& act);

    Mode m_mode;
    db::KeysetModel* m_model = nullptr;
    int m_found = 0;             // clients the last search found (the grid reads them as it scrolls)
    ListGridProxy* m_proxy = nullptr;
    QStringList m_levelCodes;   // parallel to RzComboBox2, "All" first
    QString m_treeClientId;
    bool m_treeLoaded = false;
    QString m_shownRecordId;
    QString m_shownClientId;
    report::Report m_report;
    QWidget* m_previewWidget = nullptr;
};
