#pragma once
// Screens for window tests: the offscreen platform with the given screens side by side, the first
// the primary one. Called in main() before the application object is made.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

namespace testscreens {

// `frames`: windows get a frame (a title bar and edges), as under a window manager. False when
// the configuration cannot be written.
inline bool useOffscreenScreens(const QList<QSize>& sizes, bool frames = false)
{
    QByteArray screens;
    int x = 0;
    for (const QSize& s : sizes) {
        if (!screens.isEmpty())
            screens += ',';
        screens += QStringLiteral(R"({"name": "desk%1", "x": %2, "y": 0, "width": %3, "height": %4,)"
                                  R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})")
                       .arg(x)
                       .arg(x)
                       .arg(s.width())
                       .arg(s.height())
                       .toUtf8();
        x += s.width();
    }
    static QTemporaryDir dir;   // read as the platform starts, removed as the process ends
    const QString path = dir.filePath(QStringLiteral("screens.json"));
    QFile config(path);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    config.write("{\"windowFrameMargins\": " + QByteArray(frames ? "true" : "false") + ", \"screens\": [" + screens + "]}");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
    return true;
}

} // namespace testscreens
