// The clients' search text narrows the client searches: the picker at the pricing screen and the
// client list window must still find exactly the rows that their LIKE over the columns finds,
// whatever the keyword (Chinese, mixed case, '%', '_', quotes, one or two characters), after
// saves change the clients, with or without the indexes, by the index's candidates or by a walk
// in the statement's order, and page by page; the list's count stops at its cap and a client is
// found in the list without reading the rows before it.
#include "clients/ClientList.h"
#include "common/TestDb.h"
#include "core/DataMaintenance.h"
#include "core/Pdm.h"
#include "db/ClientSearch.h"
#include "db/Versions.h"
#include "model/ChargeLines.h"
#include "platform/db/KeysetModel.h"
#include "platform/db/Sql.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTest>

using testdb::TestDatabase;

namespace {

const QStringList kPickerColumns{"Empid", "Empcode", "EmpCard", "Empname", "Emppym", "Emptel", "EmpPhone"};

void addClient(const QSqlDatabase& con, const QString& id, const QString& name, const QString& pym,
               const QString& phone, const QString& address, const QString& remark, int minute)
{
    db::Sql q(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Emppym,EmpPhone,Empdz,Empbz,Empcjsj,Empje,Empjf)"
                   " VALUES(:id,:card,:code,:name,:pym,:ph,:dz,:bz,:sj,0,0)");
    q.bind(":id", id).bind(":card", "C" + id).bind(":code", "K" + id).bind(":name", name).bind(":pym", pym);
    auto textOrNull = [&](const char* p, const QString& v) {
        if (v.isNull())
            q.bindNull(p);
        else
            q.bind(p, v);
    };
    textOrNull(":ph", phone);
    textOrNull(":dz", address);
    textOrNull(":bz", remark);
    // Some share a second, so that the key decides their order.
    q.bind(":sj", QDateTime(QDate(2025, 1, 1), QTime(9, 0)).addSecs(60 * (minute / 2))).exec();
}

void addClients(const QSqlDatabase& con)
{
    addClient(con, "A01", QStringLiteral("张三帆"), "ZSF", "13800001111", QStringLiteral("杭州市西湖路1号"), QString(), 5);
    addClient(con, "A02", QStringLiteral("张三"), "ZS", "13900002222", QString(), QStringLiteral("老客户，注意回访"), 4);
    addClient(con, "A03", "McDonald", "MCDONALD", "0571-8888", "Main St", "VIP", 3);
    addClient(con, "A04", "mcdonald junior", "mcdj", QString(), QString(), QString(), 3);
    addClient(con, "A05", QStringLiteral("ÉLODIE élan"), "ELODIE", "15000003333", QString(), QString(), 2);
    addClient(con, "A06", QStringLiteral("百分%之百"), "BFZB", "13800000003", QString(), "50% off", 1);
    addClient(con, "A07", "a_b under", "AB", "13800000004", QString(), "x_y", 1);
    addClient(con, "A08", "say \"hi\" now", "SHN", QString(), "\\back", QString(), 0);
    addClient(con, "A09", QString(), QString(), QString(), QString(), QString(), 6);
    addClient(con, "A10", QStringLiteral("李四"), "LS", "13811112222", QStringLiteral("上海"), QString(), 7);
}

const QStringList kKeywords{
    QStringLiteral("张"), QStringLiteral("张三"), QStringLiteral("三帆"), QStringLiteral("张三帆"), QStringLiteral("西湖路"),
    "m", "Mc", "MC", "mcd", "McDonald", "DONALD J", "%", "50%", "_", "a_b", "x_y", "\"", "\"hi\"", "\\", "\\back",
    QStringLiteral("é"), QStringLiteral("É"), QStringLiteral("élo"), QStringLiteral("ÉLO"), "138", "0000", "8888",
    "A0", "a01", "k a", "zz", "zzz", "  138  ", QStringLiteral("回访"), QStringLiteral("注意回访"),
    // Across two columns (code KA03, name McDonald): no column holds it.
    "a03mc", "a03 mc", QStringLiteral("a03\x1fmc")};

