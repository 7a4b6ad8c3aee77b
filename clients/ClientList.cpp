#include "clients/ClientList.h"

#include "core/Services.h"
#include "core/Session.h"
#include "core/DbFailure.h"
#include "platform/db/KeysetModel.h"
#include "platform/db/Sql.h"
#include "db/ClientSearch.h"
#include "db/LockOrder.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

namespace ClientList {

namespace {

const QString kVoided = QStringLiteral("撤销");

// The field groups' captions, in the order of the group box; their columns are the client
// search's (db/ClientSearch.h).
const QStringList& captions()
{
    static const QStringList c{QStringLiteral("姓名/自编号/性别"), QStringLiteral("手机/固话/地址"),
                               QStringLiteral("客户来源/备注"), QStringLiteral("初诊医师/过敏史"),
                               QStringLiteral("全身检查")};
    return c;
}

bool exists(const QSqlDatabase& db, const QString& sql, const QString& key)
{
    return db::scalar(db, sql, {{QStringLiteral(":k"), key}}).isValid();
}

using dbfailure::Refusal;

} // namespace

const QStringList& fieldGroupCaptions() { return captions(); }

QStringList fieldGroupColumns(int group)
{
    if (group < 0 || group >= captions().size())
        group = 0;
    return clientsearch::columnsOf(group);
}

namespace {

// The search without its order: "SELECT <columns> FROM ... WHERE ...", the clients as e, and
// the key that orders it.
struct Select {
    QString sql;
    QString key;     // as the paged model takes it
    QString order;   // the column that orders the rows
};

// The field group searched: the first for one out of range.
int groupOf(const Filter& f) { return f.fieldGroup < 0 || f.fieldGroup >= captions().size() ? 0 : f.fieldGroup; }

// A page of the list at a time, and the footer's count up to one past its cap: the candidates
// read, or the texts read until the cap, or for one character its kept rows alone.
db::SearchNarrowing narrowingOf(const QSqlDatabase& db, const Filter& f)
{
    return clientsearch::narrowing(db, f.keyword.trimmed(), db::KeysetModel::kPageRows, kCountCap + 1, groupOf(f));
}

// The client's key as the statement reads it: from the search text when it reads that first,
// equal to the client's own.
QString keyOf(db::SearchNarrowing n)
{
    return n == db::SearchNarrowing::None ? QStringLiteral("e.Empid") : QStringLiteral("s.Empid=e.Empid");
}

// The column that orders the clients.
QString orderOf(db::SearchNarrowing n) { return keyOf(n).section(QLatin1Char('='), 0, 0); }

Select selectOf(const QSqlDatabase& db, const Filter& f, db::SearchNarrowing n, QVariantMap* params,
                const QString& columns)
{
    const QString keyword = f.keyword.trimmed();
    const int group = groupOf(f);
    Select out;
    out.key = keyOf(n);
    out.order = orderOf(n);
    if (n == db::SearchNarrowing::None && keyword.isEmpty()) {
        // No keyword still leaves out the clients whose group columns are all NULL (they match
        // no pattern), without a pattern test on every column.
        QStringList ors;
        for (const QString& c : fieldGroupColumns(group))
            ors << QStringLiteral("e.") + c + QStringLiteral(" IS NOT NULL");
        out.sql = QStringLiteral("SELECT %1 FROM Emp_jbzl e WHERE (%2)").arg(columns, ors.join(QStringLiteral(" OR ")));
    } else if (n == db::SearchNarrowing::None) {
        out.sql = QStringLiteral("SELECT %1 FROM Emp_jbzl e WHERE %2").arg(columns, clientsearch::columnsMatch(db, group, keyword, params));
    } else {
        // The client's row is read only for what the search text does not hold: the columns
        // shown, the entry date, the level.
        const bool readsRow = columns.contains(QLatin1String("e.")) || f.byEntryDate || !f.levelCode.isEmpty();
        out.sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, clientsearch::from(db, keyword, group, n, params, readsRow));
        if (!readsRow)
            out.key = out.order;
    }
    if (f.byEntryDate) {
        // Both days inclusive: from the first day's midnight to the midnight after the last day.
        out.sql += QStringLiteral(" AND e.Empcjsj<:aa AND e.Empcjsj>=:ab");
        params->insert(QStringLiteral(":aa"), f.to.addDays(1).startOfDay());
        params->insert(QStringLiteral(":ab"), f.from.startOfDay());
    }
    if (!f.levelCode.isEmpty()) {
        out.sql += QStringLiteral(" AND e.Empdj=:dj");
        params->insert(QStringLiteral(":dj"), f.levelCode);
    }
    return out;
}

Select selectOf(const QSqlDatabase& db, const Filter& f, QVariantMap* params, const QString& columns)
{
    return selectOf(db, f, narrowingOf(db, f), params, columns);
}

// The columns the list shows and keeps hidden (the window reads no other): the key first.
const QString kListColumns = QStringLiteral("e.Empid,e.EmpCard,e.Empcode,e.Empname,e.EmpSex,e.EmpPhone,e.Emptel,e.Empdz,"
                                            "e.Emply,e.Empbz,e.EmpUser,e.Empcjsj,e.Empje,e.Empjf,e.Empdj,e.Empxgsj");

// The list as the paged model takes it: the clients' keys, then the rows of a page.
db::KeysetModel::Source sourceOf(const QSqlDatabase& db, const Filter& f, db::SearchNarrowing n, QVariantMap* params)
{
    const Select keys = selectOf(db, f, n, params, orderOf(n));
    return {keys.sql, keys.key, kListColumns, QStringLiteral("Emp_jbzl e"), QStringLiteral("e.Empid"),
            n == db::SearchNarrowing::Character};
}

} // namespace

