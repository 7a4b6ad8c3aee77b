#pragma once
// The data module: the program's one database connection, the settings file, the shared
// list models that several windows show, and the small helpers every window uses.

#include "core/IniFile.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QSqlQueryModel;

class TFdm : public QObject {
    Q_OBJECT
public:
    // appDir: the program folder (tests pass a temporary one); empty = the folder of the program file.
    explicit TFdm(const QString& appDir = QString(), QObject* parent = nullptr);
    ~TFdm() override;

    // Creation: settings file, connection from the settings. On failure the connection dialog
    // (ConnectFailed) is given the values read; returns whether ADOCon ends up open.
    bool DataModuleCreate();
    // The connection values stored in the settings file, with their defaults.
    db::ConnParams SettingsConnection() const;
    // Opens ADOCon on these values; false with the reason in *error.
    bool Connect(const db::ConnParams& p, QString* error = nullptr);

    // Called by DataModuleCreate when the connection fails; the main program installs the
    // connection dialog here.
    std::function<void(TFdm*, const db::ConnParams&, const QString& error)> ConnectFailed;

    QSqlDatabase ADOCon;
    QString AppDir;                      // with a trailing separator
    std::unique_ptr<IniFile> SettingsFile;

    // Shared work query of RecordExists, holding the rows it read.
    QSqlQuery ADOQpub;
    // Shared list models that several windows bind their grids to.
    QSqlQueryModel* ADOQcxfx = nullptr;
    QSqlQueryModel* ADOQcxfx1 = nullptr;
    QSqlQueryModel* ADOQcxfx2 = nullptr;
    QSqlQueryModel* ADOQcxfx3 = nullptr;
    QSqlQueryModel* ADOQcxfx4 = nullptr;
    QSqlQueryModel* ADOQcpxm = nullptr;
    QSqlQueryModel* ADOQjldw = nullptr;

    // Next document code: prefix + zero-padded sequence, one more than the greatest code in
    // `field` of `table` that is the prefix followed by digits (prefix + pattern when there is
    // none), or than the highest code drawn before, which the table's counter row of LbOrder
    // remembers, when that is higher: a code is never handed out twice, even after its row was
    // deleted. Runs on ADOCon, inside the caller's transaction when there is one (only then is
    // the code drawn and remembered); the code column's unique key and db::transact make a
    // collision between workstations retry.
    QString NextCode(const QString& field, const QString& table, const QString& prefix, const QString& pattern);
    // NextCode outside a save, for a box that proposes the next code: empty when no proposal can
    // be made (a lost connection is thrown on).
    QString ProposeCode(const QString& field, const QString& table, const QString& prefix, const QString& pattern);
    // Next charge-line id of a counter kind of LbOrder ("ZJXF"): prefix + five digits, counted
    // on from the code that row holds alone ("00000" when it holds none of the prefix); the
    // counter row is locked, read and moved in the caller's transaction (else in one of its
    // own), and created when missing. Twin: the line id of chargeline_add (db/server_routines.sql).
    QString NextLineId(const QString& prefix, const QString& kind);
    // The database server's clock, cut to the precision of a Qt date-time format.
    QDateTime ServerNow(const QString& format = QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // An amount of money in Chinese capital figures ("壹佰元零壹分").
    static QString AmountInWords(double value);

    // Fills a model from bound SQL; true when rows came back. When keyField/keyValue are
    // given, *keyRow gets the first row whose keyField equals keyValue (-1 when none).
    bool OpenQuery(QSqlQueryModel* model, const QString& sql, const QVariantMap& params = {},
                   const QString& keyField = QString(), const QString& keyValue = QString(),
                   int* keyRow = nullptr);
    // Runs bound SQL on ADOQpub; true when it returned rows. Every row is read at once (no read
    // stays open), and ADOQpub stays on the first row, the others after it.
    bool RecordExists(const QString& sql, const QVariantMap& params = {});
    // Bar-code timing test; see the stock windows.
    bool IsScannerInput(const QString& text);
    quint32 ScanFirstTick = 0;
    quint32 ScanSecondTick = 0;
    bool ScanFlag = false;

    // Runs a save in one transaction on ADOCon, retrying when a drawn code collided.
    void Transact(const std::function<void()>& work) { db::transact(ADOCon, work); }

private:
    QString m_connName;
};

// The program's data module, made at start-up.
extern TFdm* Fdm;

// For a code of digits that was typed or proposed rather than drawn in its save (a staff code):
// the table's counter row remembers it as drawn when it is higher than the highest code drawn,
// so that NextCode never hands it out again once its row is deleted. Inside the caller's
// transaction only.
void RememberDrawnCode(const QSqlDatabase& con, const QString& table, const QString& code);
// The save of a new row whose code the editor proposed (ProposeCode) and the operator kept
// draws that code here, in the save's transaction, before it writes anything: the table's
// counter row is locked and moved to the code. A code drawn meanwhile (another workstation saved
// a row with it, deleted since or not, or drew past it) is not drawn again: the result is then a
// new proposal (`pattern` as for NextCode), to be refused with MsgCodeDrawnMeanwhile(); empty
// when the code is drawn. A code typed by hand is not this rule's: the save checks the table.
QString DrawProposedCode(const QSqlDatabase& con, const QString& field, const QString& table, const QString& pattern,
                         const QString& code);
QString MsgCodeDrawnMeanwhile();
// Deletes the row of `table` whose `field` is the code, the code remembered as drawn first
// (RememberDrawnCode), so that NextCode never proposes it again while bills, records or
// documents still name it. Inside the caller's transaction; returns the rows deleted.
int DeleteCodedRow(const QSqlDatabase& con, const QString& table, const QString& field, const QString& code);
