/*
 * Reads members out of a zip archive held in memory. The constructor searches backwards for the
 * end record, follows it to the central directory and keeps one entry per member. read looks a
 * name up there, goes through the local header to the data, unpacks it and compares the checksum.
 * The archive keeps only a view of the caller's bytes, which must outlive it.
 */
#include "trainer/notation/zip_archive.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

namespace tarvelo::notation {

namespace {

constexpr std::uint32_t END_OF_DIRECTORY = 0x06054b50;
constexpr std::uint32_t DIRECTORY_ENTRY = 0x02014b50;
constexpr std::uint32_t LOCAL_HEADER = 0x04034b50;
constexpr std::size_t END_SIZE = 22;
constexpr std::size_t ENTRY_SIZE = 46;
constexpr std::size_t LOCAL_SIZE = 30;
constexpr std::size_t MAX_COMMENT = 0xFFFF;
constexpr std::uint16_t STORED = 0;
constexpr std::uint16_t DEFLATED = 8;
// A bit in an entry's flags, not a compression method.
constexpr std::uint16_t ENCRYPTED = 1;

// Zip numbers are little-endian. Neither this nor u32 checks the range, so callers must know the
// bytes are there, from slice or from a size check.
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    // Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would not fit.
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The bytes [at, at + n) of the archive, or a ZipError naming what they were to hold.
std::span<const std::uint8_t> slice(std::span<const std::uint8_t> b, std::size_t at, std::size_t n,
                                    const char* what) {
    // Compares n with what is left instead of forming at + n, which could wrap. With 100 bytes, at
    // 90 and n 20, 20 > 10 throws.
    if (at > b.size() || n > b.size() - at) {
        throw ZipError(std::string("the archive is damaged: its ") + what +
                       " lies outside the file");
    }
    return b.subspan(at, n);
}

std::vector<std::uint8_t> inflate_raw(std::span<const std::uint8_t> in, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    z_stream z{};
    // Negative window bits select raw deflate, since zip members carry no zlib header or trailer.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        throw ZipError("the archive cannot be unpacked (zlib could not start)");
    }
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int status = inflate(&z, Z_FINISH);
    // A stream that still has output when the declared size is reached is larger than it says.
    if (status == Z_BUF_ERROR && z.avail_out == 0) {
        // One spare byte lets zlib reach the end marker of a stream that exactly fills the buffer;
        // if the byte gets used, the stream is too long.
        std::uint8_t probe = 0;
        z.next_out = &probe;
        z.avail_out = 1;
        status = inflate(&z, Z_FINISH);
        if (z.avail_out == 0) {
            status = Z_DATA_ERROR;
        }
    }
    const bool whole = status == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    if (!whole) {
        throw ZipError("the archive is damaged: a member does not unpack to its stated size");
    }
    return out;
}

} // namespace

bool looks_like_zip(std::span<const std::uint8_t> bytes) {
    // The size comes first because u32 reads four bytes unchecked. An empty archive, which holds
    // only an end record, gives false.
    return bytes.size() >= 4 && u32(bytes, 0) == LOCAL_HEADER;
}

