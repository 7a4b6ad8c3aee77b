/*
 * Makes a scratch table name from a trimmed operator code, or from its SHA-1 digest when the plain
 * name is too long or rejected.
 */
#include "platform/db/ScratchName.h"

#include "platform/db/Dialect.h"

#include <QCryptographicHash>

namespace db {

QString scratchTableName(const QString& operatorCode)
{
    const QString code = operatorCode.trimmed();
    if (code.isEmpty())
        return QString();
    const QString plain = QStringLiteral("LS") + code;
    if (plain.size() <= 30 && isSafeIdentifier(plain))
        return plain;
    const QByteArray digest = QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha1);
    // Eight digest bytes give 16 hex digits, so the name is 19 characters.
    return QStringLiteral("LS_") + QString::fromLatin1(digest.left(8).toHex());
}

} // namespace db
