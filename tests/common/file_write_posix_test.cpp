// Saving a file where POSIX systems differ: links followed, permissions kept, FIFOs and devices
// refused, locks, a read-only folder, full disks and kills survived.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/file_io.h"
#include "tests/common/file_test_helpers.h"
#include "tests/support/temp_dir.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::names_in;
using testing::put_text;
using testing::read_text;
using testing::TempDir;
using testing::write_error;

mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

ino_t inode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

// Runs fn in a child process whose file permissions are enforced: where the tests run as
// root, the child becomes the unprivileged user "nobody", and the folder is given to it
// first. Returns what fn returns (the text of a failure, empty on success).
std::string run_unprivileged(const fs::path& folder, const std::function<std::string()>& fn) {
    constexpr uid_t NOBODY = 65534;
    if (::geteuid() == 0) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            EXPECT_EQ(::lchown(entry.path().c_str(), NOBODY, NOBODY), 0);
        }
        EXPECT_EQ(::chown(folder.c_str(), NOBODY, NOBODY), 0);
    }
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        if (::geteuid() == 0 && (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) {
            ::_exit(2);
        }
        const std::string text = fn();
        const bool sent =
            ::write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) {
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return text;
}

TEST(WriteFileBytes, WritesThroughLinksToTheirTarget) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir)> make_link; // makes dir/link
        fs::path target;                                    // relative to dir
    };
    const std::vector<Case> cases = {
        {"relative link", [](const fs::path& d) { fs::create_symlink("real.json", d / "link"); },
         "real.json"},
        {"absolute link to a relative link",
         [](const fs::path& d) {
             fs::create_directory(d / "sub");
             fs::create_symlink("../real.json", d / "sub" / "hop");
             fs::create_symlink(d / "sub" / "hop", d / "link");
         },
         "real.json"},
        {"link to a missing file",
         [](const fs::path& d) { fs::create_symlink("new.json", d / "link"); }, "new.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        put_text(dir.path() / "real.json", "old");
        c.make_link(dir.path());
        write_file_bytes(dir.path() / "link", "new content");
        EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
        EXPECT_EQ(read_text(dir.path() / c.target), "new content");
        EXPECT_FALSE(fs::exists(dir.path() / "link.tmp"));
        EXPECT_FALSE(fs::exists(temp_file_for(dir.path() / c.target)));
    }
}

