#pragma once
// A folder a program fills while a long piece of work is under way (a backup being written, a
// database being rebuilt), owner-only, with its lock file beside it ("<folder>.lock") held for as
// long as the work runs. When the program is killed the folder stays behind with a lock that
// nobody holds: the next piece of work of the same kind removes it, and nothing else.

#include <QLockFile>
#include <QRegularExpression>
#include <QString>

namespace files {

class WorkFolder {
public:
    // Takes the lock "<parent>/<name>.lock" and makes the folder "<parent>/<name>" (owner-only).
    WorkFolder(const QString& parent, const QString& name);
    // The folder and the lock go, unless keep() was called (the folder was renamed).
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool isValid() const { return m_valid; }
    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }
    void keep() { m_keep = true; }

private:
    QLockFile m_lock;
    QString m_path;
    bool m_valid = false;
    bool m_keep = false;
};

// Removes the folders directly under `parent` whose whole name matches `name` that this user
// owns and whose lock file nobody holds (its program has ended, or for a lock taken on another
// computer, it is older than a day), with their lock files. Links, other users' folders and
// folders whose work is under way are left alone.
void removeAbandonedWorkFolders(const QString& parent, const QRegularExpression& name);

} // namespace files
