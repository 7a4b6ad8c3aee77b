#pragma once
// Clinical records: the rules behind the record editor TFkhblzj. A new record is stored whole
// in one transaction (header, body, tooth-position rows, prescription lines, the stock taken
// from this computer's warehouse with a note per batch in Emp_CF_KC, and one pending charge
// line per prescription line). Also the item search of the editor, the prescription text and
// total, the client's earlier prescriptions (recall and the void of an unpaid one) and the
// values of the prescription print "口腔处方".
//
// Nothing here opens a window; the editor reads its controls into a RecordDraft and shows the
// outcome.

#include "platform/db/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class QSqlQueryModel;
class TFdm;

namespace report {
class Report;
}

namespace records {

// Grid rows 1..59 carry prescription lines; each tooth-position grid holds six entries.
inline constexpr int kPrescriptionRows = 59;
inline constexpr int kToothEntries = 6;
inline constexpr int kToothGrids = 5;

// The five tooth-position tables, in the order of the editor's tabs: 检查, X光检查, 诊断,
// 治疗计划, 治疗. Each has the columns <prefix>_Blid, _NR, _LT, _LB, _RT, _RB, _Row.
struct ToothTable {
    QString table;
    QString prefix;
};
const std::array<ToothTable, kToothGrids>& toothTables();

// One entry of a tooth-position grid: the upper row (0, 2 .. 10), its text and four positions.
struct ToothEntry {
    int row = 0;
    QString text, upperLeft, lowerLeft, upperRight, lowerRight;
    // All five texts empty once trimmed: the entry is not stored.
    bool isEmpty() const;
};

// One row of the prescription grid, as the operator left it (texts of the cells).
struct PrescriptionLine {
    int order = 0;        // grid row 1..59 (column 0)
    QString name;         // 2
    QString spec;         // 3
    QString quantity;     // 4 charge quantity
    QString clinical;     // 5 clinical quantity, free text
    QString unit;         // 6
    QString price;        // 7
    QString amount;       // 8
    QString usage;        // 9
    QString doctor;       // 10
    QString clerk;        // 11
    QString code;         // 12; a row is a prescription line exactly when this is not empty
};

// Everything the editor hands to the save.
struct RecordDraft {
    QString clientId;         // CurrentPatient.ClientId
    QString clientName;       // label labzr
    QString petName;          // hidden label labmc
    QString petAge;
    QString petSex;
    QString operatorCode;
    QString storeCode;        // this computer's warehouse
    QDate onsetDate;
    bool firstVisit = false;
    bool contagious = false;
    QString diagnosis;
    QString complaint;
    QString examination;
    QString temperature, weight, heartRate, respiration, bloodPressure;
    QString doses = QStringLiteral("1");   // "处方次数"
    QDateTime prescribedAt;                // "处方时间"
    QString advice;
    std::array<QList<ToothEntry>, kToothGrids> tooth;
    QList<PrescriptionLine> lines;         // only rows with an item code are stored
};

struct SaveOutcome {
    bool ok = false;
    QString message;      // the message to show when !ok
    QString recordId;     // the record written (or changed)
};

// The save and the services on saved prescriptions, on a data module's connection and helpers.
class RecordStore {
public:
    explicit RecordStore(TFdm& dm);

    // True when a stock-kept item is not covered by the batches of the warehouse; a warehouse
    // holding no batch of it and items not kept in stock never fall short.
    bool stockShortfall(const QString& itemCode, double quantity, const QString& storeCode) const;

    // Writes a new record. Refusals (nothing written): a quantity that is not a positive number,
    // a price that is not a number of zero or more, a dose count that is not a positive number,
    // an item no longer in the catalogue, a stock-kept item this warehouse cannot cover when the
    // save begins ("编码" + code + "的库存不足！"). Inside the save a batch may go below zero (the
    // last batch gives what the others lack). Any database failure rolls the whole save back ("保存失败！");
    // a client deleted meanwhile gets no record (msgClientGone).
    SaveOutcome saveNew(const RecordDraft& draft);

    // Changes the texts, vital signs, flags, onset date, advice and tooth-position rows of a
    // saved record, in one transaction. Its prescription, stock and charge lines stay as saved.
    SaveOutcome saveExisting(const QString& recordId, const RecordDraft& draft);

    // The refusal of a record for a client deleted at another desk meanwhile.
    static QString msgClientGone();

    // Test hook: called inside the save's transaction after each step ("header", "tooth",
    // "line", "body"); a throw there rolls the save back like any failure.
    std::function<void(const QString& step)> stepHook;

private:
    void writeToothRows(const QString& recordId, const RecordDraft& d);
    void takeStock(const QString& recordId, const RecordDraft& d, const PrescriptionLine& line, double quantity,
                   const QDateTime& at);
    void recordTake(const QString& recordId, const RecordDraft& d, const PrescriptionLine& line, int batchId,
                    double quantity, const QDateTime& at);
    void step(const QString& name) const;

