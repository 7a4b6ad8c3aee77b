#pragma once
// Raw print jobs (the cash drawer's kick bytes) to a CUPS queue.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace print {

// The installed queues and the default one.
QStringList printerNames();
QString defaultPrinter();

// Sends bytes as one raw job; an empty name means the default queue. False when no queue can be used.
bool sendRaw(const QString& printerName, const QByteArray& bytes, const QString& jobTitle, QString* error = nullptr);

// Tests capture jobs here instead of sending them (nullptr: send again).
using RawSink = std::function<bool(const QString& printerName, const QByteArray& bytes)>;
void setRawSink(RawSink sink);

} // namespace print
