// The set-up wizard, run once on the database server: it creates the database, writes the
// connection settings beside it and starts the schema updater. It will not run without the
// updater beside it.

#include "dbsetup/Pmain.h"
#include "dbsetup/Setup.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DeskSetUp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    ui::prepareDeskLocale();
    QApplication app(argc, argv);
    ui::setUpDesk();
    const QString appDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    if (!kelvary::Setup(appDir).UpdaterPresent()) {
        ui::ShowInfo(kelvary::kUpdaterMissing, QStringLiteral("提示信息"));
        return 1;
    }
    kelvary::TFmain w(appDir);
    w.show();
    return app.exec();
}
