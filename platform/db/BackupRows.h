#pragma once
// The rows of a backup's tables, read as data and nothing else: the embedded engine's file is
// opened read-only and only its tables' rows are selected; of the server's pg_dump archive only
// the data of single table entries is read, through pg_restore --data-only, and parsed here.
// Nothing the file holds as SQL (a table's definition, an index, a trigger, a view, an archive
// entry's statement) is ever run or kept: the caller writes the rows through its own statements
// into a schema it built itself.

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace db {

// Why a backup cannot be read; thrown by BackupRows.
struct BackupRefusal {
    enum class Kind {
        NotABackup,  // no backup of this engine at all
        Damaged,     // a backup that cannot be read whole, or not in time
        Failed,      // not the file's fault: no room for it, no pg_restore
    };
    Kind kind;
    QString reason;  // the operator's words (may be empty)
    QString detail;  // for the log
};

class BackupRows {
public:
    // Checks the file before anything of it is read or copied: a regular file, not far larger
    // than the space it takes on disk (a sparse file), no larger than the free space of `work`
    // and of each folder in `room` (where what it holds will be written); then opens it in the
    // form of the engine of `con` (a connection with the program's settings). Whatever reading
    // it writes goes into `work`, the restore's own work folder, and nowhere else. Throws
    // BackupRefusal.
    static std::unique_ptr<BackupRows> open(const QSqlDatabase& con, const QString& file, const QString& work,
                                            const QStringList& room = {});
    virtual ~BackupRows() = default;

    // Lower-case names of the tables whose rows the backup holds.
    virtual QSet<QString> tables() const = 0;

    // The backup's column names (lower case) of a table; answers the columns to read, in the
    // order in which each row's values are then given.
    using Start = std::function<QStringList(const QString& table, const QStringList& columns)>;
    // A batch of rows of a table (values in the order Start answered; null for NULL).
    using Rows = std::function<void(const QString& table, const QList<QVariantList>& rows)>;
    // Reads those of `tables` (lower case) that the backup holds, each once, in the backup's
    // order, in batches bounded by their rows and their bytes (platform/db/CopyStream.h), so
    // that what is held at a time stays small whatever the rows hold. Throws BackupRefusal, and
    // whatever the callbacks throw.
    virtual void read(const QStringList& tables, const Start& start, const Rows& rows) = 0;

    // The most characters a value of a column may hold (the widest the schema allows; -1: no
    // bound); a value past it refuses the backup, naming its table and column, as soon as that
    // much of it has arrived (the archive) or before it is loaded (the embedded file). Set it
    // before anything is read.
    using Widths = std::function<qint64(const QString& table, const QString& column)>;
    void limitValues(Widths widths) { m_widths = std::move(widths); }
    // Called now and then while the rows are read (a batch, a table, a piece of the archive).
    void onProgress(std::function<void()> tick) { m_tick = std::move(tick); }

    // Reads `tables` whole (every column) into a new database file `file` (columns without a
    // type: values as the backup gives them) and answers that file's rows, in the form of the
    // embedded engine's backup. Throws BackupRefusal, and whatever the progress tick throws.
    static std::unique_ptr<BackupRows> stage(BackupRows& source, const QStringList& tables, const QString& file);

protected:
    Widths m_widths;
    std::function<void()> m_tick;
    void tick() const
    {
        if (m_tick)
            m_tick();
    }
};

} // namespace db
