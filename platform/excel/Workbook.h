#pragma once
// A workbook as the sheet reader program hands it to the desk: each worksheet's name and only the
// cells that hold something, or the reason the sheet cannot be read. The program writes it to its
// standard output as a stream of small records while it reads the file (WorkbookWriter), and the
// desk takes the records as they arrive (WorkbookDecoder), checking every length and bound as it
// goes, so a damaged answer is refused rather than believed, and the desk never holds more than
// the cells' text and a few bytes per cell.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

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
inline constexpr int kMaxSheets = 10000;           // worksheets of one workbook
} // namespace limits

// One sheet as the desk keeps it: the text of its cells in UTF-8, one after the other, and per
// cell its place and where its text lies.
struct SheetData {
    static constexpr int kColumnBits = 14; // limits::kMaxColumns columns
    struct Cell {
        quint32 place = 0;   // row << kColumnBits | column, rows and columns zero based
        quint32 offset = 0;  // of its text in `text`
        quint32 length = 0;
        int row() const { return int(place >> kColumnBits); }
        int column() const { return int(place & ((1u << kColumnBits) - 1)); }
    };
    QString name;
    QString refusal;         // why the sheet cannot be read; empty when it was read
    QByteArray text;
    // Once the workbook is read: in row and column order, one cell per place (of two cells in one
    // place the later read counts).
    QList<Cell> cells;
    int firstRow = -1;       // the first and last rows with a cell that is not blank; -1: none
    int lastRow = -1;

    QString textOf(const Cell& c) const { return QString::fromUtf8(text.constData() + c.offset, qsizetype(c.length)); }
    bool isBlank(const Cell& c) const;
};

struct Workbook {
    // Set when the file is no workbook we can read; the sheets are then empty.
    bool unreadable = false;
    QString refusal;
    QList<SheetData> sheets;
};

// The sheet reader program's name beside the desk's, and its exit codes.
inline const QString kSheetReaderProgram = QStringLiteral("quvela-sheetread");
inline constexpr int kReaderDone = 0;
inline constexpr int kReaderUsage = 2;
inline constexpr int kReaderOutOfMemory = 3;
inline constexpr int kReaderOutOfTime = 4;   // its processor time ran out

// The reader program's side: records written as the file is read, handed on in blocks.
class WorkbookWriter {
public:
    // `flush` takes each block of records; false when they cannot be handed on (nothing more is
    // then written).
    explicit WorkbookWriter(std::function<bool(const QByteArray&)> flush);
    // The file is no workbook we can read; nothing follows but the end.
    void unreadable(const QString& refusal);
    void beginSheet(const QString& name);
    void cell(int row, int column, const QString& text);
    // The sheet begun last cannot be read: the desk drops the cells it was sent.
    void refuseSheet(const QString& refusal);
    // How far the reading is, in thousandths.
    void progress(int permille);
    // Writes the end and hands on what is left; false when anything could not be handed on.
    bool finish();

private:
    void put(quint32 v);
    void put(const QString& s);
    void flushIfFull();

    std::function<bool(const QByteArray&)> m_flush;
    QByteArray m_block;
    int m_permille = -1;
    bool m_ok = true;
};

// The desk's side: takes the reader program's output in pieces as they arrive.
class WorkbookDecoder {
public:
    WorkbookDecoder();
    // False once the output is damaged or goes beyond excel::limits; nothing more is taken then.
    bool feed(const char* data, qsizetype size);
    bool feed(const QByteArray& bytes) { return feed(bytes.constData(), bytes.size()); }
    // The end was read and nothing is missing.
    bool complete() const { return m_state == State::Ended && m_pending.size() == m_pos; }
    int permille() const { return m_permille; }
    qint64 cells() const { return m_cells; }
    // The workbook, its sheets' cells put in order; only once complete().
    Workbook take();

private:
    enum class State { Magic, Records, AfterUnreadable, Ended, Damaged };
    bool record();   // one whole record from m_pending at m_pos; false: wait for more or damaged
    bool need(qsizetype n) const { return m_pending.size() - m_pos >= n; }
    quint32 number(qsizetype at) const;
    bool fail();

    State m_state = State::Magic;
    QByteArray m_pending;
    qsizetype m_pos = 0;
    Workbook m_book;
    bool m_sheetOpen = false;     // a sheet was begun and not refused
    qint64 m_cells = 0;
    qint64 m_textBytes = 0;
    int m_permille = 0;
};

} // namespace excel
