#pragma once
// Filling a drop-down box from the rows of a query.

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QComboBox;
class QSqlDatabase;

namespace ui {

// Clears the box and fills it with displayField of each row the bound SQL returns on the
// connection. Returns codeField of the same rows in the box's order (none when codeField is
// empty). A database error goes to the caller; no read stays open.
QStringList FillCombo(QComboBox* combo, const QSqlDatabase& con, const QString& sql, const QString& codeField,
                      const QString& displayField, const QVariantMap& params = {});

} // namespace ui