// Clients N10000, N10001, ... (codes M0, M1, ..., all named "kh"), in one statement: the digits
// 0-9 five times over.
void addNumberedClients(const QSqlDatabase& con, int n)
{
    db::Transaction tr(con);
    db::exec(con, "CREATE TABLE tst_digit(n INTEGER)");
    db::exec(con, "INSERT INTO tst_digit(n) VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)");
    db::exec(con, QStringLiteral("INSERT INTO Emp_jbzl(Empid,Empcode,Empname,Emppym,Empcjsj,Empje,Empjf)"
                                 " SELECT 'N'||CAST(a.n*10000+b.n*1000+c.n*100+d.n*10+f.n+10000 AS VARCHAR(10)),"
                                 " 'M'||CAST(a.n*10000+b.n*1000+c.n*100+d.n*10+f.n AS VARCHAR(10)), 'kh', 'KH', :sj, 0, 0"
                                 " FROM tst_digit a, tst_digit b, tst_digit c, tst_digit d, tst_digit f"
                                 " WHERE a.n*10000+b.n*1000+c.n*100+d.n*10+f.n<%1")
                      .arg(n)
                      .replace(QStringLiteral(":sj"), QStringLiteral("'2025-01-01 09:00:00'")));
    tr.commit();
}

QStringList column0(QSqlQueryModel* m)
{
    while (m->canFetchMore())
        m->fetchMore();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->data(m->index(r, 0)).toString().trimmed();
    return out;
}

QStringList rows(const QSqlDatabase& con, const QString& sql, const QVariantMap& params)
{
    db::Sql q(con, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
    QStringList out;
    while (q.next())
        out << q.value(0).toString().trimmed();
    return out;
}

// The searches as they read before the search text: LIKE over the columns.
QString anyLike(const QSqlDatabase& con, const QStringList& cols, const QString& keyword, QVariantMap* params)
{
    QStringList ors;
    for (int i = 0; i < cols.size(); ++i) {
        ors << db::likeCi(con, cols[i], QStringLiteral(":p%1").arg(i));
        params->insert(QStringLiteral(":p%1").arg(i), db::containsPattern(keyword.trimmed()));
    }
    return QLatin1Char('(') + ors.join(" OR ") + QLatin1Char(')');
}

QStringList pickerByColumns(const QSqlDatabase& con, const QString& keyword)
{
    QVariantMap params;
    const QString where = keyword.trimmed().isEmpty() ? QStringLiteral("1=1") : anyLike(con, kPickerColumns, keyword, &params);
    return rows(con, "SELECT Empid FROM Emp_jbzl WHERE " + where + " ORDER BY Empcjsj, Empid LIMIT 100", params);
}

QStringList listByColumns(const QSqlDatabase& con, int group, const QString& keyword)
{
    QVariantMap params;
    const QString where = anyLike(con, ClientList::fieldGroupColumns(group), keyword, &params);
    return rows(con, "SELECT Empid FROM Emp_jbzl WHERE " + where + " ORDER BY Empid", params);
}

// A keyword through every field group of the list, against the columns' LIKE: the rows and the count.
void compareList(const QSqlDatabase& con, const QString& keyword)
{
    db::KeysetModel list;
    for (int g = 0; g < ClientList::fieldGroupCaptions().size(); ++g) {
        ClientList::Filter f;
        f.fieldGroup = g;
        f.keyword = keyword;
        ClientList::search(&list, con, f);
        const QStringList expected = listByColumns(con, g, keyword);
        QCOMPARE(column0(&list), expected);
        QCOMPARE(ClientList::count(con, f), int(expected.size()));
    }
}

// Every keyword through the picker and every field group of the list, against the columns' LIKE.
void compareAll(const QSqlDatabase& con)
{
    QSqlQueryModel picker;
    for (const QString& k : kKeywords) {
        pricing::searchClients(con, &picker, k);
        QCOMPARE(column0(&picker), pickerByColumns(con, k));
        compareList(con, k);
    }
}

} // namespace

