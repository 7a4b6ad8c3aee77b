// Creates the database named in "System.ini" beside the program when it does not exist yet:
// the embedded file for server ".", or a database on the PostgreSQL server otherwise.
// Used by scripts/run to give a fresh machine a working database.

#include "core/IniFile.h"
#include "core/SettingsKeys.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString appDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    IniFile ini(appDir + QStringLiteral("System.ini"));
    db::ConnParams p;
    p.server = ini.readString(cfg::ServerIP, cfg::kDefaultServer);
    p.user = ini.readString(cfg::ServerUser, cfg::kDefaultUser);
    p.password = ini.readString(cfg::ServerPass, QString());
    p.database = ini.readString(cfg::Dbname, cfg::kDefaultDbname);
    p.appDir = appDir;
    QTextStream err(stderr);
    if (p.isEmbedded() && QFile::exists(p.embeddedFile())) {
        err << "database exists: " << p.embeddedFile() << Qt::endl;
        return 0;
    }
    if (!p.isEmbedded()) {
        QString error;
        if (db::openDatabase(p, QStringLiteral("probe"), &error).isOpen()) {
            db::closeDatabase(QStringLiteral("probe"));
            err << "database exists: " << p.database << Qt::endl;
            return 0;
        }
        db::closeDatabase(QStringLiteral("probe"));
    }
    QString error;
    if (!db::createDatabase(p, &error)) {
        err << "cannot create the database: " << error << Qt::endl;
        return 1;
    }
    err << "database created: " << (p.isEmbedded() ? p.embeddedFile() : p.database) << Qt::endl;
    return 0;
}
