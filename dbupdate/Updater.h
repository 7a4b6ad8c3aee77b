#pragma once
// The schema updater's work: connect with the settings of "System.ini" in the program folder,
// ask through the connection dialog when that fails, and take the database to the current
// schema version step by step. It never shows a message itself; the program shows the text
// it returns.

#include <QString>

namespace updater {

inline const QString kCaption = QStringLiteral("提示信息");
inline const QString kSucceeded = QStringLiteral("升级成功！");
inline const QString kNotConnected = QStringLiteral("服务器连接失败！");

// Runs the update for the program folder appDir (with a trailing separator). Returns the
// message to show: kSucceeded, kNotConnected, or the failed step's message ("向v1.x升级时失败！")
// after that step was rolled back. *detail gets the database's reason for the log.
QString RunUpdate(const QString& appDir, QString* detail = nullptr);

} // namespace updater
