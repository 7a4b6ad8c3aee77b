#pragma once
// Reading and saving one client: the client row of Emp_jbzl with its first visit, medical
// history and health flags, and the client's oral chart row of EmpMouth, written together.

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The values the client editor shows and saves.
struct ClientRecord {
    QString Empid;        // empty for a new client
    QString EmpCard;
    QString Empcode;
    QString Empname;
    QString EmpSex;
    QString Empdj;        // level code (zkfs.zkfsbm)
    QString EmpPhone;
    QString Emptel;
    QString Empdz;
    QString Emply;
    QString Empdoc;
    QString Empgms;
    QString Empczbz;
    QString EmpGXY;
    QString EmpKQFY;
    QString EmpQtbz;
    QString Empxzb;       // ticked heart diseases, each name followed by "-"
    QString Empxyb;       // blood diseases
    QString Empcrb;       // infectious diseases
    QDateTime Empczsj;    // first visit; invalid = not given
    QDate Birth;          // invalid = not given (stored as "*")
    bool EmpKJF = false;
    bool EmpAsPl = false;
    bool EmpTNB = false;
    bool EmpHY = false;
    QMap<QString, QString> Mouth;  // chart column -> text

    // Read back only.
    QString EmpUser;
    QString Emppym;
    QString Empnl;
    QString EmpBirthText;
    QDateTime Empcjsj;
    QDateTime Empxgsj;
};

// The field a failed save points the operator to.
enum class ClientField { None, Card, Code, Name, Level };

struct ClientSaveResult {
    bool ok = false;
    QString message;                 // "保存成功！" or why not
    ClientField focus = ClientField::None;
    QString clientId;                // the saved client's Empid
};

namespace ClientEditor {

// Ticked names as stored: each trimmed name followed by "-", in list order; empty text (never
// NULL) when none is ticked.
QString diseaseText(const QStringList& tickedNames);
// The names of the list that a stored disease text was written from, in the text's order; a
// piece of a name no longer listed is passed over.
QStringList diseaseNames(const QString& stored, const QStringList& names);

// The trimmed entry names of a dictionary kind ("KHLY", "QSXZB" ...), in entry order.
QStringList dictionaryNames(const QSqlDatabase& db, const QString& kind);
// Staff codes of the doctors (position matching "JS"), as stored.
QStringList doctorCodes(const QSqlDatabase& db);

// The age text for a birth date: years to one decimal followed by "岁".
QString ageText(const QDate& birth, const QDate& today);

// Reads a client and its chart; false when there is no such client.
bool load(const QSqlDatabase& db, const QString& empid, ClientRecord* out);

// Saves a client (a new one when rec.Empid is empty) and its whole chart in one transaction.
// A new client draws its id from the date (yymmdd + four digits); card number and self-number
// are tested inside the transaction. Throws nothing: a database failure gives "保存失败！".
ClientSaveResult save(const QSqlDatabase& db, const ClientRecord& rec, const QString& operatorCode,
                      const QDate& today = QDate::currentDate());

} // namespace ClientEditor
