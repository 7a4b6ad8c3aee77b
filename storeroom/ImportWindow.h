#pragma once
// The frame both Excel import windows (items, opening stock) share: the workbook box with its
// chooser and sheet list, the progress bar, the status label that opens the run's error list,
// and the 确定/关闭 buttons. Each window adds its own options and runs its own import.

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

class ImportWindow : public QDialog {
    Q_OBJECT
public:
    // Controls, named as the windows' designer names them.
    QLineEdit* excel = nullptr;          // Excel文件：
    QPushButton* RzBitBtn3 = nullptr;    // choose the workbook
    QComboBox* RzEdit2 = nullptr;        // sheet
    QPushButton* RzBitBtn1 = nullptr;    // 确定
    QPushButton* RzBitBtn2 = nullptr;    // 关闭
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* RzURLLabel1 = nullptr;       // status; a click opens the run's error list

    // The error list the last run wrote (empty: none).
    QString LastErrorFile() const { return m_errorFile; }

public slots:
    void RzBitBtn3Click();               // choose the workbook and list its sheets
    void RzURLLabel1Click();

protected:
    explicit ImportWindow(QWidget* parent = nullptr);

    // Rows 0 and 1 of `grid`: the workbook box with the chooser button (captioned
    // `chooseCaption`) and the sheet box.
    void addWorkbookRows(QGridLayout* grid, const QString& chooseCaption);
    // The progress bar and the status label (hidden until a run), under the options.
    void addStatusRows(QVBoxLayout* main, const QString& labelText);
    // The button row: `leading` (if any) on the left, 确定 and 关闭 on the right; 关闭 rejects.
    void addButtonRow(QVBoxLayout* main, QWidget* leading = nullptr);

    using Progress = std::function<void(int done, int total, const QString& text)>;
    // Runs an import under the wait cursor with the bar and the label showing its progress
    // (`startText`, when given, stands in the label until the first report).
    void runWithProgress(const QString& startText, const std::function<void(const Progress&)>& run);
    // The label opens this run's list; a refused run leaves the last one.
    void keepErrorFile(bool refused, const QString& errorFile);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_chooseCaption;
    QString m_errorFile;
};
