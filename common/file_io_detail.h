#pragma once

#include <filesystem>
#include <string>

// Pieces the file reader and the file writer share; not for use outside common/.
namespace tarvelo::file_detail {

// "<reason>: <path>", the path as UTF-8.
std::string describe(const std::filesystem::path& path, const std::string& reason);

// The text of a system error number (errno on every platform's C library).
std::string errno_text(int err);

// "Is a FIFO, not a regular file" and the like for what stands at a path; empty for a regular
// file and for nothing at all.
std::string not_regular_reason(std::filesystem::file_type type);

// Where a chain of symbolic links ends: the path itself when it is no link. A link whose
// target is missing leads to that missing target. Throws FileError on a loop of links.
std::filesystem::path final_link_target(const std::filesystem::path& path);

} // namespace tarvelo::file_detail
