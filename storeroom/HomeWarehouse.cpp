/*
 * Reads the warehouse code from settings; with no data module, settings file or value, gives
 * cfg::kDefaultCode.
 */
#include "storeroom/HomeWarehouse.h"

#include "core/Pdm.h"
#include "core/SettingsKeys.h"

QString homeWarehouse()
{
    const QString code = Fdm && Fdm->SettingsFile
        ? Fdm->SettingsFile->readString(cfg::BASE, cfg::kDefaultCode).trimmed()
        : QString();
    return code.isEmpty() ? cfg::kDefaultCode : code;
}
