#pragma once
// Reads one stream out of a Compound File (the container of an .xls: a small file system of
// sectors, with a sector allocation table, a directory and a mini stream for short streams).

#include <QByteArray>
#include <QString>

namespace excel {

// The stream of that name (compared without case); false when the file is no compound file,
// has no such stream, or its tables are damaged (chains that loop or point outside the file).
bool readCompoundStream(const QString& fileName, const QString& streamName, qint64 maxBytes, QByteArray* out);

} // namespace excel
