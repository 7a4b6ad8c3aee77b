// quvela-sheetread: the sheet reader program. Reads the workbook named on its command line and
// writes its sheets to standard output in the form of excel::encodeWorkbook. The desk starts it
// for every file the operator chooses, under limits of memory and time, so that a file that makes
// a library crash or run wild ends this program and never the desk.

#include "platform/excel/Workbook.h"
#include "platform/excel/reader/WorkbookParser.h"

#include <QFile>

#include <new>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return excel::kReaderUsage;
    try {
        const QByteArray out = excel::encodeWorkbook(excel::readWorkbookFile(QFile::decodeName(argv[1])));
        const char* p = out.constData();
        qsizetype left = out.size();
        while (left > 0) {
            const ssize_t n = ::write(STDOUT_FILENO, p, size_t(left));
            if (n <= 0)
                return 1;
            p += n;
            left -= n;
        }
        return excel::kReaderDone;
    } catch (const std::bad_alloc&) {
        return excel::kReaderOutOfMemory;
    }
}
