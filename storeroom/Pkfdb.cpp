/*
 * Builds the transfer form on StockOutForm as a maximized window, then finishes it with its
 * opening text.
 */
#include "storeroom/Pkfdb.h"

TFkfdb::TFkfdb(QWidget* parent)
    : StockOutForm(parent, MovementKind::Transfer, QStringLiteral("Fkfdb"), QStringLiteral("库房调拨"))
{
    setWindowState(windowState() | Qt::WindowMaximized);
    finishForm(QStringLiteral("打开库存调拨"));
}
