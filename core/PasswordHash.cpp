/*
 * Hashes and checks operator passwords with libsodium, initialising the library once on first use.
 * A stored value is either an Argon2 string, checked with crypto_pwhash_str_verify, or a text kept
 * as typed, compared through generic-hash digests.
 */
#include "core/PasswordHash.h"

#include <QByteArray>

#include <sodium.h>

namespace {

bool sodiumReady()
{
    // The function-local static runs sodium_init() once; a failure is remembered, and every later
    // hash or verify then fails.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

} // namespace

QString HashPassword(const QString& plain)
{
    if (!sodiumReady())
        return QString();
    const QByteArray text = plain.toUtf8();
    // crypto_pwhash_STRBYTES holds the full hash string with its terminating NUL.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, text.constData(), static_cast<unsigned long long>(text.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString& stored)
{
    const QString kept = stored.trimmed();
    return kept.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX))
        || kept.startsWith(QLatin1String(crypto_pwhash_argon2i_STRPREFIX));
}

bool VerifyPassword(const QString& plain, const QString& stored)
{
    const QString kept = stored.trimmed();
    // An empty stored value matches only an empty plain text.
    if (kept.isEmpty())
        return plain.isEmpty();
    if (!sodiumReady())
        return false;
    const QByteArray text = plain.toUtf8();
    // Both the Argon2id and the Argon2i prefix count as a hash.
    if (!IsPasswordHash(kept)) {
        // Compared through fixed-size digests, so that neither the length nor the first
        // differing character shows in the time taken.
        const QByteArray keptText = kept.toUtf8();
        unsigned char a[crypto_generichash_BYTES];
        unsigned char b[crypto_generichash_BYTES];
        crypto_generichash(a, sizeof a, reinterpret_cast<const unsigned char*>(text.constData()),
                           static_cast<unsigned long long>(text.size()), nullptr, 0);
        crypto_generichash(b, sizeof b, reinterpret_cast<const unsigned char*>(keptText.constData()),
                           static_cast<unsigned long long>(keptText.size()), nullptr, 0);
        return sodium_memcmp(a, b, sizeof a) == 0;
    }
    const QByteArray h = kept.toLatin1();
    // crypto_pwhash_str writes into a buffer of this size, so a longer string cannot be one of its
    // hashes and is refused.
    if (h.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(h.constData(), text.constData(), static_cast<unsigned long long>(text.size()))
        == 0;
}