QString searchSql(const QSqlDatabase& db, const Filter& f, QVariantMap* params)
{
    const Select s = selectOf(db, f, params, kListColumns);
    return s.sql + QStringLiteral(" ORDER BY ") + s.order;
}

void search(QSqlQueryModel* model, const QSqlDatabase& db, const Filter& f)
{
    QVariantMap params;
    if (auto* paged = dynamic_cast<db::KeysetModel*>(model)) {
        paged->setKeysetQuery(db, sourceOf(db, f, narrowingOf(db, f), &params), params);
        return;
    }
    const Select s = selectOf(db, f, &params, kListColumns);
    db::fillModel(db, model, s.sql + QStringLiteral(" ORDER BY ") + s.order, params, false);
}

db::KeysetModel::Source source(const QSqlDatabase& db, const Filter& f, QVariantMap* params)
{
    return sourceOf(db, f, narrowingOf(db, f), params);
}

QString countSql(const db::KeysetModel::Source& source)
{
    // Stops one past the cap: enough to say "more than".
    return QStringLiteral("SELECT COUNT(*) FROM (%1 LIMIT %2) found").arg(source.keys).arg(kCountCap + 1);
}

int searchKeeping(db::KeysetModel* model, const QSqlDatabase& db, const Filter& f, const QString& keepId, int* found)
{
    // The index is asked once for the rows, the count and the client's place.
    QVariantMap params;
    const db::KeysetModel::Source src = source(db, f, &params);
    if (keepId.trimmed().isEmpty()) {
        model->setKeysetQuery(db, src, params);
        *found = db::scalar(db, countSql(src), params).toInt();
        return -1;
    }
    return model->setKeysetQueryKeeping(db, src, params, keepId.trimmed(), kCountCap, found);
}

int count(const QSqlDatabase& db, const Filter& f)
{
    QVariantMap params;
    const QString sql = countSql(source(db, f, &params));
    return db::scalar(db, sql, params).toInt();
}

QString countText(int found)
{
    return found > kCountCap ? QStringLiteral("%1+").arg(kCountCap) : QString::number(found);
}

