#pragma once
// Workstations ("收银点", table Syd): the rules behind the station windows. Every function works
// on the connection it is given and never opens a window; database errors go to the caller
// (db::DbError) and a save that fails leaves nothing behind.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

class IniFile;
class Rights;

namespace stations {

struct Station {
    QString Code;        // syd_bm
    QString Name;        // SYD_MC
    bool SystemDefault = false;  // SYD_XTMR
    // Menu groups
    bool FrontDesk = false;      // syd_QTGL
    bool Clients = false;        // SYD_KH
    bool Reports = false;        // SYD_BB
    bool BasicData = false;      // SYD_SJWH
    bool Maintenance = false;    // SYD_XTCS
    // Receipts
    bool PrintOn = false;        // SYD_DYJ
    QString DrawerPrinter;       // SYD_DYJMC
    QString PaperWidth;          // SYD_DYFM: "58", "76", "80", "其它"
    int Copies = 1;              // SYD_DYFS
    bool Drawer = false;         // SYD_Box
    QString Title1, Title2;      // SYD_BT1, SYD_BT2
    QString Footer1, Footer2;    // SYD_WZ1, SYD_WZ2
    bool PreviewFirst = false;   // SYD_ZJDY
};

// The paper widths a station can take.
const QStringList& paperWidths();

// Every station, by code.
QList<Station> list(const QSqlDatabase& con);
std::optional<Station> find(const QSqlDatabase& con, const QString& code);
// The next free code: the greatest plus one in three digits, "000" for the first.
QString nextCode(const QSqlDatabase& con);

enum class SaveResult { Saved, EmptyCode, EmptyName, CodeExists, NotFound };
// A new station: no menu group, no receipts, not a default. One transaction; a code that
// another workstation took meanwhile is refused as CodeExists.
SaveResult add(const QSqlDatabase& con, const QString& code, const QString& name);
// A new name for a station.
SaveResult rename(const QSqlDatabase& con, const QString& code, const QString& name);

enum class DeleteResult { Deleted, NotFound, SystemDefault };
// Deletes a station that is not the system default. Other tables that hold the code keep it.
DeleteResult remove(const QSqlDatabase& con, const QString& code);

// Saves the menu groups of a station; false when there is no such station.
bool saveMenuGroups(const QSqlDatabase& con, const Station& s);
// Saves the receipt settings (printer, paper, copies at least 1, drawer, texts trimmed, preview).
bool savePrinting(const QSqlDatabase& con, const Station& s);

// The report designer links of the station window.
enum class DesignLink { Receipt, Unsettled, Prescription };
// The template a link opens for the paper width chosen in the window (none chosen: 58 mm).
QString designTemplate(DesignLink link, const QString& paperWidth);

// The designer is open to an operator who holds the station right (JC_ZDSZ) and gives the
// password of the operator's own login.
enum class Access { Granted, NoRight, WrongPassword };
Access checkDesignerAccess(const QSqlDatabase& con, const QString& operatorCode, const Rights& rights,
                           const QString& password);

// Writes this computer's station ([sydbm] sydbm); false when the settings file cannot be written.
bool chooseThisStation(IniFile& settings, const QString& code);

} // namespace stations
