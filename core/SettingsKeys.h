#pragma once
// Every key of "System.ini", each setting alone in a section named after it.
// Defaults sit beside the key; the window that reads a key passes the default it shows.

#include "core/IniFile.h"

namespace cfg {

// Database server: "." is the embedded file beside the program, anything else a PostgreSQL
// host ("host,port" when the port is not 5432).
inline constexpr IniKey ServerIP{"ServerIP", "ServerIP1"};          // "."
inline constexpr IniKey ServerUser{"ServerUser", "ServerUser1"};    // "sa"
inline constexpr IniKey ServerPass{"ServerPass", "ServerPass1"};    // empty
inline constexpr IniKey ServerPort{"ServerPort", "ServerPort1"};    // 80, shown in the connection dialog only
inline constexpr IniKey Dbname{"Dbname", "Dbname1"};                // "Quvela"
inline constexpr IniKey Dbpth{"Dbpth", "Dbpath1"};                  // AppDir + "autobak"
inline constexpr IniKey BASE{"BASE", "BASE"};                       // "000"
inline constexpr IniKey ManyBase{"ManyBase", "ManyBase"};           // 0
inline constexpr IniKey sydbm{"sydbm", "sydbm"};                    // "000"
inline constexpr IniKey sydPrint{"sydPrint", "sydPrint"};           // empty: print dialog
inline constexpr IniKey syyjPrint{"syyjPrint", "syyjPrint"};        // empty
inline constexpr IniKey syCFrint{"syCFrint", "syCFrint"};           // empty
inline constexpr IniKey YXQTX{"YXQTX", "YXQTX"};                    // -1
inline constexpr IniKey YMTX{"YMTX", "YMTX"};                       // true
inline constexpr IniKey YYTX{"YYTX", "YYTX"};                       // true
inline constexpr IniKey MRTX{"MRTX", "MRTX"};                       // true
inline constexpr IniKey TJTX{"TJTX", "TJTX"};                       // true
inline constexpr IniKey KCBJ{"KCBJ", "KCBJ"};                       // true
inline constexpr IniKey JYTX{"JYTX", "JYTX"};                       // true
inline constexpr IniKey ZYTX{"ZYTX", "ZYTX"};                       // true
inline constexpr IniKey TZGG{"TZGG", "TZGG"};                       // true
inline constexpr IniKey Fontcheck{"Fontcheck", "Fontcheck1"};       // false
inline constexpr IniKey Font{"Font", "Font1"};                      // 9
inline constexpr IniKey GXsrfAuto{"GXsrfAuto", "GXsrfAuto1"};       // false
inline constexpr IniKey GXsrf{"GXsrf", "GXsrf1"};                   // first installed input method
inline constexpr IniKey GXclose{"GXclose", "GXclose1"};             // false
inline constexpr IniKey GXPic{"GXPic", "GXPic1"};                   // empty
inline constexpr IniKey YSGH{"YSGH", "YSGH"};                       // "000"
inline constexpr IniKey Symx{"Symx", "Symx"};                       // false
inline constexpr IniKey Syfl{"Syfl", "Syfl"};                       // false
inline constexpr IniKey CzPrint{"CzPrint", "CzPrint1"};             // false
inline constexpr IniKey Czclose{"Czclose", "Czclose1"};             // true
inline constexpr IniKey DRiverPrint{"DRiverPrint", "DRiverPrint"};  // true
inline constexpr IniKey moneycheck{"money", "moneycheck"};          // false
inline constexpr IniKey NOtezt{"NOtezt", "NOtezt"};                 // false
inline constexpr IniKey lrsj{"lrsj", "lrsj"};                       // false
inline constexpr IniKey dzlbxz{"dzlbxz", "dzlbxz"};                 // false
inline constexpr IniKey wakeyy{"wakeyy", "wakeyy"};                 // 0
inline constexpr IniKey yggh{"yggh", "yggh"};                       // empty
inline constexpr IniKey Barwith1{"Barwith1", "Barwith1"};           // 747 / 682 / 400 by window
// Broadcast address of the operator-in-use packets; empty = the machine's first real interface.
inline constexpr IniKey Broadcast{"Broadcast", "Broadcast1"};

inline const QString kDefaultServer = QStringLiteral(".");
inline const QString kDefaultUser = QStringLiteral("sa");
inline constexpr int kDefaultPort = 80;
inline const QString kDefaultDbname = QStringLiteral("Quvela");
inline const QString kDefaultCode = QStringLiteral("000");

} // namespace cfg