QList<Level> levels(const QSqlDatabase& db)
{
    QList<Level> out;
    db::Sql q(db, QStringLiteral("SELECT zkfsbm,zkfsmc FROM zkfs ORDER BY zkfsbm"));
    q.exec();
    while (q.next())
        out << Level{q.trimmed(QStringLiteral("zkfsbm")), q.trimmed(QStringLiteral("zkfsmc"))};
    return out;
}

QString recordCaption(const QDate& date, const QString& firstVisit, const QString& contagious)
{
    const QString d = date.toString(QStringLiteral("yy年MM月dd日"));
    const bool cz = firstVisit.trimmed() == QStringLiteral("是");
    const bool cr = contagious.trimmed() == QStringLiteral("是");
    const bool czNo = firstVisit.trimmed() == QStringLiteral("否");
    const bool crNo = contagious.trimmed() == QStringLiteral("否");
    if (cz && cr)
        return QStringLiteral("[初传]") + d;
    if (czNo && cr)
        return QStringLiteral("[传]") + d;
    if (cz && crNo)
        return QStringLiteral("[初]") + d;
    return d;
}

QList<RecordEntry> records(const QSqlDatabase& db, const QString& clientId)
{
    QList<RecordEntry> out;
    db::Sql q(db, QStringLiteral("SELECT BL_id,BL_date,BL_CZ,BL_CR FROM EMpBLJB WHERE BL_Empid=:id"
                                 " AND (BL_Lx IS NULL OR BL_Lx<>:lx) ORDER BY BL_date,BL_id"));
    q.bind(QStringLiteral(":id"), clientId.trimmed()).bind(QStringLiteral(":lx"), kVoided).exec();
    while (q.next()) {
        RecordEntry e;
        e.id = q.trimmed(QStringLiteral("BL_id"));
        e.caption = recordCaption(q.dateTime(QStringLiteral("BL_date")).date(), q.str(QStringLiteral("BL_CZ")),
                                  q.str(QStringLiteral("BL_CR")));
        e.firstVisit = e.caption.contains(QStringLiteral("初"));
        out << e;
    }
    return out;
}

QString deleteRefusal(const QSqlDatabase& db, const QString& clientId)
{
    const QString id = clientId.trimmed();
    if (exists(db, QStringLiteral("SELECT Zdh FROM Jzzd WHERE zdkhbh=:k LIMIT 1"), id))
        return QStringLiteral("对不起，该客户有消费账单，不允许被删除！");
    if (exists(db, QStringLiteral("SELECT jfid FROM jfmx WHERE Hyid=:k LIMIT 1"), id))
        return QStringLiteral("对不起，该客户有积分信息，不允许被删除！");
    // Pending charge lines would be left with no client to settle them.
    if (exists(db, QStringLiteral("SELECT Pkid FROM Tlbxf WHERE khbh=:k LIMIT 1"), id))
        return QStringLiteral("对不起，该客户还有未结账的收费项目，不允许被删除！");
    // Money on the card and uses left in a count package would vanish with the client.
    if (exists(db, QStringLiteral("SELECT Empid FROM Emp_jbzl WHERE Empid=:k AND ROUND(COALESCE(Empje,0),2)<>0"), id))
        return QStringLiteral("对不起，该客户还有储值余额，不允许被删除！");
    if (exists(db, QStringLiteral("SELECT JcXmid FROM Emp_JcXm WHERE Jckhid=:k AND ROUND(COALESCE(JcXmcm,0),5)>0 LIMIT 1"), id))
        return QStringLiteral("对不起，该客户还有计次项目可用次数，不允许被删除！");
    return QString();
}

