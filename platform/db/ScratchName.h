#pragma once
// Names of the per-connection scratch tables made from an operator's code.

#include <QString>

namespace db {

// "LS" + the operator code when that is a plain identifier ([A-Za-z0-9_]+, at most 30
// characters); for any other code (hyphens, Chinese, spaces) "LS_" + 16 hex digits of the
// code's SHA-1, so that every operator code gives a name the database takes. Empty for an empty code.
QString scratchTableName(const QString& operatorCode);

} // namespace db
