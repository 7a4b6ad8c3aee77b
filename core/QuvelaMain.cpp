// The main program of every workstation: one copy per user session, the data module, the
// main window, the login, then the message loop.

#include "core/Openers.h"
#include "core/OperatorInUse.h"
#include "core/PSqlServer.h"
#include "core/Pdm.h"
#include "core/PdmRep.h"
#include "core/Plogin.h"
#include "core/Pmain.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/QtTranslations.h"

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>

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
    QuvelaApplication app(argc, argv);
    ui::loadQtTranslations();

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

    TFdm fdm;
    Fdm = &fdm;
    InstallConnectionDialog(&fdm);
    fdm.DataModuleCreate();

    int rc = 0;
    {
        auto fmain = std::make_unique<TFmain>();
        fmain->Udp->start();
        auto flogin = std::make_unique<TFlogin>(fmain.get());
        auto fdmrep = std::make_unique<TFDMRep>();
        FDMRep = fdmrep.get();
        if (!ProgramEndRequested() && ui::ShowModal(flogin.get()) == QDialog::Accepted && !ProgramEndRequested()) {
            RegisterAllOpeners();
            fmain->showMaximized();
            rc = app.exec();
        }
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        FDMRep = nullptr;
        fdmrep.reset();
        flogin.reset();
        fmain.reset();
    }
    Fdm = nullptr;
    return rc;
}
