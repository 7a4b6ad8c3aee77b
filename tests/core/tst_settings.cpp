/*
 * Tests the settings store behind TFdm and IniFile. A TFdm given a folder with no settings file
 * returns the built-in defaults and does not create the file. IniFile matches sections and keys
 * regardless of case, reads typed values, and falls back to the caller's default whenever a value
 * will not parse. Writes replace the matching line, keep every other line and leave the file
 * closed to group and others. A write that cannot reach its folder reports false, and later reads
 * still return the default.
 */
#include "core/IniFile.h"
#include "core/Pdm.h"
#include "core/SettingsKeys.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void missingFileGivesDefaults()
    {
        QTemporaryDir dir;
        TFdm fdm(dir.path());
        const db::ConnParams p = fdm.SettingsConnection();
        QCOMPARE(p.server, QStringLiteral("."));
        QCOMPARE(p.database, QStringLiteral("Quvela"));
        QCOMPARE(p.user, QStringLiteral("sa"));
        QCOMPARE(p.password, QString());
        QCOMPARE(fdm.SettingsFile->readString(cfg::BASE, cfg::kDefaultCode), QStringLiteral("000"));
        // The caller's default of -1 comes back unchanged, because there is no file to supply a
        // value.
        QCOMPARE(fdm.SettingsFile->readInteger(cfg::YXQTX, -1), -1);
        // Reading with cfg::kDefaultPort must give 80.
        QCOMPARE(fdm.SettingsFile->readInteger(cfg::ServerPort, cfg::kDefaultPort), 80);
        QVERIFY(!QFile::exists(dir.filePath("System.ini")));
    }

    void readsTypedValuesCaseInsensitively()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("System.ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Section and key names differ in case from the cfg keys, CRLF and LF line ends are mixed,
        // spaces surround one '=', one value is not ASCII and a comment line ends the file; the
        // content starts with a UTF-8 byte-order mark.
        f.write("\xEF\xBB\xBF[serverip]\r\nserverIP1 = 10.0.0.5\r\n[Fontcheck]\nFontcheck1=5\n[KCBJ]\nKCBJ=abc\n"
                "[Font]\nFont1=x12\n[wakeyy]\nwakeyy=1.5\n[Dbname]\nDbname1=诊所\n; a comment\n");
        f.close();
        IniFile ini(path);
        QCOMPARE(ini.readString(cfg::ServerIP, "."), QStringLiteral("10.0.0.5"));
        QCOMPARE(ini.readBool(cfg::Fontcheck, false), true);   // any non-zero number is true
        QCOMPARE(ini.readBool(cfg::KCBJ, true), true);         // unreadable: the default
        QCOMPARE(ini.readBool(cfg::KCBJ, false), false);
        // "x12" does not parse as an integer, so the default of 9 is returned.
        QCOMPARE(ini.readInteger(cfg::Font, 9), 9);
        QCOMPARE(ini.readFloat(cfg::wakeyy, 0), 1.5);
        QCOMPARE(ini.readString(cfg::Dbname, "Quvela"), QStringLiteral("诊所"));
    }

    void writesKeepOtherLinesAndAreOwnerOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("System.ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Custom]\nMine=keep me\n; note\n[ServerIP]\nServerIP1=old\n");
        f.close();
        IniFile ini(path);
        QVERIFY(ini.writeString(cfg::ServerIP, "db-host,5433"));
        QVERIFY(ini.writeString(cfg::ServerPass, "s3cret"));
        QVERIFY(ini.writeBool(cfg::Symx, true));
        QVERIFY(ini.writeInteger("barwith1", "BARWITH1", 500)); // same key whatever the case
        QCOMPARE(ini.readString(cfg::ServerIP, "."), QStringLiteral("db-host,5433"));
        QCOMPARE(ini.readString("Custom", "Mine"), QStringLiteral("keep me"));
        QCOMPARE(ini.readInteger(cfg::Barwith1, 747), 500);
        QCOMPARE(ini.readBool(cfg::Symx, false), true);
        // The same QFile is reopened after it was closed, to check the raw text rather than values
        // parsed by IniFile.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        f.close();
        QVERIFY(text.contains("; note"));
        QCOMPARE(text.count("ServerIP1"), 1);
        // With the group and other bits masked, an empty result means none of them is set.
        QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }

    // A settings file written by hand keeps the database password: at start it becomes its
    // owner's only, and one made read-only stays read-only.
    void handWrittenSettingsBecomeOwnerOnlyAtStart_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expected");
        // Group and other bits are cleared and the owner's bits are kept. 0644 becomes 0600, and
        // 0444 becomes 0400 with no write bit added.
        QTest::newRow("0644") << 0644 << 0600;
        QTest::newRow("0444") << 0444 << 0400;
        QTest::newRow("0600") << 0600 << 0600;
    }
    void handWrittenSettingsBecomeOwnerOnlyAtStart()
    {
        QFETCH(int, mode);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("System.ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[ServerPass]\nServerPass1=s3cret\n");
        f.close();
        // chmod sets the exact starting mode, whatever the umask gave the new file.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        TFdm dm(dir.path());
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), expected);
        QCOMPARE(dm.SettingsFile->readString(cfg::ServerPass, QString()), QStringLiteral("s3cret"));
    }

    void unwritableFolderReportsFailure()
    {
        // No folder can be created under /proc, so the write cannot succeed.
        IniFile ini("/proc/no-such-folder/System.ini");
        QVERIFY(!ini.writeString(cfg::BASE, "001"));
        // The failed write stores nothing, so the read still gives the default.
        QCOMPARE(ini.readString(cfg::BASE, "000"), QStringLiteral("000"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
