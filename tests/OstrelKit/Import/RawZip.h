/*
 * Builds a ZIP archive in memory from a list of entries whose declared fields are held apart from
 * their stored bytes, so that the two can disagree. The methods that add entries append to that
 * list and return the object, so calls can be chained. The list is public, and a test may change
 * an entry before asking for the archive. Serialising walks the list once, writing each local
 * header with its data while collecting the central directory, which then follows with the end
 * record.
 */
#pragma once

// Writes ZIP archives byte by byte, so tests can make the hostile ones no archiver would: unsafe
// names, wrong checksums, lying sizes, symbolic links.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace ostrel::test {

class RawZip {
public:
    struct Entry {
        QByteArray name;
        QByteArray stored;    // the bytes as they lie in the archive
        std::uint16_t method = 0;
        std::uint32_t crc = 0;
        std::uint32_t size = 0;  // declared uncompressed size
        // The upper 16 bits hold the Unix file mode. It is written only to the central directory,
        // not to the local header.
        std::uint32_t external = 0;
    };

    // A stored file with its true checksum and size.
    RawZip &file(const QString &name, const QByteArray &bytes)
    {
        // 0100644 is octal for a regular file that its owner can write and everyone can read.
        entries.push_back({name.toUtf8(), bytes, 0, checksum(bytes), std::uint32_t(bytes.size()), 0100644u << 16});
        return *this;
    }
    RawZip &symlink(const QString &name, const QByteArray &target)
    {
        // The target path is stored as the entry's content; the mode set afterwards is what makes
        // it a link.
        file(name, target);
        entries.back().external = 0120777u << 16;
        return *this;
    }
    // `count` zero bytes, deflated; declared as `declared` bytes (the true count unless given).
    RawZip &zeros(const QString &name, std::uint64_t count, std::int64_t declared = -1)
    {
        z_stream z{};
        // Negative window bits give bare deflate data without zlib's header and trailer, which is
        // the form that ZIP method 8 expects.
        deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        QByteArray out;
        const QByteArray chunk(1 << 16, '\0');
        std::uint32_t crc = crc32(0L, Z_NULL, 0);
        char buffer[1 << 16];
        // There is no loop condition, so a count of 0 still makes one pass and finishes the
        // stream. For 100,000 bytes the passes take 65,536 and then 34,464, the second with
        // Z_FINISH.
        for (std::uint64_t left = count;;) {
            const auto n = std::uint32_t(std::min<std::uint64_t>(left, std::uint64_t(chunk.size())));
            crc = crc32(crc, reinterpret_cast<const Bytef *>(chunk.constData()), n);
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
            z.avail_in = n;
            left -= n;
            const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
            int rc;
            // A full output buffer may mean that more is waiting, so deflate runs again until it
            // leaves room.
            do {
                z.next_out = reinterpret_cast<Bytef *>(buffer);
                z.avail_out = sizeof buffer;
                rc = deflate(&z, flush);
                out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
            } while (z.avail_out == 0);
            if (flush == Z_FINISH && rc == Z_STREAM_END)
                break;
        }
        deflateEnd(&z);
        // The checksum covers the bytes really deflated, even when `declared` gives another size.
        entries.push_back({name.toUtf8(), out, 8, crc, std::uint32_t(declared >= 0 ? declared : std::int64_t(count)), 0100644u << 16});
        return *this;
    }

    static std::uint32_t checksum(const QByteArray &bytes)
    {
        return std::uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
    }

    QByteArray bytes() const
    {
        QByteArray out, central;
        for (const Entry &e : entries) {
            // Taken before the local header is written, because the central record must point to
            // where that header starts.
            const auto offset = std::uint32_t(out.size());
            // Flag 0x800 marks the name as UTF-8. The time is 0 and the date 0x21 is 1 January
            // 1980, so equal entries give equal bytes.
            put32(out, 0x04034b50); put16(out, 20); put16(out, 0x800); put16(out, e.method); put16(out, 0); put16(out, 0x21);
            put32(out, e.crc); put32(out, std::uint32_t(e.stored.size())); put32(out, e.size);
            put16(out, std::uint16_t(e.name.size())); put16(out, 0);
            out += e.name;
            out += e.stored;
            // The 3 in the high byte names Unix as the maker, which tells readers to take the mode
            // from the external attributes.
            put32(central, 0x02014b50); put16(central, (3 << 8) | 20); put16(central, 20); put16(central, 0x800);
            put16(central, e.method); put16(central, 0); put16(central, 0x21);
            put32(central, e.crc); put32(central, std::uint32_t(e.stored.size())); put32(central, e.size);
            put16(central, std::uint16_t(e.name.size())); put16(central, 0); put16(central, 0); put16(central, 0); put16(central, 0);
            put32(central, e.external); put32(central, offset);
            central += e.name;
        }
        const auto start = std::uint32_t(out.size());
        out += central;
        put32(out, 0x06054b50); put16(out, 0); put16(out, 0);
        // The count is written twice, for this disk and in total, and has 16 bits, so it holds at
        // most 65,535.
        put16(out, std::uint16_t(entries.size())); put16(out, std::uint16_t(entries.size()));
        put32(out, std::uint32_t(central.size())); put32(out, start); put16(out, 0);
        return out;
    }

    std::vector<Entry> entries;

private:
    static void put16(QByteArray &b, std::uint16_t v) { b.append(char(v & 0xff)); b.append(char(v >> 8)); }
    // The low half goes first, as ZIP requires: 0x04034b50 comes out as 50 4b 03 04.
    static void put32(QByteArray &b, std::uint32_t v) { put16(b, std::uint16_t(v & 0xffff)); put16(b, std::uint16_t(v >> 16)); }
};

} // namespace ostrel::test
