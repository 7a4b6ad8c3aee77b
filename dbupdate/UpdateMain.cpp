// The schema updater: no window of its own, only its message. It reads the connection from
// "System.ini" beside it, takes the database to the current schema version and ends.

#include "dbupdate/Updater.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DeskSetUp.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    ui::prepareDeskLocale();
    QApplication app(argc, argv);
    ui::setUpDesk();
    const QString appDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    QString detail;
    const QString message = updater::RunUpdate(appDir, &detail);
    if (!detail.isEmpty())
        std::fprintf(stderr, "update: %s\n", qPrintable(detail));
    ui::ShowInfo(message, updater::kCaption);
    return message == updater::kSucceeded ? 0 : 1;
}
