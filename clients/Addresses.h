#pragma once
// The tree of address parts (PP_Addres) that the address picker grows: district, street,
// building and so on. A picked address is the names of the path from the top level down.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TFdm;

namespace addresses {

// The tree's root: shown in the window only; the parent code of the top level.
inline const QString kRootCode = QStringLiteral("0000000000");
inline const QString kRootName = QStringLiteral("请选择以下地址列表");
inline const QString kNewName = QStringLiteral("新地址");

struct Node {
    QString code;   // pp_code, trimmed
    QString name;   // pp_mc, trimmed
};

// The parts directly below a code (kRootCode for the top level), by code.
QList<Node> children(const QSqlDatabase& con, const QString& parentCode);
bool hasChildren(const QSqlDatabase& con, const QString& code);

// Adds a part "新地址" below parentCode; its code is the server's date as "yymmdd" followed by
// the day's four-digit sequence. Drawing and insert run in one transaction on dm's connection,
// drawn again when another workstation took the code. Empty when the insert failed, with the
// message to show in *failure.
QString addNode(TFdm& dm, const QString& parentCode, QString* failure = nullptr);
// Renames a part and its initials; an empty name saves nothing (false). Refused by the
// database: false, and *failure says why.
bool renameNode(const QSqlDatabase& con, const QString& code, const QString& name, QString* failure = nullptr);
// Deletes a part; false when the delete failed, with the message to show in *failure.
bool deleteNode(const QSqlDatabase& con, const QString& code, QString* failure = nullptr);

// The picked address: the names from the top level down, joined without separator.
QString joinPath(const QStringList& namesTopDown);

} // namespace addresses
