#pragma once
// A report written to a PDF file through the same page layout the printer gets, so that tests can
// read the page size and the text back with poppler's tools.

#include "platform/report/Report.h"

#include <QFileInfo>
#include <QPrinter>
#include <QString>

namespace testpdf {

// False when the report did not render or nothing was written.
inline bool writePdf(report::Report& r, const QString& fileName)
{
    const QString html = r.renderHtml();
    if (html.isEmpty())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setDocName(r.name());
    report::Report::printHtml(html, r.paperWidthMm(), &printer);
    return printer.printerState() != QPrinter::Error && QFileInfo(fileName).size() > 0;
}

} // namespace testpdf
