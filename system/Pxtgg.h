#pragma once
// "系统公告发布": a shell that shows the rows of the shared item list and closes.

#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;

class TFxtgg : public QDialog {
    Q_OBJECT
public:
    explicit TFxtgg(QWidget* parent = nullptr);

    QTableView* DBGridEh1 = nullptr;
    QLabel* labEmpty = nullptr;           // "无数据"
    QPushButton* RzBitBtn1 = nullptr;     // 发布
    QPushButton* RzBitBtn2 = nullptr;     // 修改
    QPushButton* RzBitBtn3 = nullptr;     // 删除
    QPushButton* RzBitBtn4 = nullptr;     // 停止
    QPushButton* RzBitBtn5 = nullptr;     // 退出

protected:
    void done(int r) override;
};
