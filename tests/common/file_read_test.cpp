// Reading a file: regular files only, refused at once otherwise, and a size cap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "common/file_io.h"
#include "tests/support/temp_dir.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

std::string read_error(const fs::path& path, std::uintmax_t max_bytes = NO_SIZE_LIMIT) {
    try {
        read_file_bytes(path, max_bytes);
    } catch (const FileError& e) {
        return e.what();
    }
    return "";
}

// A FIFO without a writer would block a plain open for ever; a device may never end.
TEST(ReadFileBytes, RefusesWhatIsNoRegularFileAtOnce) {
    testing::TempDir dir;
    struct Case {
        fs::path path;
        std::string reason;
    };
    std::vector<Case> cases = {
        {dir.path(), "Is a folder, not a regular file"},
    };
#if defined(_WIN32)
    // Device names are devices in every folder, whatever their extension.
    cases.push_back({dir.path() / "NUL", "Is a device, not a regular file"});
    cases.push_back({dir.path() / "con.mid", "Is a device, not a regular file"});
    cases.push_back({dir.path() / "none", system_error_text(ERROR_FILE_NOT_FOUND)});
#else
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink(fifo, dir.path() / "link");
    cases.push_back({fifo, "Is a FIFO, not a regular file"});
    cases.push_back({dir.path() / "link", "Is a FIFO, not a regular file"});
    cases.push_back({"/dev/zero", "Is a device, not a regular file"});
    cases.push_back({dir.path() / "none", system_error_text(ENOENT)});
#endif
    for (const Case& c : cases) {
        EXPECT_EQ(read_error(c.path), c.reason + ": " + path_to_utf8(c.path));
    }
}

TEST(ReadFileBytes, AFileAboveTheLimitIsRefusedWithItsSize) {
    testing::TempDir dir;
    const fs::path file = dir.path() / "ten";
    std::ofstream(file) << "0123456789";
    EXPECT_EQ(read_file_bytes(file, 10).size(), 10U);
    try {
        read_file_bytes(file, 9);
        ADD_FAILURE() << "read past the limit";
    } catch (const FileTooLarge& e) {
        EXPECT_EQ(e.size(), 10U);
    }
    fs::resize_file(file, 5'000'000'000); // sparse: nothing is written
    EXPECT_THROW(read_file_bytes(file, 1'000'000), FileTooLarge);
}

} // namespace
} // namespace tarvelo
