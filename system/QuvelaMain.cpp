// The main program of every workstation: one copy per user session, then the start path
// (system/ProgramStart).

#include "system/Pmain.h"
#include "system/ProgramStart.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DeskSetUp.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

static QString lockFilePath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/Quvela.lock");
}

int main(int argc, char** argv)
{
    // Without TZ the C library reads the zone file again at every local-time conversion, and
    // every date read from the database pays for it.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    ui::prepareDeskLocale();
    QuvelaApplication app(argc, argv);
    ui::setUpDesk();

    // One copy of the program at a time; the lock is held until the process ends and a lock
    // left by a process that died is taken over.
    QLockFile lock(lockFilePath());
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        ui::ShowInfo(QStringLiteral("程序已经运行,请稍后！"), QStringLiteral("提示信息"));
        return 0;
    }

    QApplication::setApplicationName(QStringLiteral("口腔门诊管理系统"));
    // The program ends through the main window's exit dialog or an end request, not because
    // the login closed before the main window showed.
    QApplication::setQuitOnLastWindowClosed(false);

    return RunProgram();
}
