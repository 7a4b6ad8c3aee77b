/*
 * Wraps CUPS: lists queues, finds the default, and sends bytes as one raw job through create,
 * start, write and finish; a sink set by setRawSink replaces the whole sending path.
 */
#include "platform/print/RawPrint.h"

#include <cups/cups.h>

namespace print {

// Empty unless set; while set, sendRaw never contacts CUPS.
static RawSink g_sink;

void setRawSink(RawSink sink) { g_sink = std::move(sink); }

QStringList printerNames()
{
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests(&dests);
    QStringList out;
    for (int i = 0; i < n; ++i)
        if (!dests[i].instance)
            out << QString::fromUtf8(dests[i].name);
    cupsFreeDests(n, dests);
    return out;
}

QString defaultPrinter()
{
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests(&dests);
    // With no name given, cupsGetDest returns the default destination, or null when none is set.
    cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests);
    const QString name = d ? QString::fromUtf8(d->name) : QString();
    cupsFreeDests(n, dests);
    return name;
}

bool sendRaw(const QString& printerName, const QByteArray& bytes, const QString& jobTitle, QString* error)
{
    if (g_sink)
        return g_sink(printerName, bytes);
    QString queue = printerName.trimmed();
    // A blank or unknown name falls back to the default queue instead of failing.
    if (queue.isEmpty() || !printerNames().contains(queue))
        queue = defaultPrinter();
    if (queue.isEmpty()) {
        if (error)
            *error = QStringLiteral("no printer");
        return false;
    }
    const QByteArray q = queue.toUtf8();
    const QByteArray title = jobTitle.toUtf8();
    cups_option_t* options = nullptr;
    int nopt = cupsAddOption("raw", "true", 0, &options);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, q.constData(), title.constData(), nopt, options);
    bool ok = job > 0;
    if (ok)
        ok = cupsStartDocument(CUPS_HTTP_DEFAULT, q.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1)
            == HTTP_STATUS_CONTINUE;
    if (ok)
        ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) == HTTP_STATUS_CONTINUE;
    // Once a job exists it is always finished, even after a failed start or write, and ok keeps
    // any earlier failure.
    if (job > 0)
        ok = cupsFinishDocument(CUPS_HTTP_DEFAULT, q.constData()) == IPP_STATUS_OK && ok;
    cupsFreeOptions(nopt, options);
    if (!ok && error)
        *error = QString::fromUtf8(cupsLastErrorString());
    return ok;
}

} // namespace print
