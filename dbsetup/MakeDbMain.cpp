// Gives a fresh machine its embedded database: on the first set-up only (no "System.ini" beside
// the program yet and no database file) it creates "Quvela.db" at the current schema version
// with the delivered seed rows and writes the settings that name it. Once settings exist it
// never creates a database: a configured database that is missing or empty is named and the
// program stops with an error, so that an empty database never takes the place of the clinic's.
// A folder that already holds one of the system's databases under another name (the settings
// lost) is no first set-up either: the databases found are named with the settings that point
// at them, and nothing is made.
// Used by scripts/run; databases on a server are made by the set-up wizard.

#include "db/Versions.h"
#include "core/IniFile.h"
#include "core/SettingsKeys.h"
#include "platform/db/Connection.h"
#include "platform/db/FolderDatabases.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString appDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString settings = appDir + QStringLiteral("System.ini");
    const bool firstSetup = !QFileInfo::exists(settings);
    IniFile ini(settings);
    db::ConnParams p;
    p.server = ini.readString(cfg::ServerIP, cfg::kDefaultServer);
    p.user = ini.readString(cfg::ServerUser, cfg::kDefaultUser);
    p.password = ini.readString(cfg::ServerPass, QString());
    p.database = ini.readString(cfg::Dbname, cfg::kDefaultDbname);
    p.appDir = appDir;
    QTextStream err(stderr);
    if (!firstSetup || QFileInfo::exists(p.embeddedFile())) {
        // The database the settings name must be there; it is only checked, never made.
        QString error;
        const bool ok = db::openDatabase(p, QStringLiteral("probe"), &error).isOpen();
        db::closeDatabase(QStringLiteral("probe"));
        if (!ok) {
            err << "cannot open the database named in " << settings << ": " << error << Qt::endl;
            return 1;
        }
        err << "database exists: " << (p.isEmbedded() ? p.embeddedFile() : p.database) << Qt::endl;
    } else {
        const QStringList found = db::systemDatabasesIn(appDir);
        if (!found.isEmpty()) {
            err << "no database created: " << appDir << " already holds the clinic's database(s):" << Qt::endl;
            for (const QString& f : found)
                err << "  " << f << Qt::endl;
            const QFileInfo first(found.first());
            err << "To use one, write " << settings << " (owner-only, chmod 600) with the lines" << Qt::endl
                << "  [" << cfg::ServerIP.section << "]" << Qt::endl
                << "  " << cfg::ServerIP.key << "=" << cfg::kDefaultServer << Qt::endl
                << "  [" << cfg::Dbname.section << "]" << Qt::endl
                << "  " << cfg::Dbname.key << "=" << first.completeBaseName() << Qt::endl;
            if (first.suffix() != QLatin1String("db"))
                err << "after renaming it to " << first.completeBaseName() << ".db" << Qt::endl;
            err << "(the program opens <" << cfg::Dbname.key << ">.db in its folder), or run the set-up wizard Kelvary."
                << Qt::endl;
            return 1;
        }
        QString error;
        if (!schema::createDatabase(p, &error)) {
            err << "cannot create the database: " << error << Qt::endl;
            return 1;
        }
        err << "database created: " << p.embeddedFile() << Qt::endl;
    }
    // From now on the settings exist, and a database that goes missing is reported, not remade.
    if (firstSetup && (!ini.writeString(cfg::ServerIP, p.server) || !ini.writeString(cfg::Dbname, p.database))) {
        err << "cannot write the settings: " << settings << Qt::endl;
        return 1;
    }
    return 0;
}
