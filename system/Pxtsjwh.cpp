/*
 * Maintains the database for this computer. It stores the backup folder in the settings file,
 * backs up, restores from a backup file, and deletes the data of ticked initialisation groups.
 * Every button that saves or changes data first checks the session right WH_SJ. Restore asks for
 * the operator's password in `TFhfyz`, runs `maint::restore` under a progress dialog, starts the
 * schema updater and then ends the program. Initialisation builds its log text first, asks for
 * confirmation up to four times with an optional backup, and then hands the indexes of the ticked
 * boxes to `maint::initialise`.
 */
#include "system/Pxtsjwh.h"

#include "core/DataMaintenance.h"
#include "core/DbFailure.h"
#include "core/Operators.h"
#include "core/Pdm.h"
#include "core/ProgramQuit.h"
#include "core/Services.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "system/DeskHold.h"
#include "platform/db/Failure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Shown by `allowed` whenever the session lacks the right.
const QString kNoRight = QStringLiteral("对不起，您没有该操作权限！");

using ui::WaitCursor;

using formparts::button;

} // namespace

TFxtsjwh::TFxtsjwh(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFxtsjwh"));
    setWindowTitle(QStringLiteral("系统数据维护"));

    auto* backup = new QGroupBox(QStringLiteral("数据备份与恢复"), this);
    RzEdit1 = new QLineEdit(backup);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setMinimumWidth(320);
    RzBitBtn1 = button(backup, "RzBitBtn1", QStringLiteral("选择"));
    RzBitBtn2 = button(backup, "RzBitBtn2", QStringLiteral("确认保存"));
    RzBitBtn3 = button(backup, "RzBitBtn3", QStringLiteral("数据备份"));
    RzBitBtn4 = button(backup, "RzBitBtn4", QStringLiteral("数据恢复"));
    auto* path = new QHBoxLayout;
    path->addWidget(new QLabel(QStringLiteral("数据库备份路径设置为"), backup));
    path->addWidget(RzEdit1, 1);
    path->addWidget(RzBitBtn1);
    path->addWidget(RzBitBtn2);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(RzBitBtn3);
    actions->addWidget(RzBitBtn4);
    auto* b = new QVBoxLayout(backup);
    b->addLayout(path);
    b->addLayout(actions);

    auto* init = new QGroupBox(QStringLiteral("系统数据初始化"), this);
    auto* grid = new QGridLayout;
    const QList<maint::InitGroup>& groups = maint::initGroups();
    // Adds one box per group in `maint::initGroups` order, five per row. For example, i = 6 goes
    // to row 1, column 1, named RzCheckBox7. A box's index in `InitBoxes` equals its group's
    // index, which `RzBitBtn7Click` relies on.
    for (int i = 0; i < groups.size(); ++i) {
        auto* box = new QCheckBox(groups[i].Caption, init);
        box->setObjectName(QStringLiteral("RzCheckBox%1").arg(i + 1));
        InitBoxes << box;
        grid->addWidget(box, i / 5, i % 5);
    }
    RzBitBtn5 = button(init, "RzBitBtn5", QStringLiteral("全选"));
    RzBitBtn6 = button(init, "RzBitBtn6", QStringLiteral("全不选"));
    RzBitBtn7 = button(init, "RzBitBtn7", QStringLiteral("确认初始化"));
    auto* initButtons = new QHBoxLayout;
    initButtons->addWidget(RzBitBtn5);
    initButtons->addWidget(RzBitBtn6);
    initButtons->addStretch(1);
    initButtons->addWidget(RzBitBtn7);
    auto* i = new QVBoxLayout(init);
    i->addLayout(grid);
    i->addLayout(initButtons);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(backup);
    lay->addWidget(init);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFxtsjwh::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFxtsjwh::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFxtsjwh::RzBitBtn3Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFxtsjwh::RzBitBtn4Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, [this] {
        for (QCheckBox* box : InitBoxes)
            box->setChecked(true);
    });
    connect(RzBitBtn6, &QPushButton::clicked, this, [this] {
        for (QCheckBox* box : InitBoxes)
            box->setChecked(false);
    });
    connect(RzBitBtn7, &QPushButton::clicked, this, &TFxtsjwh::RzBitBtn7Click);
    // Called from the constructor, so the saved folder is in the field before the dialog first
    // shows.
    FormShow();
    ui::installFormKeys(this);
}

