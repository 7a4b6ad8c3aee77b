#pragma once
// "收入项目": one income entry of the cash book.

#include "frontdesk/CashEntryForm.h"

class TFsrxm : public CashEntryForm {
    Q_OBJECT
public:
    explicit TFsrxm(QWidget* parent = nullptr);
};
