#pragma once
// Small pieces the stock documents, the stocktake, the goods receipt and the Excel imports
// share: texts that must never bind as NULL, date cells, and the save of one numbered stock
// document with its lines in one transaction.

#include "core/DbFailure.h"
#include "storeroom/StockModel.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <functional>

class TFdm;

namespace stockcommon {

// A null QString is bound as NULL; an empty text must stay an empty text.
inline QString nonNull(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// A grid line held as text members, `fields` naming them in column order: its cells, and a
// line from cells (a missing cell gives an empty member).
template <class Line, std::size_t N>
QStringList cellsOf(const Line& line, const std::array<QString Line::*, N>& fields)
{
    QStringList cells;
    cells.reserve(qsizetype(N));
    for (QString Line::*field : fields)
        cells << line.*field;
    return cells;
}

template <class Line, std::size_t N>
Line lineOf(const QStringList& cells, const std::array<QString Line::*, N>& fields)
{
    Line line;
    for (std::size_t i = 0; i < N; ++i)
        line.*fields[i] = cells.value(qsizetype(i));
    return line;
}

// The date reader of every import and sheet: a real date cell (read as "yyyy-MM-dd", with or
// without a time of day "HH:mm:ss"), or a date typed as text: "yyyy-MM-dd", "yyyy/M/d",
// "yyyy-M-d" or eight digits "yyyyMMdd". Empty is no date (true, invalid date). False for
// anything else; each import decides what an unreadable date means for its row.
bool parseDateCell(const QString& text, QDate* out);

// The quantity reader of every import and sheet: a plain decimal rounded (halves away from
// zero) to the five places of the quantity columns, so that a formula cell such as =10/3 reads
// as 3.33333 on both engines. False for anything that is no number.
bool parseQuantityCell(const QString& text, qint64* units);

// The unit a batch of a list is counted in, for a statement that joins kcmx as k with its item
// product as p: the batch's own unit, the item's for a batch stored without one. The column is
// named degree, the one every batch list shows as its unit.
inline const QString kBatchUnitColumn = QStringLiteral("COALESCE(NULLIF(TRIM(k.dw),''), p.degree) AS degree");

// What a save that the database refused tells the operator.
inline const QString kSaveFailed = QStringLiteral("保存失败！");

// A refusal found inside a save's transaction: rolls it back and is shown as it is.
using dbfailure::Refusal;

// How a document save ended.
struct SaveOutcome {
    bool ok = false;
    QString message;       // what to tell the operator
    QString number;        // the number of a saved document
};

// Saves one stock document of `kind` in one transaction: draws its number for `numberDay`,
// stamps it with the server's time, writes `doc` (its party, operator, remark and amounts as
// given) and then its lines through `writeLines(number, now)`. A Refusal thrown there gives its
// message, a database error "保存失败！"; either way nothing remains. Success: "保存成功！".
SaveOutcome saveDocument(TFdm& dm, MovementKind kind, const QDate& numberDay, StockDocument doc,
                         const std::function<void(const QString& number, const QDateTime& now)>& writeLines);

// The outcome in a window's own result type (fields ok, message, number).
template <class Result>
Result resultOf(const SaveOutcome& o)
{
    Result r;
    r.ok = o.ok;
    r.message = o.message;
    r.number = o.number;
    return r;
}

} // namespace stockcommon
