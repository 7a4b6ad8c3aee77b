#include "core/PasswordHash.h"

#include <QByteArray>

#include <sodium.h>

namespace {

bool sodiumReady()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

} // namespace

QString HashPassword(const QString& plain)
{
    if (!sodiumReady())
        return QString();
    const QByteArray text = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, text.constData(), static_cast<unsigned long long>(text.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& plain, const QString& stored)
{
    const QString hash = stored.trimmed();
    if (hash.isEmpty())
        return plain.isEmpty();
    if (!sodiumReady() || !hash.startsWith(QLatin1Char('$')))
        return false;
    const QByteArray h = hash.toLatin1();
    if (h.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray text = plain.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), text.constData(), static_cast<unsigned long long>(text.size()))
        == 0;
}
