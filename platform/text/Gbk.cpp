/*
 * Converts between Qt's UTF-16 text and GBK bytes through iconv's CP936, with one converter per
 * thread and direction. encode writes into a caller's buffer, putting the `missing` bytes for each
 * character GBK lacks. It stops at the first character whose bytes do not fit. The QByteArray
 * overload sizes a buffer and trims it to what was written. decode turns GBK bytes back into text,
 * falling back to Latin-1 when iconv is unavailable or the bytes do not convert.
 */
#include "platform/text/Gbk.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace gbk {

namespace {

// The native byte order lets QString's memory go into iconv without swapping.
const char* const kUtf16 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE";

class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open returns (iconv_t)-1 on failure.
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get()
    {
        // Resets the shift state so a conversion stopped by an error leaves nothing behind for the
        // next one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return m_cd;
    }

private:
    iconv_t m_cd;
};

// Puts `missing` at out when it fits; false when it does not.
bool putMissing(QByteArrayView missing, char*& out, const char* end)
{
    if (missing.size() > end - out)
        return false;
    std::memcpy(out, missing.data(), size_t(missing.size()));
    out += missing.size();
    return true;
}

} // namespace

qsizetype encode(QStringView text, QByteArrayView missing, char* out, qsizetype capacity)
{
    // thread_local because an iconv descriptor carries state and one call must not disturb another
    // thread's.
    thread_local Converter converter("CP936", kUtf16);
    char* const start = out;
    const char* const outEnd = out + std::max<qsizetype>(capacity, 0);
    const char16_t* u = text.utf16();
    const char16_t* const end = u + text.size();
    // Without iconv, ASCII is copied as it is and every other unit becomes `missing`.
    if (!converter.ok()) {
        for (; u < end; ++u) {
            if (*u < 0x80) {
                if (out == outEnd)
                    break;
                *out++ = char(*u);
            } else if (!putMissing(missing, out, outEnd)) {
                break;
            }
        }
        return out - start;
    }
    iconv_t cd = converter.get();
    while (u < end) {
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(u));
        // The input length in bytes is two per UTF-16 unit.
        size_t inLeft = size_t(end - u) * 2;
        size_t outLeft = size_t(outEnd - out);
        const size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
        u = reinterpret_cast<const char16_t*>(in);
        // Done, or the next character does not fit (iconv writes whole characters only).
        if (r != size_t(-1) || (errno != EILSEQ && errno != EINVAL))
            break;
        // A character GBK cannot encode, or half a surrogate pair.
        if (!putMissing(missing, out, outEnd))
            break;
        // A complete surrogate pair is skipped as one character, so it gets one `missing`;
        // anything else skips one unit.
        u += (QChar::isHighSurrogate(u[0]) && u + 1 < end && QChar::isLowSurrogate(u[1])) ? 2 : 1;
        cd = converter.get();
    }
    return out - start;
}

QByteArray encode(QStringView text, QByteArrayView missing, qsizetype maxBytes)
{
    // Room for two bytes per unit, or the length of `missing` if longer, capped at maxBytes.
    // Example: 10 characters with "?" give 20 bytes.
    QByteArray out(std::clamp<qsizetype>(maxBytes, 0, text.size() * std::max<qsizetype>(2, missing.size())),
                   Qt::Uninitialized);
    out.truncate(encode(text, missing, out.data(), out.size()));
    return out;
}

QString decode(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    thread_local Converter converter(kUtf16, "CP936");
    if (!converter.ok())
        return QString::fromLatin1(bytes);
    // A GBK byte gives at most one UTF-16 unit.
    QString text(bytes.size(), Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char* out = reinterpret_cast<char*>(text.data());
    size_t outLeft = size_t(text.size()) * 2;
    // Any invalid or truncated sequence makes the whole input read as Latin-1.
    if (iconv(converter.get(), &in, &inLeft, &out, &outLeft) == size_t(-1))
        return QString::fromLatin1(bytes);
    // The units iconv left unwritten (outLeft / 2) are cut from the end.
    text.truncate(text.size() - qsizetype(outLeft / 2));
    return text;
}

} // namespace gbk