QString deleteClient(const QSqlDatabase& db, const QString& clientId)
{
    return dbfailure::messageOf(dbfailure::transact("client delete", QStringLiteral("操作失败！"), db, [&] {
        // The client's row first, as every line add, top-up and checkout holds it before it
        // changes the client's lines, balance or packages: what they did is found below, and what
        // they do next finds the client gone. Tested again here: a bill or a top-up may have been
        // written since the operator was asked.
        lockorder::lockClient(db, clientId, lockorder::ClientHold::Changing);
        const QString refusal = deleteRefusal(db, clientId);
        if (!refusal.isEmpty())
            throw Refusal{refusal};
        db::Sql del(db, QStringLiteral("DELETE FROM Emp_jbzl WHERE Empid=:id"));
        del.bind(QStringLiteral(":id"), clientId.trimmed()).exec();
    }));
}

QString msgRecordVoidedElsewhere() { return QStringLiteral("该病历已被其他收银点撤销，请刷新后再操作！"); }

QString voidRefusal(const QSqlDatabase& db, const QString& recordId)
{
    if (exists(db, QStringLiteral("SELECT cfid FROM lbxf WHERE cfid=:k LIMIT 1"), recordId.trimmed()))
        return QStringLiteral("对不起，该方已经进行收费，不能进行该操作！");
    return QString();
}

QString voidRecord(const QSqlDatabase& db, const QString& recordId)
{
    const QString r = recordId.trimmed();
    return dbfailure::messageOf(dbfailure::transact("record void", QStringLiteral("操作失败！"), db, [&] {
        // The record's client is held first, as the checkout holds it before it takes the
        // client's lines (db/LockOrder.h): a checkout that took this record's lines is done
        // before the test below, which then finds them settled.
        const QVariant client = db::scalar(db, QStringLiteral("SELECT BL_Empid FROM EMpBLJB WHERE BL_id=:r"),
                                           {{QStringLiteral(":r"), r}});
        if (client.isValid())
            lockorder::lockClient(db, client.toString(), lockorder::ClientHold::Changing);
        const QString refusal = voidRefusal(db, r);
        if (!refusal.isEmpty())
            throw Refusal{refusal};
        db::Sql mark(db, QStringLiteral("UPDATE EMpBLJB SET BL_Lx=:lx WHERE BL_id=:r AND (BL_Lx IS NULL OR BL_Lx<>:lx2)"));
        mark.bind(QStringLiteral(":lx"), kVoided).bind(QStringLiteral(":r"), r).bind(QStringLiteral(":lx2"), kVoided).exec();
        // Voided meanwhile at another workstation: its stock is back already, and the operator
        // is told so, as the pricing screen tells of a line taken meanwhile.
        if (mark.rowsAffected() <= 0)
            throw Refusal{msgRecordVoidedElsewhere()};
        // Each batch gets back the sum of every take the record noted for it.
        db::Sql back(db, QStringLiteral(
            "UPDATE kcmx SET kc=ROUND(COALESCE(kc,0)+(SELECT SUM(CFsl) FROM Emp_CF_KC WHERE CFDh=:r1 AND CFKCid=kcmx.kcid),5)"
            " WHERE kcid IN (SELECT CFKCid FROM Emp_CF_KC WHERE CFDh=:r2)"));
        back.bind(QStringLiteral(":r1"), r).bind(QStringLiteral(":r2"), r).exec();
        db::Sql lines(db, QStringLiteral("DELETE FROM Tlbxf WHERE cfid=:r"));
        lines.bind(QStringLiteral(":r"), r).exec();
        WriteLog(QStringLiteral("操作员") + Sess().OperatorCode + QStringLiteral("撤销病历") + r, LogKind::Void);
    }));
}

bool setOutcome(const QSqlDatabase& db, const QString& recordId, const QString& outcome)
{
    db::Sql q(db, QStringLiteral("UPDATE EMpBLJB SET BL_Lx=:lx WHERE BL_id=:r AND (BL_Lx IS NULL OR BL_Lx<>:cx)"));
    q.bind(QStringLiteral(":lx"), outcome).bind(QStringLiteral(":r"), recordId.trimmed()).bind(QStringLiteral(":cx"), kVoided).exec();
    return q.rowsAffected() > 0;
}

} // namespace ClientList
