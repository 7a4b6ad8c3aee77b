#pragma once
// Pending charge lines (Tlbxf): adding a line at the pricing screen (the line, the item's use
// count and the stock of its batch in one transaction), deleting one (its base quantity goes
// back to its batch), the client's open lines, count packages, and the lists the pricing
// screen picks from (items, clients, doctors, batches, sale units).

#include "core/DeskContext.h"
#include "core/Session.h"
#include "platform/db/Money.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QSqlQueryModel;
class TFdm;
namespace db {
class Sql;
}
struct Session;

// A line as the pricing screen hands it over: the texts of ChargeLineDraft and of the
// screen, parsed and checked by ChargeLines::addLine.
struct NewChargeLine {
    QString itemCode;
    QString quantity;          // in the sale unit, a positive number
    QString kind;              // "正常" or "计次"
    QString petName;
    QString unitRatio;         // sale units per base unit, positive ("1" for the base unit)
    QString baseQuantity;      // quantity in base units, positive; taken from the batch
    QString baseUnit;
    QString prescriptionNo;
    QString caseNo;
    QString nurseCode;
    QString doctorCode;
    QString batchId;           // kcmx.kcid; empty or "-1" for none
    QString unitPrice;         // per sale unit, not negative
    QString saleUnit;
    QString clientId;
    QString clientName;
    QString operatorCode;
};

struct ChargeLineResult {
    bool ok = false;
    QString message;           // the refusal or failure to show when !ok
    QString pkid;              // the new line's id
};

struct PendingLine;

// A pending line as a screen showed it, whole: a delete takes away only this line, never another
// that carries its id (line ids start again from a restored counter, and another desk's walk-in
// line may then carry the same item and quantity under the id).
struct ShownLine {
    QString pkid;
    QString clientId;
    QString itemCode;
    double quantity = 0;
    QString operatorCode;      // who added it (Users)
    QDateTime addedAt;         // xfsj
    Money amount;              // xfje
    double listPrice = 0;      // xsdj
    double ratio = 1;          // dzbl
    QString saleUnit;
    QString doctorCode;
    QString prescriptionNo;
    QString kind;

    // The line as it stands now is the one shown: every shown value alike.
    bool matches(const PendingLine& now) const;
};

// A pending line as it stands in the table, as the delete reads it.
struct PendingLine {
    QString pkid;
    QString clientId;
    QString itemCode;
    QString itemName;
    QString kind;
    QString saleUnit;
    QString doctorCode;
    QString operatorCode;
    QString prescriptionNo;
    QString cfid;
    double listPrice = 0;      // xsdj
    double ratio = 1;          // dzbl
    double unitPrice = 0;      // dqdj
    double quantity = 0;       // xssl
    double baseQuantity = 0;   // Hssl
    Money amount;              // xfje
    int batchId = -1;          // Kcid
    QDateTime addedAt;         // xfsj
};

class ChargeLines {
public:
    // Draws a line id for a "yymmdd" prefix on the connection (inside the caller's transaction).
    // On the server engine the line add's routine draws from the charge-line counter itself.
    using LineIdSource = std::function<QString(const QString& prefix)>;

    // Adding and deleting lines need the operator's rights (QT_TJYP, QT_SCYP) in `rights`;
    // without a rights argument those of the desk's session count. `operatorCode` is the
    // desk's operator: of the walk-in client a desk sees only the lines it added
    // (chargeline::pendingOf); on a desk its session's operator.
    ChargeLines(const QSqlDatabase& con, LineIdSource ids, const Rights& rights, const QString& operatorCode);
    // On a desk's connection and line counter.
    explicit ChargeLines(const DeskContext& desk);
    ChargeLines(const DeskContext& desk, const Rights& rights);

    // Adds one pending line: the line, the item's use count and, for a batch, the stock, in one
    // transaction. Refused (nothing written) without the right, when a number is not valid or a
    // quantity rounds to 0, when the client no longer exists (another desk deleted it; checked
    // inside the transaction with the client's row held), when a count line is not covered by
    // the uses left, or when the batch is not one of the item's. A batch may go below zero.
    ChargeLineResult addLine(const NewChargeLine& line);
    // A line add on the server engine is one call of its routine: the call addLine makes for
    // `line`, its values bound, not yet run. Null, with addLine's message, for a line addLine
    // refuses before it writes.
    static std::unique_ptr<db::Sql> serverAddCall(const QSqlDatabase& con, const NewChargeLine& line, QString* message);

    // Deletes the pending line the screen showed and gives its base quantity back to its batch,
    // in one transaction. Refused: lines from a clinical record, an operator without the right,
    // a line no longer pending (msgLineGone) and a line under that id that is not the one shown
    // (msgLineChanged). When the batch no longer exists the line goes all the same and a "XGSC"
    // log row records the quantity that could not go back.
    ChargeLineResult deleteLine(const ShownLine& shown);

    // A client's pending lines for a grid, newest first: xmmc, xsdj, dzbl, xssl, xsdw, xfje,
    // Users, xfsj, ysgh, fth, xfjc, then Pkid, Cfid, Kcid, Hssl, xmbm.
    void loadPendingModel(QSqlQueryModel* model, const QString& clientId) const;
    // A row of that model as the screen shows it, for the client the model was loaded for.
    static ShownLine shownRow(const QSqlQueryModel* model, int row, const QString& clientId);

