#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "common/file_io.h"
#include "common/file_io_detail.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvelo {

using file_detail::describe;

namespace {

constexpr std::string_view TEMP_SUFFIX = ".tmp";

// The temporary file a save of `target` (a link chain's end) writes before renaming it.
std::filesystem::path temp_beside(const std::filesystem::path& target) {
    std::filesystem::path tmp = target;
    tmp += TEMP_SUFFIX;
    return tmp;
}

// Earlier versions named their temporary files "<name>.tmp-<n>-<n>"; killed saves left them.
bool is_old_temp_name(const std::string& name, const std::string& target_name) {
    const std::string prefix = target_name + std::string(TEMP_SUFFIX) + "-";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    int dashes = 0;
    bool digit_before = false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (c == '-' && digit_before && dashes == 0) {
            ++dashes;
            digit_before = false;
        } else if (c >= '0' && c <= '9') {
            digit_before = true;
        } else {
            return false;
        }
    }
    return dashes == 1 && digit_before;
}

void remove_old_temp_files(const std::filesystem::path& target) {
    std::error_code ec;
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string target_name = path_to_utf8(target.filename());
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code type_ec;
        if (is_old_temp_name(path_to_utf8(it->path().filename()), target_name) &&
            it->is_regular_file(type_ec) && !it->is_symlink(type_ec)) {
            std::filesystem::remove(it->path(), type_ec);
        }
    }
}

// The file a save writes: refuses what is not a regular file. True when a file is there.
bool check_target(const std::filesystem::path& shown, const std::filesystem::path& target) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::symlink_status(target, ec);
    std::string reason = file_detail::not_regular_reason(st.type());
#if defined(_WIN32)
    if (reason.empty() && file_detail::names_device(target)) {
        reason = file_detail::not_regular_reason(std::filesystem::file_type::character);
    }
#endif
    if (!reason.empty()) {
        throw FileError(describe(shown, reason));
    }
    return st.type() == std::filesystem::file_type::regular;
}

} // namespace

std::filesystem::path temp_file_for(const std::filesystem::path& path) {
    return temp_beside(file_detail::final_link_target(path));
}

void write_file_bytes(const std::filesystem::path& path, std::string_view text) {
    write_file_bytes(path, std::span<const std::uint8_t>(
                               reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

#if defined(_WIN32)

namespace {

using file_detail::WinHandle;

std::string windows_error_text(DWORD err) {
    return system_error_text(static_cast<int>(err));
}

// Writes everything and flushes it to the disk; the error code of the first failure, or 0.
DWORD write_and_flush(HANDLE h, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) {
            return GetLastError();
        }
        done += written;
    }
    return FlushFileBuffers(h) ? 0 : GetLastError();
}

// A temporary file can't be made beside the target, but the target may still be writable.
bool temp_refused(DWORD err) {
    return err == ERROR_ACCESS_DENIED || err == ERROR_WRITE_PROTECT ||
           err == ERROR_FILENAME_EXCED_RANGE || err == ERROR_INVALID_NAME;
}

void write_in_place(const std::filesystem::path& shown, const std::filesystem::path& target,
                    std::span<const std::uint8_t> bytes, DWORD first_error) {
    WinHandle h(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.ok()) {
        throw FileError(describe(shown, windows_error_text(first_error)));
    }
    const DWORD err = write_and_flush(h.get(), bytes);
    if (err != 0) {
        throw FileError(describe(shown, windows_error_text(err)));
    }
    if (!h.close()) {
        throw FileError(describe(shown, windows_error_text(GetLastError())));
    }
}

// Opens the temporary file for this save alone; another save of the same file holds it open
// without sharing, so this waits a little for it to finish.
HANDLE open_temp(const std::filesystem::path& tmp) {
    for (int attempt = 0;; ++attempt) {
        // The reparse-point flag opens a link planted at the temporary name instead of its target.
        HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION ||
            attempt == 100) {
            return h;
        }
        Sleep(20);
    }
}

} // namespace

void write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path target = file_detail::final_link_target(path);
    const bool exists = check_target(path, target);
    const std::filesystem::path tmp = temp_beside(target);

    WinHandle h(open_temp(tmp));
    if (!h.ok()) {
        const DWORD err = GetLastError();
        if (exists && temp_refused(err)) {
            write_in_place(path, target, bytes, err);
            return;
        }
        throw FileError(describe(path, windows_error_text(err)));
    }
    DWORD err = write_and_flush(h.get(), bytes);
    if (!h.close() && err == 0) {
        err = GetLastError();
    }
    if (err != 0) {
        DeleteFileW(tmp.c_str());
        throw FileError(describe(path, windows_error_text(err)));
    }
    if (!MoveFileExW(tmp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        err = GetLastError();
        DeleteFileW(tmp.c_str());
        if (exists && temp_refused(err)) {
            write_in_place(path, target, bytes, err);
            return;
        }
        throw FileError(describe(path, windows_error_text(err)));
    }
}

namespace {

// A save in progress holds its file open without sharing, so it can't be deleted.
void discard_stray_temp(const std::filesystem::path& tmp) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(tmp, ec))) {
        DeleteFileW(tmp.c_str());
    }
}

} // namespace

