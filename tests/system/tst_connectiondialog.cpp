// The connection dialog: settings are written only after a connection opened; a failure says
// so and ends the program (here: records the request); both variants.

#include "common/TestDb.h"
#include "core/IniFile.h"
#include "system/PSqlServer.h"
#include "core/Pdm.h"
#include "core/SettingsKeys.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each failure box must begin with this text, followed by a newline and further detail.
const QString kFailed = QStringLiteral("服务器连接出错，请重新启动软件重试！");

// Reads a whole file, or returns an empty array when it cannot be opened. A missing settings file
// therefore compares equal before and after.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestConnectionDialog : public QObject {
    Q_OBJECT
private:
    // Counts requests to end the program. The ender installed in initTestCase increments this
    // instead of quitting, and init resets it before each test.
    int m_endRequests = 0;

private slots:
    void initTestCase()
    {
        TFSqlServer::setProgramEnder([this] { ++m_endRequests; });
    }
    void init() { m_endRequests = 0; }

    void failureWritesNothingAndEnds()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("System.ini");
        TFdm fdm(dir.path());
        // Writes one key so the file exists with known bytes. The failed connections must leave
        // those bytes unchanged.
        fdm.SettingsFile->writeString(cfg::Dbname, "Kept");
        const QByteArray before = fileBytes(ini);
        ui::ScopedAnswerer ans;

        struct Case {
            const char* server;
            const char* catalog;
            const char* port;
        };
        // There are two failures: a catalog with no embedded database file, and a port containing
        // the letter O that is not a number.
        const Case cases[] = {
            {".", "NoSuchFile", "80"},      // no embedded database of that name
            {".", "Quvela", "8O"},          // a letter O in the port
        };
        for (const Case& c : cases) {
            TFSqlServer d(TFSqlServer::Variant::Main, fdm.SettingsFile.get(), fdm.AppDir,
                          [&](const db::ConnParams& p, QString* e) { return fdm.Connect(p, e); });
            d.Prefill(c.server, "pw", c.port, c.catalog);
            QTest::mouseClick(d.RzBitBtn1, Qt::LeftButton);
            QVERIFY2(ans->last().startsWith(kFailed + '\n'), qPrintable(ans->last()));
            QCOMPARE(ans->captions.last(), QStringLiteral("系统提示"));
            QVERIFY(!d.Connected());
            QCOMPARE(d.result(), int(QDialog::Rejected));
        }
        // Each failure asks once to end the program, two requests in all.
        QCOMPARE(m_endRequests, 2);
        QCOMPARE(fileBytes(ini), before);
    }

    void successWritesTheKeys()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        QVERIFY(t);
        // A fresh settings file: nothing there until the connection opened.
        QFile::remove(t->appDir() + "System.ini");
        TFdm fdm(t->appDir());
        ui::ScopedAnswerer ans;
        TFSqlServer d(TFSqlServer::Variant::Main, fdm.SettingsFile.get(), fdm.AppDir,
                      [&](const db::ConnParams& p, QString* e) { return fdm.Connect(p, e); });
        QVERIFY(d.RzComboBox2);
        // The password field hides its text, and the server list starts with '.'.
        QCOMPARE(d.RzEdit1->echoMode(), QLineEdit::Password);
        QCOMPARE(d.RzComboBox1->itemText(0), QStringLiteral("."));
        // Spaces around the password and catalog must be gone in the file, and port 81 is read
        // back as an integer.
        d.Prefill(".", " secret ", "81", " Quvela ");
        QTest::mouseClick(d.RzBitBtn1, Qt::LeftButton);
        QVERIFY(ans->messages.isEmpty());
        QCOMPARE(m_endRequests, 0);
        QVERIFY(d.Connected());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(fdm.ADOCon.isOpen());
        IniFile ini(t->appDir() + "System.ini");
        QCOMPARE(ini.readString(cfg::ServerIP, "?"), QStringLiteral("."));
        QCOMPARE(ini.readString(cfg::ServerPass, "?"), QStringLiteral("secret"));
        QCOMPARE(ini.readInteger(cfg::ServerPort, 0), 81);
        QCOMPARE(ini.readString(cfg::Dbname, "?").trimmed(), QStringLiteral("Quvela"));
        // A new start connects from what was written.
        TFdm again(t->appDir());
        QVERIFY(again.DataModuleCreate());
    }

    void updaterUsesTheCatalogOfTheSettings()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        QVERIFY(t);
        IniFile ini(t->appDir() + "System.ini");
        ini.writeString(cfg::ServerIP, "unreachable-host");   // what made the updater ask
        // The database file is renamed and Dbname points at the new name. The connection succeeds
        // only if the updater takes the catalog from the settings and not the prefilled one.
        QFile::rename(t->appDir() + "Quvela.db", t->appDir() + "Clinic2.db");
        ini.writeString(cfg::Dbname, "Clinic2");
        db::ConnParams used;
        ui::ScopedAnswerer ans;
        // The connector records the parameters it receives and opens a separately named
        // connection, which is closed after the click.
        TFSqlServer d(TFSqlServer::Variant::Updater, &ini, t->appDir(), [&](const db::ConnParams& p, QString* e) {
            used = p;
            const QSqlDatabase con = db::openDatabase(p, QStringLiteral("updater"), e);
            return con.isOpen();
        });
        // The updater variant has no catalog combo.
        QVERIFY(!d.RzComboBox2);
        d.Prefill("unreachable-host", "", "80", "ignored");
        // The server is edited to '.' after prefill. The written ServerIP must follow that edit,
        // while Dbname stays Clinic2 and port 80 is written.
        d.RzComboBox1->setEditText(".");
        QTest::mouseClick(d.RzBitBtn1, Qt::LeftButton);
        db::closeDatabase(QStringLiteral("updater"));
        QCOMPARE(used.database, QStringLiteral("Clinic2"));
        QVERIFY(d.Connected());
        QVERIFY(ans->messages.isEmpty());
        QCOMPARE(ini.readString(cfg::ServerIP, "?"), QStringLiteral("."));
        QCOMPARE(ini.readString(cfg::Dbname, "?"), QStringLiteral("Clinic2"));
        QCOMPARE(ini.readInteger(cfg::ServerPort, 0), 80);
    }

    void cancelEndsAndCloseBoxDoesNot()
    {
        QTemporaryDir dir;
        IniFile ini(dir.filePath("System.ini"));
        bool asked = false;
        // The connector records whether it was ever called. Neither cancel nor the close box may
        // connect.
        const auto connector = [&](const db::ConnParams&, QString*) { return asked = true; };
        {
            TFSqlServer d(TFSqlServer::Variant::Main, &ini, dir.path() + "/", connector);
            d.show();
            // Cancel hides the dialog and asks once to end the program.
            QTest::mouseClick(d.RzBitBtn2, Qt::LeftButton);
            QCOMPARE(m_endRequests, 1);
            QVERIFY(!d.isVisible());
        }
        {
            TFSqlServer d(TFSqlServer::Variant::Main, &ini, dir.path() + "/", connector);
            d.show();
            // The close box asks nothing more: the count stays 1 and the dialog is not connected.
            // Neither path creates the settings file.
            d.close();
            QCOMPARE(m_endRequests, 1);
            QVERIFY(!d.Connected());
        }
        QVERIFY(!asked);
        QVERIFY(!QFile::exists(dir.filePath("System.ini")));
        // Ending by name touches nothing when no program has that name.
        QVERIFY(!TFSqlServer::KillProcessByName(QStringLiteral("no-such-program-7f3a")));
    }

    void dataModuleShowsTheDialogPrefilled()
    {
        QTemporaryDir dir;
        TFdm fdm(dir.path());   // no settings file and no database
        // Installs the dialog as what the data module shows when it cannot connect.
        InstallConnectionDialog(&fdm);
        ui::ScopedAnswerer ans;
        QStringList seen;
        // onModal reads the prefilled fields and returns 0, as the close box would. Any other
        // modal also gets 0.
        ans->onModal = [&](QDialog* d) {
            auto* dlg = qobject_cast<TFSqlServer*>(d);
            if (!dlg)
                return 0;
            seen << dlg->windowTitle() << dlg->RzComboBox1->currentText() << dlg->RzEdit1->text()
                 << dlg->RzEdit2->text() << dlg->RzComboBox2->currentText();
            return 0;   // closed with the close box
        };
        // Create fails because the dialog was closed. The prefill shows '.', an empty password,
        // port 80 and catalog Quvela, and nothing ends the program or writes settings.
        QVERIFY(!fdm.DataModuleCreate());
        QCOMPARE(seen, (QStringList{QStringLiteral("客户端数据库配置"), ".", "", "80", "Quvela"}));
        QCOMPARE(m_endRequests, 0);
        QVERIFY(!QFile::exists(dir.filePath("System.ini")));
    }
};

QTEST_MAIN(TestConnectionDialog)
#include "tst_connectiondialog.moc"
