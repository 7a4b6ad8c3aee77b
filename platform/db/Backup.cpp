#include "platform/db/Backup.h"

#include "platform/db/Dialect.h"
#include "platform/db/ServerTools.h"
#include "platform/db/Sql.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <cstdio>

namespace db {

namespace {

// A consistent copy of the embedded database file.
bool backupFile(const QSqlDatabase& con, const QString& file)
{
    try {
        Sql q(con, QStringLiteral("VACUUM INTO :file"));
        q.bind(QStringLiteral(":file"), QDir::toNativeSeparators(file)).exec();
        return true;
    } catch (const DbError& e) {
        std::fprintf(stderr, "Quvela: backup failed: %s\n", e.what());
        return false;
    }
}

// pg_dump in its custom format.
bool backupArchive(const QSqlDatabase& con, const QString& file)
{
    const QString program = serverTool(QStringLiteral("pg_dump"));
    const QString dbname = con.databaseName();
    if (program.isEmpty() || !isSafeIdentifier(dbname))
        return false;
    QStringList args{QStringLiteral("-Fc"), QStringLiteral("-w"), QStringLiteral("-f"), file};
    if (!con.hostName().isEmpty())
        args << QStringLiteral("-h") << con.hostName();
    if (con.port() > 0)
        args << QStringLiteral("-p") << QString::number(con.port());
    if (!con.userName().isEmpty())
        args << QStringLiteral("-U") << con.userName();
    args << QStringLiteral("-d") << dbname;
    QProcess p;
    p.setProcessEnvironment(serverToolEnvironment(con));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(-1))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && QFileInfo(file).size() > 0;
}

} // namespace

bool backupDatabase(const QSqlDatabase& con, const QString& file)
{
    return dialectFor(con).backupForm() == BackupForm::DumpArchive ? backupArchive(con, file) : backupFile(con, file);
}

QSqlDatabase addEmbeddedConnection(const QString& name, const QString& file, bool readOnly)
{
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    c.setDatabaseName(file);
    if (readOnly)
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    return c;
}

} // namespace db
