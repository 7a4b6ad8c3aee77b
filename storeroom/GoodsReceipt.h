#pragma once
// Goods receipts ("JH"): the lines as the receipt window lists them, their checks, the lines read
// from an Excel sheet, and the save that writes the document, its lines, the stock batches and the
// items' purchase and cost prices in one transaction.

#include "platform/db/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QSqlQueryModel;
class TFdm;

namespace excel {
class ReadWaiter;
}

class GoodsReceipt {
public:
    // One receipt line as the list shows it: text cells. Dates are "yyyy-MM-dd" or empty.
    struct Line {
        QString code, name, unit, quantity, price, amount, expiry, batch, produced;
    };

    struct Receipt {
        QString supplierCode;
        QString supplierName;
        QString remark;
        QString operatorCode;
        QString warehouse = QStringLiteral("000");   // receipts go into the default warehouse
        QList<Line> lines;
    };

    struct Result {
        bool ok = false;
        QString message;       // what to tell the operator
        QString number;        // the document number of a saved receipt
    };

    // Headers of the import sheet, in the order they are checked.
    static const QStringList& SheetHeaders();

    // A new line for an item picked from the item list: quantity 1 at the last purchase price.
    static Line LineForItem(const QString& code, const QString& name, const QString& unit, Money purchasePrice);

    // Quantity x price rounded to the cent.
    static Money LineAmount(qint64 quantityUnits, Money price);
    // The amount cell of a line: "0.00" text of quantity x price; the price text itself when
    // either is not a number.
    static QString AmountText(const QString& quantity, const QString& price);
    // Sum of the amount cells that are numbers.
    static Money Total(const QList<Line>& lines);
    // Moving-average cost: (q x p + z x c) / (q + z) to the cent, or p when the stock z before the
    // receipt is zero or below (or q + z is not positive).
    static Money AverageCost(qint64 quantityUnits, Money price, qint64 stockUnits, Money cost);

    // A date typed as eight digits "yyyymmdd" (the form the window's date boxes take).
    enum class DateEntry { Set, Cleared, Invalid };
    // Eight digits that form a date set *cell to "yyyy-MM-dd"; an empty text clears the cell;
    // anything else (a quantity typed into the box, a date cut short) is Invalid and leaves the
    // cell as it was.
    static DateEntry EnterDate(const QString& digits, QString* cell);
    // The "yyyymmdd" form of a date cell for editing; empty for anything else.
    static QString DateDigits(const QString& cell);

    // Reads lines from a sheet ("Sheet1") of an .xls or .xlsx workbook. All or nothing: a missing
    // file, sheet or header, or a row that cannot be read, gives a message naming it and no lines;
    // a reading the operator cancelled gives no message. `reading`: how the window waits while
    // the workbook is read (null: the caller just waits).
    static Result ReadSheet(const QString& fileName, QList<Line>* lines,
                            const QString& sheet = QStringLiteral("Sheet1"), excel::ReadWaiter* reading = nullptr);

    // Suppliers whose code, name, initials, telephone, address, contact or tax number contain the
    // text; columns Ghscode, ghsname, Jp, Address.
    static void SearchSuppliers(TFdm& dm, QSqlQueryModel* model, const QString& text);
    // Items of a category branch (all when `kind` is empty or the root "YPFL") whose code, name
    // or initials contain the text; columns Proid, name, degree, jhj, sl (stock over all
    // warehouses), sccj, standard. Items without a category row are not listed.
    static void SearchItems(TFdm& dm, QSqlQueryModel* model, const QString& text, const QString& kind);

    // The checks made before anything is written; an empty text when the receipt may be saved.
    static QString Check(const Receipt& receipt);
    // Saves the receipt in one transaction, numbered "JH" + yymmdd of `numberDay` + a sequence.
    // On any failure nothing of it remains and the result carries the message.
    static Result Save(TFdm& dm, const Receipt& receipt, const QDate& numberDay = QDate::currentDate());
};