void TFxtsjwh::FormShow()
{
    // When no folder is saved, this falls back to AppDir followed by "autobak".
    RzEdit1->setText(Fdm->SettingsFile->readString(cfg::Dbpth, Fdm->AppDir + QStringLiteral("autobak")));
}

bool TFxtsjwh::allowed()
{
    if (Sess().Rights.has(QStringLiteral("WH_SJ")))
        return true;
    ui::ShowInfo(kNoRight);
    return false;
}

void TFxtsjwh::RzBitBtn1Click()
{
    // A save dialog is used to point at a folder, and only its folder is kept. Cancelling leaves
    // the field unchanged. Choosing needs no right; only saving checks it.
    const QString chosen = ui::GetSaveFileName(this, QStringLiteral("选择牙科门诊数据库自动备份的文件夹"),
                                               QStringLiteral("数据库文件(*.bak)"), QStringLiteral("牙科门诊数据备份"));
    // The setting is a folder: the folder of the name chosen in the dialog.
    if (!chosen.isEmpty())
        RzEdit1->setText(QFileInfo(chosen).absolutePath());
}

void TFxtsjwh::RzBitBtn2Click()
{
    if (!allowed())
        return;
    // Stores the trimmed text as typed, even when empty; nothing here checks that the folder
    // exists.
    if (!Fdm->SettingsFile->writeString(cfg::Dbpth, RzEdit1->text().trimmed())) {
        ui::ShowInfo(QStringLiteral("保存失败！"));
        return;
    }
    ui::ShowInfo(QStringLiteral("保存成功！"));
}

void TFxtsjwh::RzBitBtn3Click()
{
    if (!allowed())
        return;
    int result = 0;
    {
        WaitCursor wait(Qt::BusyCursor);
        // The busy cursor lives only in this block, so it is restored before the message. A result
        // of 1 counts as success, and any other value as failure.
        result = BackupDatabase();
    }
    ui::ShowInfo(result == 1 ? QStringLiteral("数据备份成功！") : QStringLiteral("数据备份失败！"));
}

void TFxtsjwh::RzBitBtn4Click()
{
    if (!allowed())
        return;
    // The password is asked before any file is chosen; closing the prompt any way other than
    // accept ends the restore.
    TFhfyz prompt(this);
    if (ui::ShowModal(&prompt) != QDialog::Accepted)
        return;
    // The dialog opens at the newest backup in the backup folder; a backup folder that is the
    // program folder itself is not listed (the documents folder instead).
    QString start = LatestBackupFolder();
    // When the backup folder is the program folder, the start folder is cleared and the file
    // dialog picks its own.
    if (QFileInfo(BackupFolder()) == QFileInfo(Fdm->AppDir))
        start.clear();
    const QString file = ui::GetOpenFileName(this, QStringLiteral("选择要恢复的牙科门诊数据库文件"),
                                             QStringLiteral("牙科门诊数据库文件(*.bak)"), QStringLiteral("Quvela"),
                                             start);
    if (file.isEmpty())
        return;
    maint::RestoreResult r = maint::RestoreResult::Failed;
    QString detail;
    QString reason;
    {
        WaitCursor wait(Qt::BusyCursor);
        // No window of the desk opens inside the restore, from the reminder note or the tray.
        const DeskHold hold(DeskHold::Kind::Restoring);
        // The backup is read in pieces; between them the dialog paints and the program's
        // events go on.
        QProgressDialog progress(QStringLiteral("正在读取备份文件，请稍候……"), QString(), 0, 0, this);
        progress.setObjectName(QStringLiteral("RestoreProgress"));
        progress.setWindowTitle(QStringLiteral("数据恢复"));
        // ApplicationModal, with no cancel button and a zero minimum duration, makes it appear at
        // once and block other windows. The range 0..0 makes it a busy bar. It and the desk hold
        // end with this block, before any message.
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setCancelButton(nullptr);
        progress.setMinimumDuration(0);
        progress.show();
        r = maint::restore(*Fdm, file, &detail, &reason, [] { QCoreApplication::processEvents(); });
    }
    // The detail goes only to stderr. The user sees the generic text, plus a sentence for
    // NotABackup, the reason if one is given, and the busy text for Busy.
    if (r != maint::RestoreResult::Restored) {
        std::fprintf(stderr, "Quvela: restore from %s failed: %s\n", qPrintable(file), qPrintable(detail));
        QString text = QStringLiteral("数据恢复失败！");
        if (r == maint::RestoreResult::NotABackup)
            text += QStringLiteral("所选文件不是本系统的数据库备份。");
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reason;
        if (r == maint::RestoreResult::Busy)
            text += QLatin1Char('\n') + db::failureReason(db::FailureKind::Busy);
        ui::ShowInfo(text);
        return;
    }
    ui::ShowInfo(QStringLiteral("数据恢复成功！"));
    // The schema updater brings the restored database to the current version.
    switch (maint::startUpdater(Fdm->AppDir)) {
    case maint::UpdaterStart::Started:
        break;
    case maint::UpdaterStart::Missing:
        ui::ShowInfo(QStringLiteral("没有找到数据库升级程序：%1，请在重新进入前运行它！")
                         .arg(maint::updaterPath(Fdm->AppDir)));
        break;
    case maint::UpdaterStart::Failed:
        ui::ShowInfo(QStringLiteral("数据库升级程序不能启动：%1，请在重新进入前运行它！")
                         .arg(maint::updaterPath(Fdm->AppDir)));
        break;
    }
    ui::ShowInfo(QStringLiteral("软件退出后重新进入！"));
    accept();
    // Ends the program only after the dialog is accepted and every message has been closed.
    QuitProgram();
}

