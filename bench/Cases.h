#pragma once
// The operations the staff wait for, each with the bare statements it must run.

#include "bench/Data.h"
#include "bench/Measure.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QSqlDatabase>

#include <vector>

class TFdm;

namespace bench {

struct Context {
    TFdm* dm = nullptr;
    QSqlDatabase con;
    db::ConnParams params;   // of the generated database (start-up opens it again)
    Facts facts;
    QDate today;
    int reps = 0;            // 0: each case's own number
    bool quick = false;      // fewer repetitions
    double slowMs = 0;       // print every bare statement at least this slow (ms); 0: none
};

std::vector<Case> makeCases(Context& ctx);

} // namespace bench
