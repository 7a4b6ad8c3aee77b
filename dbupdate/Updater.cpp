/*
 * Reads the connection keys from System.ini, with defaults for missing ones, and opens a
 * connection under a unique name. If that fails, the connection dialog tries again under the same
 * name through the callback, so a success leaves the connection registered. Once connected it runs
 * the schema upgrade. The connection is closed on every path, and the text to show is returned.
 */
#include "dbupdate/Updater.h"

#include "db/Versions.h"
#include "core/IniFile.h"
#include "system/PSqlServer.h"
#include "core/SettingsKeys.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <QSqlDatabase>
#include <QUuid>

namespace updater {

QString RunUpdate(const QString& appDir, QString* detail)
{
    QString ignored;
    // A null detail writes into a local string, so the code below never tests the pointer again.
    QString& why = detail ? *detail : ignored;
    why.clear();

    IniFile ini(appDir + QStringLiteral("System.ini"));
    db::ConnParams p;
    p.server = ini.readString(cfg::ServerIP, cfg::kDefaultServer);
    p.user = ini.readString(cfg::ServerUser, cfg::kDefaultUser);
    p.password = ini.readString(cfg::ServerPass, QString());
    p.database = ini.readString(cfg::Dbname, cfg::kDefaultDbname);
    p.appDir = appDir;

    const QString conn = QStringLiteral("update_") + QUuid::createUuid().toString(QUuid::Id128);
    QString message;
    {
        QString error;
        // The returned handle is a temporary; the connection stays registered under conn.
        bool connected = db::openDatabase(p, conn, &error).isOpen();
        if (!connected) {
            why = error;
            // The dialog connects the updater's own connection and writes the server keys on
            // success; a failed attempt or a cancel there ends the updater.
            TFSqlServer dlg(TFSqlServer::Variant::Updater, &ini, appDir,
                            [&conn](const db::ConnParams& cp, QString* e) {
                                return db::openDatabase(cp, conn, e).isOpen();
                            });
            dlg.Prefill(p.server, p.password,
                        QString::number(ini.readInteger(cfg::ServerPort, cfg::kDefaultPort)), p.database);
            dlg.ShowReason(TFSqlServer::FailureText(p, error));
            ui::ShowModal(&dlg);
            // Both the dialog's result and the registered connection must agree before the upgrade
            // runs.
            connected = dlg.Connected() && QSqlDatabase::database(conn, false).isOpen();
        }
        if (!connected) {
            message = kNotConnected;
        } else {
            // The reason from the first failed attempt is dropped once a connection exists.
            why.clear();
            ui::WaitCursor wait;
            const db::UpgradeResult r = schema::upgradeSchema(QSqlDatabase::database(conn, false));
            wait.restore();
            // A failed step's message and detail replace the success text.
            message = r.ok ? kSucceeded : r.message;
            why = r.detail;
        }
    }
    db::closeDatabase(conn);
    return message;
}

} // namespace updater
