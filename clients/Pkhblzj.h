#pragma once
// TFkhblzj, "客户病历登记": one clinical visit record of the client chosen in the client list
// (Sess().CurrentPatient.ClientId, OwnerName): complaint and examination, vital signs,
// diagnosis, five tooth-position grids and a prescription of catalogue items with usage,
// doctor, clerk, dose count and advice. "保存" (F3) stores it whole (clients/Records.h), prints
// the prescription by "CF_PRINT" and, unless "CF_HJSF" is set, offers to charge it at the
// pricing screen. The prescription tab also lists the client's earlier prescriptions for
// recall and for the void of an unpaid one, and the usage texts.
//
// Made with a record id, the window shows that saved record; saving then changes its texts,
// vital signs and tooth positions, while its prescription stays as it was charged.

#include "clients/Records.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class ListGridProxy;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSqlQueryModel;
class QTabWidget;
class QTableView;
class QTableWidget;
class TemplatePanel;
class UsagePanel;

class TFkhblzj : public QDialog {
    Q_OBJECT
public:
    explicit TFkhblzj(QWidget* parent = nullptr, const QString& recordId = QString());
    ~TFkhblzj() override;

    // Window fields.
    QString RecordId;                 // the saved record; empty for a new one
    int InsertRow = 1;                // prescription row that the next item or usage goes to
    bool HideAmounts = false;         // "CF_SHOW_JE"
    bool NoChargePrompt = false;      // "CF_HJSF"
    int PrintMode = 1;                // "CF_PRINT"
    int TemplateKind = 0;             // 0 complaint memo, 1 examination memo
    QStringList CategoryCodes;        // ProdKind.kinid per item of the category box, "" first
    bool EditMode() const { return m_editMode; }

    // Top.
    QLabel* labzr = nullptr;                  // client name
    QLabel* labmc = nullptr;                  // hidden: CurrentPatient.PetName
    QTabWidget* RzPageControl1 = nullptr;
    // "主诉及病史[F2]"
    QPlainTextEdit* RzMemo1 = nullptr;        // 主诉
    QPlainTextEdit* RzMemo2 = nullptr;        // 临床检查及诊断
    QLineEdit* RzEdit7 = nullptr;             // 诊断
    QPushButton* RzBitBtnZd = nullptr;        // 选择诊断 (hidden)
    QCheckBox* RzCheckBox2 = nullptr;         // 初诊
    QCheckBox* RzCheckBox1 = nullptr;         // 传染
    QDateEdit* RzDateTimePicker1 = nullptr;   // 发病日期
    QLineEdit* RzEdit2 = nullptr;             // 体温
    QLineEdit* RzEdit3 = nullptr;             // 体重
    QLineEdit* RzEdit4 = nullptr;             // 心率
    QLineEdit* RzEdit5 = nullptr;             // 呼吸
    QLineEdit* RzEdit6 = nullptr;             // 血压
    TemplatePanel* RzSizePanel1 = nullptr;    // template side panel: hot spot, 整体模板管理,
                                              // 新建主诉模板, 新建临床检查及诊断模板
    // Tooth-position grids: 检查, X光检查, 诊断, 治疗计划, 治疗.
    QTableWidget* ToothGrid[records::kToothGrids] = {};
    // "处方及医嘱"
    QTabWidget* RzPageControl2 = nullptr;     // 药品列表, 历史处方, 用法, 验方 (hidden)
    QLineEdit* RzEdit1 = nullptr;             // 项目检索
    QComboBox* RzComboBox1 = nullptr;         // 项目类别
    QPushButton* RzBitBtnAdd = nullptr;       // 添加
    QTableView* DBGridEh1 = nullptr;          // items
    QLabel* labItemCount = nullptr;           // rows of the item list
    QPushButton* RzBitBtn3 = nullptr;         // 调用历史方
    QPushButton* RzBitBtn4 = nullptr;         // 撤销该方
    QTableView* DBGridEh2 = nullptr;          // earlier prescriptions
    UsagePanel* UsageTab = nullptr;           // 用法: the usage tree; a called usage goes to row InsertRow
    QDateTimeEdit* RzDateTimePicker2 = nullptr;  // 处方时间
    QLineEdit* RzEdit8 = nullptr;             // 处方次数
    QPushButton* RzBitBtnClear = nullptr;     // 处方信息清除
    QPushButton* RzBitBtnDelRows = nullptr;   // 删除选择行
    QPushButton* RzBitBtn14 = nullptr;        // 打印处方
    QTableWidget* AdvStringGrid1 = nullptr;   // prescription, rows 1..59 (row 0 of the design is the heading)
    QPlainTextEdit* RzMemo3 = nullptr;        // 处方医嘱
    QLineEdit* RzEdit9 = nullptr;             // 处方合计 (read-only)
    QPushButton* RzBitBtn1 = nullptr;         // 保存 [F3]
    QPushButton* RzBitBtn2 = nullptr;         // 关闭

    // Prescription grid cells by the design's row (1..59) and column (0..14).
    QString Cell(int row, int col) const;
    void SetCell(int row, int col, const QString& text);
    bool RowTicked(int row) const;
    void SetRowTicked(int row, bool on);
    // Tooth-position grid cells (grid 0..4, row 0..11, column 0..3).
    QString ToothCell(int grid, int row, int col) const;
    void SetToothCell(int grid, int row, int col, const QString& text);

    // The item list.
    void SearchItems(const QString& text, const QString& categoryCode);
    int ItemCount() const;
    void SelectItem(int row);
    // "添加": the current item into row InsertRow when that row has no item, else into the
    // first row without one.
    void AddCurrentItem();
    // The total of the grid times the dose count into "处方合计".
    void RecalcTotal();
    // The dose count as a number, reset to "1" when it is not one.
    double DoseCount();
    void ClearPrescription();        // 处方信息清除
    void DeleteTickedRows();         // 删除选择行
    // What the window would save.
    records::RecordDraft Draft() const;

    // The save ("保存", F3).
    void RzBitBtn1Click();
    // Print or preview the prescription now in the grid, by PrintMode.
    void RzBitBtn14Click();
    void PrintPrescription(int mode);
    // Earlier prescriptions: reload, recall the current one, void the current one.
    void LoadHistoryPrescriptions();
    int HistoryCount() const;
    void SelectHistory(int row);
    QString CurrentHistoryId() const;
    void RzBitBtn3Click();
    void RzBitBtn4Click();

    // A usage called in the usage tab joins the usage cell of row InsertRow, which moves on.
    void PutUsage(const QString& usage);

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void buildForm();
    QWidget* buildComplaintTab();
    QWidget* buildToothTab(int grid);
    QWidget* buildPrescriptionTab();
    void FormCreate();
    void FormShow();
    void setupPrescriptionGrid();
    void setupToothGrid(QTableWidget* g);
    void loadExisting();
    void fillLine(const records::PrescriptionLine& l);
    // After lines were filled up to lastRow: the next line goes below it, and the total follows
    // (the dose count reset to "1" when it is not a number).
    void linesFilled(int lastRow);
    QList<records::PrescriptionLine> gridRows() const;
    void cellChanged(int row, int col);
    void doseCountEdited();
    int historySourceRow() const;
    // After a successful save: print, then the charge question or the closing message.
    void afterSave();

    bool m_editMode = false;
    bool m_filling = false;
    QSqlQueryModel* m_items = nullptr;
    QSqlQueryModel* m_history = nullptr;
    ListGridProxy* m_itemRows = nullptr;      // the item list's columns
    ListGridProxy* m_historyRows = nullptr;   // the earlier prescriptions' columns
};
