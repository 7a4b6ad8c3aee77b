#pragma once
// Finding the system's embedded databases in a folder by what they hold, whatever their names:
// a first set-up must never make a new, empty database beside the clinic's own and point the
// settings at it.

#include <QString>
#include <QStringList>

namespace db {

// The files directly in `folder` that are SQLite databases holding the system's tables (ver
// and Users), sorted by name. They are read without locks and leave no side files behind.
QStringList systemDatabasesIn(const QString& folder);

} // namespace db
