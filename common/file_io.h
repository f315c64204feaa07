#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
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

// A file is larger than its reader accepts; the caller words the text for its kind of file.
class FileTooLarge : public FileError {
  public:
    FileTooLarge(const std::string& what, std::uintmax_t size) : FileError(what), size_(size) {}
    std::uintmax_t size() const { return size_; }

  private:
    std::uintmax_t size_;
};

inline constexpr std::uintmax_t NO_SIZE_LIMIT = std::numeric_limits<std::uintmax_t>::max();

// Reads a whole regular file. A folder, FIFO, device or socket is refused at once (it is
// looked at before it is opened, and opened so that it cannot block); a file of more than
// max_bytes gives FileTooLarge. Every failure is a FileError.
std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path,
                                          std::uintmax_t max_bytes = NO_SIZE_LIMIT);

// Makes the bytes the whole content of the file the path leads to, so that a crash, a kill or
// a full disk leaves either the old or the new content, never a part:
// - a symbolic link is followed, and the file it leads to is written (the link stays a link);
// - an existing file keeps its permissions (and, where the system allows, its owner);
// - anything that is not a regular file (a folder, FIFO, device) is refused and left untouched;
// - the new content goes to temp_file_for(path) first, which is then renamed over the file; a
//   later save reuses or removes a temporary file that a killed save left behind;
// - where no temporary file can be made beside the file (a read-only folder) but the file
//   itself is writable, it is written in place (truncated, written, flushed to disk); only
//   then can a crash during the save leave a part.
// Every failure is a FileError with a text meant for the user; a failed save leaves the old
// content and no temporary file behind.
void write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void write_file_bytes(const std::filesystem::path& path, std::string_view text);

// The temporary file a save of the path uses: "<name>.tmp" beside the file the path leads to.
std::filesystem::path temp_file_for(const std::filesystem::path& path);

// Removes what killed saves of the path left behind: its temporary file (unless a save is
// writing it right now) and the "<name>.tmp-<n>-<n>" files of earlier versions. Nothing else
// is touched; failures are ignored.
void remove_stray_temp_files(const std::filesystem::path& path) noexcept;

// The system's own text for an error code of its file calls (errno on POSIX systems,
// GetLastError() on Windows), in UTF-8, without a final full stop or line break: the reason
// that a FileError puts before the path.
std::string system_error_text(int code);

// Where a damaged file is kept aside without covering one kept before: the first of
// "<name>.bad", "<name>.bad-2", "<name>.bad-3", ... at which nothing stands, neither under the
// name itself nor under the name with any of the suffixes (a database's "-wal" log, say).
std::filesystem::path free_bad_name(const std::filesystem::path& path,
                                    std::span<const std::string_view> suffixes = {});

// Renames the damaged file at path to free_bad_name(path) and returns that name; an empty
// path where nothing stands at path (any more). Throws FileError where it is there but cannot
// be renamed.
std::filesystem::path keep_aside(const std::filesystem::path& path);

// Paths as UTF-8 text and back, the same on every platform.
std::string path_to_utf8(const std::filesystem::path& path);
std::filesystem::path path_from_utf8(std::string_view text);

} // namespace tarvelo
