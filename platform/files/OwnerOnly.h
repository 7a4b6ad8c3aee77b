#pragma once
// Files that hold the clinic's data or the database password are kept from other users of the
// computer: group and others lose every right. Rights are only ever taken away, so a file an
// administrator made read-only stays read-only.

#include <QString>

namespace files {

// Removes group's and others' rights from an existing file or folder; false when they could not
// be removed. A missing file is left alone (true).
bool keepOwnerOnly(const QString& path);

} // namespace files
