/*
 * Builds ZIP archives in memory, and compressed MusicXML files on top of them. For each member the
 * local header, name and data go to the output while a matching directory entry collects in a
 * second buffer, which is appended after the last member and followed by the end record.
 */
#include "tests/notation/score_fixtures.h"

#include <zlib.h>

namespace tarvelo::testing::score {

namespace {

// Low byte first, whatever the host's byte order; bits above the sixteenth are dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::string raw_deflate(const std::string& data) {
    z_stream z{};
    // Negative window bits give a bare deflate stream without zlib's header and checksum, which is
    // the form a ZIP member holds.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound covers the worst case, so a single deflate call with Z_FINISH can complete the
    // stream.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace

std::vector<std::uint8_t> zip_of(const std::vector<ZipMember>& members, bool deflate) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> directory;
    for (const ZipMember& m : members) {
        const std::string packed = deflate ? raw_deflate(m.data) : m.data;
        // The checksum covers the unpacked data, even when the member is stored deflated.
        const auto crc = static_cast<std::uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size())));
        // Taken before the header is written, because the directory must point at the header's
        // first byte. After a stored member with a 1-byte name and 5 bytes of data, the next
        // offset is 30 + 1 + 5 = 36.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t method = deflate ? 8 : 0;
        // Both headers share most fields in the same order, so one pass fills each and adds the
        // directory's extra ones.
        for (std::vector<std::uint8_t>* head : {&out, &directory}) {
            const bool central = head == &directory;
            put32(*head, central ? 0x02014b50 : 0x04034b50);
            if (central) {
                put16(*head, 20); // made by
            }
            put16(*head, 20); // needed to extract
            put16(*head, 0);  // flags
            put16(*head, method);
            put32(*head, 0); // time and date
            put32(*head, crc);
            put32(*head, static_cast<std::uint32_t>(packed.size()));
            put32(*head, static_cast<std::uint32_t>(m.data.size()));
            put16(*head, static_cast<std::uint32_t>(m.name.size()));
            put16(*head, 0); // extra
            if (central) {
                put16(*head, 0); // comment
                put16(*head, 0); // disk
                put16(*head, 0); // internal attributes
                put32(*head, 0); // external attributes
                put32(*head, offset);
            }
            head->insert(head->end(), m.name.begin(), m.name.end());
        }
        out.insert(out.end(), packed.begin(), packed.end());
    }
    // Must be read before the directory is appended, as the end record needs its start.
    const auto dir_offset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    put32(out, 0x06054b50);
    put32(out, 0); // disks
    // The count appears twice: entries on this disk, then entries in total.
    put16(out, static_cast<std::uint32_t>(members.size()));
    put16(out, static_cast<std::uint32_t>(members.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, dir_offset);
    put16(out, 0); // comment
    return out;
}

std::vector<std::uint8_t> mxl_of(const std::string& xml) {
    const std::string container =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><container><rootfiles>"
        "<rootfile full-path=\"score/song.musicxml\" "
        "media-type=\"application/vnd.recordare.musicxml+xml\"/></rootfiles></container>";
    // The third member's name has to match the full-path in the container, which is how a reader
    // finds the score.
    return zip_of({{"mimetype", "application/vnd.recordare.musicxml"},
                   {"META-INF/container.xml", container},
                   {"score/song.musicxml", xml}});
}

} // namespace tarvelo::testing::score