    TFdm& m_dm;
    QSqlDatabase m_con;
};

// Loads a saved record into a draft (texts, vitals, flags, tooth entries, prescription lines in
// their grid rows with the stored doctor and clerk); false when there is no such record.
bool loadRecord(const QSqlDatabase& con, const QString& recordId, RecordDraft* out);

// ---- prescription text and total ----

// Width of a text counted in GBK bytes: a character outside ASCII counts 2.
int gbkWidth(const QString& text);
// One line of the rendered prescription: name (30), spec (20), quantity (20), usage (40), each
// followed by spaces up to its width and never cut, then CR LF. The quantity is the clinical
// quantity when given, else the charge quantity immediately followed by the unit.
QString contentLine(const PrescriptionLine& line);
// The text a record keeps of its prescription: the contentLine of each line with an item code,
// in grid order; "无" when there is none.
QString renderContent(const QList<PrescriptionLine>& lines);
// The quantity shown for a line on the print and in the text.
QString shownQuantity(const PrescriptionLine& line);

// Plain decimal text only ("4", "2.5"); false for anything else.
bool parseNumber(const QString& text, double* value);
// A number in its shortest plain form ("4", "2.5").
QString numberText(double value);
// FormatFloat("0.00") of quantity x price, "0.00" when either is not a number.
QString lineAmount(const QString& quantity, const QString& price);
// The total of the grid: over the rows whose clerk, quantity and price are filled, the sum of
// quantity x price (a row with a quantity or price that is not a number adds nothing),
// times the dose count, as "0.00".
QString recalcTotal(const QList<PrescriptionLine>& rows, double doses);

// ---- item search ----

// Categories without children for the category box: (kinid, kindname).
QList<QPair<QString, QString>> leafCategories(const QSqlDatabase& con);
// Items of the editor's list: not stock-kept, or stock-kept with stock above 0 in the warehouse;
// by a text (code, name, initials, bar code) and a category branch; most used first. Columns:
// name, standard, zsl, usage1, tip, manual, element, efficacy, sccj, degree, Proid, xsj, pzwh,
// usage2, usage3.
void searchItems(const QSqlDatabase& con, QSqlQueryModel* model, const QString& text, const QString& categoryCode,
                 const QString& storeCode);
// Whether any record exists at all (the editor then leaves "初诊" free).
bool anyRecord(const QSqlDatabase& con);
// The client's name, empty when unknown.
QString clientName(const QSqlDatabase& con, const QString& clientId);

// ---- earlier prescriptions ----

// The client's prescriptions that are not voided, newest first. Columns: CF_sj, BL_ZD, Cf_je,
// CF_nl, BL_Lx, ZS_blid, Zs_Content.
void loadHistory(const QSqlDatabase& con, QSqlQueryModel* model, const QString& clientId);
// The lines of a saved prescription whose items still exist, in grid order: the stored name,
// quantity, unit, price and usage with the item's current spec; doctor and clerk as given.
QList<PrescriptionLine> recallLines(const QSqlDatabase& con, const QString& recordId, const QString& doctorCode,
                                    const QString& clerkCode);

enum class VoidResult { Done, AlreadyCharged, Failed };
// Whether the prescription still has pending charge lines (only then can it be voided).
bool hasPendingLines(const QSqlDatabase& con, const QString& recordId);
// Voids an unpaid prescription in one transaction: its pending lines go; keep = true marks it
// "charge voided" (state 2) and keeps its lines, keep = false deletes its lines and marks it
// voided (state 0, amount 0). The stock taken by the save and its Emp_CF_KC rows stay.
// Failed puts the message to show in *failure.
VoidResult voidPrescription(const QSqlDatabase& con, const QString& recordId, const QString& operatorCode, bool keep,
                            QString* failure = nullptr);

// ---- prescription print ----

struct PrintData {
    QDateTime prescribedAt;
    QString diagnosis;
    QString operatorCode;
    QString recordId;          // empty before the record is saved
    QString total;             // "处方合计" as shown
    QString doses;             // "处方次数"
    bool hideAmounts = false;
    QString clientId;
    QList<PrescriptionLine> rows;   // any rows 1..59; the others print empty
};
// The name of the template: "口腔处方".
QString prescriptionReportName();
// Sets the variables and the client data set of the prescription on a loaded report.
void fillPrescriptionReport(report::Report& r, const QSqlDatabase& con, const PrintData& data);

} // namespace records
