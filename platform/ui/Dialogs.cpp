#include "platform/ui/Dialogs.h"

#include "platform/db/Connection.h"
#include "platform/ui/FocusReturn.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QList>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QStandardPaths>

namespace ui {

static Answerer* g_answerer = nullptr;

void setAnswerer(Answerer* a) { g_answerer = a; }
Answerer* answerer() { return g_answerer; }

// The window a message belongs to: the modal window in front, else the active window. A box
// without its parent can open behind it or never paint under a window manager.
static QWidget* topWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

namespace {
// The title bar of a narrow box cuts its caption ("系…"): the box is made at least as wide as
// the caption with the window buttons beside it.
void fitCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}
} // namespace

// Every box of the program: the information icon unless told otherwise, the first button the
// default (Enter answers it, as the desk expects), waiting for the answer.
static QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                       QMessageBox::StandardButtons buttons, QMessageBox::StandardButton first)
{
    const FocusReturn back;
    QMessageBox box(icon, caption, text, buttons, topWindow());
    box.setDefaultButton(first);
    fitCaption(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void ShowInfo(const QString& text, const QString& caption)
{
    if (g_answerer)
        return g_answerer->info(caption, text);
    ask(QMessageBox::Information, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

void ShowWarning(const QString& text, const QString& caption)
{
    if (g_answerer)
        return g_answerer->info(caption, text);
    ask(QMessageBox::Warning, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool Confirm(const QString& text, const QString& caption)
{
    if (g_answerer)
        return g_answerer->confirm(caption, text);
    return ask(QMessageBox::Information, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

namespace {
// A modal window shows the normal cursor while it is open, whatever hourglass its opener set
// while making it; the hourglass comes back when it closes.
class CursorLifted {
public:
    CursorLifted()
    {
        while (const QCursor* c = QGuiApplication::overrideCursor()) {
            m_lifted.prepend(*c);
            QGuiApplication::restoreOverrideCursor();
        }
    }
    ~CursorLifted()
    {
        for (const QCursor& c : std::as_const(m_lifted))
            QGuiApplication::setOverrideCursor(c);
    }

private:
    QList<QCursor> m_lifted;
};

// A window made without a parent opens over the window in front for as long as it is shown.
class ParentFor {
public:
    explicit ParentFor(QDialog* dialog)
    {
        if (dialog->parentWidget())
            return;
        QWidget* top = topWindow();
        if (!top || top == dialog || dialog->isAncestorOf(top))
            return;
        m_dialog = dialog;
        dialog->setParent(top, dialog->windowFlags());
    }
    ~ParentFor()
    {
        if (m_dialog)
            m_dialog->setParent(nullptr, m_dialog->windowFlags());
    }

private:
    QPointer<QDialog> m_dialog;
};
} // namespace

int ShowModal(QDialog* dialog)
{
    const FocusReturn back;
    const ParentFor parent(dialog);
    const CursorLifted normal;
    if (g_answerer)
        return g_answerer->modal(dialog);
    return dialog->exec();
}

namespace {
// Icons and kinds of the files a dialog lists, told by their names alone. Qt's own provider
// (and a desktop's native dialog) asks the MIME database, which opens and reads a file whose
// name does not tell its kind, such as the embedded database and its -wal and -shm beside the
// program. Locks on a file belong to the process, and closing any descriptor of the file drops
// all of them: SQLite's locks would be gone, and another program could then delete the live
// -wal under this one.
class NameOnlyIcons final : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("文件夹");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
    }
};

// A file dialog starts in the folder asked for, or else in the operator's documents folder; never
// in a folder where a database this process has open lies (listing it would open its files). A
// proposed name keeps only its file name.
QString chooseFile(QWidget* parent, const QString& caption, const QString& filter, const QString& proposed,
                   QFileDialog::AcceptMode mode, const QString& folder = QString())
{
    QString start = folder;
    if (start.isEmpty() || !QFileInfo(start).isDir() || db::holdsOpenDatabase(start))
        start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    NameOnlyIcons icons;
    QFileDialog d(parent ? parent : topWindow(), caption, start, filter);
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setIconProvider(&icons);
    d.setAcceptMode(mode);
    d.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed or proposed without a suffix takes the filter's first one: the restore's
    // proposed "Quvela" confirmed with Enter opens "Quvela.bak".
    const QRegularExpressionMatch suffix = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
    if (suffix.hasMatch())
        d.setDefaultSuffix(suffix.captured(1));
    if (!proposed.isEmpty())
        d.selectFile(QFileInfo(proposed).fileName());
    const CursorLifted normal;
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return QString();
    return d.selectedFiles().constFirst();
}
// Whatever the operator chooses is read or written by code other than SQLite: the files of the
// database in use (and its side files) are refused, so that nothing ever reads, copies or
// overwrites them under SQLite's locks.
QString notTheDatabase(const QString& chosen)
{
    if (!db::isOpenDatabaseFile(chosen))
        return chosen;
    ShowInfo(QStringLiteral("不能选择正在使用的数据库文件：%1").arg(QDir::toNativeSeparators(chosen)));
    return QString();
}
} // namespace

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& filter, const QString& proposed)
{
    return notTheDatabase(g_answerer ? g_answerer->saveFileName(caption, filter, proposed)
                                     : chooseFile(parent, caption, filter, proposed, QFileDialog::AcceptSave));
}

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& filter, const QString& proposed,
                        const QString& folder)
{
    return notTheDatabase(g_answerer ? g_answerer->openFileName(caption, filter, proposed, folder)
                                     : chooseFile(parent, caption, filter, proposed, QFileDialog::AcceptOpen, folder));
}

void ScriptedAnswerer::info(const QString& caption, const QString& text)
{
    captions << caption;
    messages << text;
}

bool ScriptedAnswerer::confirm(const QString& caption, const QString& text)
{
    captions << caption;
    messages << text;
    return confirmAnswers.isEmpty() ? true : confirmAnswers.takeFirst();
}

int ScriptedAnswerer::modal(QDialog* dialog)
{
    if (onModal)
        return onModal(dialog);
    return modalResult;
}

ScopedAnswerer::ScopedAnswerer() : m_prev(answerer()) { setAnswerer(&m_a); }
ScopedAnswerer::~ScopedAnswerer() { setAnswerer(m_prev); }

} // namespace ui
