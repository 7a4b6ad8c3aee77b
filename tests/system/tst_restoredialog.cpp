// The restore as the operator runs it from the keyboard, with the program's own dialogs: 数据恢复,
// the password confirmed with Enter, the file dialog's proposed name taken with Enter (the .bak
// suffix added, never "文件未找到"), each message dismissed with Enter.

#include "common/TestDb.h"
#include "core/DataMaintenance.h"
#include "core/Dictionaries.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/ProgramQuit.h"
#include "core/Services.h"
#include "core/Session.h"
#include "system/Pxtsjwh.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestRestoreDialog : public QObject {
    Q_OBJECT
private slots:
    void proposedNameAndEnterRestores_data() { testdb::addEngineRows(); }
    void proposedNameAndEnterRestores()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        Sess() = Session();
        Sess().OperatorCode = QStringLiteral("Admin");   // delivered with the empty password
        Sess().StationCode = QStringLiteral("000");
        Sess().Rights.set(QStringLiteral("WH_SJ"), true);
        const QString kind = QStringLiteral("JLDW");
        QCOMPARE(dict::add(t->con(), kind, QStringLiteral("备份前")), dict::Result::Done);
        QCOMPARE(BackupDatabase(), 1);
        // The backup under the delivered database name that the dialog proposes (a server's test
        // database has a name of its own).
        QDirIterator it(t->appDir() + QStringLiteral("autobak"), {QStringLiteral("*.bak")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QVERIFY(it.hasNext());
        const QFileInfo backup(it.next());
        const QString proposed = backup.dir().filePath(QStringLiteral("Quvela.bak"));
        QVERIFY(backup.filePath() == proposed || QFile::rename(backup.filePath(), proposed));
        QCOMPARE(dict::add(t->con(), kind, QStringLiteral("备份后")), dict::Result::Done);
        int quits = 0;
        QuitHook() = [&quits] { ++quits; };
        RegisterAllOpeners();

        // The operator: each window that comes up modal gets its keys once it has the keyboard.
        QStringList seen;
        QPointer<QWidget> handled;
        int steps = 0;
        QTimer operatorAtDesk;
        connect(&operatorAtDesk, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            QWidget* focus = QApplication::focusWidget();
            if (!modal || modal == handled)
                return;
            if (QApplication::activeWindow() != modal) {
                modal->activateWindow();   // what the window manager does with a window shown
                return;
            }
            if (!focus || focus->window() != modal)
                return;
            handled = modal;
            if (++steps > 12) {   // lost: end it rather than wait for ever
                modal->close();
                return;
            }
            // The key goes in after this look returns: what it opens runs its own event loop, in
            // which the operator goes on looking.
            QWidget* target = focus;
            if (auto* w = qobject_cast<TFxtsjwh*>(modal)) {
                seen << QStringLiteral("window");
                w->RzBitBtn4->setFocus();
                target = w->RzBitBtn4;
            } else if (qobject_cast<TFhfyz*>(modal)) {
                seen << QStringLiteral("password");
            } else if (auto* d = qobject_cast<QFileDialog*>(modal)) {
                seen << QStringLiteral("file:") + d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen << box->text();
            } else {
                return;
            }
            const Qt::Key key = qobject_cast<TFxtsjwh*>(modal) ? Qt::Key_Space : Qt::Key_Return;
            QTimer::singleShot(0, target, [target, key] { QTest::keyClick(target, key); });
        });
        operatorAtDesk.start(10);
        QVERIFY(OpenWindow(QStringLiteral("TFxtsjwh")));
        operatorAtDesk.stop();

        QCOMPARE(seen, (QStringList{QStringLiteral("window"), QStringLiteral("password"), QStringLiteral("file:Quvela"),
                                    QStringLiteral("数据恢复成功！"),
                                    QStringLiteral("没有找到数据库升级程序：%1，请在重新进入前运行它！")
                                        .arg(maint::updaterPath(Fdm->AppDir)),
                                    QStringLiteral("软件退出后重新进入！")}));
        QCOMPARE(quits, 1);
        // The backup the dialog opened at was read: the row added after it is gone.
        QCOMPARE(dict::names(Fdm->ADOCon, kind), QStringList{QStringLiteral("备份前")});
        QuitHook() = nullptr;
        Sess() = Session();
        Fdm = nullptr;
    }
};

QTEST_MAIN(TestRestoreDialog)
#include "tst_restoredialog.moc"
