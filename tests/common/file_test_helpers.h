#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/file_io.h"

namespace tarvelo::testing {

inline std::string read_text(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = read_file_bytes(path);
    return {bytes.begin(), bytes.end()};
}

inline void put_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The text of the FileError that writing throws; empty when it succeeds.
inline std::string write_error(const std::filesystem::path& path, const std::string& text) {
    try {
        write_file_bytes(path, text);
    } catch (const FileError& e) {
        return e.what();
    }
    return "";
}

} // namespace tarvelo::testing