TEST(WriteFileBytes, KeepsTheModeOfAnExistingFileAndGivesNewFilesTheUsualOne) {
    TempDir dir;
    const fs::path file = dir.path() / "Tarvelo.json";
    for (mode_t mode : {0600, 0640, 0755}) {
        put_text(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        write_file_bytes(file, "new");
        EXPECT_EQ(mode_of(file), mode);
        EXPECT_EQ(read_text(file), "new");
    }
    const mode_t old_mask = ::umask(027);
    write_file_bytes(dir.path() / "fresh.mid", "x");
    ::umask(old_mask);
    EXPECT_EQ(mode_of(dir.path() / "fresh.mid"), 0640);
}

TEST(WriteFileBytes, RefusesWhatIsNoRegularFileAndLeavesItUntouched) {
    TempDir dir;
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directory(dir.path() / "folder");
    fs::create_symlink(fifo, dir.path() / "link-to-pipe");
    fs::create_symlink("/dev/null", dir.path() / "link-to-null");
    struct Case {
        fs::path path;
        const char* reason;
        fs::file_type type_after; // of the path the link leads to
    };
    const std::vector<Case> cases = {
        {"/dev/null", "Is a device, not a regular file: /dev/null", fs::file_type::character},
        {fifo, "Is a FIFO, not a regular file", fs::file_type::fifo},
        {dir.path() / "folder", "Is a folder, not a regular file", fs::file_type::directory},
        {dir.path() / "link-to-pipe", "Is a FIFO, not a regular file", fs::file_type::fifo},
        {dir.path() / "link-to-null", "Is a device, not a regular file", fs::file_type::character},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string error = write_error(c.path, "text");
        EXPECT_THAT(error, HasSubstr(c.reason));
        EXPECT_THAT(error, HasSubstr(path_to_utf8(c.path)));
        EXPECT_EQ(fs::status(c.path).type(), c.type_after);
    }
    EXPECT_FALSE(fs::exists("/dev/null.tmp"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
    EXPECT_THAT(names_in(dir.path()),
                ElementsAre("folder", "link-to-null", "link-to-pipe", "pipe"));
}

TEST(WriteFileBytes, TheNextSaveNeverFollowsALinkPlantedAtTheTemporaryName) {
    TempDir dir;
    const fs::path file = dir.path() / "Tarvelo.json";
    put_text(dir.path() / "victim", "keep me");
    fs::create_symlink(dir.path() / "victim", temp_file_for(file));
    write_file_bytes(file, "two");
    EXPECT_EQ(read_text(dir.path() / "victim"), "keep me");
    EXPECT_EQ(read_text(file), "two");
    EXPECT_THAT(names_in(dir.path()), ElementsAre("Tarvelo.json", "victim"));
}

TEST(RemoveStrayTempFiles, LeavesTheFileOfASaveInProgress) {
    TempDir dir;
    const fs::path file = dir.path() / "Tarvelo.json";
    // A save in progress (another instance of the program) holds its file locked.
    put_text(temp_file_for(file), "x");
    const int fd = ::open(temp_file_for(file).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    remove_stray_temp_files(file);
    EXPECT_TRUE(fs::exists(temp_file_for(file)));
    ::close(fd);
    remove_stray_temp_files(file);
    EXPECT_FALSE(fs::exists(temp_file_for(file)));
}

TEST(WriteFileBytes, AReadOnlyFolderWithAWritableFileIsWrittenInPlace) {
    TempDir dir;
    const fs::path folder = dir.path() / "app";
    fs::create_directory(folder);
    const fs::path file = folder / "Tarvelo.json";
    put_text(file, "old and longer");
    ::chmod(file.c_str(), 0640);
    const ino_t inode = inode_of(file);
    const std::string error = run_unprivileged(folder, [&] {
        ::chmod(folder.c_str(), 0555);
        return write_error(file, "new");
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(read_text(file), "new");
    EXPECT_EQ(inode_of(file), inode);
    EXPECT_EQ(mode_of(file), 0640);
    EXPECT_THAT(names_in(folder), ElementsAre("Tarvelo.json"));
}

TEST(WriteFileBytes, FailuresAreReportedAndLeaveTheOldContent) {
    TempDir dir;
    const fs::path folder = dir.path() / "app";
    fs::create_directory(folder);
    put_text(folder / "locked.json", "locked");
    ::chmod((folder / "locked.json").c_str(), 0444);
    const std::string errors = run_unprivileged(folder, [&] {
        ::chmod(folder.c_str(), 0555);
        return write_error(folder / "new.json", "x") + "\n" +
               write_error(folder / "locked.json", "x");
    });
    EXPECT_EQ(errors, "Permission denied: " + path_to_utf8(folder / "new.json") + "\n" +
                          "Permission denied: " + path_to_utf8(folder / "locked.json"));
    EXPECT_EQ(read_text(folder / "locked.json"), "locked");
    ::chmod(folder.c_str(), 0755);

    // A write that fails midway (here the file size limit; a full disk is the same).
    const fs::path file = dir.path() / "Tarvelo.json";
    put_text(file, "{\"tempo\": 90}");
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit limit = old_limit;
    limit.rlim_cur = 8;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string error = write_error(file, "{\"tempo\": 120, \"more\": true}");
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(error, "File too large: " + path_to_utf8(file));
    EXPECT_EQ(read_text(file), "{\"tempo\": 90}");
    EXPECT_THAT(names_in(dir.path()), ElementsAre("Tarvelo.json", "app"));
}

// A child saves two contents in turn and is killed at a random moment, again and again: the
// file always holds one of them whole, and the clean-up at the next start leaves no stray.
TEST(WriteFileBytes, AKillAtAnyMomentLeavesTheFileWhole) {
    TempDir dir;
    const fs::path file = dir.path() / "Tarvelo.json";
    const std::string a(300'000, 'a');
    const std::string b(200'000, 'b');
    write_file_bytes(file, a);
    std::mt19937 rng(12);
    int strays = 0;
    for (int round = 0; round < 40; ++round) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0;; ++i) {
                write_file_bytes(file, i % 2 == 0 ? b : a);
            }
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 20'000)(rng));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::string content = read_text(file);
        ASSERT_TRUE(content == a || content == b) << "round " << round << ": " << content.size();
        strays += fs::exists(temp_file_for(file)) ? 1 : 0;
        remove_stray_temp_files(file);
        ASSERT_THAT(names_in(dir.path()), ElementsAre("Tarvelo.json"));
    }
    RecordProperty("rounds_with_a_stray", strays);
}

} // namespace
} // namespace tarvelo
