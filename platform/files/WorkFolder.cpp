/*
 * Pairs each work folder with a QLockFile beside it: the constructor takes the lock before making
 * the folder, the destructor removes the folder unless kept, and the sweep removes only folders
 * whose lock it can take itself.
 */
#include "platform/files/WorkFolder.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace files {

namespace {

// A lock whose program still runs here is held however old it is; one taken on another computer
// counts as abandoned after a day.
constexpr int kStaleMs = 24 * 60 * 60 * 1000;

QString lockPath(const QString& folder) { return folder + QStringLiteral(".lock"); }

} // namespace

WorkFolder::WorkFolder(const QString& parent, const QString& name)
    : m_lock(lockPath(QDir(parent).filePath(name))), m_path(QDir(parent).filePath(name))
{
    m_lock.setStaleLockTime(kStaleMs);
    // tryLock(0) does not wait, and mkdir fails on an existing folder, so a leftover folder of
    // that name leaves the object invalid and its destructor never removes it.
    m_valid = m_lock.tryLock(0)
        && QDir().mkdir(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

WorkFolder::~WorkFolder()
{
    if (m_valid && !m_keep)
        QDir(m_path).removeRecursively();
}

void removeAbandonedWorkFolders(const QString& parent, const QRegularExpression& name)
{
    const QDir dir(parent);
    const uint me = ::geteuid();
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden)) {
        const auto m = name.match(entry);
        // The match must cover the whole entry name, not only part of it.
        if (!m.hasMatch() || m.capturedStart() != 0 || m.capturedLength() != entry.size())
            continue;
        const QString folder = dir.filePath(entry);
        const QFileInfo lock(lockPath(folder));
        if (QFileInfo(folder).ownerId() != me || !lock.exists() || lock.isSymLink() || lock.ownerId() != me)
            continue;
        QLockFile held(lock.filePath());
        held.setStaleLockTime(kStaleMs);
        if (!held.tryLock(0))
            continue;  // under way
        // When held goes out of scope it unlocks, which also deletes the lock file after the
        // folder.
        QDir(folder).removeRecursively();
    }
}

} // namespace files
