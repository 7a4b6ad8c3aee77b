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

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace excel {

struct Workbook;

// One sheet as rows by header name.
class SheetTable {
public:
    QString sheetName;
    QStringList headers;            // trimmed header cells, in column order
    struct Cell {
        int column = 0;
        QString text;
    };
    // The rows below the header row, each with only its cells that hold something, by column;
    // trailing blank rows dropped.
    QList<QList<Cell>> rows;
    int headerRow = 0;              // sheet row of the headers, zero based: rows[i] is sheet row headerRow + i + 2 (one based)

    int rowCount() const { return int(rows.size()); }
    // Column of a header (trimmed, case-insensitive); -1 when the sheet has none.
    int columnOf(const QString& header) const;
    bool hasHeader(const QString& header) const { return columnOf(header) >= 0; }
    // The first of `required` the sheet lacks; empty when it has them all.
    QString firstMissing(const QStringList& required) const;
    // The cell of a row under a header, untrimmed; empty for a missing header or cell.
    QString value(int row, const QString& header) const;
    // True when every cell of the row is blank.
    bool isBlankRow(int row) const;
};

class ExcelReader {
public:
    enum class Error { None, FileMissing, Unreadable, SheetMissing, HeaderMissing };

    ExcelReader() = default;
    ~ExcelReader();
    ExcelReader(const ExcelReader&) = delete;
    ExcelReader& operator=(const ExcelReader&) = delete;

    // Opens a workbook; false with error() and errorString() set when the file is missing or
    // cannot be read as a workbook.
    bool open(const QString& fileName);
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
