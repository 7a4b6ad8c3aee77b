#pragma once
// "库房信息": adds a warehouse (code box enabled) or renames one (code box disabled).

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFkfxx : public QDialog {
    Q_OBJECT
public:
    // editCode empty: add mode with the next code proposed; else the warehouse to rename.
    explicit TFkfxx(QWidget* parent = nullptr, const QString& editCode = QString());

    bool IsAdding() const;
    // The code of the last save attempt, for the list to position on (empty: none).
    QString SavedCode() const { return m_savedCode; }

    QLineEdit* dwbh_ed = nullptr;       // "编    号："
    QLineEdit* dwmc_ed = nullptr;       // "企业名称："
    QPushButton* Rzbitbtn1 = nullptr;   // "保存"
    QPushButton* RzBitBtn2 = nullptr;   // "关闭"

public slots:
    void Rzbitbtn1Click();

signals:
    // After every save attempt that reached the database, with the code saved: the list behind
    // the editor reopens on it while the editor stays open for the next entry.
    void Saved(const QString& code);

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    QString m_savedCode;
    QString m_proposed;   // the code last proposed in the code box, drawn when saved with it
};
