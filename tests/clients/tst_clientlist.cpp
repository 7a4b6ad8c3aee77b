/*
 * Exercises the client list of a clinic desk against each database engine row supplied by
 * testdb::addEngineRows: the plain search and its paged, client-keeping variant, the delete and
 * void rules with their refusal messages, the record tree with its captions and outcome marks, and
 * the TFkhjbxxgl window's rights, modes, printing and hand-offs to other windows. Helpers in the
 * anonymous namespace seed clients, records, stock batches, takes and pending charge lines
 * straight through SQL, so each test builds the rows it checks on the database the test macro
 * gives it. Each test sets Fdm before anything else runs, and init() gives operator OP1 every
 * right first. Tests that check messages or dialogs install a ui::ScopedAnswerer, which collects
 * the shown messages and supplies confirm answers and modal handling.
 */
#include "clients/ClientEditor.h"
#include "clients/ClientList.h"
#include "clients/Pkhjbxx.h"
#include "clients/Pkhjbxxgl.h"
#include "core/Openers.h"
#include "common/GridColumns.h"
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/db/Money.h"
#include "platform/db/Sql.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <tuple>

using testdb::TestDatabase;

// Registers the client openers; windowHandOffsSearchAgain calls it before checking HasOpener for
// TFkhjbxxgl and TFkhjbxx and opening the client-only list by name.
void RegisterOpeners_clients();

namespace {

// One client row as insertClient writes it. A null QString in phone, tel or dz becomes SQL NULL,
// while an empty QString stays an empty text value.
struct ClientRow {
    // level is written to Empdj and matched against the zkfs codes added by addClients; pym holds
    // the pinyin initials that the keyword search also matches.
    QString id, code, name, pym, level, phone, tel, dz;
    // Written to Empcjsj, the column the entry-date filter compares against from and to.
    QDateTime entered;
    QVariant disease;  // Empxzb; invalid = NULL
};

// Inserts one Emp_jbzl row with Empje and Empjf at zero and a card made by prefixing K to the id,
// so id A gets card KA.
void insertClient(const QSqlDatabase& con, const ClientRow& c)
{
    db::Sql q(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Emppym,Empdj,EmpPhone,Emptel,Empdz,Empcjsj,Empxzb,"
                   "Empje,Empjf) VALUES(:id,:card,:code,:name,:pym,:dj,:ph,:tel,:dz,:sj,:xzb,0,0)");
    q.bind(":id", c.id).bind(":card", "K" + c.id).bind(":code", c.code).bind(":name", c.name).bind(":pym", c.pym)
        .bind(":dj", c.level).bind(":sj", c.entered);
    // A null string binds SQL NULL and any other string, empty included, binds as text; client E
    // relies on this to have every contact column NULL.
    auto textOrNull = [&](const char* p, const QString& v) {
        if (v.isNull())
            q.bindNull(p);
        else
            q.bind(p, v);
    };
    textOrNull(":ph", c.phone);
    textOrNull(":tel", c.tel);
    textOrNull(":dz", c.dz);
    // An invalid QVariant leaves Empxzb NULL; a valid one is bound as its string, which is the
    // text the history field group searches.
    if (c.disease.isValid())
        q.bind(":xzb", c.disease.toString());
    else
        q.bindNull(":xzb");
    q.exec();
}

// Fixed reference day; every entry time in addClients is placed relative to it, so the date
// filter's inclusive bounds can be checked at the first and last second of a day.
const QDate kDay(2025, 3, 10);

// Five clients around one day: two on it (first and last second), one each side, and one whose
// contact columns are all NULL.
void addClients(const QSqlDatabase& con)
{
    // Three levels; VIP3 is given to no client, so the level filter has a code that matches
    // nobody.
    db::exec(con, "INSERT INTO zkfs(zkfsbm,zkfsmc,djLb) VALUES('VIP1','金卡','VIP')");
    db::exec(con, "INSERT INTO zkfs(zkfsbm,zkfsmc,djLb) VALUES('VIP2','银卡','VIP')");
    db::exec(con, "INSERT INTO zkfs(zkfsbm,zkfsmc,djLb) VALUES('VIP3','铜卡','VIP')");
    // A: entered at the first second of kDay, with an address and a disease text, so the address
    // and history groups each have one hit.
    insertClient(con, {"A", "K001", QStringLiteral("张三"), "ZS", "VIP1", "13800000001", "", QStringLiteral("北京路"),
                       kDay.startOfDay(), QStringLiteral("心脏病-")});
    // B's apostrophe makes a lone quote keyword match exactly one client, so the quote must reach
    // the query as data. B is entered at the last second of kDay.
    insertClient(con, {"B", "K002", QStringLiteral("O'Brien"), "OBRIEN", "VIP2", "13800000002", "", "",
                       QDateTime(kDay, QTime(23, 59, 59)), QString()});
    // C's percent sign makes a lone % keyword match only C, so % is not treated as a LIKE
    // wildcard. C falls on the day after kDay.
    insertClient(con, {"C", "K003", QStringLiteral("百分%之百"), "BFZB", "VIP1", "13800000003", "", "",
                       kDay.addDays(1).startOfDay(), QString()});
    // D is entered at the last second of the day before, so it falls inside a two-day range ending
    // on kDay but outside a range of kDay alone.
    insertClient(con, {"D", "K004", QStringLiteral("李四"), "LS", "VIP2", "13800000004", "", "",
                       QDateTime(kDay.addDays(-1), QTime(23, 59, 59)), QString()});
    // E has phone, tel and address NULL and no Empxzb, so field group 1 leaves it out even with an
    // empty keyword.
    insertClient(con, {"E", "K005", QStringLiteral("王五"), "WW", "VIP2", QString(), QString(), QString(),
                       kDay.addDays(-5).startOfDay(), QVariant()});
}

// The first column of every row (the paged model keeps its own record), sorted.
template <typename Model>
QStringList ids(Model* m)
{
    QStringList out;
    // Resolves column 0 through the model's own record(), which both QSqlQueryModel and the paged
    // model provide.
    const int col = m->record().indexOf(m->record().fieldName(0));
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->data(m->index(r, col)).toString().trimmed();
    // Sorted so the comparison ignores each model's row order; the expected lists are written in
    // sorted order.
    out.sort();
    return out;
}

// Inserts one EMpBLJB record; cz and cr default to the same text, and an invalid lx leaves BL_Lx
// NULL, which records() still lists (R2 in recordTree).
void addRecord(const QSqlDatabase& con, const QString& id, const QString& client, const QDate& date, const QVariant& lx,
               const QString& cz = QStringLiteral("否"), const QString& cr = QStringLiteral("否"))
{
    db::Sql q(con, "INSERT INTO EMpBLJB(BL_id,BL_date,BL_Empid,BL_CZ,BL_CR,BL_Lx) VALUES(:id,:d,:c,:cz,:cr,:lx)");
    q.bind(":id", id).bind(":d", date).bind(":c", client).bind(":cz", cz).bind(":cr", cr);
    if (lx.isValid())
        q.bind(":lx", lx.toString());
    else
        q.bindNull(":lx");
    q.exec();
}

// Adds one stock batch and returns its kcid by reading MAX(kcid) afterwards, which relies on kcid
// rising with each insert and no other insert between the two statements.
int addBatch(const QSqlDatabase& con, const QString& item, const QString& kc)
{
    db::Sql(con, "INSERT INTO kcmx(bh,kc,CkNum) VALUES(:bh,:kc,'000')").bind(":bh", item).bind(":kc", kc).exec();
    return db::scalar(con, "SELECT MAX(kcid) FROM kcmx").toInt();
}

// Records a take of qty from one batch for one record in Emp_CF_KC; voiding that record must add
// each of its takes back to the batch's kc.
void addTake(const QSqlDatabase& con, int batch, const QString& record, const QString& qty)
{
    db::Sql(con, "INSERT INTO Emp_CF_KC(CFKCid,CFDh,CFsl,CFzt,CFzdh) VALUES(:b,:r,:q,0,'*')")
        .bind(":b", batch).bind(":r", record).bind(":q", qty).exec();
}

// Adds a pending Tlbxf line for client A tied to one record; voiding that record removes its
// lines.
void addPendingLine(const QSqlDatabase& con, const QString& pkid, const QString& record)
{
    db::Sql(con, "INSERT INTO Tlbxf(Pkid,Cfid,khbh) VALUES(:p,:r,'A')").bind(":p", pkid).bind(":r", record).exec();
}

// Reads a batch's stock and formats it with two decimals, so results compare as text on every
// engine: a stored 15 reads as 15.00.
QString stock(const QSqlDatabase& con, int batch)
{
    return QString::number(db::scalar(con, "SELECT kc FROM kcmx WHERE kcid=:b", {{":b", batch}}).toDouble(), 'f', 2);
}

} // namespace