void TFxtsjwh::RzBitBtn7Click()
{
    if (!allowed())
        return;
    const Session& s = Sess();
    QString log;
    // The log text uses the operator code, the server time and the station code. A database
    // failure here is shown, and the method stops before any question is asked.
    if (!dbfailure::doneOrShown("initialisation not started", QStringLiteral("初始化失败！"), Fdm->ADOCon, [&] {
        log = maint::initLogText(s.OperatorCode, Fdm->ServerNow(), s.StationCode);
    }))
        return;
    if (!ui::Confirm(QStringLiteral("此操作将会删除勾选项的对应数据，建议你备份后再进行此操作，是否继续？")))
        return;
    // 是 backs up first; 否 skips the backup and goes on. A failed backup still lets the user
    // continue if they confirm.
    if (ui::Confirm(QStringLiteral("点[是]将会进行备份数据,[否]将退出备份操作，请确认！"))) {
        int result = 0;
        {
            WaitCursor wait(Qt::BusyCursor);
            result = BackupDatabase();
        }
        if (result != 1 && !ui::Confirm(QStringLiteral("备份失败，是否继续？")))
            return;
    }
    if (!ui::Confirm(QStringLiteral("本次确认后选择项的数据将会被清除，可能该数据清理后将无法恢复，是否继续？")))
        return;
    // Collects group indexes in box order; with nothing ticked, an empty list is still passed on.
    QList<int> ticked;
    for (int i = 0; i < InitBoxes.size(); ++i)
        if (InitBoxes[i]->isChecked())
            ticked << i;
    // On failure the message is shown and the dialog stays open; only success accepts it.
    if (!dbfailure::doneOrShown("initialisation failed", QStringLiteral("初始化失败！"), Fdm->ADOCon, [&] {
        WaitCursor wait;
        maint::initialise(Fdm->ADOCon, ticked, log);
    }))
        return;
    ui::ShowInfo(QStringLiteral("初始化成功！"));
    accept();
}

// ------------------------------------------------------------------------------- TFhfyz

TFhfyz::TFhfyz(QWidget* parent) : TFxtyzm(parent)
{
    setObjectName(QStringLiteral("TFhfyz"));
    // The designer's right and log play no part here: the confirm button checks the password only.
    disconnect(RzBitBtn9, &QPushButton::clicked, nullptr, nullptr);
    connect(RzBitBtn9, &QPushButton::clicked, this, &TFhfyz::checkPassword);
}

void TFhfyz::checkPassword()
{
    operators::UnlockResult r = operators::UnlockResult::WrongPassword;
    // A database failure rejects the prompt, so the restore does not go on.
    if (!dbfailure::doneOrShown("password check failed", QStringLiteral("数据恢复失败！"), Fdm->ADOCon, [&] {
        r = operators::checkUnlock(Fdm->ADOCon, Sess().OperatorCode, RzEdit1->text());
    })) {
        reject();
        return;
    }
    // Any other result shows its refusal text and clears the field for another try, keeping the
    // prompt open.
    if (r == operators::UnlockResult::Unlocked) {
        accept();
        return;
    }
    ui::ShowInfo(operators::unlockRefusalText(r));
    RzEdit1->clear();
    RzEdit1->setFocus();
}
