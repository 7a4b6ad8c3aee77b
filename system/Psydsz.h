#pragma once
// "收银点设置": the station list with the selected station's menu groups and receipt settings,
// add, rename, delete, and the links into the report designer. The designer stands behind
// "安全验证码" (TFxtyzm), which asks for the operator's own password.

#include "core/PsydStations.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

class TFsydsz : public QDialog {
    Q_OBJECT
public:
    // printers: the printer names for the drawer printer box (default: the installed queues).
    explicit TFsydsz(QWidget* parent = nullptr, const QStringList* printers = nullptr);
    ~TFsydsz() override;

    QTableWidget* DBGridEh2 = nullptr;   // station list
    QTabWidget* RzPageControl1 = nullptr;
    // "公共参数"
    QCheckBox* chkQTGL = nullptr;   // 该站点含【前台管理】
    QCheckBox* chkKH = nullptr;     // 该站点含【客户\病历\处方管理】
    QCheckBox* chkBB = nullptr;     // 该站点含【查询报表及分析】
    QCheckBox* chkSJWH = nullptr;   // 该站点含【基础资料维护】
    QCheckBox* chkXTCS = nullptr;   // 该站点含【数据维护及参数】
    QPushButton* RzBitBtn4 = nullptr;   // 保存以上配置参数 (menu groups)
    // "收费打印机设置"
    QCheckBox* chkDYJ = nullptr;    // 启用打印机
    QComboBox* cmbPrinter = nullptr;    // the drawer's printer (SYD_DYJMC)
    QComboBox* cmbPaper = nullptr;      // paper width
    QSpinBox* spnCopies = nullptr;      // 打印份数
    QLineEdit* edtBT1 = nullptr;
    QLineEdit* edtBT2 = nullptr;
    QLineEdit* edtWZ1 = nullptr;
    QLineEdit* edtWZ2 = nullptr;
    QCheckBox* chkBox = nullptr;    // 打印小票的同时打开钱箱
    QCheckBox* chkZJDY = nullptr;   // 预览后打印账单
    QPushButton* RzBitBtn5 = nullptr;   // 保存以上配置参数 (printing)
    QPushButton* RzURLLabel1 = nullptr;     // 结账单打印格式设计
    QPushButton* RzURLLabel3 = nullptr;     // 未结单打印格式设计
    QPushButton* RzURLLabel2 = nullptr;     // 处方格式设计
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* RzBitBtn9 = nullptr;   // 删除
    QPushButton* btnExit = nullptr;

    // The code of the station in the current list row (empty when none).
    QString CurrentCode() const;
    // Reloads the list and makes the station with that code current (the first row when absent).
    void Refresh(const QString& locateCode = QString());
    void ShowStationSettings();

    // Opens the designer on a template; tests replace it.
    std::function<void(const QString& name)> OpenDesigner;

public slots:
    void btnAddClick();
    void btnEditClick();
    void RzBitBtn9Click();
    void RzBitBtn4Click();
    void RzBitBtn5Click();
    void RzURLLabel1Click();
    void RzURLLabel3Click();
    void RzURLLabel2Click();

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    void designLink(stations::DesignLink link);
    QList<stations::Station> m_rows;
};

// "安全验证码": asks for the password of the logged-in operator before the report designer
// opens. Session::DialogResultFlag is set only when the operator holds the right and the
// password is right; the log records that the designer was entered, never what was typed.
class TFxtyzm : public QDialog {
    Q_OBJECT
public:
    explicit TFxtyzm(QWidget* parent = nullptr);

    QLineEdit* RzEdit1 = nullptr;
    QPushButton* RzBitBtn9 = nullptr;   // 确认
    QPushButton* RzBitBtn1 = nullptr;   // 取消

public slots:
    void RzBitBtn9Click();
};
