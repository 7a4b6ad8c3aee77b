#pragma once
// Fresh planner statistics after the bulk writes of a save (an import, a stocktake): the
// server otherwise plans with the row counts and value spreads of before, and reads the
// table for every row of an index until its next automatic vacuum.

#include <QSqlDatabase>
#include <QStringList>

namespace db {

// Brings the engine's statistics of `tables` up to date; call after the save has committed.
// A table whose name is not [A-Za-z0-9_]+ is skipped. A failure is only logged (the save is
// done); a lost connection throws DbError.
void refreshStatistics(const QSqlDatabase& db, const QStringList& tables);

} // namespace db
