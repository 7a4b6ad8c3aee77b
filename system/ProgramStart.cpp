/*
 * Runs one lifetime of the program. The data module lives on the stack and is published through
 * Fdm; then come the main window, the login over it and the report module. The event loop starts
 * only after an accepted login with no end requested. Each global is cleared before the object it
 * points at is destroyed.
 */
#include "system/ProgramStart.h"

#include "core/DataMaintenance.h"
#include "core/Openers.h"
#include "core/OperatorInUse.h"
#include "system/PSqlServer.h"
#include "core/Pdm.h"
#include "core/PdmRep.h"
#include "system/Plogin.h"
#include "system/Pmain.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>

#include <memory>

int RunProgram(const ProgramStart& start)
{
    TFdm fdm(start.appDir);
    Fdm = &fdm;
    InstallConnectionDialog(&fdm);
    fdm.DataModuleCreate();
    // What a restore killed half-way left in the temporary folder.
    maint::removeRestoreLeftovers();
    // Every window can be opened from here on: the login window's password change too.
    RegisterAllOpeners();

    int rc = 0;
    {
        auto fmain = std::make_unique<TFmain>();
        auto flogin = std::make_unique<TFlogin>(fmain.get());
        fmain->Udp->setBindAddress(start.udpAddress);
        if (start.udpPort != 0)
            fmain->Udp->setPort(start.udpPort);
        if (!fmain->Udp->start())
            flogin->warnAtLogin(fmain->Udp->unavailableText());
        auto fdmrep = std::make_unique<TFDMRep>();
        FDMRep = fdmrep.get();
        if (!ProgramEndRequested() && ui::ShowModal(flogin.get()) == QDialog::Accepted && !ProgramEndRequested()) {
            fmain->showMaximized();
            rc = QApplication::exec();
        }
        // Pops every stacked override cursor so that none is left over after the loop.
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
