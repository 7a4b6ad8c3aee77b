#pragma once
// Fixtures the storeroom tests share: the workbooks under tests/storeroom/data, data rows over
// both engines and both workbook formats, and a batch table that refuses large batches so that
// a save fails half-way.

#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QTest>

#include <initializer_list>

namespace stockfixtures {

inline QString fixture(const QString& name)
{
    return qEnvironmentVariable("QUVELA_SOURCE_DIR") + QStringLiteral("/tests/storeroom/data/") + name;
}

// Data rows "engine/file" with the columns engine and file, for each engine and each file.
inline void addEngineFileRows(std::initializer_list<const char*> files)
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("file");
    for (const char* engine : {"sqlite", "postgres"}) {
        for (const char* file : files)
            QTest::addRow("%s/%s", engine, file) << QString::fromLatin1(engine) << QString::fromLatin1(file);
    }
}

// Replaces kcmx (its rows go with it) by an empty one that refuses a batch of 1000 or more.
inline void refuseBatchesFrom1000(const QSqlDatabase& con)
{
    const db::Dialect& d = db::dialectFor(con);
    db::exec(con, "DROP TABLE kcmx");
    db::exec(con, QStringLiteral("CREATE TABLE kcmx (kcid %1, bh VARCHAR(50), ph VARCHAR(50), yxq %2, scrq %2,"
                                 " CkNum VARCHAR(20), kc NUMERIC(18,5) CHECK (kc < 1000), dw VARCHAR(50),"
                                 " created %2, Kcbszt BOOLEAN, pkcode VARCHAR(20), mc VARCHAR(200),"
                                 " gg VARCHAR(100), sccj VARCHAR(200), pzwh VARCHAR(100))")
                          .arg(d.identityType(), d.dateTimeType()));
}

} // namespace stockfixtures
