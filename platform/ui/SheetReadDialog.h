#pragma once
// How a window waits while a workbook is read: a progress dialog over the window that asked,
// shown once the reading takes longer than a moment, whose 取消 ends the reader program. The
// window stays responsive meanwhile; until the dialog shows, the operator's input waits.

#include "platform/excel/ExcelReader.h"

class QWidget;

namespace ui {

class SheetReadDialog final : public excel::ReadWaiter {
public:
    explicit SheetReadDialog(QWidget* parent) : m_parent(parent) {}
    void wait(const QString& shownFile, excel::ReadProgress& progress, QThread& reading) override;

    // The dialog's object name, and how long a reading goes on before it shows.
    static inline const QString kObjectName = QStringLiteral("SheetReadProgress");
    static constexpr int kShowAfterMs = 300;

private:
    QWidget* m_parent;
};

} // namespace ui
