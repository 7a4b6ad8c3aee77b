/*
 * Turns an Excel file into header-addressed sheet tables. The file is decoded by a separate reader
 * program under processor, memory and wall-clock limits, on a worker thread when a waiter shows
 * progress. The decoded workbook is kept process-wide beside a stamp of the file, so reopening an
 * unchanged file reuses it without running the program again. readSheet then takes the first row
 * with a value as the headers and stores, for each later row, an offset into the sheet's sorted
 * cells; value and isBlankRow look cells up through those offsets.
 */
#include "platform/excel/ExcelReader.h"

#include "platform/excel/Workbook.h"
#include "platform/process/LimitedRun.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <atomic>

#include <sys/stat.h>

namespace excel {

// ---------------------------------------------------------------- SheetTable

int SheetTable::columnOf(const QString& header) const
{
    // An empty header never matches, although the headers padded in for column gaps are empty.
    const QString h = header.trimmed();
    if (h.isEmpty())
        return -1;
    // The scan ignores case, and the first of two equal headers wins.
    for (int i = 0; i < headers.size(); ++i) {
        if (headers[i].compare(h, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString SheetTable::firstMissing(const QStringList& required) const
{
    // Checked in the order of `required`; empty when all are present or the list is empty.
    for (const QString& h : required) {
        if (!hasHeader(h))
            return h;
    }
    return QString();
}

QString SheetTable::value(int row, const QString& header) const
{
    const int c = columnOf(header);
    if (c < 0 || row < 0 || row >= rowCount())
        return QString();
    // A row's cells run from its offset up to the next row's offset, so the offsets hold one more
    // entry than there are rows; offsets {3,5,5} give row 0 cells 3 and 4, and row 1 none.
    const auto begin = m_sheet->cells.begin() + m_rowStart[row], end = m_sheet->cells.begin() + m_rowStart[row + 1];
    // The cells of a row are sorted by column, so a binary search finds the column; a column with
    // no stored cell reads as empty text.
    const auto it = std::lower_bound(begin, end, c, [](const SheetData::Cell& cell, int column) { return cell.column() < column; });
    return it != end && it->column() == c ? m_sheet->textOf(*it) : QString();
}

bool SheetTable::isBlankRow(int row) const
{
    // A row out of range counts as blank, just like one whose stored cells all hold nothing.
    if (row < 0 || row >= rowCount())
        return true;
    for (qsizetype i = m_rowStart[row]; i < m_rowStart[row + 1]; ++i) {
        if (!m_sheet->isBlank(m_sheet->cells[i]))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- reading once

namespace {

// What the reader program may take over one file: processor time (an honest workbook at the
// bounds of excel::limits takes a fraction of it, however busy the machine), memory, and the
// wall clock only as a backstop against a reader blocked for ever.
constexpr int kReaderCpuSeconds = 60;
constexpr int kReaderBackstopMinutes = 10;
constexpr qint64 kReaderMemory = 1024LL * 1024 * 1024;

// A file as it stands on disk: the same path with the same identity, size and times is taken
// to hold the same workbook.
struct FileStamp {
    // Every field takes part in the equality, so a changed path, inode, size or either time counts
    // as another workbook.
    QString path;
    qint64 device = 0, inode = 0, size = 0;
    qint64 modified = 0, changed = 0; // nanoseconds
    bool operator==(const FileStamp&) const = default;
};

// Uses POSIX stat for device, inode and nanosecond times; returns false when stat fails.
bool stampOf(const QString& path, FileStamp* out)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0)
        return false;
    out->path = path;
    out->device = qint64(st.st_dev);
    out->inode = qint64(st.st_ino);
    out->size = qint64(st.st_size);
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    out->modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out->changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

// The last workbook read, kept until another is read.
struct LastRead {
    QMutex mutex;
    FileStamp stamp;
    std::shared_ptr<const Workbook> book;
};

// A function-local static shared by every reader in every thread; its mutex guards both the stamp
// and the book.
LastRead& lastRead()
{
    static LastRead last;
    return last;
}

// Counts runs of the reader program, not reuses of the kept workbook; filesRead reports it.
std::atomic<int> readsStarted{0};

// Runs the reader program on the file and takes its cells as they come; the workbook, or null
// with the message (empty when the operator cancelled).
std::shared_ptr<const Workbook> readThroughReader(const QString& path, const QString& shown, ReadProgress* progress,
                                                  QString* message)
{
    const QString program = process::helperProgram(kSheetReaderProgram);
    if (program.isEmpty()) {
        *message = QStringLiteral("找不到读取Excel文件的程序 %1 ，请重新安装本软件！").arg(kSheetReaderProgram);
        return nullptr;
    }
    // Counted before the run, so runs that fail count too.
    ++readsStarted;
    process::Limits limits;
    limits.memoryBytes = kReaderMemory;
    limits.cpuSeconds = kReaderCpuSeconds;
    limits.backstopMs = kReaderBackstopMinutes * 60 * 1000;
    WorkbookDecoder decoder;
    const process::RunResult run = process::runLimited(
        program, {path}, limits,
        [&](const QByteArray& piece) {
            // When the decoder turns a piece down, false goes back to runLimited; otherwise the
            // progress that the waiter shows is updated.
            if (!decoder.feed(piece))
                return false;
            progress->permille = decoder.permille();
            progress->cells = decoder.cells();
            return true;
        },
        &progress->cancelled);
    const QString damaged = QStringLiteral("读取Excel文件 %1 时出错，文件可能已损坏，请用Excel打开检查并另存后再导入！").arg(shown);
    const QString tooLarge = QStringLiteral("Excel文件 %1 太大，读取时超出了可用的内存，不能导入！").arg(shown);
    const QString tooLong = QStringLiteral("读取Excel文件 %1 用了 %2 秒的处理器时间仍未完成，文件可能已损坏或太大，不能导入！")
                                .arg(shown).arg(kReaderCpuSeconds);
    switch (run.status) {
    case process::RunResult::Status::NotStarted:
        *message = QStringLiteral("无法启动读取Excel文件的程序 %1 ！").arg(program);
        return nullptr;
    // A cancel is the one outcome with an empty message, and open tells it apart by the flag.
    case process::RunResult::Status::Cancelled:
        message->clear();
        return nullptr;
    case process::RunResult::Status::OutOfTime:
        *message = tooLong;
        return nullptr;
    case process::RunResult::Status::TimedOut:
        *message = QStringLiteral("读取Excel文件 %1 超过 %2 分钟仍未完成，不能导入！").arg(shown).arg(kReaderBackstopMinutes);
        return nullptr;
    case process::RunResult::Status::TooMuchOutput:
        *message = tooLarge;
        return nullptr;
    case process::RunResult::Status::Refused:
    case process::RunResult::Status::Crashed:
        *message = damaged;
        return nullptr;
    case process::RunResult::Status::Finished:
        break;
    }
    // Even a finished run reports its own memory and time limits through exit codes; only
    // kReaderDone with a complete decoder yields a workbook.
    if (run.exitCode == kReaderOutOfMemory) {
        *message = tooLarge;
        return nullptr;
    }
    if (run.exitCode == kReaderOutOfTime) {
        *message = tooLong;
        return nullptr;
    }
    if (run.exitCode != kReaderDone || !decoder.complete()) {
        *message = damaged;
        return nullptr;
    }
    return std::make_shared<const Workbook>(decoder.take());
}

} // namespace

// ---------------------------------------------------------------- ExcelReader

ExcelReader::~ExcelReader() { close(); }

void ExcelReader::close()
{
    // Only this reader's reference goes; the kept workbook can live on for the next open.
    m_open = false;
    m_sheetNames.clear();
    m_book.reset();
}

// Records the error and returns false, so callers can write `return fail(...)`.
bool ExcelReader::fail(Error e, const QString& missing, const QString& message)
{
    m_error = e;
    m_missing = missing;
    m_errorString = message;
    return false;
}

QString ExcelReader::missingHeaderMessage(const QString& header)
{
    return QStringLiteral("Execl文件缺少表头 %1 ,请到Excel文件增加该表头！").arg(header);
}

int ExcelReader::filesRead()
{
    return readsStarted;
}

bool ExcelReader::open(const QString& fileName, ReadWaiter* waiter)
{
    // Resets any earlier workbook and error before the checks, so a failed open leaves the reader
    // closed.
    close();
    m_fileName = fileName;
    m_error = Error::None;
    m_missing.clear();
    m_errorString.clear();
    const QString shown = QFileInfo(fileName).fileName();
    FileStamp stamp;
    // The stamp uses the absolute path, so different spellings of one file share the kept
    // workbook.
    if (fileName.trimmed().isEmpty() || !QFileInfo(fileName).isFile()
        || !stampOf(QFileInfo(fileName).absoluteFilePath(), &stamp))
        return fail(Error::FileMissing, fileName, QStringLiteral("找不到Excel文件 %1 ！").arg(fileName));

    LastRead& last = lastRead();
    std::shared_ptr<const Workbook> book;
    {
        QMutexLocker lock(&last.mutex);
        if (last.book && last.stamp == stamp)
            book = last.book;
        else
            last.book.reset(); // another file: the last one's cells go before this one's come
    }
    if (!book) {
        QString message;
        ReadProgress progress;
        if (waiter) {
            // The lambda captures the locals by reference; joining the thread below before they
            // are read or go out of scope is what keeps this sound.
            std::unique_ptr<QThread> reading(
                QThread::create([&] { book = readThroughReader(stamp.path, shown, &progress, &message); }));
            reading->start();
            waiter->wait(shown, progress, *reading);
            reading->wait();
        } else {
            book = readThroughReader(stamp.path, shown, &progress, &message);
        }
        // Checked before the null book, because a cancelled read also gives null.
        if (progress.cancelled)
            return fail(Error::Cancelled, fileName, QString());
        if (!book)
            return fail(Error::Unreadable, fileName, message);
        // Kept only when the file did not change while it was read.
        FileStamp after;
        QMutexLocker lock(&last.mutex);
        // Stamped again under the lock, and the comparison includes times and size, so a file
        // rewritten during the read is not kept.
        if (stampOf(stamp.path, &after) && after == stamp) {
            last.stamp = stamp;
            last.book = book;
        }
    }
    // A workbook the decoder marks unreadable is still kept, so reopening the same file gives the
    // same refusal without running the program again.
    if (book->unreadable)
        return fail(Error::Unreadable, fileName, book->refusal);
    m_book = book;
    for (const SheetData& s : book->sheets)
        m_sheetNames << s.name;
    m_open = true;
    return true;
}

int ExcelReader::sheetIndex(const QString& name) const
{
    // Trimmed and compared ignoring case; the first matching sheet wins.
    const QString n = name.trimmed();
    for (int i = 0; i < m_sheetNames.size(); ++i) {
        if (m_sheetNames[i].compare(n, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool ExcelReader::readSheet(const QString& name, SheetTable* out, const QStringList& required)
{
    m_error = Error::None;
    m_missing.clear();
    m_errorString.clear();
    *out = SheetTable();
    if (!m_open)
        return fail(Error::Unreadable, m_fileName, QStringLiteral("无法读取Excel文件 %1 ！").arg(m_fileName));
    const int index = sheetIndex(name);
    if (index < 0)
        return fail(Error::SheetMissing, name,
                    QStringLiteral("Excel文件中没有名为 %1 的工作表！").arg(name.trimmed()));
    const SheetData& sheet = m_book->sheets[index];
    if (!sheet.refusal.isEmpty())
        return fail(Error::Unreadable, sheet.name, sheet.refusal);
    out->sheetName = sheet.name;
    // The table shares the workbook, so m_sheet stays valid after this reader closes or opens
    // another file.
    out->m_book = m_book;
    out->m_sheet = &sheet;

    // The headers stand in the first row with a value; the table ends at the last such row. The
    // cells are in row and column order, one per place.
    if (sheet.firstRow >= 0) {
        out->headerRow = sheet.firstRow;
        out->m_rowStart.reserve(sheet.lastRow - sheet.firstRow + 1);
        const QList<SheetData::Cell>& cells = sheet.cells;
        // Skips any stored cells before the header row.
        qsizetype i = std::lower_bound(cells.begin(), cells.end(), sheet.firstRow,
                                       [](const SheetData::Cell& c, int row) { return c.row() < row; })
            - cells.begin();
        for (; i < cells.size() && cells[i].row() == sheet.firstRow; ++i) {
            // Gaps are padded with empty headers so that a header's index equals its column: cells
            // in columns 0 and 2 give {"A", "", "C"}.
            while (out->headers.size() < cells[i].column())
                out->headers << QString();
            out->headers << sheet.textOf(cells[i]).trimmed();
        }
        // Data rows start below the headers; a row with no cells gets the same offset as the next
        // one.
        for (int row = sheet.firstRow + 1; row <= sheet.lastRow; ++row) {
            out->m_rowStart << i;
            while (i < cells.size() && cells[i].row() == row)
                ++i;
        }
        // The closing offset that ends the last row.
        out->m_rowStart << i;
    }
    // A sheet with no values has no headers, so any required header fails, while an empty list
    // succeeds.
    const QString missing = out->firstMissing(required);
    if (!missing.isEmpty())
        return fail(Error::HeaderMissing, missing, missingHeaderMessage(missing));
    return true;
}

} // namespace excel
