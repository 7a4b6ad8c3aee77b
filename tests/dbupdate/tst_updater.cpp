// The schema updater's run: the settings beside the program, the connection dialog when they
// do not connect, every step from the stored version, a failing step rolled back whole.

#include "common/TestDb.h"
#include "core/IniFile.h"
#include "db/Versions.h"
#include "system/PSqlServer.h"
#include "core/SettingsKeys.h"
#include "dbupdate/Updater.h"
#include "platform/db/Schema.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTest>

using testdb::TestDatabase;

namespace {

// An empty database brought to version "1.0", or on to "1.2" by running the first two steps by hand.
std::unique_ptr<TestDatabase> atVersion(const QString& engine, const QString& version)
{
    // A null result means the engine is not available here; each caller turns it into a skip, so
    // nothing else runs against it.
    auto t = TestDatabase::make(engine, false);
    if (!t)
        return t;
    schema::createSchema(t->con());
    // Only "1.2" does extra work; any other version string leaves the database as createSchema
    // built it. steps[0] and steps[1] are indexed without a size check, so schemaSteps must return
    // at least two steps.
    if (version == QLatin1String("1.2")) {
        const QList<db::SchemaStep> steps = schema::schemaSteps(t->con());
        for (int i = 0; i < 2; ++i)
            for (const QString& s : steps[i].statements)
                db::exec(t->con(), s);
    }
    return t;
}

bool hasColumn(const QSqlDatabase& con, const QString& table, const QString& column)
{
    // WHERE 1=0 returns no rows, so only the column layout is read, and record() still lists every
    // field. The table name is pasted in rather than bound because identifiers cannot be bound
    // parameters.
    db::Sql q(con, QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table));
    q.exec();
    const QSqlRecord r = q.query().record();
    // The match ignores case because engines may report column names in a different case, as
    // PostgreSQL does for unquoted identifiers.
    for (int i = 0; i < r.count(); ++i)
        if (r.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

class TestUpdater : public QObject {
    Q_OBJECT
private:
    // Counts requests to end the program. Every test expects it to stay 0, so no path exercised
    // here may ask the program to quit.
    int m_endRequests = 0;

private slots:
    void initTestCase()
    {
        // Registered once for the whole run, so a request to end the program shows up as a count
        // instead of stopping the test binary.
        TFSqlServer::setProgramEnder([this] { ++m_endRequests; });
    }

    void takesVersion10To13AndLeaves13Alone_data() { testdb::addEngineRows(); }
    void takesVersion10To13AndLeaves13Alone()
    {
        QFETCH(QString, engine);
        auto t = atVersion(engine, "1.0");
        if (!t)
            QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
        const QSqlDatabase c = t->con();
        // The row exists before the update, so the step that adds Emp_Birth has a row to fill; the
        // value it gets is checked below as "*".
        db::exec(c, "INSERT INTO Emp_jbzl(Empid, Empname) VALUES('0000000001', '张三')");
        ui::ScopedAnswerer ans;
        QString detail;
        // detail stays empty on success; in the failure test it carries the error text.
        QCOMPARE(updater::RunUpdate(t->appDir(), &detail), updater::kSucceeded);
        QVERIFY2(detail.isEmpty(), qPrintable(detail));
        QVERIFY(ans->messages.isEmpty());   // connected from the settings: no dialog
        QCOMPARE(schema::storedSchemaVersion(c), QStringLiteral("1.3"));
        QCOMPARE(db::scalar(c, "SELECT Emp_Birth FROM Emp_jbzl").toString(), QStringLiteral("*"));
        QVERIFY(db::tableExists(c, "EMPBLZLJH"));

        // At "1.3" a second run changes nothing.
        db::exec(c, "UPDATE Emp_jbzl SET Emp_Birth='1990-01-01'");
        // Emp_Birth was overwritten just before this run, so any step that ran again would show up
        // as a changed value.
        QCOMPARE(updater::RunUpdate(t->appDir()), updater::kSucceeded);
        QCOMPARE(schema::storedSchemaVersion(c), QStringLiteral("1.3"));
        QCOMPARE(db::scalar(c, "SELECT Emp_Birth FROM Emp_jbzl").toString(), QStringLiteral("1990-01-01"));
        QCOMPARE(m_endRequests, 0);
    }

    void failingStepIsRolledBackWithItsMessage_data() { testdb::addEngineRows(); }
    void failingStepIsRolledBackWithItsMessage()
    {
        QFETCH(QString, engine);
        auto t = atVersion(engine, "1.2");
        if (!t)
            QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
        const QSqlDatabase c = t->con();
        // Adding Emp_Birth ahead of time makes the 1.3 step fail partway, after it has already
        // added Emp_Sun. The check below shows that earlier change was undone as well.
        db::exec(c, "ALTER TABLE Emp_jbzl ADD COLUMN Emp_Birth VARCHAR(20)");
        QString detail;
        // The returned text names the target version of the failing step and is not kSucceeded.
        QCOMPARE(updater::RunUpdate(t->appDir(), &detail), QStringLiteral("向v1.3升级时失败！"));
        QVERIFY(!detail.isEmpty());
        QCOMPARE(schema::storedSchemaVersion(c), QStringLiteral("1.2"));
        QVERIFY(!hasColumn(c, "Emp_jbzl", "Emp_Sun"));   // the step's first column went with it
    }

    // A version that no step starts from is reported as it stands and the database is left as
    // it was: neither a newer program's "9.9" nor a damaged "1.0 " passes for a success.
    void unknownVersionIsReportedAndNothingChanges_data() { testdb::addEngineRows(); }
    void unknownVersionIsReportedAndNothingChanges()
    {
        QFETCH(QString, engine);
        auto t = atVersion(engine, "1.0");
        if (!t)
            QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
        const QSqlDatabase c = t->con();
        const struct {
            const char* version;
            QString message;
        } cases[] = {
            {"9.9", QStringLiteral("数据库版本9.9高于本程序的版本1.3,未做任何升级！")},
            {"1.10", QStringLiteral("数据库版本1.10高于本程序的版本1.3,未做任何升级！")},
            {"1.0 ", QStringLiteral("数据库版本“1.0 ”无法识别,未做任何升级！")},
            {"", QStringLiteral("数据库版本“”无法识别,未做任何升级！")},
        };
        // "1.10" is reported as higher than "1.3", so versions are compared part by part as
        // numbers (10 > 3), not as strings. "1.0 " with its space and the empty string are both
        // unrecognised and are quoted as they stand.
        for (const auto& k : cases) {
            db::Sql set(c, "UPDATE ver SET ver1=:v");
            set.bind(":v", QString::fromLatin1(k.version)).exec();
            const QString message = updater::RunUpdate(t->appDir());
            QVERIFY(message != updater::kSucceeded);
            QCOMPARE(message, k.message);
            // The stored value is left byte for byte, trailing space included.
            QCOMPARE(schema::storedSchemaVersion(c), QString::fromLatin1(k.version));
            // Empxzb is a column the first step from "1.0" would add.
            QVERIFY(!hasColumn(c, "Emp_jbzl", "Empxzb"));   // the first step never ran
        }
    }

    // The settings point at a server that refuses (loopback, port 1): the updater's dialog asks.
    void unreachableServerAsksThroughTheDialog_data()
    {
        QTest::addColumn<bool>("connectInDialog");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("serverAfter");
        // Closing the dialog returns kNotConnected, leaves the version at "1.0" and keeps the bad
        // server in the settings. Connecting to "." upgrades to "1.3" and saves "." as the server.
        QTest::newRow("close box") << false << updater::kNotConnected << "1.0" << "127.0.0.1,1";
        QTest::newRow("connects to the file") << true << updater::kSucceeded << "1.3" << ".";
    }
    void unreachableServerAsksThroughTheDialog()
    {
        QFETCH(bool, connectInDialog);
        QFETCH(QString, message);
        QFETCH(QString, version);
        QFETCH(QString, serverAfter);
        // SQLite only, so this uses QVERIFY instead of QSKIP: the row needs no configured server.
        auto t = atVersion("sqlite", "1.0");
        QVERIFY(t);
        IniFile ini(t->appDir() + "System.ini");
        ini.writeString(cfg::ServerIP, "127.0.0.1,1");
        ui::ScopedAnswerer ans;
        QStringList seen;
        // Called for each modal dialog, and its return value becomes the dialog's result. Any
        // dialog that is not a TFSqlServer gets 0.
        ans->onModal = [&](QDialog* d) {
            auto* dlg = qobject_cast<TFSqlServer*>(d);
            if (!dlg)
                return 0;
            seen << dlg->RzComboBox1->currentText() << dlg->RzEdit2->text()
                 << QString::number(dlg->RzComboBox2 != nullptr);
            if (!connectInDialog)
                return 0;   // closed with the close box
            dlg->RzComboBox1->setEditText(".");
            QTest::mouseClick(dlg->RzBitBtn1, Qt::LeftButton);
            // After the click, result() holds whatever the dialog itself set, and that is handed
            // back as the modal result.
            return dlg->result();
        };
        QCOMPARE(updater::RunUpdate(t->appDir()), message);
        QCOMPARE(seen, (QStringList{"127.0.0.1,1", "80", "0"}));
        QVERIFY(ans->messages.isEmpty());
        QCOMPARE(m_endRequests, 0);
        QCOMPARE(schema::storedSchemaVersion(t->con()), version);
        // The default "?" would only appear if the key were missing, so this also proves the key
        // is still written.
        QCOMPARE(ini.readString(cfg::ServerIP, "?"), serverAfter);
    }
};

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