ZipArchive::ZipArchive(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
    if (bytes.size() < END_SIZE) {
        throw ZipError("the file is too short to be a zip archive");
    }
    // The end record sits in the last 22 bytes plus at most a comment's length.
    std::size_t end = bytes.size() - END_SIZE;
    // A 100000-byte file is searched from 99978 down to 34443. Testing for lowest before each step
    // back keeps end from wrapping below 0.
    const std::size_t lowest = end > MAX_COMMENT ? end - MAX_COMMENT : 0;
    while (u32(bytes, end) != END_OF_DIRECTORY) {
        if (end == lowest) {
            throw ZipError("no zip archive: its directory is missing");
        }
        --end;
    }
    const std::uint16_t count = u16(bytes, end + 10);
    const std::uint32_t dir_size = u32(bytes, end + 12);
    const std::uint32_t dir_offset = u32(bytes, end + 16);
    // These all-ones values mark fields whose real values stand in ZIP64 records.
    if (count == 0xFFFF || dir_offset == 0xFFFFFFFF) {
        throw ZipError("the archive is a ZIP64 archive, which is not read");
    }
    const auto dir = slice(bytes, dir_offset, dir_size, "directory");
    std::size_t at = 0;
    entries_.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        // Sliced from the directory rather than the file, so an entry may not run past the
        // directory's stated size.
        const auto head = slice(dir, at, ENTRY_SIZE, "directory");
        if (u32(head, 0) != DIRECTORY_ENTRY) {
            throw ZipError("the archive is damaged: its directory is broken");
        }
        Entry e;
        e.flags = u16(head, 8);
        e.method = u16(head, 10);
        e.crc = u32(head, 16);
        e.compressed = u32(head, 20);
        e.size = u32(head, 24);
        const std::uint16_t name_len = u16(head, 28);
        // With a 9-byte name, no extra field and a 4-byte comment, rest is 13 and the next entry
        // starts 59 bytes on.
        const std::size_t rest = static_cast<std::size_t>(name_len) + u16(head, 30) + u16(head, 32);
        e.local_offset = u32(head, 42);
        // The name, then the extra field and the comment.
        const auto tail = slice(dir, at + ENTRY_SIZE, rest, "directory");
        e.name.assign(tail.begin(), tail.begin() + name_len);
        at += ENTRY_SIZE + rest;
        entries_.push_back(std::move(e));
    }
}

std::vector<std::string> ZipArchive::names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) {
        out.push_back(e.name);
    }
    return out;
}

// Names must match exactly; of entries with the same name, the first in the directory wins. The
// pointer refers into entries_.
const ZipArchive::Entry* ZipArchive::find(std::string_view name) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& e) { return e.name == name; });
    return it == entries_.end() ? nullptr : &*it;
}

bool ZipArchive::contains(std::string_view name) const {
    return find(name) != nullptr;
}

std::vector<std::uint8_t> ZipArchive::read(std::string_view name, std::size_t max_bytes) const {
    const Entry* e = find(name);
    if (e == nullptr) {
        throw ZipError("the archive holds no " + std::string(name));
    }
    if ((e->flags & ENCRYPTED) != 0) {
        throw ZipError(e->name + " in the archive is encrypted");
    }
    // Refused on the stated size, before a buffer is allocated for it. The second bound is there
    // because zlib counts in uInt.
    if (e->size > max_bytes || e->size > std::numeric_limits<uInt>::max()) {
        throw ZipError(e->name + " in the archive is too large to read (" +
                       std::to_string(e->size / (1024 * 1024)) + " MB unpacked)");
    }
    const auto local = slice(bytes_, e->local_offset, LOCAL_SIZE, "member header");
    if (u32(local, 0) != LOCAL_HEADER) {
        throw ZipError("the archive is damaged: " + e->name + " is not where its directory says");
    }
    // The name and extra field lengths are read again from the local header, as they may differ
    // from the directory's. The sizes and checksum are the directory's.
    const std::size_t data_at = std::size_t{e->local_offset} + LOCAL_SIZE + u16(local, 26) +
                                u16(local, 28);
    const auto data = slice(bytes_, data_at, e->compressed, "member data");
    std::vector<std::uint8_t> out;
    if (e->method == STORED) {
        if (e->compressed != e->size) {
            throw ZipError("the archive is damaged: a stored member's sizes differ");
        }
        out.assign(data.begin(), data.end());
    } else if (e->method == DEFLATED) {
        out = inflate_raw(data, e->size);
    } else {
        throw ZipError(e->name + " in the archive is packed in a way that is not read (method " +
                       std::to_string(e->method) + ")");
    }
    // The checksum covers the unpacked bytes, so both methods share this check.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data(), static_cast<uInt>(out.size()));
    if (crc != e->crc) {
        throw ZipError("the archive is damaged: " + e->name + " fails its checksum");
    }
    return out;
}

} // namespace tarvelo::notation
