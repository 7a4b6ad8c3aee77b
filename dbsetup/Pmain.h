#pragma once
// The set-up wizard's one window "服务器数据库配置工具": seven pages without tabs, moved
// between by the buttons. Pages 2-4 make the database on a PostgreSQL server, pages 5-7 the
// embedded database file in the program folder; the finish button starts the updater.

#include "dbsetup/Setup.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace kelvary {

class TFmain : public QWidget {
    Q_OBJECT
public:
    explicit TFmain(const QString& appDir, QWidget* parent = nullptr);

    QStackedWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;   // kind of database
    QWidget* TabSheet2 = nullptr;   // server: check
    QWidget* TabSheet3 = nullptr;   // server: options
    QWidget* TabSheet4 = nullptr;   // server: result
    QWidget* TabSheet5 = nullptr;   // embedded file: check
    QWidget* TabSheet6 = nullptr;   // embedded file: options
    QWidget* TabSheet7 = nullptr;   // embedded file: result

    QRadioButton* RadioFile = nullptr;     // 本机数据库文件 (chosen)
    QRadioButton* RadioServer = nullptr;   // PostgreSQL 数据库服务器
    QPushButton* RzBitBtn2 = nullptr;      // page 1 下一步

    QPlainTextEdit* RzRichEdit1 = nullptr;
    QPushButton* RzBitBtn5 = nullptr;      // page 2 下一步
    QLineEdit* RzEdit2 = nullptr;          // 服务器机器
    QLineEdit* RzEditUser = nullptr;       // 管理员登录名 (only to create the database and the login)
    QLineEdit* RzEdit3 = nullptr;          // 管理员口令 (masked)
    QLineEdit* RzEditLogin = nullptr;      // 程序登录名 (written to System.ini)
    QLineEdit* RzEditLoginPass = nullptr;  // 程序登录口令 (masked)
    QLineEdit* RzEditLoginPass2 = nullptr; // 确认程序登录口令 (masked, must be the same)
    QLabel* labPortHint = nullptr;         // how a port other than 5432 is given
    QLineEdit* RzEditDbname = nullptr;     // 数据库名称
    QPushButton* RzBitBtn7 = nullptr;      // page 3 下一步: create
    QLabel* labCJ = nullptr;
    QLabel* lablj = nullptr;
    QPushButton* RzBitBtn10 = nullptr;     // page 4 完成

    QPlainTextEdit* RzRichEdit2 = nullptr;
    QPushButton* RzBitBtn17 = nullptr;     // page 5 下一步
    QLineEdit* RzEdit7 = nullptr;          // 安装数据文件 (program folder, read-only)
    QLineEdit* RzEdit8 = nullptr;          // 服务器机器 ("本机", read-only)
    QLineEdit* RzEditDbname2 = nullptr;    // 数据库名称
    QLineEdit* RzEdit12 = nullptr;         // 数据库文件 (read-only)
    QPushButton* RzBitBtn12 = nullptr;     // page 6 下一步: create
    QLabel* RzLabel15 = nullptr;
    QLabel* RzLabel16 = nullptr;
    QPushButton* RzBitBtn21 = nullptr;     // page 7 完成

    const Setup& setup() const { return m_setup; }

public slots:
    void RzBitBtn2Click();
    void RzBitBtn5Click();
    void RzBitBtn7Click();
    void RzBitBtn17Click();
    void RzBitBtn12Click();
    void FinishClick();

private:
    void install(DbKind kind);
    // Shows a page with the keyboard on the control the operator goes on with there.
    void showPage(QWidget* page);
    // The box of the option a refusal is about (null: none).
    QLineEdit* boxOf(DbKind kind, InstallField field) const;

    Setup m_setup;
    bool m_serverFilled = false;
    bool m_fileFilled = false;
};

} // namespace kelvary
