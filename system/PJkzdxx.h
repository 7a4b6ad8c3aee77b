#pragma once
// "字典信息": the entries of one dictionary kind (the session's KindCode, set by the caller)
// with add, rename (double click) and delete. The caller rereads the kind's entries into
// its own list after this window closes.

#include <QDialog>

class QPushButton;
class QTableWidget;

class TFJkzdxx : public QDialog {
    Q_OBJECT
public:
    explicit TFJkzdxx(QWidget* parent = nullptr);

    QTableWidget* DBGridEh1 = nullptr;  // 名称; each row keeps its ZD_Code in Qt::UserRole
    QPushButton* RzBitBtn1 = nullptr;   // 增加
    QPushButton* RzBitBtn2 = nullptr;   // 删除
    QPushButton* RzBitBtn3 = nullptr;   // 关闭

    // Reloads the kind's entries and makes the one named `locate` current.
    void FormShow(const QString& locate = QString());

public slots:
    void RzBitBtn1Click();
    void RzBitBtn2Click();
};
