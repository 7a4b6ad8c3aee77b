/*
 * Cash-book income entry window: a CashEntryForm built with false, using the stored font setting
 * when one exists.
 */
#include "frontdesk/Psrxm.h"

#include "core/InputMethod.h"
#include "core/Pdm.h"

TFsrxm::TFsrxm(QWidget* parent) : CashEntryForm(false, parent)
{
    setObjectName(QStringLiteral("TFsrxm"));
    setWindowTitle(QStringLiteral("收入项目"));
    if (Fdm && Fdm->SettingsFile)
        ApplyFontSetting(this, *Fdm->SettingsFile);
}
