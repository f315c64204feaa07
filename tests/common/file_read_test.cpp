// Reading a file: regular files only, refused at once otherwise, and a size cap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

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
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink(fifo, dir.path() / "link");
    EXPECT_EQ(read_error(fifo), "Is a FIFO, not a regular file: " + path_to_utf8(fifo));
    EXPECT_EQ(read_error(dir.path() / "link"),
              "Is a FIFO, not a regular file: " + path_to_utf8(dir.path() / "link"));
    EXPECT_EQ(read_error("/dev/zero"), "Is a device, not a regular file: /dev/zero");
    EXPECT_EQ(read_error(dir.path()),
              "Is a folder, not a regular file: " + path_to_utf8(dir.path()));
    EXPECT_EQ(read_error(dir.path() / "none"),
              "No such file or directory: " + path_to_utf8(dir.path() / "none"));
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
