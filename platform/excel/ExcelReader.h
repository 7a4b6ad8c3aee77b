#pragma once
// Reads the sheets of an Excel workbook: ".xls" (BIFF) and ".xlsx" (Office Open XML). The format is
// told by the file's first bytes, not by its extension. The file is read by the sheet reader
// program (quvela-sheetread) under limits of memory and time, so that a damaged or hostile file
// ends that program and never the desk; the desk only gets the cells that hold something, or a
// message. A workbook is read once: opening the same unchanged file again (the imports list its
// sheets when it is chosen and read one when the operator confirms) takes the cells already read.
//
// Every cell comes back as text: text cells as written (so a code "001" stays "001"), numbers with
// their value ("12", "3.5", no thousands separators, no exponent for ordinary amounts), date cells
// as "yyyy-MM-dd" ("yyyy-MM-dd HH:mm:ss" when the cell also carries a time of day), booleans as
// "TRUE"/"FALSE" and formulas as their last computed value. A sheet is read as a table whose first
// non-blank row holds the headers; columns are found by header name, in any order.

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QThread;

namespace excel {

struct Workbook;
struct SheetData;

// What a workbook being read reports, between the thread that reads it and the one that waits.
struct ReadProgress {
    std::atomic<int> permille{0};        // how far the reader program is, in thousandths
    std::atomic<qint64> cells{0};        // cells taken so far
    std::atomic<bool> cancelled{false};  // set by the waiting side: the reader is ended, nothing kept
};

// How a window waits while a workbook is read on another thread: it shows the progress and lets
// the operator cancel (platform/ui/SheetReadDialog).
class ReadWaiter {
public:
    virtual ~ReadWaiter() = default;
    // Returns once `reading` has finished.
    virtual void wait(const QString& shownFile, ReadProgress& progress, QThread& reading) = 0;
};

// One sheet as rows by header name. It shares the cells the reader took (a copy costs nothing)
// and makes a cell's text only when it is asked for.
class SheetTable {
public:
    QString sheetName;
    QStringList headers;            // trimmed header cells, in column order
    int headerRow = 0;              // sheet row of the headers, zero based: row i is sheet row headerRow + i + 2 (one based)

    // The rows below the header row up to the last one with content.
    int rowCount() const { return m_rowStart.isEmpty() ? 0 : int(m_rowStart.size() - 1); }
    // Column of a header (trimmed, case-insensitive); -1 when the sheet has none.
    int columnOf(const QString& header) const;
    bool hasHeader(const QString& header) const { return columnOf(header) >= 0; }
    // The first of `required` the sheet lacks; empty when it has them all.
    QString firstMissing(const QStringList& required) const;
    // The cell of a row under a header, untrimmed; empty for a missing header or cell.
    QString value(int row, const QString& header) const;
    // True when every cell of the row is blank.
    bool isBlankRow(int row) const;

private:
    friend class ExcelReader;
    std::shared_ptr<const Workbook> m_book;   // keeps m_sheet
    const SheetData* m_sheet = nullptr;
    QList<qsizetype> m_rowStart;              // row i's cells: [m_rowStart[i], m_rowStart[i + 1]) of the sheet's
};

class ExcelReader {
public:
    enum class Error { None, FileMissing, Unreadable, SheetMissing, HeaderMissing, Cancelled };

    ExcelReader() = default;
    ~ExcelReader();
    ExcelReader(const ExcelReader&) = delete;
    ExcelReader& operator=(const ExcelReader&) = delete;

    // Opens a workbook; false with error() and errorString() set when the file is missing or
    // cannot be read as a workbook, or with Error::Cancelled (and no message) when the operator
    // cancelled the reading. With a waiter the file is read on another thread while the waiter
    // shows it; without one, on the calling thread.
    bool open(const QString& fileName, ReadWaiter* waiter = nullptr);
    void close();
    bool isOpen() const { return m_open; }
    QString fileName() const { return m_fileName; }

    // The worksheets' names in workbook order.
    QStringList sheetNames() const { return m_sheetNames; }

    // Reads a sheet; false when it does not exist or cannot be read. With `required` given, a
    // sheet lacking one of those headers fails as well (Error::HeaderMissing, missingName() names it).
    bool readSheet(const QString& name, SheetTable* out, const QStringList& required = {});

    Error error() const { return m_error; }
    // The missing sheet or header of the last failure.
    QString missingName() const { return m_missing; }
    // A message for the operator naming the file, sheet or header that is missing or unreadable.
    QString errorString() const { return m_errorString; }

    // The message for a missing header column, as the storeroom imports word it.
    static QString missingHeaderMessage(const QString& header);

    // How many times a file was handed to the reader program since the program started (an
    // unchanged file opened again is not read again).
    static int filesRead();

private:
    int sheetIndex(const QString& name) const;
    bool fail(Error e, const QString& missing, const QString& message);

    bool m_open = false;
    QString m_fileName;
    QStringList m_sheetNames;
    std::shared_ptr<const Workbook> m_book;
    Error m_error = Error::None;
    QString m_missing;
    QString m_errorString;
};

} // namespace excel
