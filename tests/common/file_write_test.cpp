// Saving a file, the same on every system: no strays, non-files refused, failures reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/file_io.h"
#include "tests/common/file_test_helpers.h"
#include "tests/support/temp_dir.h"

#if defined(_WIN32)
#include <chrono>
#include <thread>
#include <windows.h>
#endif

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::names_in;
using testing::put_text;
using testing::read_text;
using testing::TempDir;
using testing::write_error;

TEST(WriteFileBytes, RepeatedSavesLeaveOnlyTheFile) {
    TempDir dir;
    const fs::path file = dir.path() / "Tarvelo.json";
    for (int i = 0; i < 25; ++i) {
        write_file_bytes(file, std::string(static_cast<std::size_t>(i * 100), 'x'));
    }
    EXPECT_THAT(names_in(dir.path()), ElementsAre("Tarvelo.json"));
    EXPECT_EQ(read_text(file).size(), 2400U);
}

TEST(WriteFileBytes, TheNextSaveRemovesAStray) {
    TempDir dir;
    const fs::path file = dir.path() / "Tarvelo.json";
    put_text(temp_file_for(file), "{\"half"); // a killed save
    write_file_bytes(file, "one");
    EXPECT_THAT(names_in(dir.path()), ElementsAre("Tarvelo.json"));
    EXPECT_EQ(read_text(file), "one");
}

TEST(RemoveStrayTempFiles, RemovesOnlyWhatKilledSavesOfThatFileLeft) {
    TempDir dir;
    const fs::path file = dir.path() / "Tarvelo.json";
    put_text(file, "{}");
    for (const char* name :
         {"Tarvelo.json.tmp", "Tarvelo.json.tmp-123456-7", "Tarvelo.json.tmp-0-0",
          "Tarvelo.json.tmp-1", "Tarvelo.json.tmp-1-2.bak", "Tarvelo.json.tmp-x-1",
          "Other.json.tmp", "Other.json.tmp-1-2", "notes.tmp"}) {
        put_text(dir.path() / name, "x");
    }
    remove_stray_temp_files(file);
    EXPECT_THAT(names_in(dir.path()),
                ElementsAre("Other.json.tmp", "Other.json.tmp-1-2", "Tarvelo.json",
                            "Tarvelo.json.tmp-1", "Tarvelo.json.tmp-1-2.bak",
                            "Tarvelo.json.tmp-x-1", "notes.tmp"));
    EXPECT_EQ(read_text(file), "{}");
}

TEST(WriteFileBytes, AMissingFolderIsReportedWithTheSystemsReason) {
    TempDir dir;
    const fs::path file = dir.path() / "missing" / "x.mid";
#if defined(_WIN32)
    const std::string reason = system_error_text(ERROR_PATH_NOT_FOUND);
#else
    const std::string reason = system_error_text(ENOENT);
#endif
    EXPECT_EQ(write_error(file, "x"), reason + ": " + path_to_utf8(file));
    EXPECT_TRUE(names_in(dir.path()).empty());
}

#if defined(_WIN32)
// Device names stand for devices in every folder, with any extension; a save must not reach
// the device, nor its temporary name (NUL.tmp is the same device).
TEST(WriteFileBytes, RefusesDevicesAndFoldersAndLeavesThemUntouched) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder");
    struct Case {
        fs::path path;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {dir.path() / "NUL", "Is a device, not a regular file"},
        {dir.path() / "con", "Is a device, not a regular file"},
        {dir.path() / "COM1.mid", "Is a device, not a regular file"},
        {dir.path() / "folder", "Is a folder, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(path_to_utf8(c.path));
        EXPECT_EQ(write_error(c.path, "text"), std::string(c.reason) + ": " + path_to_utf8(c.path));
    }
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
    EXPECT_THAT(names_in(dir.path()), ElementsAre("folder"));
}

// Another save of the same file holds its temporary file open without sharing: the clean-up
// leaves it, and a save waits for it rather than failing at once.
TEST(RemoveStrayTempFiles, LeavesTheFileOfASaveInProgressAndASaveWaitsForIt) {
    TempDir dir;
    const fs::path file = dir.path() / "Tarvelo.json";
    put_text(temp_file_for(file), "x");
    HANDLE h = CreateFileW(temp_file_for(file).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    remove_stray_temp_files(file);
    EXPECT_TRUE(fs::exists(temp_file_for(file)));
    CloseHandle(h);
    remove_stray_temp_files(file);
    EXPECT_FALSE(fs::exists(temp_file_for(file)));

    // The other save ends a moment later.
    h = CreateFileW(temp_file_for(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::thread other([h] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        CloseHandle(h);
    });
    EXPECT_EQ(write_error(file, "mine"), "");
    other.join();
    EXPECT_EQ(read_text(file), "mine");
    EXPECT_THAT(names_in(dir.path()), ElementsAre("Tarvelo.json"));
}
#endif

} // namespace
} // namespace tarvelo
