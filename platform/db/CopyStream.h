#pragma once
// The output of pg_restore --data-only, read as it streams: its COPY blocks (a header naming the
// table and its columns, rows of tab-separated fields in COPY's text form, a line "\.") become
// rows; every other line (a setting, a comment) is passed over unread. Nothing of it is run.
// Every byte is looked at once, and what is kept is bounded while it grows: a line outside a
// block, each field by its column's bound, the rows handed on at a time, the whole output.

#include "platform/db/BackupRows.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {

// One field of COPY's text form: "\N" is NULL, backslash sequences as COPY writes them; the
// bytes are UTF-8.
QVariant copyField(const QByteArray& field);

// The most bytes a value of a column `width` characters wide may take as stored (four bytes of
// UTF-8 a character at most), and written in COPY's text form (any byte an escape of two).
// Both engines' backups are held to these, column by column.
qint64 storedValueCap(qint64 width);
qint64 copyValueCap(qint64 width);
// The refusal of a value of table.column past what its width allows.
BackupRefusal valueTooLong(const QString& table, const QString& column, qint64 width, const QString& detail);

// Rows are handed on in batches of at most this many rows, and a batch is handed on as soon as
// its values hold this many bytes (one row may be larger on its own).
inline constexpr int kBatchRows = 500;
inline constexpr qint64 kBatchBytes = qint64(4) << 20;

class CopyStream {
public:
    // `tables`: the blocks expected (lower case), each once; a block of another table refuses
    // the output. `widths` (may be empty): each column's bound in characters, unbounded columns
    // by `totalLimit`. `totalLimit`: the most bytes the whole output may take.
    CopyStream(QStringList tables, BackupRows::Start start, BackupRows::Rows rows, BackupRows::Widths widths,
               qint64 totalLimit);

    // The next bytes of the output. Throws BackupRefusal, and whatever the callbacks throw.
    void feed(const char* data, qint64 n);
    // The output has ended: throws BackupRefusal when it ended inside a block.
    void finish() const;

private:
    // A line outside a block is at most this long (a setting, a comment, a COPY header).
    static constexpr qint64 kLineBytes = qint64(1) << 20;

    bool inBlock() const { return !m_table.isEmpty(); }
    // The most bytes the piece under way may take: the line, or the row's next field.
    qint64 pieceCap() const;
    // The piece under way would pass pieceCap(): refuses, saying which field when in a block.
    [[noreturn]] void refuseLongPiece() const;
    // The line outside a block has ended: a COPY header starts a block.
    void endLine();
    // A tab inside a block: the field has ended.
    void endField();
    // A newline inside a block: the row (or, "\.", the block) has ended.
    void endRow();
    void handOnBatch();
    BackupRefusal wrongFields(qsizetype n) const;

    const QStringList m_tables;
    const BackupRows::Start m_start;
    const BackupRows::Rows m_rows;
    const BackupRows::Widths m_widths;
    const qint64 m_totalLimit;

    qint64 m_total = 0;
    QSet<QString> m_seen;
    QString m_table;           // the block being read; empty outside one
    QStringList m_columns;     // its columns
    QList<qint64> m_caps;      // the most bytes each of its fields may take
    QList<qint64> m_widthsOf;  // each column's width in characters (-1: unbounded)
    QList<int> m_picked;       // the block's fields to keep, in the order asked for
    QList<QByteArray> m_values;  // the fields of the row under way
    QByteArray m_piece;        // the field (or, outside a block, the line) under way
    QList<QVariantList> m_batch;
    qint64 m_batchBytes = 0;
};

} // namespace db
