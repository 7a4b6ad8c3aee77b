#pragma once
// Search codes: the pinyin of a name, so that a record is found by typing a few Latin letters.

#include <QString>

// The search code of a text, worked out on its GBK (CP936) bytes. Flags (bits):
//   1  whole syllables instead of initials;
//   2  "?" for a double-byte character without a reading;
//   4  keep single-byte characters that are not letters or digits.
// Negative flags give an empty code. The code is cut to maxLength bytes (every byte of a
// code is one character). A character that GBK cannot encode counts as a character
// without a reading.
QString PinyinCode(const QString& text, int flags, int maxLength);
