#pragma once
// Operator passwords are kept as salted Argon2id hashes (libsodium's crypto_pwhash_str), never
// as the typed text.

#include <QString>

// The stored form of a password: "$argon2id$..." with its own random salt, so hashing the
// same text twice gives two different strings. Empty when hashing fails (out of memory).
QString HashPassword(const QString& plain);

// Whether `plain` is the password kept in `stored`. An empty (or NULL) stored value stands for
// the empty password; a stored hash made by HashPassword is verified; any other stored text is
// a password kept as typed (a database filled by hand or by an older copy) and is compared,
// trimmed, in constant time. Such a text is replaced by its hash at the next login
// (IsPasswordHash tells which form is stored).
bool VerifyPassword(const QString& plain, const QString& stored);

// Whether the stored value is a hash made by HashPassword (not empty, not a typed text).
bool IsPasswordHash(const QString& stored);
