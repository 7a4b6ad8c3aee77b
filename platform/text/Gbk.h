#pragma once
// Text in GBK (code page 936), the bytes the pinyin codes are worked out on and the bytes the
// workstations' datagrams carry, through glibc's iconv. One converter per thread and direction,
// opened on first use: iconv_open costs far more than a conversion.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace gbk {

// Writes the GBK bytes of text to out, whole characters only and at most capacity bytes, and
// returns how many it wrote; it stops before the first character that does not fit. A character
// GBK has no form for (a surrogate pair is one character) is written as `missing`. Without a
// converter only ASCII is known. Two bytes per UTF-16 unit always suffice when `missing` is at
// most two bytes long.
qsizetype encode(QStringView text, QByteArrayView missing, char* out, qsizetype capacity);
// The same into a byte array of at most maxBytes.
QByteArray encode(QStringView text, QByteArrayView missing, qsizetype maxBytes);

// The text of GBK bytes; bytes that are not GBK give the whole of them as Latin-1.
QString decode(QByteArrayView bytes);

} // namespace gbk
