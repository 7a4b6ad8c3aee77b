#include "platform/db/FolderDatabases.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

namespace db {

namespace {

// Whether one file is a SQLite database with the system's tables. Only SQLite opens it (so that
// no lock of a database this process has open is dropped), read-only and as immutable: no lock
// is taken and no -wal or -shm file is made beside it.
bool holdsSystemTables(const QString& file)
{
    const QString name = QStringLiteral("folderdb_") + QUuid::createUuid().toString(QUuid::Id128);
    bool found = false;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        if (c.open()) {
            QSqlQuery q(c);
            // A file that is no database fails here; that is an answer, not an error.
            found = q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' "
                                          "AND lower(name) IN ('ver','users')"))
                && q.next() && q.value(0).toInt() == 2;
            q.finish();
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return found;
}

} // namespace

QStringList systemDatabasesIn(const QString& folder)
{
    QStringList found;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& fi : entries) {
        // A database has at least one page of 512 bytes; its side files are not databases.
        const QString n = fi.fileName();
        if (fi.size() < 512 || n.endsWith(QLatin1String("-wal")) || n.endsWith(QLatin1String("-shm"))
            || n.endsWith(QLatin1String("-journal")))
            continue;
        if (holdsSystemTables(fi.absoluteFilePath()))
            found << fi.absoluteFilePath();
    }
    return found;
}

} // namespace db
