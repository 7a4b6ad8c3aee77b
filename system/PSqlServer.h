#pragma once
// The connection dialog "客户端数据库配置": asked when a program cannot open its database.
// The server "." is the embedded database file in the program folder; anything else is a
// PostgreSQL host ("host" or "host,port"). The settings are written only once a connection
// has opened; a failed attempt or a cancel ends the program.

#include "platform/db/Connection.h"

#include <QDialog>
#include <QString>

#include <functional>

class IniFile;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFdm;

class TFSqlServer : public QDialog {
    Q_OBJECT
public:
    // Main: the main program (asks for the database name too). Updater: the schema updater,
    // which connects to the database named in the settings and has no database-name box.
    enum class Variant { Main, Updater };
    // Opens the program's connection on these values; false with the reason in *error.
    using Connector = std::function<bool(const db::ConnParams&, QString* error)>;

    TFSqlServer(Variant variant, IniFile* settings, const QString& appDir, Connector connector,
                QWidget* parent = nullptr);

    // The values the caller read from the settings file.
    void Prefill(const QString& server, const QString& password, const QString& port, const QString& catalog);
    // Why the dialog is asked: the database that could not be opened and the reason, shown above
    // the buttons (hidden while empty).
    void ShowReason(const QString& text);
    // The database the program could not open (the file of the embedded engine, otherwise the
    // database and its server) with the reason, as the operator is told.
    static QString FailureText(const db::ConnParams& p, const QString& error);
    // Whether the dialog opened a connection (the updater's connected flag).
    bool Connected() const { return m_connected; }

    QComboBox* RzComboBox1 = nullptr;   // 服务器名称 / IP
    QLineEdit* RzEdit1 = nullptr;       // 服务器数据库密码 (masked)
    QLineEdit* RzEdit2 = nullptr;       // 服务器数据库端口
    QPushButton* RzBitBtn1 = nullptr;   // 连接[F2]
    QPushButton* RzBitBtn2 = nullptr;   // 放弃[Esc]
    QComboBox* RzComboBox2 = nullptr;   // 服务器数据库名称 (main program only)
    QLabel* labReason = nullptr;        // the database and why it did not open

    // Ends every process of this user running this program, the calling one last.
    // Returns whether the last termination tried succeeded (false when none matched).
    // Matches the program file's name or its whole path, letters a-z without case.
    static bool KillProcessByName(const QString& name);

    // What ending the program does; tests replace it so that nothing ends. Default:
    // KillProcessByName(this program's file) and then this process ends.
    static void setProgramEnder(std::function<void()> ender);
    static void EndProgram();

public slots:
    void RzBitBtn1Click();
    void RzBitBtn2Click();

private:
    Variant m_variant;
    IniFile* m_settings;
    QString m_appDir;
    Connector m_connector;
    bool m_connected = false;
};

// Makes fdm->ConnectFailed show the connection dialog (main program variant) pre-filled with the
// values read from the settings file.
void InstallConnectionDialog(TFdm* fdm);