#else

namespace {

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { close(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    bool close() {
        const bool closed = fd_ < 0 || ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }

  private:
    int fd_;
};

// Writes everything and flushes it to the disk; the errno of the first failure, or 0.
int write_and_sync(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// A temporary file can't be made beside the target for a reason that leaves the target itself
// possibly writable (a read-only folder, a name too long for the suffix). A full disk is not
// one of them: writing in place there could lose the old content.
bool temp_refused(int err) {
    return err == EACCES || err == EPERM || err == EROFS || err == ENAMETOOLONG || err == EISDIR ||
           err == EEXIST;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the lock a save holds on its temporary file, and checks that the file still goes by
// the temporary name (a save that held the lock before may have renamed it in the meantime).
bool lock_if_still_named(int fd, const std::filesystem::path& tmp, bool wait) {
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    struct stat open_st {};
    struct stat named_st {};
    return ::fstat(fd, &open_st) == 0 && ::lstat(tmp.c_str(), &named_st) == 0 &&
           same_file(open_st, named_st);
}

// Removes a temporary file that no save is writing: one a killed save left behind. A link,
// FIFO or other non-file planted at the temporary name is removed unopened. False when
// something that can't be removed stands there (a folder).
bool remove_stray(const std::filesystem::path& tmp, bool wait) {
    struct stat st {};
    if (::lstat(tmp.c_str(), &st) != 0) {
        return errno == ENOENT;
    }
    if (S_ISDIR(st.st_mode)) {
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        return ::unlink(tmp.c_str()) == 0 || errno == ENOENT;
    }
    Fd fd(::open(tmp.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.ok()) {
        return errno == ENOENT;
    }
    if (lock_if_still_named(fd.get(), tmp, wait)) {
        ::unlink(tmp.c_str());
    }
    return true;
}

// Creates the temporary file afresh, locked for this save. Never writes into a file that was
// there before and never follows a link at the temporary name. On failure errno says why.
Fd open_temp(const std::filesystem::path& tmp, mode_t mode) {
    constexpr int ATTEMPTS = 16;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.ok()) {
            if (lock_if_still_named(fd.get(), tmp, true)) {
                return fd;
            }
            continue; // removed as a stray before it was locked: start again
        }
        if (errno != EEXIST) {
            return Fd();
        }
        // A stray from a killed save, or the file of a save running now: wait for that one.
        if (!remove_stray(tmp, true)) {
            errno = EEXIST;
            return Fd();
        }
    }
    errno = EBUSY;
    return Fd();
}

void write_in_place(const std::filesystem::path& shown, const std::filesystem::path& target,
                    std::span<const std::uint8_t> bytes, int first_error) {
    Fd fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw FileError(describe(shown, system_error_text(first_error)));
    }
    int err = ::ftruncate(fd.get(), 0) == 0 ? 0 : errno;
    if (err == 0) {
        err = write_and_sync(fd.get(), bytes);
    }
    if (!fd.close() && err == 0) {
        err = errno;
    }
    if (err != 0) {
        throw FileError(describe(shown, system_error_text(err)));
    }
}

} // namespace

void write_file_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    const std::filesystem::path target = file_detail::final_link_target(path);
    const bool exists = check_target(path, target);
    struct stat old {};
    if (exists && ::stat(target.c_str(), &old) != 0) {
        throw FileError(describe(path, system_error_text(errno)));
    }
    const std::filesystem::path tmp = temp_beside(target);

    // A new file gets the usual permissions (the process's umask applies); the content of an
    // existing one is no more readable while it is written than it was before.
    Fd fd = open_temp(tmp, exists ? S_IRUSR | S_IWUSR : 0666);
    if (!fd.ok()) {
        const int err = errno;
        if (exists && temp_refused(err)) {
            write_in_place(path, target, bytes, err);
            return;
        }
        throw FileError(describe(path, system_error_text(err)));
    }
    int err = write_and_sync(fd.get(), bytes);
    if (err == 0 && exists) {
        // Owner first: changing it may clear the set-id bits that the mode then restores. Only
        // a privileged process can give the file away; for others the owner is theirs anyway.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(fd.get(), old.st_uid, old.st_gid);
        }
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0) {
            err = errno;
        }
    }
    if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        if (exists && temp_refused(err)) {
            write_in_place(path, target, bytes, err);
            return;
        }
    } else if (err != 0) {
        ::unlink(tmp.c_str());
    }
    // Closing releases the lock, after the rename, so that a waiting save sees the new name.
    if (err != 0) {
        throw FileError(describe(path, system_error_text(err)));
    }
}

namespace {

void discard_stray_temp(const std::filesystem::path& tmp) {
    remove_stray(tmp, false);
}

} // namespace

#endif

void remove_stray_temp_files(const std::filesystem::path& path) noexcept {
    try {
        const std::filesystem::path target = file_detail::final_link_target(path);
        discard_stray_temp(temp_beside(target));
        remove_old_temp_files(target);
    } catch (...) {
    }
}

} // namespace tarvelo
