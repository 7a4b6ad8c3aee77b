#pragma once
// The reading tables behind PinyinCode, compiled in. The values live in PinyinTable.cpp,
// which tools/pinyin/make_pinyin_table.py generates from the Unihan readings.

#include <cstdint>

namespace pinyin {

constexpr int kSyllableCount = 405;
constexpr int kLeadFirst = 0x81;   // lead bytes 0x81..0xFE
constexpr int kLeadCount = 126;
constexpr int kTrailFirst = 0x40;  // trail bytes 0x40..0xFE
constexpr int kTrailCount = 191;

// Syllables numbered from 1, lower case, at most six letters; [0] and the unused 394 are empty.
extern const char kSyllables[kSyllableCount + 1][7];

// The syllable number of every double-byte GBK code, 0 when it has no reading:
// kReadings[lead - kLeadFirst][trail - kTrailFirst].
extern const std::uint16_t kReadings[kLeadCount][kTrailCount];

} // namespace pinyin
