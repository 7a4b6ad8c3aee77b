#pragma once
// Operator passwords are kept as salted Argon2id hashes (libsodium's crypto_pwhash_str), never
// as the typed text.

#include <QString>

// The stored form of a password: "$argon2id$..." with its own random salt, so hashing the
// same text twice gives two different strings. Empty when hashing fails (out of memory).
QString HashPassword(const QString& plain);

// Whether `plain` is the password kept in `stored`. An empty (or NULL) stored value stands for
// the empty password; any other stored text must be a hash made by HashPassword.
bool VerifyPassword(const QString& plain, const QString& stored);
