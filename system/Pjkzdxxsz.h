#pragma once
// "字典信息设置": entry of new names for one dictionary kind (the session's KindCode); it stays
// open for the next name. Opened with an entry, it gives that entry a new name and closes.

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

class TFjkzdxxsz : public QDialog {
    Q_OBJECT
public:
    // renameCode > 0: the entry to rename, shown with its current name.
    explicit TFjkzdxxsz(QWidget* parent = nullptr, qlonglong renameCode = 0, const QString& currentName = QString());

    QLineEdit* RzEdit1 = nullptr;       // 名称
    QPushButton* RzBitBtn1 = nullptr;   // 确定
    QPushButton* RzBitBtn2 = nullptr;   // 关闭

    // Called after every try to save, with the text left in the box (the list reloads on it).
    std::function<void(const QString& locate)> Saved;

public slots:
    void RzBitBtn1Click();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    qlonglong m_renameCode = 0;
};
