/*
 * Finds the PostgreSQL client programs and builds the environment they run in. serverTool looks on
 * the PATH first, then at the newest versioned folder under /usr/lib/postgresql that holds the
 * program.
 */
#include "platform/db/ServerTools.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QVersionNumber>

#include <algorithm>

namespace db {

QString serverTool(const QString& name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    QList<QVersionNumber> versions;
    const QDir lib(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& v : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo(lib.filePath(v + QStringLiteral("/bin/") + name)).isExecutable())
            versions << QVersionNumber::fromString(v);
    if (versions.isEmpty())
        return QString();
    // Versions are compared as numbers, not text: folders "9.6" and "16" give 16 last, where a
    // text sort would put "9.6" last.
    std::sort(versions.begin(), versions.end());
    return lib.filePath(versions.last().toString() + QStringLiteral("/bin/") + name);
}

QProcessEnvironment serverToolEnvironment(const QSqlDatabase& con)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), con.password());
    // Set for each run, whatever the system environment holds.
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    return env;
}

} // namespace db
