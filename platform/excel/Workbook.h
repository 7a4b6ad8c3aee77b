#pragma once
// A workbook as the sheet reader program hands it to the desk: each worksheet's name and only the
// cells that hold something, or the reason the sheet cannot be read. The program writes it to its
// standard output in a compact form (encode) and the desk reads it back (decode), checking every
// length against what is there, so a damaged answer is refused rather than believed.

#include <QByteArray>
#include <QList>
#include <QString>

namespace excel {

// How much of a file from outside we take in. A clinic's sheet is a few thousand rows of a few
// dozen columns; these bounds are far above that and keep a damaged or hostile file from
// filling the desk's memory.
namespace limits {
inline constexpr int kMaxRows = 100000;            // last sheet row with a value
inline constexpr int kMaxColumns = 16384;          // column XFD, the widest a workbook can be
inline constexpr qint64 kMaxCells = 1000000;       // cells with a value, all sheets together
inline constexpr qint64 kMaxTextChars = 64LL * 1024 * 1024;  // their text, all sheets together
inline constexpr qint64 kMaxPartBytes = 64LL * 1024 * 1024;  // one unpacked part of an .xlsx
inline constexpr qint64 kMaxUnpackedBytes = 160LL * 1024 * 1024; // all unpacked parts together
inline constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024; // the file itself
} // namespace limits

struct SheetCell {
    int row = 0;     // zero based
    int column = 0;  // zero based
    QString text;
};

struct WorkbookSheet {
    QString name;
    QList<SheetCell> cells;  // cells with a value, in the order read
    QString refusal;         // why the sheet cannot be read; empty when it was read
};

struct Workbook {
    // Set when the file is no workbook we can read; the sheets are then empty.
    bool unreadable = false;
    QString refusal;
    QList<WorkbookSheet> sheets;
};

// The sheet reader program's name beside the desk's, and its exit codes.
inline const QString kSheetReaderProgram = QStringLiteral("quvela-sheetread");
inline constexpr int kReaderDone = 0;
inline constexpr int kReaderUsage = 2;
inline constexpr int kReaderOutOfMemory = 3;

QByteArray encodeWorkbook(const Workbook& book);
// False when the bytes are not a whole, well-formed answer.
bool decodeWorkbook(const QByteArray& bytes, Workbook* book);

} // namespace excel
