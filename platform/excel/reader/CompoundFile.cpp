/*
 * Pulls one named stream out of a Compound File held wholly in memory. Container::load reads the
 * file, checks the header and builds the sector allocation table from the header's list and any
 * DIFAT sectors. stream then reads the directory as a sector chain, finds a stream entry by name
 * and returns its bytes: from regular sectors through chain, or, below the header's mini cutoff,
 * from 64-byte pieces of the root entry's stream through miniStream. Each chain walk is bounded by
 * a count of sectors or links, so a looping table ends in failure; load must succeed before stream
 * is called.
 */
#include "platform/excel/reader/CompoundFile.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <cstring>

namespace excel {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFEu;
constexpr quint32 kLastRegular = 0xFFFFFFF9u; // sector numbers above it are markers

class Container {
public:
    bool load(const QString& fileName, qint64 maxBytes)
    {
        QFile f(fileName);
        // The file is read whole, so maxBytes bounds the memory taken; below 512 bytes there is no
        // full header to read.
        if (!f.open(QIODevice::ReadOnly) || f.size() > maxBytes || f.size() < 512)
            return false;
        m_file = f.readAll();
        const uchar* h = bytes(0);
        if (std::memcmp(h, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
            return false;
        // Sector and mini sector sizes are stored as powers of two; only 512- or 4096-byte sectors
        // with 64-byte mini sectors are taken, which miniStream relies on.
        const quint16 shift = qFromLittleEndian<quint16>(h + 0x1E);
        const quint16 miniShift = qFromLittleEndian<quint16>(h + 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6)
            return false;
        m_sectorSize = qsizetype(1) << shift;
        // Sectors are counted after the header slot, so sector s starts at (s + 1) * m_sectorSize:
        // a 5120-byte file with 512-byte sectors gives (5120 + 511) / 512 - 1 = 9, a partial last
        // sector included.
        m_sectors = quint32((m_file.size() + m_sectorSize - 1) / m_sectorSize - 1);
        m_miniCutoff = qFromLittleEndian<quint32>(h + 0x38);
        m_firstDirectory = qFromLittleEndian<quint32>(h + 0x30);
        m_firstMiniFat = qFromLittleEndian<quint32>(h + 0x3C);
        const quint32 fatSectors = qFromLittleEndian<quint32>(h + 0x2C);
        quint32 difatSector = qFromLittleEndian<quint32>(h + 0x44);
        if (fatSectors == 0 || fatSectors > m_sectors)
            return false;

        // Where the allocation table lies: 109 sectors named in the header, the rest in a chain
        // of DIFAT sectors, each naming as many as it holds but the last entry (the next one).
        QList<quint32> fatList;
        for (int i = 0; i < 109; ++i)
            fatList << qFromLittleEndian<quint32>(h + 0x4C + 4 * i);
        const qsizetype perSector = m_sectorSize / 4;
        // steps bounds a DIFAT chain that loops back on itself; a marker value above kLastRegular
        // ends the chain.
        for (quint32 steps = 0; difatSector <= kLastRegular && fatList.size() < qsizetype(fatSectors); ++steps) {
            if (steps > m_sectors || !wholeSector(difatSector))
                return false;
            const uchar* s = sector(difatSector);
            // With 512-byte sectors perSector is 128: 127 table sector numbers, then the number of
            // the next DIFAT sector.
            for (qsizetype i = 0; i + 1 < perSector; ++i)
                fatList << qFromLittleEndian<quint32>(s + 4 * i);
            difatSector = qFromLittleEndian<quint32>(s + 4 * (perSector - 1));
        }
        // fatList may hold more entries than the header counts (unused header slots, a full last
        // DIFAT sector); only the first fatSectors are read.
        for (qsizetype i = 0; i < fatList.size() && i < qsizetype(fatSectors); ++i) {
            if (!wholeSector(fatList[i]))
                return false;
            const uchar* s = sector(fatList[i]);
            // m_fat[s] is the sector that follows s in its chain; each table sector adds perSector
            // links.
            for (qsizetype k = 0; k < perSector; ++k)
                m_fat << qFromLittleEndian<quint32>(s + 4 * k);
        }
        return !m_fat.isEmpty();
    }

    // The bytes of a chain of sectors from `start`, at most `size` of them.
    bool chain(quint32 start, quint64 size, QByteArray* out) const
    {
        // Each step takes a whole sector or what is left of size: size 1000 with 512-byte sectors
        // takes 512, then 488. quint64(-1) as size reads until the end marker.
        out->clear();
        quint32 s = start;
        for (quint32 steps = 0; quint64(out->size()) < size; ++steps) {
            if (s == kEndOfChain)
                break;
            // steps bounds loops; free and other marker values lie above m_sectors and fail
            // inFile, so they end the read in failure.
            if (steps > m_sectors || !inFile(s) || s >= quint32(m_fat.size()))
                return false;
            const qsizetype take = qsizetype(std::min<quint64>(size - quint64(out->size()), quint64(m_sectorSize)));
            const qsizetype at = (qsizetype(s) + 1) * m_sectorSize;
            if (at + take > m_file.size())
                return false;
            out->append(m_file.constData() + at, take);
            s = m_fat[s];
        }
        // A chain that ends before size is reached fails, unless the size was unbounded.
        return quint64(out->size()) == size || size == quint64(-1);
    }

    bool stream(const QString& name, QByteArray* out) const
    {
        QByteArray directory;
        if (!chain(m_firstDirectory, quint64(-1), &directory))
            return false;
        const auto entry = [&](qsizetype i) { return reinterpret_cast<const uchar*>(directory.constData()) + 128 * i; };
        const qsizetype entries = directory.size() / 128;
        // Directory entries are 128 bytes each; the first must be the root, whose own stream holds
        // the mini stream.
        if (entries == 0 || entry(0)[0x42] != 5) // the root entry
            return false;
        for (qsizetype i = 1; i < entries; ++i) {
            const uchar* e = entry(i);
            const quint16 nameBytes = qFromLittleEndian<quint16>(e + 0x40);
            // Only entries of type 2 are compared; the name length counts UTF-16 bytes with the
            // terminating zero, at most 64 of them.
            if (e[0x42] != 2 || nameBytes < 2 || nameBytes > 64)
                continue;
            QString entryName;
            // Reads (nameBytes - 2) / 2 characters, leaving out the terminator: nameBytes 18 gives
            // 8 characters.
            for (int k = 0; k + 1 < nameBytes - 1; k += 2)
                entryName += QChar(qFromLittleEndian<quint16>(e + k));
            if (entryName.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const quint32 start = qFromLittleEndian<quint32>(e + 0x74);
            const quint64 size = qFromLittleEndian<quint32>(e + 0x78); // the high half is not used by .xls
            // A size beyond the whole file is refused before anything is gathered.
            if (size > quint64(m_file.size()))
                return false;
            // Streams at or above the cutoff lie in regular sectors, shorter ones in the mini
            // stream.
            if (size >= m_miniCutoff)
                return chain(start, size, out);
            return miniStream(entry(0), start, size, out);
        }
        return false;
    }

private:
    const uchar* bytes(qsizetype at) const { return reinterpret_cast<const uchar*>(m_file.constData()) + at; }
    bool inFile(quint32 s) const { return s < m_sectors; }
    // A sector that lies wholly in the file (the last one of a cut file may not).
    bool wholeSector(quint32 s) const { return s < m_sectors && (qsizetype(s) + 2) * m_sectorSize <= m_file.size(); }
    const uchar* sector(quint32 s) const { return bytes((qsizetype(s) + 1) * m_sectorSize); }

    // A short stream: 64-byte pieces of the root entry's stream, chained by the mini table.
    bool miniStream(const uchar* root, quint32 start, quint64 size, QByteArray* out) const
    {
        QByteArray mini, miniFat;
        // The mini stream is read in full through the regular table from the root entry's start
        // and size; the mini table is a regular chain of 4-byte links.
        const quint64 rootSize = qFromLittleEndian<quint32>(root + 0x78);
        if (rootSize > quint64(m_file.size()) || !chain(qFromLittleEndian<quint32>(root + 0x74), rootSize, &mini)
            || !chain(m_firstMiniFat, quint64(-1), &miniFat))
            return false;
        const qsizetype links = miniFat.size() / 4;
        out->clear();
        quint32 s = start;
        for (qsizetype steps = 0; quint64(out->size()) < size; ++steps) {
            // steps > links stops a looping mini chain; a marker link is no valid index, so it
            // fails.
            if (steps > links || qsizetype(s) >= links)
                return false;
            const qsizetype at = qsizetype(s) * 64;
            // Mini sector s starts at s * 64; a 100-byte stream takes 64 bytes, then 36, so the
            // chain is followed only as far as size needs and no end marker is read.
            const qsizetype take = qsizetype(std::min<quint64>(size - quint64(out->size()), 64));
            if (at + take > mini.size())
                return false;
            out->append(mini.constData() + at, take);
            s = qFromLittleEndian<quint32>(miniFat.constData() + 4 * qsizetype(s));
        }
        return true;
    }

    QByteArray m_file;
    qsizetype m_sectorSize = 512;
    quint32 m_sectors = 0;
    quint32 m_miniCutoff = 4096;
    quint32 m_firstDirectory = kEndOfChain;
    quint32 m_firstMiniFat = kEndOfChain;
    QList<quint32> m_fat;
};

} // namespace

bool readCompoundStream(const QString& fileName, const QString& streamName, qint64 maxBytes, QByteArray* out)
{
    // A fresh container per call: the file is read and its tables rebuilt each time.
    Container c;
    return c.load(fileName, maxBytes) && c.stream(streamName, out);
}

} // namespace excel
