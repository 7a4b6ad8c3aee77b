#pragma once
// Items (product): reading and writing one item, the code the editor proposes, the checks of
// the editor's save, the refusals of a delete, the sale units of an item and the dictionary
// lists (units, specifications) the editor offers.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// One row of product, with the columns the item editor writes.
struct Item {
    QString Proid;
    QString name;
    QString brife;            // pinyin initials of the name, editable
    QString Skinid;           // leaf category; kinid and Fylx are written with the same value
    QString standard;         // package size 规格 (dictionary kind "GG")
    QString degree;           // base unit (dictionary kind "JLDW")
    // Prices in ten-thousandths (ItemStore::kPricePlaces); none: a stored value that is no price.
    std::optional<qint64> jhj = 0;     // purchase price; xmjhj is written with the same value
    std::optional<qint64> cxj = 0;     // cost price
    std::optional<qint64> xsj = 0;     // sale price of one base unit
    std::optional<double> Upweight;    // stock limits: none is NULL, not 0
    std::optional<double> downweight;
    QString element, efficacy, manual, tip, pzwh, sccj, BarCode;
    bool xmkc = false;        // stock-kept
    bool xmJC = false;        // counted service
};

// The editor's boxes as typed, checked and turned into an Item by ItemStore::check.
struct ItemForm {
    QString code, name, brife, kindCode, kindText, standard, unit;
    QString purchase, cost, sale, upper, lower;
    QString element, efficacy, manual, tip, pzwh, sccj, barCode;
    bool stockKept = false;
    bool counted = false;
};

class ItemStore {
public:
    // The field a refused save points at, so the window can put the focus there.
    enum class Field { None, Kind, Code, Name, Unit, Purchase, Cost, Sale, Upper, Lower };
    struct Check {
        QString message;      // empty: the form is sound
        Field field = Field::None;
        Item item;
    };

    // The next five-digit item code: one more than the greatest code made of exactly five digits,
    // "00000" when there is none. Codes of other shapes (an import's prefixed codes) are passed
    // over; empty when 99999 is taken.
    static QString nextItemCode(const QSqlDatabase& con);

    // Pinyin initials as the editor fills them from a name.
    static QString shortCode(const QString& name);

    // A price or quantity box: the trimmed text as a number, or nothing when it is not one.
    static std::optional<double> number(const QString& text);

    // The price columns keep four places.
    static constexpr int kPricePlaces = 4;
    // A price box: a plain decimal from 0 up to the largest amount the pricing screen takes
    // (9,999,999,999,999.99), rounded to four places (halves away from zero), and of at most the
    // fifteen significant digits that the embedded engine keeps of a decimal column, so that both
    // engines store the same price. Nothing for anything else.
    static std::optional<qint64> price(const QString& text);
    // A price column as read back (a double on the embedded engine, decimal text or a double on
    // the server); NULL reads as 0, a value that is no price as nothing.
    static std::optional<qint64> priceFrom(const QVariant& value);
    // "12.5", "0.125", "3": the price without trailing zeros.
    static QString priceText(qint64 units);

    // The editor's checks in its order; in add mode also that the code is still free.
    static Check check(const QSqlDatabase& con, const ItemForm& form, bool adding);

    static bool exists(const QSqlDatabase& con, const QString& code);
    static std::optional<Item> load(const QSqlDatabase& con, const QString& code);
    // Insert (throws db::DbError, e.g. on a code another workstation has just stored).
    static void add(const QSqlDatabase& con, const Item& item);
    // Update by code; false when no row has the code any more. Throws db::DbError.
    static bool update(const QSqlDatabase& con, const Item& item);

    // Why the item cannot be deleted now (empty: it can): stock on hand in any warehouse, charge
    // lines not yet settled, or uses of it in a client's count package.
    static QString deleteRefusal(const QSqlDatabase& con, const QString& code);
    // Deletes the item in one transaction, checking the refusals again inside it. Returns the
    // refusal text when one applies; throws db::DbError on failure.
    static QString remove(const QSqlDatabase& con, const QString& code);

    // The trimmed names of a dictionary kind ("JLDW" units, "GG" specifications) in row order.
    static QStringList dictionary(const QSqlDatabase& con, const QString& kind);
};
