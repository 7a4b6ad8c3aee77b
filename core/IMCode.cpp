#include "core/IMCode.h"

#include "core/PinyinTable.h"
#include "platform/text/Gbk.h"

#include <QVarLengthArray>
#include <QtGlobal>

#include <algorithm>

namespace {

constexpr int kWhole = 1;      // whole syllables
constexpr int kMark = 2;       // "?" for a character without a reading
constexpr int kKeepOther = 4;  // keep single-byte characters that are not letters or digits

// Stands in for a character that GBK cannot encode: a double-byte code without a reading.
constexpr char kNoReading[2] = {char(0xA1), char(0x40)};

// Row A2, trail bytes A1..FE: the number of each numbered symbol, 0 for unassigned codes.
constexpr unsigned char kNumbered[94] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10,                                    // ⅰ..ⅹ
    0, 0, 0, 0, 0, 0,
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,  // ⒈..⒛
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,  // ⑴..⒇
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10,                                    // ①..⑩
    0, 0,
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10,                                    // ㈠..㈩
    0, 0,
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,                            // Ⅰ..Ⅻ
    0, 0,
};

// Row A6: Α..Ω at trail A1..B8 and α..ω at C1..D8, in alphabet order.
constexpr const char* kGreek[24] = {"A", "B", "G", "D", "E", "Z", "E", "TH", "I", "K", "L", "M",
                                    "N", "X", "O", "P", "R", "S", "T", "U", "PH", "KH", "PS", "O"};

inline bool isAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

// The code of n GBK bytes written to out, at most cap bytes (the cut to the maximum length);
// returns the number written. Every byte of a code is one character.
qsizetype codeOfGbk(const unsigned char* s, qsizetype n, int flags, char16_t* out, qsizetype cap)
{
    qsizetype len = 0;
    auto put = [&](unsigned char c) {
        if (len < cap)
            out[len++] = char16_t(c);
    };
    auto puts = [&](const char* t) {
        for (; *t; ++t)
            put(static_cast<unsigned char>(*t));
    };
    const bool keep = flags & kKeepOther;
    const bool mark = flags & kMark;
    qsizetype i = 0;
    while (i < n && len < cap) {
        const unsigned char lead = s[i];
        if (lead < 0x81 || i + 1 >= n || s[i + 1] < 0x40) {
            if (keep || isAsciiAlnum(lead))
                put(upper(lead));
            ++i;
            continue;
        }
        const unsigned char trail = s[i + 1];
        i += 2;
        if (lead == 0xA2) {
            if (trail >= 0xA1 && trail <= 0xFE) {
                const int number = kNumbered[trail - 0xA1];
                if (number >= 10)
                    put('0' + number / 10);
                if (number > 0)
                    put('0' + number % 10);
            } else if (mark) {
                put('?');
            }
        } else if (lead == 0xA3) {
            const auto half = static_cast<unsigned char>(trail - 0x80);
            if (keep || isAsciiAlnum(half))
                put(half);
        } else if (lead == 0xA6) {
            if (trail >= 0xA1 && trail <= 0xB8)
                puts(kGreek[trail - 0xA1]);
            else if (trail >= 0xC1 && trail <= 0xD8)
                puts(kGreek[trail - 0xC1]);
        } else {
            int number = 0;
            if (lead - pinyin::kLeadFirst < pinyin::kLeadCount && trail - pinyin::kTrailFirst < pinyin::kTrailCount)
                number = pinyin::kReadings[lead - pinyin::kLeadFirst][trail - pinyin::kTrailFirst];
            if (number == 0) {
                if (mark)
                    put('?');
            } else if (flags & kWhole) {
                for (const char* t = pinyin::kSyllables[number]; *t; ++t)
                    put(upper(static_cast<unsigned char>(*t)));
            } else if (pinyin::kSyllables[number][0]) {
                put(upper(static_cast<unsigned char>(pinyin::kSyllables[number][0])));
            }
        }
    }
    return len;
}

} // namespace

QString PinyinCode(const QString& text, int flags, int maxLength)
{
    if (flags < 0 || maxLength <= 0 || text.isEmpty())
        return QString();
    QVarLengthArray<char, 256> gbk(text.size() * 2);
    const qsizetype n = gbk::encode(text, QByteArrayView(kNoReading, 2), gbk.data(), gbk.size());

    // A byte of the text gives at most three of the code (a six-letter syllable for two bytes).
    QString code(std::min<qsizetype>(maxLength, n * 3), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(code.data());
    const qsizetype len = codeOfGbk(reinterpret_cast<const unsigned char*>(gbk.constData()), n, flags, out, code.size());
    // Bytes above 0x7F come only from single-byte characters kept by flag 4; from Unicode text
    // that is 0x80 alone, the euro sign (a lead byte always arrives with its trail byte).
    for (qsizetype i = 0; i < len; ++i) {
        if (out[i] == 0x80)
            out[i] = u'\u20AC';
    }
    code.truncate(len);
    return code;
}
