// quvela-sheetread: the sheet reader program. Reads the workbook named on its command line and
// writes its sheets to standard output as excel::WorkbookWriter records, while it reads, so the
// desk takes them as they come. The desk starts it for every file the operator chooses, under
// limits of memory, processor time and output, so that a file that makes a library crash or run
// wild ends this program and never the desk.

#include "platform/excel/Workbook.h"
#include "platform/excel/reader/WorkbookParser.h"

#include <QFile>

#include <new>

#include <csignal>
#include <unistd.h>

namespace {

bool writeAll(const QByteArray& block)
{
    const char* p = block.constData();
    qsizetype left = block.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size_t(left));
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// The processor time the desk allows has run out: say so by the exit code.
extern "C" void outOfTime(int)
{
    _exit(excel::kReaderOutOfTime);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return excel::kReaderUsage;
    std::signal(SIGXCPU, outOfTime);
    try {
        excel::WorkbookWriter out(writeAll);
        excel::readWorkbookFile(QFile::decodeName(argv[1]), &out);
        return out.finish() ? excel::kReaderDone : 1;
    } catch (const std::bad_alloc&) {
        return excel::kReaderOutOfMemory;
    }
}
