/*
 * Sets up the shared stock-out form for requisitions and finishes it.
 */
#include "storeroom/Pkfly.h"

TFkfly::TFkfly(QWidget* parent)
    : StockOutForm(parent, MovementKind::Requisition, QStringLiteral("Fkfly"), QStringLiteral("库房领用"))
{
    finishForm(QStringLiteral("打开库存领用"));
}
