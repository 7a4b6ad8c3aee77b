// A server archive that an ordinary pg_dump made of a database holding one huge text (a few
// hundred megabytes that compress to almost nothing), restored through the maintenance window:
// refused with "数据恢复失败！" and its reason as soon as the value passes what its column allows,
// with little of the desk's processor time and memory; the clinic's rows stay as they were, and
// another desk reads while the archive is read, its saves refused with the reason until the
// restore is over.

#include "common/TestDb.h"
#include "core/DataMaintenance.h"
#include "core/Dictionaries.h"
#include "core/Operators.h"
#include "core/Pdm.h"
#include "core/ProgramQuit.h"
#include "core/Session.h"
#include "platform/db/Failure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "system/Pxtsjwh.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

namespace {

const QString kKind = QStringLiteral("GG");

// Processor time of this program and of the programs it started and waited for, in ms.
qint64 cpuMs()
{
    qint64 ms = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        getrusage(who, &u);
        ms += (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
    }
    return ms;
}

// The most memory this program has held so far, in MB.
qint64 peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

} // namespace

class TestRestoreHuge : public QObject {
    Q_OBJECT
private slots:
    void archiveWithOneHugeValueIsRefusedAtOnceWhileOtherDesksSave()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("postgres"));
        if (!t)
            QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
        Fdm = &t->fdm();
        Sess() = Session();
        Sess().OperatorCode = QStringLiteral("Admin");
        Sess().StationCode = QStringLiteral("000");
        Sess().Rights.set(QStringLiteral("WH_SJ"), true);
        const QSqlDatabase con = t->con();
        QCOMPARE(operators::changePassword(con, QStringLiteral("Admin"), QString(), QStringLiteral("pw1"),
                                           QStringLiteral("pw1")),
                 operators::PasswordChange::Changed);
        QCOMPARE(dict::add(con, kKind, QStringLiteral("恢复前")), dict::Result::Done);

        // 300 MB of one clinical record's notes, made by the server, dumped by pg_dump -Fc.
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("huge.bak"));
        {
            auto src = testdb::TestDatabase::make(QStringLiteral("postgres"));
            db::exec(src->con(), QStringLiteral("INSERT INTO EMPBLZS(ZS_blid,Zs_ZS) VALUES('B1',repeat('病',100000000))"));
            const db::ConnParams& p = src->params();
            QProcess dump;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PGPASSWORD"), p.password);
            dump.setProcessEnvironment(env);
            dump.setStandardOutputFile(archive);
            dump.start(QStringLiteral("pg_dump"), {QStringLiteral("-w"), QStringLiteral("-Fc"), QStringLiteral("-h"), p.host(),
                                                   QStringLiteral("-p"), QString::number(p.port()), QStringLiteral("-U"),
                                                   p.user, p.database});
            QVERIFY(dump.waitForFinished(-1));
            QCOMPARE(dump.exitCode(), 0);
        }
        QVERIFY(QFileInfo(archive).size() < (qint64(8) << 20));

        // Another desk on the program's settings reads and tries to save whenever the window's
        // events run.
        const QSqlDatabase other = t->second();
        int saves = 0;
        QStringList refusals;
        bool dialogShown = false;
        QTimer desk;
        connect(&desk, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("RestoreProgress") && w->isVisible())
                    dialogShown = true;
            QCOMPARE(dict::names(other, kKind), QStringList({QStringLiteral("恢复前")}));
            try {
                if (dict::add(other, kKind, QStringLiteral("另一台%1").arg(saves + refusals.size())) == dict::Result::Done)
                    ++saves;
            } catch (const db::DbError& e) {
                refusals << db::failureReason(db::failureKind(other, e.sqlError()));
            }
        });

        int quits = 0;
        QuitHook() = [&quits] { ++quits; };
        ui::ScopedAnswerer ans;
        ans->nextOpenFile = archive;
        ans->onModal = [](QDialog* d) {
            if (auto* p = qobject_cast<TFhfyz*>(d)) {
                p->RzEdit1->setText(QStringLiteral("pw1"));
                p->checkPassword();
            }
            return d->result();
        };
        const qint64 cpuBefore = cpuMs();
        const qint64 peakBefore = peakMb();
        desk.start(0);
        TFxtsjwh w;
        w.RzBitBtn4Click();
        desk.stop();
        const qint64 cpu = cpuMs() - cpuBefore;
        const qint64 grown = peakMb() - peakBefore;

        QCOMPARE(ans->messages.size(), 1);
        QVERIFY2(ans->messages[0].startsWith(QStringLiteral("数据恢复失败！\n备份中数据表empblzs的列zs_zs有一个值长于数据库允许的")),
                 qPrintable(ans->messages[0]));
        QCOMPARE(quits, 0);
        QVERIFY2(cpu < 10000, qPrintable(QStringLiteral("%1 ms of processor time").arg(cpu)));
        QVERIFY2(grown < 128, qPrintable(QStringLiteral("%1 MB more memory").arg(grown)));
        QVERIFY(dialogShown);
        QCOMPARE(saves, 0);
        QVERIFY(!refusals.isEmpty());
        QCOMPARE(refusals.count(db::failureReason(db::FailureKind::Restoring)), refusals.size());
        // The clinic's rows as they were; the other desk saves again.
        QCOMPARE(dict::add(other, kKind, QStringLiteral("恢复后")), dict::Result::Done);
        QCOMPARE(dict::names(con, kKind), QStringList({QStringLiteral("恢复前"), QStringLiteral("恢复后")}));
    }
};

QTEST_MAIN(TestRestoreHuge)
#include "tst_restorehuge.moc"