class TestClientSearch : public QObject {
    Q_OBJECT
private slots:
    void sameRowsAsTheColumns_data() { testdb::addEngineRows(); }
    void sameRowsAsTheColumns()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        addClients(con);
        QVERIFY(clientsearch::narrowing(con, "abc", 100) == db::SearchNarrowing::Candidates);
        QVERIFY(clientsearch::narrowing(con, QStringLiteral("张三"), 100) == db::SearchNarrowing::Candidates);
        // One character of a list field group reads the kept characters; the picker, and two
        // characters, do not.
        QVERIFY(clientsearch::narrowing(con, "m", 100, 0, 0) == db::SearchNarrowing::Character);
        QVERIFY(clientsearch::narrowing(con, QStringLiteral("张"), 100, 0, clientsearch::kFieldGroups - 1)
                == db::SearchNarrowing::Character);
        QVERIFY(clientsearch::narrowing(con, "m", 100, 0, clientsearch::kPicker) != db::SearchNarrowing::Character);
        QVERIFY(clientsearch::narrowing(con, "mc", 100, 0, 0) != db::SearchNarrowing::Character);
        compareAll(con);

        // Saves change the clients: the search text follows.
        db::exec(con, "UPDATE Emp_jbzl SET Empname='Zed Donaldson', EmpPhone='13800009999' WHERE Empid='A01'");
        db::exec(con, "UPDATE Emp_jbzl SET Empje=5 WHERE Empid='A02'");
        db::exec(con, "DELETE FROM Emp_jbzl WHERE Empid='A03'");
        addClient(con, "A11", QStringLiteral("新张三"), "XZS", "13811113333", QString(), QString(), 5);
        compareAll(con);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Emp_search").toInt(),
                 db::scalar(con, "SELECT COUNT(*) FROM Emp_jbzl").toInt());

        // Without the indexes the search text is read whole: same rows.
        if (t->isPostgres()) {
            db::exec(con, "DROP INDEX ix_emp_search_trgm");
            db::exec(con, "DROP INDEX ix_emp_search_pairs");
        } else {
            db::exec(con, "DROP TABLE Emp_sstri");
            db::exec(con, "DROP TABLE Emp_sspair");
        }
        QVERIFY(clientsearch::narrowing(con, "abc", 100) == db::SearchNarrowing::Walk);
        QVERIFY(clientsearch::narrowing(con, "ab", 100) == db::SearchNarrowing::Walk);
        compareAll(con);
        // Without the search text at all the columns are searched.
        db::exec(con, "DROP TABLE Emp_search");
        QVERIFY(clientsearch::narrowing(con, "abc", 100) == db::SearchNarrowing::None);
        compareAll(con);
    }

    // The step runs again on every update and database creation: it adds nothing twice and
    // leaves the version as it is.
    void searchTextStepIsRepeatable_data() { testdb::addEngineRows(); }
    void searchTextStepIsRepeatable()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        addClients(con);
        QVERIFY(schema::upgradeSchema(con).ok);
        QVERIFY(schema::upgradeSchema(con).ok);
        QCOMPARE(schema::storedSchemaVersion(con), QString(schema::kCurrentSchemaVersion));
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Emp_search").toInt(), 10);
        // The embedded engine's triggers of a part: tr_emp_<part>_ai, _au, _ad.
        auto dropTriggers = [&con](const char* part) {
            for (const char* op : {"ai", "au", "ad"})
                db::exec(con, QStringLiteral("DROP TRIGGER tr_emp_%1_%2").arg(QLatin1String(part), QLatin1String(op)));
        };
        // A database from before the search text gets it, filled, on its next update.
        if (t->isPostgres()) {
            db::exec(con, "DROP TRIGGER tr_emp_search ON Emp_jbzl");
            db::exec(con, "DROP TABLE Emp_search");
        } else {
            dropTriggers("search");
            db::exec(con, "DROP TABLE Emp_sstri");
            db::exec(con, "DROP TABLE Emp_sspair");
            db::exec(con, "DROP TABLE Emp_ssnum");
            db::exec(con, "DROP TABLE Emp_search");
        }
        QVERIFY(schema::upgradeSchema(con).ok);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Emp_search").toInt(), 10);
        QVERIFY(clientsearch::narrowing(con, "abc", 100) == db::SearchNarrowing::Candidates);
        compareAll(con);
        // One from before the kept characters gets them alone.
        if (t->isPostgres())
            db::exec(con, "DROP TRIGGER tr_emp_sschar ON Emp_search");
        else
            dropTriggers("sschar");
        db::exec(con, "DROP TABLE Emp_sschar");
        QVERIFY(clientsearch::narrowing(con, "z", 100, 0, 0) != db::SearchNarrowing::Character);
        QVERIFY(schema::upgradeSchema(con).ok);
        QVERIFY(clientsearch::narrowing(con, "z", 100, 0, 0) == db::SearchNarrowing::Character);
        compareAll(con);
        // On the embedded engine, kept characters whose triggers are not today's (an earlier
        // version's kept no more than 8,192 characters of a text) are not read, and are made
        // again on the next update, with the client that they missed.
        if (!t->isPostgres()) {
            db::exec(con, "DROP TRIGGER tr_emp_sschar_ai");
            db::exec(con, "CREATE TRIGGER tr_emp_sschar_ai AFTER INSERT ON Emp_search BEGIN SELECT 1; END");
            addClient(con, "A30", "Mo Later", "ML", QString(), QString(), "%_\\", 9);
            QVERIFY(clientsearch::narrowing(con, "m", 100, 0, 0) != db::SearchNarrowing::Character);
            compareAll(con);
            QVERIFY(schema::upgradeSchema(con).ok);
            QVERIFY(clientsearch::narrowing(con, "m", 100, 0, 0) == db::SearchNarrowing::Character);
            compareAll(con);
            db::exec(con, "DELETE FROM Emp_jbzl WHERE Empid='A30'");
        }
        // One from before the index of pairs gets that alone.
        if (t->isPostgres()) {
            db::exec(con, "DROP INDEX ix_emp_search_pairs");
        } else {
            dropTriggers("sspair");
            db::exec(con, "DROP TABLE Emp_sspair");
        }
        QVERIFY(clientsearch::narrowing(con, "zs", 100) == db::SearchNarrowing::Walk);
        QVERIFY(schema::upgradeSchema(con).ok);
        QVERIFY(clientsearch::narrowing(con, "zs", 100) == db::SearchNarrowing::Candidates);
        compareAll(con);
        // One whose texts are of other columns than today's searches read (an earlier
        // version's) is not used, and is made again on the next update.
        const QString text = db::scalar(con, t->isPostgres()
                                                 ? "SELECT attname FROM pg_attribute WHERE attrelid='emp_search'::regclass"
                                                   " AND attname LIKE 'ssg%' ORDER BY attname LIMIT 1"
                                                 : "SELECT name FROM pragma_table_info('Emp_search') WHERE name LIKE 'ssg%'"
                                                   " ORDER BY name LIMIT 1")
                                 .toString();
        QVERIFY(!text.isEmpty());
        db::exec(con, QStringLiteral("ALTER TABLE Emp_search RENAME COLUMN %1 TO ssg_old").arg(text));
        QVERIFY(clientsearch::narrowing(con, "zs", 100) == db::SearchNarrowing::None);
        compareAll(con);
        QVERIFY(schema::upgradeSchema(con).ok);
        QVERIFY(clientsearch::narrowing(con, "zs", 100) == db::SearchNarrowing::Candidates);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Emp_search").toInt(), 10);
        compareAll(con);
        // Its triggers were made again too: a save reaches the new texts.
        db::exec(con, "UPDATE Emp_jbzl SET Emppym='QWXY' WHERE Empid='A02'");
        ClientList::Filter f;
        f.keyword = "wxy";
        QCOMPARE(ClientList::count(con, f), 1);
    }

    // Both ways of narrowing give the rows of the columns' LIKE for every keyword, and the way
    // is chosen by how many clients the index offers against the rows the statement wants.
    void candidatesAndWalkFindTheSameRows_data() { testdb::addEngineRows(); }
    void candidatesAndWalkFindTheSameRows()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        addClients(con);
        for (const QString& k : kKeywords) {
            const QString keyword = k.trimmed();
            // The character between the columns of a text never reaches the search text.
            if (keyword.contains(QChar(0x1f))) {
                QVERIFY(clientsearch::narrowing(con, keyword, 100) == db::SearchNarrowing::None);
                continue;
            }
            for (const db::SearchNarrowing n : {db::SearchNarrowing::Candidates, db::SearchNarrowing::Walk}) {
                QVariantMap params;
                const QString from = clientsearch::from(con, keyword, clientsearch::kPicker, n, &params);
                const QString sql = QStringLiteral("SELECT e.Empid FROM %1 ORDER BY s.Empcjsj, s.Empid LIMIT 100").arg(from);
                QCOMPARE(rows(con, sql, params), pickerByColumns(con, keyword));
            }
        }
        // 41 clients offered for "kh": a statement wanting one row walks, one wanting a hundred
        // takes the candidates.
        {
            db::Transaction tr(con);
            for (int i = 0; i < 41; ++i)
                addClient(con, QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("客户"), "KH",
                          QString(), QString(), QString(), i);
            tr.commit();
        }
        QVERIFY(clientsearch::narrowing(con, "kh", 1) == db::SearchNarrowing::Walk);
        // A search that counts up to 41 rows takes them too; one that counts up to 40 walks.
        QVERIFY(clientsearch::narrowing(con, "kh", 1, 41) == db::SearchNarrowing::Candidates);
        QVERIFY(clientsearch::narrowing(con, "kh", 1, 40) == db::SearchNarrowing::Walk);
        QVERIFY(clientsearch::narrowing(con, "kh", 100) == db::SearchNarrowing::Candidates);
        QVERIFY(clientsearch::narrowing(con, "khx", 100) == db::SearchNarrowing::Candidates);
        QVERIFY(clientsearch::narrowing(con, "k", 1) == db::SearchNarrowing::Walk);
    }

    // Over ten thousand clients: the footer's count stops past its cap and says so, and the
    // client kept from the last search is found by its position, the rows before it read only
    // when the grid shows them.
    void countCapsAndSeekFindsTheRow_data() { testdb::addEngineRows(); }
    void countCapsAndSeekFindsTheRow()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        const int total = ClientList::kCountCap + 1;
        addNumberedClients(con, total);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Emp_jbzl").toInt(), total);
        ClientList::Filter f;
        f.keyword = "KH";
        QCOMPARE(ClientList::count(con, f), ClientList::kCountCap + 1);
        QCOMPARE(ClientList::countText(ClientList::count(con, f)), QStringLiteral("10000+"));
        f.keyword = "m123";   // M123 and M1230-M1239
        QCOMPARE(ClientList::count(con, f), 11);
        QCOMPARE(ClientList::countText(11), QStringLiteral("11"));
        f.keyword = "M";
        QCOMPARE(ClientList::countText(ClientList::count(con, f)), QStringLiteral("10000+"));

        // Every client, sought far down the list.
        for (const QString& keyword : {QString(), QStringLiteral("kh")}) {
            f.keyword = keyword;
            db::KeysetModel m;
            ClientList::search(&m, con, f);
            const int row = m.seek(QStringLiteral("N17000"));
            QCOMPARE(row, 7000);
            QVERIFY(m.rowCount() <= row + db::KeysetModel::kPageRows);
            auto key = [&m](int r) { return m.data(m.index(r, 0)).toString(); };
            QCOMPARE(key(row), QStringLiteral("N17000"));
            QCOMPARE(key(row - 1), QStringLiteral("N16999"));
            QCOMPARE(key(3000), QStringLiteral("N13000"));
            QCOMPARE(key(db::KeysetModel::kPageRows), QStringLiteral("N%1").arg(10000 + db::KeysetModel::kPageRows));
            // Scrolling on past the page sought.
            while (m.canFetchMore())
                m.fetchMore();
            QCOMPARE(m.rowCount(), total);
            QCOMPARE(key(total - 1), QStringLiteral("N20000"));
            QCOMPARE(m.seek(QStringLiteral("N10001")), 1);
            QCOMPARE(m.seek(QStringLiteral("A1")), -1);
        }
        // A client the search leaves out is not found.
        f.keyword = "m1234";
        db::KeysetModel m;
        ClientList::search(&m, con, f);
        QCOMPARE(m.seek(QStringLiteral("N17000")), -1);
        QCOMPARE(m.seek(QStringLiteral("N11234")), 0);
    }

    // The list window's search counts the clients and finds the client it keeps in one reading:
    // the same row and count as seeking and counting apart, for one the search leaves out and no
    // client at all; a client past the count's cap is not sought.
    void searchKeepingFindsTheRowAndCount_data() { testdb::addEngineRows(); }
    void searchKeepingFindsTheRowAndCount()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        const int total = ClientList::kCountCap + 3;
        addNumberedClients(con, total);
        const struct {
            QString keyword, keep;
            int row, found;
        } cases[] = {
            {QString(), "N17000", 7000, ClientList::kCountCap + 1},
            {"kh", "N17000", 7000, ClientList::kCountCap + 1},
            {"KH", "N10000", 0, ClientList::kCountCap + 1},
            {"kh", "N20000", 10000, ClientList::kCountCap + 1},
            // Past the cap: not sought, so that the search reads no further than the cap.
            {"kh", "N20002", -1, ClientList::kCountCap + 1},
            {"kh", "N20003", -1, ClientList::kCountCap + 1},          // no such client
            {"kh", "A1", -1, ClientList::kCountCap + 1},
            {"kh", QString(), -1, ClientList::kCountCap + 1},
            {"m1234", "N17000", -1, 1},
            {"m1234", "N11234", 0, 1},
            {"m123", "N11235", 6, 11},
            {"zz", "N11235", -1, 0},
            // One character: read off the kept characters.
            {"k", "N17000", 7000, ClientList::kCountCap + 1},
            {"K", "N10000", 0, ClientList::kCountCap + 1},
            {"k", "N20000", 10000, ClientList::kCountCap + 1},
            {"k", "N20002", -1, ClientList::kCountCap + 1},
            {"k", "A1", -1, ClientList::kCountCap + 1},
            {"z", "N11235", -1, 0},
        };
        for (const auto& c : cases) {
            ClientList::Filter f;
            f.keyword = c.keyword;
            db::KeysetModel m;
            int found = -1;
            const int row = ClientList::searchKeeping(&m, con, f, c.keep, &found);
            QCOMPARE(row, c.row);
            QCOMPARE(found, c.found);
            QCOMPARE(found, ClientList::count(con, f));
            db::KeysetModel apart;
            ClientList::search(&apart, con, f);
            QCOMPARE(apart.seek(c.keep), c.keep == "N20002" ? total - 1 : c.row);
            if (row < 0)
                continue;
            auto key = [&m](int r) { return m.data(m.index(r, 0)).toString(); };
            QCOMPARE(key(row), c.keep);
            if (row > 0)
                QCOMPARE(key(row - 1), QStringLiteral("N%1").arg(c.keep.mid(1).toInt() - 1));
        }
    }

    // Every character of every client, in either case, through every field group of the list
    // finds the rows and the count of the columns' LIKE, after saves change the clients; the
    // characters kept by the saves' triggers are those a rebuild keeps; and a text far longer
    // than its columns' width (the embedded engine takes it) keeps every character, those on
    // either side of where the triggers cut it included, with its field group still read off
    // the kept characters: the rows, the count and the kept client's place.
    void everyCharacterFindsWhatTheColumnsFind_data() { testdb::addEngineRows(); }
    void everyCharacterFindsWhatTheColumnsFind()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        addClients(con);
        addClient(con, "A12", QStringLiteral("Ava\U0001F600 İz"), "AVA", "13800001234", QString(), QStringLiteral("ß"), 8);
        auto everyCharacter = [&con] {
            QSet<uint> seen;
            db::Sql q(con, "SELECT * FROM Emp_jbzl");
            q.exec();
            while (q.next())
                for (int c = 0; c < q.query().record().count(); ++c)
                    for (const QString& v : {q.value(c).toString(), q.value(c).toString().toUpper()})
                        for (const uint u : v.toUcs4())
                            seen.insert(u);
            return seen;
        };
        auto compareCharacters = [&] {
            for (const uint u : everyCharacter()) {
                const QString k = QString::fromUcs4(reinterpret_cast<const char32_t*>(&u), 1);
                if (!k.trimmed().isEmpty())
                    compareList(con, k);
            }
        };
        auto kept = [&con] {
            return rows(con, "SELECT CAST(ssg AS VARCHAR(10))||':'||ch||':'||Empid FROM Emp_sschar ORDER BY ssg, ch, Empid", {});
        };
        auto keptAsRebuilt = [&] {
            const QStringList byTriggers = kept();
            clientsearch::dropIndexes(con);
            clientsearch::ensure(con);
            QCOMPARE(kept(), byTriggers);
        };
        compareCharacters();
        db::exec(con, "UPDATE Emp_jbzl SET Empname='Zed Donaldson', EmpPhone='13800009999', Empbz=NULL WHERE Empid='A01'");
        db::exec(con, "UPDATE Emp_jbzl SET Empid='A20', Empgms='QQ' WHERE Empid='A05'");
        db::exec(con, "DELETE FROM Emp_jbzl WHERE Empid='A03'");
        addClient(con, "A11", QStringLiteral("新张三"), "XZS", "13811113333", QString(), QString(), 5);
        compareCharacters();
        QVERIFY(kept().size() > 100);
        keptAsRebuilt();

        // A02's remark: filler, and characters of one to four bytes, each of its own, on either
        // side of and across the places where the triggers read the next 8,192 bytes of the text
        // of its field group (no source, then the remark), past the 8,192nd character, and at its end.
        // A01's short remark holds them all too, so that A02 is the second client found. The
        // server holds the remark to its column's width.
        const int remarks = 2;   // the field group of Empbz
        QCOMPARE(ClientList::fieldGroupColumns(remarks).mid(0, 2), QStringList({"Emply", "Empbz"}));
        const struct {
            int place;   // its first byte in the field group's text, from 1
            const char* c;
        } marks[] = {{10, "戊"}, {8190, "甲"}, {8193, "乙"}, {16383, "🐾"}, {24576, "ж"}, {24578, "q"}, {30000, "Z"}};
        QByteArray bytes(30000 - 1, 'x');   // from the text's second byte
        QString everyMark;
        for (const auto& m : marks) {
            bytes.replace(m.place - 2, int(qstrlen(m.c)), m.c);
            everyMark += QString::fromUtf8(m.c);
        }
        QCOMPARE(bytes.size(), 30000 - 1);
        QString longRemark = QString::fromUtf8(bytes);
        if (t->isPostgres())
            longRemark.truncate(255);
        db::Sql(con, "UPDATE Emp_jbzl SET Empbz=:bz WHERE Empid='A01'").bind(":bz", everyMark).exec();
        db::Sql(con, "UPDATE Emp_jbzl SET Empbz=:bz WHERE Empid='A02'").bind(":bz", longRemark).exec();
        auto findEveryMark = [&](bool a02Holds) {
            for (const auto& m : marks) {
                const QString keyword = QString::fromUtf8(m.c);
                QVERIFY(clientsearch::narrowing(con, keyword, 100, 0, remarks) == db::SearchNarrowing::Character);
                ClientList::Filter f;
                f.fieldGroup = remarks;
                f.keyword = keyword;
                const bool held = a02Holds && longRemark.contains(keyword);
                db::KeysetModel list;
                int found = -1;
                QCOMPARE(ClientList::searchKeeping(&list, con, f, "A02", &found), held ? 1 : -1);
                QCOMPARE(found, held ? 2 : 1);
                QCOMPARE(column0(&list), listByColumns(con, remarks, keyword));
            }
        };
        findEveryMark(true);
        compareCharacters();
        keptAsRebuilt();
        // Shortened: its characters go.
        db::exec(con, "UPDATE Emp_jbzl SET Empbz='short' WHERE Empid='A02'");
        findEveryMark(false);
        compareCharacters();
        keptAsRebuilt();
    }

    // 初始化 of the clients empties their search text with them at once: nothing of the old
    // clients is left in it, and a client added afterwards is found by every way of searching.
    // A failure later in the same initialisation leaves the clients and their search text as
    // they were.
    void clearingTheClientsClearsTheirSearchText_data() { testdb::addEngineRows(); }
    void clearingTheClientsClearsTheirSearchText()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const auto noDataModule = qScopeGuard([] { Fdm = nullptr; });
        const QSqlDatabase con = t->con();
        addClients(con);
        const QList<maint::InitGroup>& groups = maint::initGroups();
        auto groupOf = [&groups](const QString& caption) {
            for (int i = 0; i < groups.size(); ++i)
                if (groups[i].Caption == caption)
                    return i;
            return -1;
        };
        const int clients = groupOf(QStringLiteral("客户资料")), points = groupOf(QStringLiteral("积分明细"));
        QVERIFY(clients >= 0 && points > clients);
        // The texts and the kept characters.
        auto searchTextRows = [&con] {
            return QList<int>{db::scalar(con, "SELECT COUNT(*) FROM Emp_search").toInt(),
                              db::scalar(con, "SELECT COUNT(*) FROM Emp_sschar").toInt()};
        };
        auto indexesServe = [&con] {
            QVERIFY(clientsearch::narrowing(con, "abc", 100) == db::SearchNarrowing::Candidates);
            QVERIFY(clientsearch::narrowing(con, "ab", 100) == db::SearchNarrowing::Candidates);
            QVERIFY(clientsearch::narrowing(con, "m", 100, 0, 0) == db::SearchNarrowing::Character);
        };
        const QList<int> before = searchTextRows();
        QCOMPARE(before.at(0), 10);
        QVERIFY(before.at(1) > 100);

        db::exec(con, "DROP TABLE jfmx");
        QVERIFY_THROWS_EXCEPTION(db::DbError, maint::initialise(con, {clients, points}, QStringLiteral("清理 ")));
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Emp_jbzl").toInt(), 10);
        QCOMPARE(searchTextRows(), before);
        indexesServe();
        compareAll(con);

        // A window's list still reading the clients meanwhile does not stand in its way.
        QSqlQuery reading(con);
        reading.setForwardOnly(true);
        QVERIFY(reading.exec("SELECT Empid FROM Emp_jbzl ORDER BY Empid"));
        QVERIFY(reading.next());
        maint::initialise(con, {clients}, QStringLiteral("清理 "));
        reading.finish();
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Emp_jbzl").toInt(), 0);
        QCOMPARE(searchTextRows(), QList<int>({0, 0}));
        indexesServe();
        compareAll(con);
        addClient(con, "B01", "Mona Cleared", "MC", "13800005555", QStringLiteral("西湖路"), QStringLiteral("新客户"), 1);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Emp_search").toInt(), 1);
        // The embedded engine's index of pieces holds the texts there are, no more.
        if (!t->isPostgres())
            db::exec(con, "INSERT INTO Emp_sstri(Emp_sstri, rank) VALUES('integrity-check', 1)");
        indexesServe();
        compareAll(con);
        for (const QString& k : {QStringLiteral("mona"), QStringLiteral("m"), QStringLiteral("湖"), QStringLiteral("西湖路")}) {
            ClientList::Filter f;
            f.fieldGroup = k == QStringLiteral("湖") || k == QStringLiteral("西湖路") ? 1 : 0;
            f.keyword = k;
            QCOMPARE(ClientList::count(con, f), 1);
        }
        // The kept characters are those a rebuild keeps.
        const QStringList kept = rows(con, "SELECT ch FROM Emp_sschar ORDER BY ssg, ch, Empid", {});
        clientsearch::dropIndexes(con);
        clientsearch::ensure(con);
        QCOMPARE(rows(con, "SELECT ch FROM Emp_sschar ORDER BY ssg, ch, Empid", {}), kept);
    }

    // The client list's model reads the server in pages: every client once, in key order.
    void listPagesReadEveryClient_data() { testdb::addEngineRows(); }
    void listPagesReadEveryClient()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        const int n = 2 * db::KeysetModel::kPageRows + 17;
        {
            db::Transaction tr(con);
            for (int i = 0; i < n; ++i)
                addClient(con, QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i),
                          "KH", "13800000000", QString(), QString(), i);
            tr.commit();
        }
        db::KeysetModel m;
        ClientList::Filter f;
        ClientList::search(&m, con, f);
        if (t->isPostgres())
            QCOMPARE(m.rowCount(), int(db::KeysetModel::kPageRows));
        QCOMPARE(column0(&m), listByColumns(con, 0, QString()));
        f.keyword = QStringLiteral("客户1");
        ClientList::search(&m, con, f);
        QCOMPARE(column0(&m), listByColumns(con, 0, f.keyword));
    }
};

QTEST_MAIN(TestClientSearch)
#include "tst_clientsearch.moc"