    // Uses of an item the client's count packages still cover: the uses left less the quantity
    // already on the client's pending count lines. With lockPackages (inside a save) the package
    // rows are locked first, so the figure holds until the save ends.
    double countUsesLeft(const QString& clientId, const QString& itemCode, bool lockPackages = false) const;

    // Parses a number typed by the operator: plain decimal text only, no larger than the largest
    // amount (Money::kMaxCents).
    static bool parseNumber(const QString& text, double* value);
    // A quantity of a charge line: a number as parseNumber takes it, kept to five places; one
    // that is not positive once rounded (0.000001) is refused.
    static bool parseQuantity(const QString& text, double* value);
    // Quantity in base units of a quantity in a sale unit, to five places.
    static double baseQuantity(double quantity, double unitRatio);

    // Messages of the refusals.
    static QString msgAddFailed();       // "添加失败！"
    static QString msgNoStock();         // "无库存信息，不能进行销售！"
    static QString msgCountShort(double left);
    static QString msgBadQuantity();     // "项目数量有误！"
    static QString msgBadPrice();        // "项目单价有误！"
    // Quantity and price each valid, the amount they make beyond the largest amount: the
    // cash book's refusal of an amount out of range.
    static QString msgBadAmount();       // "非法的金额！"
    static QString msgFromRecord();      // "该药不能被删除，需通过处方医师那里删除或修改！"
    static QString msgOperationFailed(); // "操作失败！"
    static QString msgNoClient();        // the client was deleted meanwhile
    static QString msgLineGone();        // the line was deleted or checked out meanwhile
    static QString msgLineChanged();     // the id now names another line than the one shown

private:
    // A new line's numbers as addLine checked them.
    struct CheckedLine {
        bool count = false;
        double quantity = 0, price = 0, ratio = 1, baseQty = 0;
        int batch = -1;
        QString itemCode;
        Money amount;
    };
    // Parses and checks a line's texts; the refusal's message, or empty.
    static QString checkLine(const NewChargeLine& in, CheckedLine* c);
    static db::Sql& bindLineValues(db::Sql& q, const NewChargeLine& in, const CheckedLine& c);
    static std::unique_ptr<db::Sql> addCall(const QSqlDatabase& con, const NewChargeLine& in, const CheckedLine& c);
    // The line add as the server's routine runs it; returns the new line's id.
    QString addOnServer(const NewChargeLine& in, const CheckedLine& checked);

    QSqlDatabase m_con;
    LineIdSource m_ids;
    Rights m_rights;
    QString m_operator;
};

// The lists the pricing screen picks from.
namespace pricing {

struct Batch {
    int kcid = -1;
    double stock = 0;          // kc, in the base unit
    QDateTime expiry;          // yxq
    QDateTime madeOn;          // scrq
    QString lot;               // ph
};

struct SaleUnit {
    QString unit;
    double price = 0;
    double ratio = 1;          // units of this kind per base unit
};

struct Item {
    QString code, name, baseUnit, categoryCode;
    double listPrice = 0;
    bool stockKept = false;
};

// What adding an item needs to know before the line is written, read in one statement: the
// item, the uses of it the client's count packages still cover (as ChargeLines::countUsesLeft
// figures them) and every batch of a stock-kept item in the warehouse, latest expiry first, empty
// ones included.
struct ItemToAdd {
    Item item;
    double usesLeft = 0;
    QList<Batch> batches;
};
bool readItemToAdd(const QSqlDatabase& con, const QString& itemCode, const QString& clientId, const QString& storeCode,
                   ItemToAdd* out);
// The statement readItemToAdd runs, with its bound values.
QString itemToAddSql(const QString& itemCode, const QString& clientId, const QString& storeCode, QVariantMap* params);
// The base unit at the list price (ratio 1) of `item` as read, followed by the item's extra units.
QList<SaleUnit> unitsOf(const QSqlDatabase& con, const Item& item);
// The unit the line dialog starts on: the first when there are fewer than two, else the last.
int defaultUnitIndex(int unitCount);

// Items for the pricing screen: not stock-kept, or with stock above 0 in the warehouse; by a
// text (code, name, initials, bar code) and a category branch; most used first.
// The same search giving `columns` of the item (alias aa) and its stock here (bb.zsl); the
// record editor's prescription list shows other columns than the pricing screen.
void searchItemsShowing(const QSqlDatabase& con, QSqlQueryModel* model, const QString& columns, const QString& text,
                        const QString& kind, const QString& storeCode);
void searchItems(const QSqlDatabase& con, QSqlQueryModel* model, const QString& text, const QString& kind,
                 const QString& storeCode);
// The pricing screen's columns, and the statement searchItemsShowing runs with its bound values.
const QString& itemSearchColumns();
QString itemSearchSql(const QSqlDatabase& con, const QString& columns, const QString& text, const QString& kind,
                      const QString& storeCode, QVariantMap* params);
// Up to 100 clients matching a text, oldest first.
void searchClients(const QSqlDatabase& con, QSqlQueryModel* model, const QString& text);
// The statement searchClients runs, with its bound values.
QString clientSearchSql(const QSqlDatabase& con, const QString& text, QVariantMap* params);
// Up to 100 doctors (position containing "JS") matching a text.
void searchDoctors(const QSqlDatabase& con, QSqlQueryModel* model, const QString& text);
// The doctor of a staff code when that staff member is a doctor; false otherwise.
bool findDoctor(const QSqlDatabase& con, const QString& code, QString* name);
// The client's name; false when there is no such client.
bool findClient(const QSqlDatabase& con, const QString& clientId, QString* name);

} // namespace pricing
