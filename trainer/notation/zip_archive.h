#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::notation {

// An archive that cannot be read; what() says why, for the user.
class ZipError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The files of a zip archive held in memory, found through its central directory. Only what a
// compressed score needs: stored and deflated members, no encryption, no ZIP64. Every offset
// and size is checked against the bytes before it is used, so that a damaged or hostile
// archive ends in a ZipError, never in a read outside the span.
class ZipArchive {
  public:
    // Throws ZipError where no central directory can be found in the bytes.
    explicit ZipArchive(std::span<const std::uint8_t> bytes);

    std::vector<std::string> names() const;
    bool contains(std::string_view name) const;

    // The member's contents. A member that would inflate beyond `max_bytes`, whose data lies
    // outside the archive, whose compression is unknown or whose checksum is wrong throws
    // ZipError; so does a name that is not in the archive.
    std::vector<std::uint8_t> read(std::string_view name, std::size_t max_bytes) const;

  private:
    struct Entry {
        std::string name;
        std::uint16_t method = 0;
        std::uint16_t flags = 0;
        std::uint32_t crc = 0;
        std::uint32_t compressed = 0;
        std::uint32_t size = 0;
        std::uint32_t local_offset = 0;
    };
    const Entry* find(std::string_view name) const;

    std::span<const std::uint8_t> bytes_;
    std::vector<Entry> entries_;
};

// Whether the bytes begin as a zip archive does.
bool looks_like_zip(std::span<const std::uint8_t> bytes);

} // namespace tarvelo::notation
