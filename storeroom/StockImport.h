#pragma once
// The opening-stock import: quantities of existing items read from one worksheet go into the
// default warehouse "000" as batches, recorded as one purchase document ("JH") in the import's
// own columns of hd/hdmx, and the items' cost and sale prices follow the settings of xtsz and
// the rules of Change_Price. Rows naming no item (or an item that is not unique) refuse the
// whole import, listed in "系统不存在的药品资料.txt"; everything else runs in one transaction.

#include "platform/db/Money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TFdm;

namespace excel {
class ReadWaiter;
}

class StockImport {
public:
    // The sheet's headers.
    static const QStringList& Headers();

    enum class MatchBy { Code, Name };

    struct Options {
        QString fileName;
        QString sheet;
        MatchBy match = MatchBy::Code;
        // The logged-in operator, recorded on the document.
        QString operatorCode;
        // The workstation's clock for the number, the batch codes and the document's times;
        // invalid: now.
        QDateTime now;
        // How the window waits while the workbook is read (null: the caller just waits).
        excel::ReadWaiter* reading = nullptr;
    };

    enum class Outcome {
        Refused,        // nothing read: a message (file, sheet, header)
        MissingItems,   // rows naming no item or no single item: listed in errorFile, nothing written
        Imported,       // saved; errorFile lists the rows the database refused
        Failed,         // a cell that cannot be read, or the save failed: nothing remains
        Cancelled,      // the operator cancelled the reading of the workbook: nothing written
    };
    enum class Field { None, File, Sheet };

    struct Result {
        Outcome outcome = Outcome::Refused;
        Field field = Field::None;
        QString message;
        int total = 0;            // rows read (blank rows not counted)
        int good = 0;
        int errors = 0;
        int empty = 0;            // rows without the matching key
        QStringList errorLines;
        QString errorFile;        // the list written in the program folder, empty when none
        QString number;           // the document number of a saved import
        Money amount;             // sum of quantity x price of the stored rows
        QString label;            // the last progress text
    };

    using Progress = std::function<void(int done, int total, const QString& text)>;

    static Result Run(TFdm& dm, const Options& options, const Progress& progress = {});

    // A sale price rule: base x rate + addend, to four decimals (halves away from zero). The
    // values are exact decimals in ten-thousandths (base, addend) and hundred-thousandths (rate).
    static qint64 RuledPrice(qint64 base4, qint64 rate5, qint64 addend4);
};
