/*
 * Strips every group and other permission bit from a path while keeping the owner's bits as they
 * are, and writes permissions only when there is something to remove.
 */
#include "platform/files/OwnerOnly.h"

#include <QFile>
#include <QFileInfo>

namespace files {

bool keepOwnerOnly(const QString& path)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!QFileInfo::exists(path))
        return true;
    const QFileDevice::Permissions now = QFile::permissions(path);
    // No group or other bit is set, so nothing is written and an owner-only file stays untouched.
    if (!(now & others))
        return true;
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    return QFile::setPermissions(path, now & owner);
}

} // namespace files
