/*
 * Passes true to CashEntryForm and gives the window its own object name and the 费用项目 title.
 */
#include "frontdesk/Pfyxm.h"

TFfyxm::TFfyxm(QWidget* parent) : CashEntryForm(true, parent)
{
    setObjectName(QStringLiteral("TFfyxm"));
    setWindowTitle(QStringLiteral("费用项目"));
}
