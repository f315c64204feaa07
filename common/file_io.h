#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

// A file could not be read or written; what() carries the system's reason and the path.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a whole file.
std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);

// Writes the bytes to a temporary file beside the target, flushes it and renames it over the
// target, so that a crash, a full disk or a failed write never leaves a partial or truncated
// target behind. On failure the temporary file is removed and FileError is thrown.
void write_file_atomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void write_file_atomically(const std::filesystem::path& path, std::string_view text);

// Paths as UTF-8 text and back, the same on every platform.
std::string path_to_utf8(const std::filesystem::path& path);
std::filesystem::path path_from_utf8(std::string_view text);

} // namespace tarvelo
