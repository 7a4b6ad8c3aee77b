// The main program of every workstation.

#include "core/Pdm.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("口腔门诊管理系统"));
    TFdm fdm;
    Fdm = &fdm;
    fdm.DataModuleCreate();
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Tavik宠物医院管理系统"));
    w.resize(1024, 700);
    w.show();
    const int rc = app.exec();
    Fdm = nullptr;
    return rc;
}
