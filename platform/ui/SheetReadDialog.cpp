#include "platform/ui/SheetReadDialog.h"

#include "platform/ui/FocusReturn.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

namespace ui {

void SheetReadDialog::wait(const QString& shownFile, excel::ReadProgress& progress, QThread& reading)
{
    const FocusReturn back;
    QProgressDialog dialog(m_parent);
    dialog.setObjectName(kObjectName);
    dialog.setWindowTitle(QStringLiteral("读取Excel文件"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setRange(0, 1000);
    dialog.setMinimumDuration(kShowAfterMs);
    const QString text = QStringLiteral("正在读取Excel文件 %1 ，请稍候……").arg(shownFile);
    dialog.setLabelText(text);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&progress] { progress.cancelled = true; });

    // Busy cursor over the program, the arrow over the dialog while it shows.
    bool arrow = false;
    QTimer tick;
    tick.setInterval(100);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        // Before kShowAfterMs a value would make the dialog guess the time left and show early.
        if (dialog.wasCanceled() || clock.elapsed() < kShowAfterMs)
            return;
        dialog.setLabelText(text + QStringLiteral("\n已读取 %1 个单元格").arg(progress.cells.load()));
        dialog.setValue(std::max(1, progress.permille.load()));
        if (dialog.isVisible() && !arrow) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
            arrow = true;
        }
    });
    dialog.setValue(0); // from now on the dialog shows after kShowAfterMs
    tick.start();

    // The reading thread's end wakes this loop.
    QEventLoop loop;
    QObject::connect(&reading, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    while (!reading.isFinished()) {
        // Until the dialog shows and takes the input, the window leaves the operator's input waiting.
        const auto input = dialog.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        loop.processEvents(input | QEventLoop::WaitForMoreEvents);
    }
    tick.stop();
    if (arrow)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace ui