// Qt Test case: each slot with a _data companion runs once for every engine row its data function
// adds.
class TestClientList : public QObject {
    Q_OBJECT
private slots:
    // 查找 with the current client kept, as a desk on the clinic's network runs it: on the
    // server at most 4 round trips (which parts of the search text there are and how common the
    // keyword is, how many candidates when that leaves a doubt, the count with the client's place,
    // the page around it), each statement prepared once on the connection; the client stays
    // current far down the list, with the rows above it shown.
    void findKeepsClientInFewRoundTrips_data() { testdb::addEngineRows(); }
    void findKeepsClientInFewRoundTrips()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        {
            // Six hundred clients in one transaction. They all share pinyin KH and the entry day,
            // so both keywords below match every one and the footer must count 600.
            db::Transaction tr(con);
            for (int i = 0; i < 600; ++i)
                insertClient(con, {QStringLiteral("N%1").arg(1000 + i), QString(), QStringLiteral("客户%1").arg(i), "KH",
                                   QString(), "13800000000", QString(), QString(), kDay.startOfDay(), QVariant()});
            tr.commit();
        }
        TFkhjbxxgl w;
        // N1450 is the 451st of the ids N1000 to N1599, so keeping it current means reading a page
        // around it rather than the first page.
        QVERIFY(w.selectClient("N1450"));
        for (const char* keyword : {"k", "kh"}) {
            w.RzEdit2->setText(keyword);
            qint64 trips = 0;
            // Two rounds per keyword: the second runs after the first has already prepared its
            // statements, and trips keeps only the last round's count.
            for (int round = 0; round < 2; ++round) {
                const qint64 before = db::roundTrips(con);
                w.RzBitBtn4Click();
                const QAbstractItemModel* m = w.DBGridEh1->model();
                const int row = w.DBGridEh1->currentIndex().row();
                // Reads every cell within 20 rows of the current one, as a grid showing that page
                // would, so any fetch the paged model makes for those rows is counted.
                for (int r = std::max(0, row - 20); r < std::min(row + 20, m->rowCount()); ++r)
                    for (int c = 0; c < m->columnCount(); ++c)
                        (void)m->data(m->index(r, c));
                trips = db::roundTrips(con) - before;
                QCOMPARE(w.currentClientId(), QStringLiteral("N1450"));
                // The footer counts all 600 matches even though only rows around the current one
                // are read.
                QCOMPARE(w.labCount->text(), QStringLiteral("共600人"));
            }
            // The count is logged on both engines, but only bounded on Postgres: at most 3 trips
            // for a one-letter keyword, 4 for longer ones.
            qInfo("%s: 查找 %s in %lld round trips", t->isPostgres() ? "postgres" : "sqlite", keyword, trips);
            // One letter: which parts of the search text there are, then the count with the
            // client's place and the page around it, read off the kept characters.
            if (t->isPostgres())
                QVERIFY2(trips <= (qstrlen(keyword) == 1 ? 3 : 4), qPrintable(QString::number(trips)));
        }
    }

    void init()
    {
        // Runs before each test function: operator OP1 with every right. voidReturnsEveryTakeOnce
        // looks for a log row under OP1, and windowRightsAndModes clears and narrows these rights.
        Sess().OperatorCode = "OP1";
        Sess().Rights.grantAll();
    }

    void searchTable_data() { testdb::addEngineRows(); }
    void searchTable()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addClients(con);
        // group selects the columns the keyword is matched against; in these cases 0 reaches
        // names, codes and pinyin, 1 phone and address, and 4 the Empxzb history text.
        struct Case {
            const char* name;
            bool byDate;
            QDate from, to;
            int group;
            QString keyword, level;
            QStringList expected;
        };
        // Edge cases: both date bounds include the whole day; a quote, % and _ are matched
        // literally; pinyin initials match in either case; an empty keyword still applies the
        // group clause.
        const QList<Case> cases{
            {"same day, both ends inclusive", true, kDay, kDay, 0, "", "", {"A", "B"}},
            {"two days", true, kDay.addDays(-1), kDay, 0, "", "", {"A", "B", "D"}},
            {"empty keyword lists everyone with a name", false, {}, {}, 0, "", "", {"A", "B", "C", "D", "E"}},
            {"empty keyword keeps the group clause: all-NULL contacts drop out", false, {}, {}, 1, "", "",
             {"A", "B", "C", "D"}},
            {"level filter", false, {}, {}, 0, "", "VIP1", {"A", "C"}},
            {"level nobody holds", false, {}, {}, 0, "", "VIP3", {}},
            {"a quote in the keyword", false, {}, {}, 0, "'", "", {"B"}},
            {"a percent sign is literal", false, {}, {}, 0, "%", "", {"C"}},
            {"an underscore is literal", false, {}, {}, 0, "_", "", {}},
            {"pinyin initials, any case", false, {}, {}, 0, "zs", "", {"A"}},
            {"phone group", false, {}, {}, 1, "0003", "", {"C"}},
            {"address group", false, {}, {}, 1, QStringLiteral("北京"), "", {"A"}},
            {"history group", false, {}, {}, 4, QStringLiteral("心脏"), "", {"A"}},
            {"date, keyword and level together", true, kDay, kDay.addDays(1), 0, "K00", "VIP1", {"A", "C"}},
            {"one character with date and level", true, kDay, kDay.addDays(1), 0, "k", "VIP1", {"A", "C"}},
            {"one character of a name", false, {}, {}, 0, QStringLiteral("张"), "", {"A"}},
            {"one character with a level", false, {}, {}, 1, "4", "VIP2", {"D"}},
        };
        // One model of each kind is reused across all cases, so each search must replace the rows
        // of the one before.
        QSqlQueryModel model;
        db::KeysetModel paged;
        // Each case runs the plain search and the paged searchKeeping with the same filter, and
        // both must give the same ids.
        for (const Case& c : cases) {
            ClientList::Filter f;
            f.byEntryDate = c.byDate;
            f.from = c.from;
            f.to = c.to;
            f.fieldGroup = c.group;
            f.keyword = c.keyword;
            f.levelCode = c.level;
            ClientList::search(&model, con, f);
            QVERIFY2(ids(&model) == c.expected,
                     qPrintable(QStringLiteral("%1: %2").arg(c.name, ids(&model).join(','))));
            // The list window's paged reading with its count and a client kept.
            int found = -1;
            // Keeps the last expected id; with no match QList::value past the end gives a null
            // QString. found must equal the match count and row the kept id's position, -1 for
            // none: level VIP1 keeps C, found 2, row 1.
            const QString keep = c.expected.value(c.expected.size() - 1);
            const int row = ClientList::searchKeeping(&paged, con, f, keep, &found);
            QVERIFY2(ids(&paged) == c.expected, c.name);
            QCOMPARE(found, int(c.expected.size()));
            QCOMPARE(row, c.expected.isEmpty() ? -1 : int(c.expected.size()) - 1);
        }
    }

    // The list shows money with two places at the right and points without trailing zeros, and a
    // click on a title sorts by the amounts, not by their text.
    void windowShowsAmountsAndSortsByThem_data() { testdb::addEngineRows(); }
    void windowShowsAmountsAndSortsByThem()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addClients(con);
        // Chosen so text order and numeric order differ: as text -1.10, 0.00, 100.50, 20.25, 9.00,
        // while numerically it is D, E, B, C, A.
        const QList<std::tuple<const char*, const char*, double>> amounts{
            {"A", "100.5", 12.5}, {"B", "9", 3}, {"C", "20.25", 0.25}, {"D", "-1.1", 0}, {"E", "0", 100}};
        // Empje is bound as a Money parsed from the text, Empjf as a plain double.
        for (const auto& [id, je, jf] : amounts)
            db::Sql(con, "UPDATE Emp_jbzl SET Empje=:je, Empjf=:jf WHERE Empid=:k")
                .bind(":je", Money::fromString(QString::fromLatin1(je))).bind(":jf", jf).bind(":k", id).exec();
        TFkhjbxxgl w;
        auto* grid = w.findChild<QTableView*>("DBGridEh1");
        QVERIFY(grid);
        QAbstractItemModel* m = grid->model();
        // Columns are found by their shown title, so the checks hold whatever order the grid lays
        // them out in; a missing title fails the next check.
        const int je = testgrid::shownColumn(grid, QStringLiteral("金额"));
        const int jf = testgrid::shownColumn(grid, QStringLiteral("积分"));
        QVERIFY(je >= 0 && jf >= 0);
        QVERIFY(w.selectClient("A"));
        const int row = grid->currentIndex().row();
        // Money keeps two places, so 100.5 shows as 100.50 and is right-aligned; points drop
        // trailing zeros, so 12.5 stays 12.5.
        QCOMPARE(m->index(row, je).data().toString(), QStringLiteral("100.50"));
        QCOMPARE(m->index(row, je).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        QCOMPARE(m->index(row, jf).data().toString(), QStringLiteral("12.5"));
        auto shown = [&](int col) {
            QStringList out;
            for (int r = 0; r < m->rowCount(); ++r)
                out << m->index(r, col).data().toString();
            return out;
        };
        // Sorting by amount must put -1.10 first and 100.50 last; text order would place 100.50
        // before 20.25 and 9.00.
        grid->sortByColumn(je, Qt::AscendingOrder);
        QCOMPARE(shown(je), QStringList({"-1.10", "0.00", "9.00", "20.25", "100.50"}));
        grid->sortByColumn(jf, Qt::AscendingOrder);
        // Points sort the same way: 0, 0.25, 3, 12.5, 100, where text order would put 100 before
        // 12.5 and 3.
        QCOMPARE(shown(jf), QStringList({"0", "0.25", "3", "12.5", "100"}));
    }

    void deleteRules_data() { testdb::addEngineRows(); }
    void deleteRules()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addClients(con);
        // A has a bill in Jzzd, B points in jfmx, C only a record, D a pending Tlbxf charge; each
        // of these blocks deletion except the record.
        db::exec(con, "INSERT INTO Jzzd(Zdh,zdkhbh) VALUES('2503100001','A')");
        db::exec(con, "INSERT INTO jfmx(jfzdh,Hyid,zdjf) VALUES('2503100002','B',5)");
        addRecord(con, "R1", "C", kDay, QStringLiteral("有效"));
        // A pending charge line would be left with no client to settle it.
        db::exec(con, "INSERT INTO Tlbxf(Pkid,khbh,xmbm,xmmc) VALUES('26121400001','D','P1','洁牙')");

        // A refusal comes back as its message text, and an empty string means the client may be
        // deleted.
        QCOMPARE(ClientList::deleteRefusal(con, "A"), QStringLiteral("对不起，该客户有消费账单，不允许被删除！"));
        QCOMPARE(ClientList::deleteRefusal(con, "B"), QStringLiteral("对不起，该客户有积分信息，不允许被删除！"));
        QCOMPARE(ClientList::deleteRefusal(con, "C"), QString());
        // The delete tests again: a bill written after the question still stops it.
        QCOMPARE(ClientList::deleteClient(con, "A"), QStringLiteral("对不起，该客户有消费账单，不允许被删除！"));
        QCOMPARE(ClientList::deleteClient(con, "C"), QString());
        // Only C is gone: A was refused and B was never deleted, so two of A, B and C remain.
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Emp_jbzl WHERE Empid IN ('A','B','C')").toInt(), 2);
        // Through the window's button, as the operator deletes.
        Sess().Rights.grantAll();
        // Collects the window's messages and queues true as the answer to its confirm question.
        ui::ScopedAnswerer ans;
        ans->confirmAnswers << true;
        TFkhjbxxgl w;
        QVERIFY(w.selectClient("D"));
        w.RzBitBtn3Click();
        // D's pending-charge refusal is the last message shown and D's row is still there.
        QCOMPARE(ans->last(), QStringLiteral("对不起，该客户还有未结账的收费项目，不允许被删除！"));
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Emp_jbzl WHERE Empid='D'").toInt(), 1);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM EMpBLJB WHERE BL_Empid='C'").toInt(), 1);  // records stay
    }

    // Money on the card or uses left in a count package keep a client from being deleted, at the
    // question and inside the delete alike; an empty card and used-up packages do not.
    void deleteKeepsBalancesAndPackages_data() { testdb::addEngineRows(); }
    void deleteKeepsBalancesAndPackages()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addClients(con);
        const QString kBalance = QStringLiteral("对不起，该客户还有储值余额，不允许被删除！");
        const QString kUses = QStringLiteral("对不起，该客户还有计次项目可用次数，不允许被删除！");
        struct Case {
            const char* client;
            const char* balance;   // Empje
            const char* uses;      // a package's JcXmcm, empty for none
            bool refusedForBalance;
            bool refusedForUses;
        };
        // Balance is checked first, and any non-zero Empje refuses, negative included; package
        // uses count after it, where 2 and even 0.5 refuse and 0 does not.
        const Case cases[] = {
            {"A", "1000.00", "", true, false},
            {"B", "-0.01", "", true, false},      // an overdrawn card is money too
            {"C", "0", "2", false, true},
            {"D", "0", "0.5", false, true},
            {"E", "0", "0", false, false},        // a used-up package
        };
        for (const Case& c : cases) {
            // Each case writes its own client's balance before asking, so the zero-balance cases
            // reach the package check.
            db::Sql(con, "UPDATE Emp_jbzl SET Empje=:je WHERE Empid=:k").bind(":je", Money::fromString(c.balance))
                .bind(":k", c.client).exec();
            // An empty uses string adds no package at all, unlike E, whose package row has 0 uses
            // left.
            if (*c.uses)
                db::Sql(con, "INSERT INTO Emp_JcXm(JcXmbm,JcXmmc,JcXmcm,Jckhid) VALUES('C1','洗澡',:n,:k)")
                    .bind(":n", QString::fromLatin1(c.uses).toDouble()).bind(":k", c.client).exec();
            // The balance refusal takes precedence when both apply, though no case here sets both.
            const QString want = c.refusedForBalance ? kBalance : c.refusedForUses ? kUses : QString();
            QCOMPARE(ClientList::deleteRefusal(con, c.client), want);
            // deleteClient repeats the check itself, giving the same answer as deleteRefusal; the
            // row count then shows whether the delete happened.
            QCOMPARE(ClientList::deleteClient(con, c.client), want);
            QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Emp_jbzl WHERE Empid=:k", {{":k", c.client}}).toInt(),
                     want.isEmpty() ? 0 : 1);
        }
        // Through the window's button: refused before the question, the balance kept.
        ui::ScopedAnswerer ans;
        ans->confirmAnswers << true;
        TFkhjbxxgl w;
        QVERIFY(w.selectClient("A"));
        w.RzBitBtn3Click();
        // messages holds only the balance refusal, so the confirm question was never shown and the
        // queued true went unused.
        QCOMPARE(ans->messages, QStringList{kBalance});
        // Read back through Money so the balance compares as the same two-place text it was
        // written with.
        QCOMPARE(Money::fromVariant(db::scalar(con, "SELECT Empje FROM Emp_jbzl WHERE Empid='A'")).toString(),
                 QStringLiteral("1000.00"));
    }

    // A deleted client's id is never given to the next new client, who would otherwise take over
    // the deleted one's records. Twice in a row: add, delete the newest, add again.
    void deletedClientIdIsNotReused_data() { testdb::addEngineRows(); }
    void deletedClientIdIsNotReused()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addClients(con);
        // Fixed save date; the new ids checked below begin with its two-digit year, month and day,
        // followed by a four-digit counter.
        const QDate today(2026, 12, 14);
        auto add = [&](const char* card) {
            ClientRecord r;
            r.EmpCard = QString::fromLatin1(card);
            r.Empname = QStringLiteral("新客户");
            r.Empdj = "VIP1";
            // ClientEditor::save assigns the id; on failure its message is only logged, and the
            // comparisons that follow then fail on the returned clientId.
            const ClientSaveResult saved = ClientEditor::save(con, r, "OP1", today);
            if (!saved.ok)
                qWarning() << saved.message;
            return saved.clientId;
        };
        QStringList given{add("N1")};
        QCOMPARE(given.last(), QStringLiteral("2612140000"));
        for (const char* card : {"N2", "N3"}) {
            const QString gone = given.last();
            // A record is left behind for the client about to be deleted, so a reused id would
            // make that record show under the new client.
            addRecord(con, "R-" + gone, gone, today, QVariant());   // her record stays behind
            QCOMPARE(ClientList::deleteClient(con, gone), QString());
            given << add(card);
            // The newest id must differ from every id given before, deleted ones included.
            QVERIFY2(!given.mid(0, given.size() - 1).contains(given.last()), qPrintable(given.join(',')));
            // The new client starts with no records even though the deleted client's record is
            // still in EMpBLJB.
            QCOMPARE(ClientList::records(con, given.last()).size(), 0);
        }
        // The counter keeps rising past each deleted id: 0000, 0001, then 0002.
        QCOMPARE(given, (QStringList{"2612140000", "2612140001", "2612140002"}));
    }

    void recordTree_data() { testdb::addEngineRows(); }
    void recordTree()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        const QString yes = QStringLiteral("是"), no = QStringLiteral("否");
        // Added out of date order. records() lists A's rows oldest first, R1 before R2 on the same
        // day, and leaves out the voided R4 and client B's R5.
        addRecord(con, "R3", "A", QDate(2025, 3, 2), QStringLiteral("有效"), yes, yes);
        addRecord(con, "R1", "A", QDate(2025, 3, 1), QStringLiteral("有效"), yes, no);
        addRecord(con, "R2", "A", QDate(2025, 3, 1), QVariant(), no, yes);
        addRecord(con, "R4", "A", QDate(2025, 3, 4), QStringLiteral("撤销"), no, no);
        addRecord(con, "R5", "B", QDate(2025, 3, 4), QStringLiteral("治愈"), no, no);
        const auto rec = ClientList::records(con, "A");
        QCOMPARE(rec.size(), 3);
        QCOMPARE(rec.at(0).id, QStringLiteral("R1"));
        // The caption puts bracketed marks from BL_CZ and BL_CR before the date with a two-digit
        // year; R1 has only BL_CZ set, so it gets one mark.
        QCOMPARE(rec.at(0).caption, QStringLiteral("[初]25年03月01日"));
        // firstVisit follows BL_CZ: R1 has it and R2 does not.
        QVERIFY(rec.at(0).firstVisit);
        QCOMPARE(rec.at(1).caption, QStringLiteral("[传]25年03月01日"));
        QVERIFY(!rec.at(1).firstVisit);
        QCOMPARE(rec.at(2).caption, QStringLiteral("[初传]25年03月02日"));
        // Called directly with an empty second argument, recordCaption gives the date alone with
        // no brackets.
        QCOMPARE(ClientList::recordCaption(QDate(2025, 3, 4), "", yes), QStringLiteral("25年03月04日"));

        // Outcome marks change a record, never a voided one.
        QVERIFY(ClientList::setOutcome(con, "R1", QStringLiteral("治愈")));
        // R4 carries the voided BL_Lx value, so setOutcome returns false and leaves it unchanged.
        QVERIFY(!ClientList::setOutcome(con, "R4", QStringLiteral("治愈")));
        QCOMPARE(db::scalar(con, "SELECT BL_Lx FROM EMpBLJB WHERE BL_id='R1'").toString(), QStringLiteral("治愈"));
        QCOMPARE(db::scalar(con, "SELECT BL_Lx FROM EMpBLJB WHERE BL_id='R4'").toString(), QStringLiteral("撤销"));
    }

    void voidReturnsEveryTakeOnce_data() { testdb::addEngineRows(); }
    void voidReturnsEveryTakeOnce()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addRecord(con, "R1", "A", kDay, QStringLiteral("有效"));
        addRecord(con, "R2", "A", kDay, QStringLiteral("有效"));
        addRecord(con, "R3", "A", kDay, QStringLiteral("有效"));
        // Batches start at 10 and 20. Voiding R1 must add back all three of its takes, 10+2+3 = 15
        // and 20+1.5 = 21.50, while R2's take of 4 stays out.
        const int b1 = addBatch(con, "P1", "10");
        const int b2 = addBatch(con, "P2", "20");
        addTake(con, b1, "R1", "2");     // two takes from one batch
        addTake(con, b1, "R1", "3");
        addTake(con, b2, "R1", "1.5");
        addTake(con, b2, "R2", "4");     // another record's take stays taken
        // R1 has two pending lines and R2 one; the void removes R1's and leaves R2's.
        addPendingLine(con, "L1", "R1");
        addPendingLine(con, "L2", "R1");
        addPendingLine(con, "L3", "R2");
        // R3 has an lbxf line, which makes it a charged record that cannot be voided.
        db::exec(con, "INSERT INTO lbxf(Pkid,Cfid) VALUES('L9','R3')");

        QCOMPARE(ClientList::voidRefusal(con, "R1"), QString());
        QCOMPARE(ClientList::voidRecord(con, "R1"), QString());
        QCOMPARE(stock(con, b1), QStringLiteral("15.00"));
        QCOMPARE(stock(con, b2), QStringLiteral("21.50"));
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Tlbxf WHERE Cfid='R1'").toInt(), 0);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Tlbxf WHERE Cfid='R2'").toInt(), 1);
        // The take rows themselves stay; only their quantities go back into stock.
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Emp_CF_KC WHERE CFDh='R1'").toInt(), 3);
        QCOMPARE(db::scalar(con, "SELECT BL_Lx FROM EMpBLJB WHERE BL_id='R1'").toString(), QStringLiteral("撤销"));
        // The void writes a single xtrz log row for operator OP1 with category SC.
        QCOMPARE(db::scalar(con, "SELECT xtrz_lb FROM xtrz WHERE xtrz_Czy='OP1'").toString(), QStringLiteral("SC"));
        // records() no longer lists the voided R1, leaving R2 and R3.
        QCOMPARE(ClientList::records(con, "A").size(), 2);

        // A second void (another workstation's, say) gives nothing back twice and says why.
        QCOMPARE(ClientList::voidRecord(con, "R1"), QStringLiteral("该病历已被其他收银点撤销，请刷新后再操作！"));
        // b1 is still 15.00 and the log still has one row, so the refused second void changed
        // nothing.
        QCOMPARE(stock(con, b1), QStringLiteral("15.00"));
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM xtrz").toInt(), 1);

        // A charged record is refused, before the question and inside the void alike.
        const QString charged = QStringLiteral("对不起，该方已经进行收费，不能进行该操作！");
        QCOMPARE(ClientList::voidRefusal(con, "R3"), charged);
        QCOMPARE(ClientList::voidRecord(con, "R3"), charged);
        // R3 keeps its BL_Lx after the refused void.
        QCOMPARE(db::scalar(con, "SELECT BL_Lx FROM EMpBLJB WHERE BL_id='R3'").toString(), QStringLiteral("有效"));
    }

    // The window: rights gate the buttons and the actions, client-only mode hides the records,
    // Enter in the keyword searches and the footer counts.
    void windowRightsAndModes_data() { testdb::addEngineRows(); }
    void windowRightsAndModes()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        addClients(t->con());
        ui::ScopedAnswerer ans;
        // Clears every right and grants five; the delete right behind RzBitBtn3 is not among them.
        Sess().Rights.clear();
        for (const char* r : {"KH_TJ", "KH_XG", "KH_yfk", "KH_CJJF", "KH_JC"})
            Sess().Rights.set(r, true);
        {
            TFkhjbxxgl w;
            // The footer counts the five seeded clients as soon as the window opens.
            QCOMPARE(w.labCount->text(), QStringLiteral("共5人"));
            QVERIFY(w.RzBitBtn1->isEnabled() && w.RzBitBtn2->isEnabled() && w.RzBitBtn10->isEnabled());
            QVERIFY(!w.RzBitBtn3->isEnabled());
            QVERIFY(w.RzBitBtn9->isEnabled());   // voiding a record asks for no right of its own
            // RzBitBtn8 is hidden under these rights.
            QVERIFY(!w.RzBitBtn8->isVisibleTo(&w));
            w.RzBitBtn3Click();  // also refused where the action runs
            QCOMPARE(ans->last(), QStringLiteral("对不起，您没有该操作权限！"));
            QCOMPARE(w.rowCount(), 5);

            w.RzEdit2->setText("ZS");
            // Enter in the keyword box searches: only A has pinyin ZS, so A becomes current and
            // the tree's top item is headed with A's name.
            QTest::keyClick(w.RzEdit2, Qt::Key_Return);
            QCOMPARE(w.labCount->text(), QStringLiteral("共1人"));
            QCOMPARE(w.currentClientId(), QStringLiteral("A"));
            QCOMPARE(w.RzTreeView1->topLevelItem(0)->text(0), QStringLiteral("张三的病历"));
        }
        {
            // ClientOnly mode hides the client panel, the records panel and the preview and turns
            // off the tree's context menu, yet lists the same five clients.
            TFkhjbxxgl w(nullptr, TFkhjbxxgl::Mode::ClientOnly);
            QVERIFY(w.pan_Khxx->isHidden());
            QVERIFY(w.RzSizePanel2->isHidden());
            QVERIFY(w.frxPreview1->isHidden());
            QCOMPARE(w.RzTreeView1->contextMenuPolicy(), Qt::NoContextMenu);
            QCOMPARE(w.rowCount(), 5);
        }
    }

    // The preview and the print follow the current client; the void through the window.
    void windowPrintAndVoid_data() { testdb::addEngineRows(); }
    void windowPrintAndVoid()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addClients(con);
        addRecord(con, "R1", "A", kDay, QStringLiteral("有效"));
        db::exec(con, "INSERT INTO EMPBLZS(ZS_blid,Zs_ZS) VALUES('R1','toothache-A')");
        const int b1 = addBatch(con, "P1", "10");
        addTake(con, b1, "R1", "2");
        addTake(con, b1, "R1", "3");
        // A small template in the test's Report folder whose frxDBDtt1 section renders Zs_ZS, so
        // the printed HTML holds the shown record's text.
        QDir().mkpath(t->appDir() + "Report");
        QFile f(t->appDir() + QStringLiteral("Report/历史病历.html"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><body>{{#frxDBDtt1}}<p>{{Zs_ZS}}</p>{{/frxDBDtt1}}</body></html>");
        f.close();
        report::Report::setTemplateDir(t->appDir() + "Report/");
        QList<report::PrintJob> jobs;
        // The sink collects each job instead of printing and reports success; it is reset to
        // nullptr at the end of the test.
        report::Report::setPrintSink([&](const report::PrintJob& j) {
            jobs << j;
            return true;
        });
        ui::ScopedAnswerer ans;

        TFkhjbxxgl w;
        QVERIFY(w.selectClient("A"));
        QCOMPARE(w.shownRecordId(), QStringLiteral("R1"));
        // RzBitBtn11 prints the shown record: one job holding R1's text.
        w.RzBitBtn11Click();
        QCOMPARE(jobs.size(), 1);
        QVERIFY(jobs.at(0).html.contains("toothache-A"));
        // Another client without records: nothing of the first one is printed.
        QVERIFY(w.selectClient("B"));
        QCOMPARE(w.shownRecordId(), QString());
        w.RzBitBtn11Click();
        // No new job is made; the operator is asked to pick a record instead.
        QCOMPARE(jobs.size(), 1);
        QCOMPARE(ans->last(), QStringLiteral("请在右边选择病历！"));

        QVERIFY(w.selectClient("A"));
        QCOMPARE(w.selectedRecordId(), QStringLiteral("R1"));
        // Declining the confirm leaves stock at 10; the second click goes through and returns both
        // takes, 10+2+3 = 15.
        ans->confirmAnswers << false;
        w.RzBitBtn9Click();
        QCOMPARE(ans->last(), QStringLiteral("真的要作废吗？"));
        QCOMPARE(stock(con, b1), QStringLiteral("10.00"));
        w.RzBitBtn9Click();
        QCOMPARE(stock(con, b1), QStringLiteral("15.00"));
        // The voided record leaves the client's tree node with no children and nothing shown.
        QCOMPARE(w.RzTreeView1->topLevelItem(0)->childCount(), 0);
        QCOMPARE(w.shownRecordId(), QString());
        report::Report::setPrintSink(nullptr);
    }
    // The openers of both modes, and the list searching again after every window it hands off to.
    void windowHandOffsSearchAgain_data() { testdb::addEngineRows(); }
    void windowHandOffsSearchAgain()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        addClients(con);
        ui::ScopedAnswerer ans;
        RegisterOpeners_clients();
        QVERIFY(HasOpener("TFkhjbxxgl") && HasOpener("TFkhjbxx"));
        bool clientOnly = false;
        // Checks each modal dialog: it notes whether the client-only opener built the list window
        // in ClientOnly mode with all five clients, then returns 0 as the dialog result.
        ans->onModal = [&](QDialog* d) {
            auto* w = qobject_cast<TFkhjbxxgl*>(d);
            clientOnly = w && w->mode() == TFkhjbxxgl::Mode::ClientOnly && w->rowCount() == 5;
            return 0;
        };
        QVERIFY(OpenWindow("TFkhjbxxgl_client"));
        QVERIFY(clientOnly);

        TFkhjbxxgl w;
        QVERIFY(w.selectClient("B"));
        // A top-up window stand-in that changes the clients: the list is read again, B stays current.
        RegisterOpener("TFhycz", [&](QWidget*) {
            insertClient(con, {"F", "K006", "Zhao", "ZHAO", "VIP1", "1", "", "", kDay.startOfDay(), QString()});
        });
        w.RzBitBtn5Click();
        QCOMPARE(w.rowCount(), 6);
        QCOMPARE(w.currentClientId(), QStringLiteral("B"));
        // The record editor takes its client from the session; its new record shows in the tree.
        RegisterOpener("TFkhblzj", [&](QWidget*) {
            addRecord(con, "R9", Sess().CurrentPatient.ClientId, kDay, QStringLiteral("有效"));
            db::exec(con, "INSERT INTO EMPBLZS(ZS_blid,Zs_ZS,Cf_je) VALUES('R9','gum-check',25)");
            db::exec(con, "INSERT INTO product(Proid,name) VALUES('P77','Mouthwash-77')");
            db::exec(con, "INSERT INTO EMPCF_Book(CF_Blid,CF_xmbm,CF_xmmc,CF_xmsl,CF_xmdj) "
                          "VALUES('R9','P77','Mouthwash-77',2,12.5)");
        });
        // The delivered template, with every data set of the record.
        report::Report::setTemplateDir(qEnvironmentVariable("QUVELA_SOURCE_DIR") + QStringLiteral("/Report/"));
        QList<report::PrintJob> jobs;
        report::Report::setPrintSink([&](const report::PrintJob& j) {
            jobs << j;
            return true;
        });
        w.RzBitBtn7Click();
        // The session's OwnerName is B's name, set by the window before it opened the editor.
        QCOMPARE(Sess().CurrentPatient.OwnerName, QStringLiteral("O'Brien"));
        QCOMPARE(w.RzTreeView1->topLevelItem(0)->childCount(), 1);
        QCOMPARE(w.shownRecordId(), QStringLiteral("R9"));
        w.RzBitBtn11Click();
        report::Report::setPrintSink(nullptr);
        QCOMPARE(jobs.size(), 1);
        QVERIFY(jobs.at(0).html.contains("gum-check"));
        QVERIFY(jobs.at(0).html.contains("Mouthwash-77"));
        QVERIFY(jobs.at(0).html.contains("12.50"));
        // A client added in the editor is listed and current once it is saved.
        ans->onModal = [&](QDialog* d) {
            auto* e = qobject_cast<TFkhjbxx*>(d);
            e->RzEdit1->setText("NEWCARD");
            e->RzEdit3->setText("Qian");
            e->RzBitBtn2->click();
            return 0;
        };
        w.RzBitBtn1Click();
        // value() on the last index gives a null QString when nothing was shown, so this
        // comparison fails instead of indexing past the end.
        QCOMPARE(ans->messages.value(ans->messages.size() - 1), QStringLiteral("保存成功！"));
        QCOMPARE(w.rowCount(), 7);
        QCOMPARE(w.currentClientName(), QStringLiteral("Qian"));
        QCOMPARE(w.currentClientId(), Sess().CurrentPatient.ClientId);
    }
};

// Generates main() to run every private slot; the moc include supplies the Q_OBJECT code for the
// class defined in this file.
QTEST_MAIN(TestClientList)
#include "tst_clientlist.moc"
