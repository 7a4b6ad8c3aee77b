// The data module's shared query helpers leave no read open on the program's connection: after
// each of them another workstation writes, and this one still sees that write and can save.

#include "common/TestDb.h"
#include "core/Pdm.h"
#include "platform/db/Sql.h"
#include "platform/ui/ComboFill.h"

#include <QComboBox>
#include <QSqlQueryModel>
#include <QTest>

#include <functional>

using testdb::TestDatabase;

namespace {

// Also sets the expected NextCode result: the rows are named w0000 to w0599, so the next free code
// is w0600.
constexpr int kRows = 600; // more than a list model reads in one go

int count(const QSqlDatabase& con, const QString& sql) { return db::scalar(con, sql).toInt(); }

// Each name is "w" followed by a zero-padded four-digit index; for example, i = 7 gives "w0007".
// All n rows are added in one transaction.
void addWords(const QSqlDatabase& con, const QString& kind, int n)
{
    db::Transaction t(con);
    for (int i = 0; i < n; ++i)
        db::Sql(con, QStringLiteral("INSERT INTO Info_ZD(ZD_Kind,ZD_name) VALUES(:k,:n)"))
            .bind(QStringLiteral(":k"), kind)
            .bind(QStringLiteral(":n"), QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0')))
            .exec();
    // The rows become visible to the second connection only once this commit succeeds.
    t.commit();
}

using Helper = std::function<void(TFdm&)>;

} // namespace

// The declaration lets Helper be stored in QVariant and used as test data.
Q_DECLARE_METATYPE(Helper)

class TestSharedQueries : public QObject {
    Q_OBJECT
private slots:
    void anotherStationWritesAfterEachHelper_data() { testdb::addEngineRows(); }
    // For each helper, the test checks that this connection has no read left open: the other
    // connection inserts a row, this connection sees it, and then this connection saves in two
    // ways.
    void anotherStationWritesAfterEachHelper()
    {
        QUVELA_TEST_DB(t);
        // ORDER BY ZD_name puts w0000 first. The 'other', 'mine' and 'saved' rows are a different
        // kind, so they never change this query's 600 rows.
        const QString many = QStringLiteral("SELECT * FROM Info_ZD WHERE ZD_Kind='T' ORDER BY ZD_name");
        const QList<QPair<const char*, Helper>> helpers{
            {"RecordExists one row",
             [](TFdm& f) {
                 QVERIFY(f.RecordExists(QStringLiteral("SELECT ZD_name FROM Info_ZD WHERE ZD_name=:n"),
                                        {{QStringLiteral(":n"), QStringLiteral("w0001")}}));
                 // The found row must still be readable through ADOQpub after RecordExists
                 // returns.
                 QCOMPARE(f.ADOQpub.value(QStringLiteral("ZD_name")).toString(), QStringLiteral("w0001"));
             }},
            {"RecordExists many rows",
             [many](TFdm& f) {
                 QVERIFY(f.RecordExists(many));
                 // The caller still reads the first row, and the others after it.
                 QCOMPARE(f.ADOQpub.value(QStringLiteral("ZD_name")).toString(), QStringLiteral("w0000"));
                 QVERIFY(f.ADOQpub.next());
                 QCOMPARE(f.ADOQpub.value(QStringLiteral("ZD_name")).toString(), QStringLiteral("w0001"));
             }},
            {"RecordExists no row",
             [](TFdm& f) { QVERIFY(!f.RecordExists(QStringLiteral("SELECT * FROM Info_ZD WHERE ZD_Kind='none'"))); }},
            {"OpenQuery with key",
             [many](TFdm& f) {
                 // -2 is a sentinel: it proves that OpenQuery wrote keyRow. The key field is given
                 // in lower case, while the column is ZD_name. w0002 is the third row in order, at
                 // index 2.
                 int keyRow = -2;
                 QVERIFY(f.OpenQuery(f.ADOQcxfx, many, {}, QStringLiteral("zd_name"), QStringLiteral("w0002"),
                                     &keyRow));
                 QCOMPARE(keyRow, 2);
             }},
            {"OpenQuery without key",
             [many](TFdm& f) {
                 QVERIFY(f.OpenQuery(f.ADOQcxfx1, many));
                 // The model must hold all 600 rows, not just the first batch.
                 QCOMPARE(f.ADOQcxfx1->rowCount(), kRows);
             }},
            {"FillCombo",
             [many](TFdm& f) {
                 QComboBox box;
                 // FillCombo returns the codes in step with the box items, so both counts must
                 // equal kRows.
                 const QStringList codes =
                     ui::FillCombo(&box, f.ADOCon, many, QStringLiteral("ZD_Code"), QStringLiteral("ZD_name"));
                 QCOMPARE(box.count(), kRows);
                 QCOMPARE(codes.size(), kRows);
             }},
            {"ServerNow", [](TFdm& f) { QVERIFY(f.ServerNow().isValid()); }},
            {"NextCode", [](TFdm& f) { QCOMPARE(f.NextCode("ZD_name", "Info_ZD", "w", "0000"), QStringLiteral("w0600")); }},
            {"ProposeCode", [](TFdm& f) { f.ProposeCode("ZD_name", "Info_ZD", QString(), "000"); }},
        };
        const QSqlDatabase con = t->con();
        // The second connection stands in for another workstation.
        const QSqlDatabase other = t->second();
        QVERIFY(other.isOpen());
        // The rows are committed before any helper runs.
        addWords(con, QStringLiteral("T"), kRows);

        // Each round adds exactly one 'other' row and one 'saved' row, so both counts must equal
        // round.
        int round = 0;
        for (const auto& [name, helper] : helpers) {
            ++round;
            helper(t->fdm());
            // A QVERIFY that fails inside the lambda only returns from the lambda. This check
            // stops the loop and names the helper that failed.
            QVERIFY2(!QTest::currentTestFailed(), name);
            // Another workstation writes...
            db::Sql(other, QStringLiteral("INSERT INTO Info_ZD(ZD_Kind,ZD_name) VALUES('other',:n)"))
                .bind(QStringLiteral(":n"), QString::fromLatin1(name))
                .exec();
            // ...this one sees it, and its next save goes through, in a transaction or alone.
            QVERIFY2(count(con, QStringLiteral("SELECT COUNT(*) FROM Info_ZD WHERE ZD_Kind='other'")) == round, name);
            // db::Sql reports failure by throwing db::DbError. The catch turns that into a test
            // failure that names the helper.
            try {
                t->fdm().Transact([&] {
                    db::Sql(con, QStringLiteral("INSERT INTO Info_ZD(ZD_Kind,ZD_name) VALUES('mine',:n)"))
                        .bind(QStringLiteral(":n"), QString::fromLatin1(name))
                        .exec();
                });
                // This second save runs outside a transaction. Earlier rounds already turned their
                // rows to 'saved', so only this round's row changes.
                db::Sql(con, QStringLiteral("UPDATE Info_ZD SET ZD_Kind='saved' WHERE ZD_Kind='mine'")).exec();
            } catch (const db::DbError& e) {
                QFAIL(qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(name), e.message())));
            }
            // Counting on the other connection proves both saves were committed, not left in an
            // open transaction.
            QVERIFY2(count(other, QStringLiteral("SELECT COUNT(*) FROM Info_ZD WHERE ZD_Kind='saved'")) == round, name);
        }
    }
};

QTEST_MAIN(TestSharedQueries)
#include "tst_sharedqueries.moc"
