#pragma once
// This computer's warehouse as System.ini names it: the one reader of [BASE] BASE for the
// storeroom windows.

#include <QString>

// [BASE] BASE, trimmed; "000" when the setting is missing or blank.
QString homeWarehouse();
