/*
 * File helpers for imports: paths in the program folder, atomic line writes, and opening a file
 * through a replaceable opener or the desktop handler. It also opens a workbook with a message for
 * the operator; a cancelled read returns false with no message.
 */
#include "storeroom/ImportFiles.h"

#include "core/Pdm.h"
#include "platform/excel/ExcelReader.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace imports {

namespace {

FileOpener& installedOpener()
{
    // Held in a function-local static; while it is empty, openFileFailure uses the desktop
    // handler.
    static FileOpener opener;
    return opener;
}

} // namespace

QString appFile(const QString& name)
{
    return (Fdm ? Fdm->AppDir : QString()) + name;
}

bool writeLines(const QString& path, const QStringList& lines)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray data;
    for (const QString& line : lines)
        data += line.toUtf8() + '\n';
    // Written in one call. commit() replaces the target only after a complete write; otherwise the
    // old file stays.
    return f.write(data) == data.size() && f.commit();
}

QString openFileFailure(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QStringLiteral("找不到文件 %1 ！").arg(path);
    const bool opened = installedOpener()
        ? installedOpener()(path)
        : QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    return opened ? QString() : QStringLiteral("文件 %1 打不开：本机没有能打开这类文件的程序！").arg(path);
}

void setFileOpener(FileOpener opener)
{
    installedOpener() = std::move(opener);
}

bool openWorkbook(excel::ExcelReader* x, const QString& fileName, excel::ReadWaiter* reading, QString* message)
{
    message->clear();
    if (x->open(fileName, reading))
        return true;
    // If the operator cancelled, this returns false with the message still empty.
    if (x->error() != excel::ExcelReader::Error::Cancelled)
        *message = kWorkbookUnreadable + QLatin1Char('\n') + x->errorString();
    return false;
}

bool sheetNames(const QString& fileName, QStringList* names, QString* message, excel::ReadWaiter* reading)
{
    names->clear();
    excel::ExcelReader x;
    if (!openWorkbook(&x, fileName, reading, message))
        return false;
    *names = x.sheetNames();
    message->clear();
    return true;
}

} // namespace imports
