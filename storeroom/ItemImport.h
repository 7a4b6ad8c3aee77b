#pragma once
// The Excel import of items: one worksheet whose 15 headers name the columns of product, read
// with a code prefix and one category for every row. Codes already in the database refuse the
// whole import and are listed in "错误的药品编号.txt"; otherwise every sound row is stored in one
// transaction and the rows that could not be stored are listed in "导入错误的药品资料信息.txt".

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class TFdm;

namespace excel {
class ReadWaiter;
}

class ItemImport {
public:
    // The sheet's headers, in the order they are checked.
    static const QStringList& Headers();
    // The operator's message for a sheet that lacks a header.
    static QString MissingHeaderMessage(const QString& header);

    // A category the items can be filed under: a leaf of the category tree whose code does not
    // contain "CF".
    struct Category {
        QString code;
        QString name;
    };
    static QList<Category> Categories(const QSqlDatabase& con);

    struct Options {
        QString fileName;
        QString sheet;
        QString prefix;        // put before every sheet code
        QString kindCode;      // the chosen category
        // How the window waits while the workbook is read (null: the caller just waits).
        excel::ReadWaiter* reading = nullptr;
    };

    enum class Outcome {
        Refused,       // nothing read: a message (file, sheet, header, category)
        Duplicates,    // codes already stored: nothing imported, the list written to errorFile
        Imported,      // the sound rows are stored; errorFile lists the others (when any)
        Failed,        // the database refused the save: nothing of it remains
        Cancelled,     // the operator cancelled the reading of the workbook: nothing imported
    };
    // Which box a refusal points at.
    enum class Field { None, File, Sheet, Kind };

    struct Result {
        Outcome outcome = Outcome::Refused;
        Field field = Field::None;
        QString message;       // what to tell the operator
        int total = 0;         // rows read, blank ones within the sheet included
        int good = 0;
        int errors = 0;
        int empty = 0;         // rows without a code
        QStringList errorLines;
        QString errorFile;     // the error list written in the program folder, empty when none
        QString label;         // the last progress text
    };

    // Progress: rows done of total, and the text the window's status label shows.
    using Progress = std::function<void(int done, int total, const QString& text)>;

    // Runs the import on dm.ADOCon; error lists go to dm.AppDir.
    static Result Run(TFdm& dm, const Options& options, const Progress& progress = {});
};
