#include "platform/excel/ExcelReader.h"

#include "platform/excel/Workbook.h"
#include "platform/process/LimitedRun.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>

#include <sys/stat.h>

namespace excel {

// ---------------------------------------------------------------- SheetTable

int SheetTable::columnOf(const QString& header) const
{
    const QString h = header.trimmed();
    if (h.isEmpty())
        return -1;
    for (int i = 0; i < headers.size(); ++i) {
        if (headers[i].compare(h, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString SheetTable::firstMissing(const QStringList& required) const
{
    for (const QString& h : required) {
        if (!hasHeader(h))
            return h;
    }
    return QString();
}

QString SheetTable::value(int row, const QString& header) const
{
    const int c = columnOf(header);
    if (c < 0 || row < 0 || row >= rows.size())
        return QString();
    const QList<Cell>& r = rows[row];
    const auto it = std::lower_bound(r.begin(), r.end(), c, [](const Cell& cell, int column) { return cell.column < column; });
    return it != r.end() && it->column == c ? it->text : QString();
}

bool SheetTable::isBlankRow(int row) const
{
    if (row < 0 || row >= rows.size())
        return true;
    for (const Cell& cell : rows[row]) {
        if (!cell.text.trimmed().isEmpty())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- reading once

namespace {

// How long the reader program may take over one file, and how much memory it may use.
constexpr int kReadSeconds = 20;
constexpr qint64 kReaderMemory = 1024LL * 1024 * 1024;

// A file as it stands on disk: the same path with the same identity, size and times is taken
// to hold the same workbook.
struct FileStamp {
    QString path;
    qint64 device = 0, inode = 0, size = 0;
    qint64 modified = 0, changed = 0; // nanoseconds
    bool operator==(const FileStamp&) const = default;
};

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

LastRead& lastRead()
{
    static LastRead last;
    return last;
}

std::atomic<int> readsStarted{0};

// Runs the reader program on the file; the workbook, or null with the message.
std::shared_ptr<const Workbook> readThroughReader(const QString& path, const QString& shown, QString* message)
{
    const QString program = process::helperProgram(kSheetReaderProgram);
    if (program.isEmpty()) {
        *message = QStringLiteral("找不到读取Excel文件的程序 %1 ，请重新安装本软件！").arg(kSheetReaderProgram);
        return nullptr;
    }
    ++readsStarted;
    process::Limits limits;
    limits.memoryBytes = kReaderMemory;
    limits.timeoutMs = kReadSeconds * 1000;
    const process::RunResult run = process::runLimited(program, {path}, limits);
    const QString damaged = QStringLiteral("读取Excel文件 %1 时出错，文件可能已损坏，请用Excel打开检查并另存后再导入！").arg(shown);
    const QString tooLarge = QStringLiteral("Excel文件 %1 太大，读取时超出了可用的内存，不能导入！").arg(shown);
    switch (run.status) {
    case process::RunResult::Status::NotStarted:
        *message = QStringLiteral("无法启动读取Excel文件的程序 %1 ！").arg(program);
        return nullptr;
    case process::RunResult::Status::TimedOut:
        *message = QStringLiteral("读取Excel文件 %1 超过 %2 秒仍未完成，文件可能已损坏或太大，不能导入！").arg(shown).arg(kReadSeconds);
        return nullptr;
    case process::RunResult::Status::TooMuchOutput:
        *message = tooLarge;
        return nullptr;
    case process::RunResult::Status::Crashed:
        *message = damaged;
        return nullptr;
    case process::RunResult::Status::Finished:
        break;
    }
    if (run.exitCode == kReaderOutOfMemory) {
        *message = tooLarge;
        return nullptr;
    }
    auto book = std::make_shared<Workbook>();
    if (run.exitCode != kReaderDone || !decodeWorkbook(run.output, book.get())) {
        *message = damaged;
        return nullptr;
    }
    return book;
}

} // namespace

// ---------------------------------------------------------------- ExcelReader

ExcelReader::~ExcelReader() { close(); }

void ExcelReader::close()
{
    m_open = false;
    m_sheetNames.clear();
    m_book.reset();
}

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

bool ExcelReader::open(const QString& fileName)
{
    close();
    m_fileName = fileName;
    m_error = Error::None;
    m_missing.clear();
    m_errorString.clear();
    const QString shown = QFileInfo(fileName).fileName();
    FileStamp stamp;
    if (fileName.trimmed().isEmpty() || !QFileInfo(fileName).isFile()
        || !stampOf(QFileInfo(fileName).absoluteFilePath(), &stamp))
        return fail(Error::FileMissing, fileName, QStringLiteral("找不到Excel文件 %1 ！").arg(fileName));

    LastRead& last = lastRead();
    std::shared_ptr<const Workbook> book;
    {
        QMutexLocker lock(&last.mutex);
        if (last.book && last.stamp == stamp)
            book = last.book;
    }
    if (!book) {
        QString message;
        book = readThroughReader(stamp.path, shown, &message);
        if (!book)
            return fail(Error::Unreadable, fileName, message);
        // Kept only when the file did not change while it was read.
        FileStamp after;
        QMutexLocker lock(&last.mutex);
        if (stampOf(stamp.path, &after) && after == stamp) {
            last.stamp = stamp;
            last.book = book;
        }
    }
    if (book->unreadable)
        return fail(Error::Unreadable, fileName, book->refusal);
    m_book = book;
    for (const WorkbookSheet& s : book->sheets)
        m_sheetNames << s.name;
    m_open = true;
    return true;
}

int ExcelReader::sheetIndex(const QString& name) const
{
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
    const WorkbookSheet& sheet = m_book->sheets[index];
    if (!sheet.refusal.isEmpty())
        return fail(Error::Unreadable, sheet.name, sheet.refusal);
    out->sheetName = sheet.name;

    // The cells by row and column; of two cells in one place the later read counts.
    QList<SheetCell> cells = sheet.cells;
    std::stable_sort(cells.begin(), cells.end(), [](const SheetCell& a, const SheetCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    // The headers stand in the first row with a value; the table ends at the last such row.
    int first = -1, last = -1;
    for (const SheetCell& c : cells) {
        if (c.text.trimmed().isEmpty())
            continue;
        if (first < 0)
            first = c.row;
        last = c.row;
    }
    if (first >= 0) {
        out->headerRow = first;
        out->rows.resize(last - first);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const SheetCell& c = cells[i];
            if (c.row < first || c.row > last || (i + 1 < cells.size() && cells[i + 1].row == c.row && cells[i + 1].column == c.column))
                continue;
            if (c.row == first) {
                while (out->headers.size() < c.column)
                    out->headers << QString();
                out->headers << c.text.trimmed();
            } else {
                out->rows[c.row - first - 1].append({c.column, c.text});
            }
        }
    }
    const QString missing = out->firstMissing(required);
    if (!missing.isEmpty())
        return fail(Error::HeaderMissing, missing, missingHeaderMessage(missing));
    return true;
}

} // namespace excel
