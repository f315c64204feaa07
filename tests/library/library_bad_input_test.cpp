// Songs that cannot be read keep a row with their reason and the scan goes on; an index file
// that cannot be used is moved aside and built anew.

#include <filesystem>
#include <fstream>
#include <functional>
#include <chrono>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <SQLiteCpp/SQLiteCpp.h>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/library/library_fixture.h"
#include "tests/support/temp_dir.h"
#include "trainer/library/library_db.h"
#include "trainer/library/library_scan.h"

namespace tarvelo::library {
namespace {

namespace fs = std::filesystem;
using testing::by_key;
using testing::TempDir;
using testing::write_chart_song;
using testing::write_midi_song;
using testing::write_text;

// Feeds the library bad songs and bad index files and checks that it copes. Two tables hold
// functions that make the damage; their tests run each one in a fresh temp folder beside good
// songs, let a LibraryScanner fill a LibraryDb, and look at the rows and the console lines. A
// third test, left out on Windows, kills a scanning child process and opens the index it left
// behind. Running as root matters because file modes do not stop root, so cases that rely on them
// are skipped then.
bool running_as_root() {
#if defined(_WIN32)
    return false;
#else
    return geteuid() == 0;
#endif
}

struct BadCase {
    const char* name;
    // Makes the bad entry inside the song folder and returns its key.
    std::function<std::string(const fs::path& songs)> make;
    const char* kind;
    const char* reason; // a part of the row's reason
    bool needs_permissions = false; // root reads whatever its modes say
};

const BadCase BAD_CASES[] = {
    {"binary junk named notes.chart",
     [](const fs::path& songs) {
         // The fixed seed gives the same junk on every run, so a failure can be repeated.
         std::mt19937 random(7);
         std::string junk(4096, '\0');
         for (char& c : junk) {
             c = static_cast<char>(random());
         }
         write_text(songs / "Junk" / "notes.chart", junk);
         return std::string("Junk");
     },
     KIND_CHART_FOLDER, ""},
    {"a song.ini of 10 MB",
     [](const fs::path& songs) {
         // The header is valid and the 10,485,760 semicolons after it are just ini comment text,
         // so the size is what gets this file refused.
         write_chart_song(songs / "Huge", "[song]\nname = Huge\n" + std::string(10 << 20, ';'));
         return std::string("Huge");
     },
     KIND_CHART_FOLDER, "larger than 1 MiB"},
    {"a link back to a folder above",
     [](const fs::path& songs) {
         fs::create_directories(songs / "Pack");
         // The target is relative to the link's own folder, so it leads from Pack back to songs. A
         // walk that followed it would find Pack/loop/Pack/loop and so on without end.
         fs::create_directory_symlink("..", songs / "Pack" / "loop");
         return std::string("Pack/loop");
     },
     KIND_FOLDER, "loop"},
    {"a file name that is not UTF-8",
     [](const fs::path& songs) {
         // The byte E9 would have to start a three-byte sequence in UTF-8, but a full stop follows
         // it. The key keeps the byte as it is.
         write_midi_song(songs / fs::path(std::string("caf\xE9.mid")));
         return std::string("caf\xE9.mid");
     },
     KIND_MIDI_FILE, "not valid UTF-8"},
    {"an unreadable song.ini",
     [](const fs::path& songs) {
         write_chart_song(songs / "Locked", "[song]\nname = Locked\n");
         // Takes the rights from song.ini alone; notes.chart beside it stays readable, so the row
         // is still a chart folder.
         fs::permissions(songs / "Locked" / "song.ini", fs::perms::none);
         return std::string("Locked");
     },
     KIND_CHART_FOLDER, "could not be read", true},
    {"a folder without permission",
     [](const fs::path& songs) {
         write_chart_song(songs / "Closed" / "Inside");
         // The folder cannot be listed, so the song Inside stays unseen and the row stands for
         // Closed itself, as a plain folder.
         fs::permissions(songs / "Closed", fs::perms::none);
         return std::string("Closed");
     },
     KIND_FOLDER, "cannot be read", true},
};

TEST(LibraryBadInput, EachBadEntryIsARowWithItsReasonAndTheScanGoesOn) {
    for (const BadCase& c : BAD_CASES) {
        SCOPED_TRACE(c.name);
#if defined(_WIN32)
        if (std::string_view(c.name).find("UTF-8") != std::string_view::npos) {
            continue; // a Windows file name is made of UTF-16 units
        }
#endif
        if (c.needs_permissions && running_as_root()) {
            std::cout << "skipped as root (modes do not stop it): " << c.name << "\n";
            continue;
        }
        TempDir dir;
        const fs::path songs = dir.path() / "songs";
        write_midi_song(songs / "a.mid");
        write_chart_song(songs / "z good");
        const std::string key = c.make(songs);

        LibraryDb db(dir.path() / "library.sqlite", {});
        LibraryScanner scanner(2);
        scanner.refresh(db, songs);
        // Taken before the permissions are put back, so the rows show what the scan met.
        const std::map<std::string, SongRecord> rows = by_key(db.rows());
        // From here on the owner gets access again, so that the temp folder can be deleted.
        fs::permissions(songs, fs::perms::owner_all, fs::perm_options::add);
        for (const auto& entry : fs::recursive_directory_iterator(
                 songs, fs::directory_options::skip_permission_denied)) {
            std::error_code ec;
            // Passing ec keeps an entry whose mode cannot be changed from throwing and ending the
            // test.
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        std::error_code ec;
        // Most cases have no folder of this name; ec takes the error then.
        fs::permissions(songs / "Closed", fs::perms::owner_all, fs::perm_options::add, ec);

        // Has to be an ASSERT: rows.at(key) below would throw if the row were absent.
        ASSERT_EQ(rows.count(key), 1u);
        EXPECT_EQ(rows.at(key).kind, c.kind);
        EXPECT_FALSE(rows.at(key).reason.empty());
        EXPECT_NE(rows.at(key).reason.find(c.reason), std::string::npos) << rows.at(key).reason;
        // The songs beside it are read as ever.
        EXPECT_TRUE(rows.at("a.mid").reason.empty()) << rows.at("a.mid").reason;
        EXPECT_EQ(rows.at("a.mid").notes, 4);
        EXPECT_EQ(rows.at("z good").notes, 3);
    }
}

struct Damage {
    const char* name;
    std::function<void(const fs::path& db)> make;
};

const Damage DAMAGES[] = {
    {"junk bytes", [](const fs::path& db) { write_text(db, std::string(8192, '\x5A')); }},
    {"a newer schema",
     [](const fs::path& db) {
         SQLite::Database d(db, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
         // Counts as newer only while LIBRARY_SCHEMA_VERSION is below 99.
         d.exec("CREATE TABLE songs (key TEXT); PRAGMA user_version = 99");
     }},
    {"other tables at this schema",
     [](const fs::path& db) {
         SQLite::Database d(db, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
         // The version number matches but the songs table has a single column, so a check of
         // user_version alone would accept this file.
         d.exec("CREATE TABLE songs (key TEXT); PRAGMA user_version = " +
                std::to_string(LIBRARY_SCHEMA_VERSION));
     }},
    {"a cut-off file",
     [](const fs::path& db) {
         {
             // The inner scope closes the database before the file is cut; the row makes sure that
             // something was written.
             LibraryDb good(db, {});
             SongRecord r;
             r.key = "x.mid";
             good.apply({r}, {}, {});
         }
         const auto size = fs::file_size(db);
         // Keeps the start of the file, so it still looks like SQLite. The extra 100 bytes make
         // the cut fall inside a page, not on a page boundary.
         fs::resize_file(db, size / 2 + 100);
     }},
};

TEST(LibraryBadInput, ADamagedIndexIsMovedAsideSaidAndBuiltAnew) {
    for (const Damage& d : DAMAGES) {
        SCOPED_TRACE(d.name);
        TempDir dir;
        const fs::path songs = dir.path() / "songs";
        write_midi_song(songs / "a.mid");
        const fs::path path = dir.path() / "Tarvelo-library.sqlite";
        d.make(path);
        // A file kept aside before is not covered.
        write_text(dir.path() / "Tarvelo-library.sqlite.bad", "kept");

        std::vector<std::string> console;
        LibraryDb db(path, [&](const std::string& line) { console.push_back(line); });
        // The message comes from opening the index, before any scan, and there is exactly one.
        ASSERT_EQ(console.size(), 1u);
        EXPECT_NE(console[0].find("Tarvelo-library.sqlite.bad-2"), std::string::npos)
            << console[0];
        EXPECT_TRUE(fs::exists(dir.path() / "Tarvelo-library.sqlite.bad-2"));
        LibraryScanner scanner(1);
        // The rebuilt index starts without rows, so the one song has to be read.
        EXPECT_EQ(scanner.refresh(db, songs).read, 1u);
        ASSERT_EQ(db.rows().size(), 1u);
        EXPECT_EQ(db.rows()[0].key, "a.mid");
    }
}

#if !defined(_WIN32)
// A scan killed at any moment, in the walk, the reading or the writing of the index, leaves an
// index that opens; the next refresh finds every song.
TEST(LibraryBadInput, AScanKilledAtAnyMomentLeavesAnIndexThatOpens) {
    TempDir dir;
    const fs::path songs = dir.path() / "songs";
    constexpr int SONGS = 300;
    for (int i = 0; i < SONGS; ++i) {
        write_chart_song(songs / ("Pack " + std::to_string(i / 50)) / ("Song " + std::to_string(i)),
                         "[song]\nname = Song " + std::to_string(i) + "\n");
    }
    const fs::path path = dir.path() / "Tarvelo-library.sqlite";
    // The index path is shared by all rounds. The first kills hit an index still being built,
    // perhaps not yet created; later ones tend to hit the rewriting of rows that are already
    // there.
    for (const int after_ms : {0, 3, 10, 25, 60, 120}) {
        SCOPED_TRACE(after_ms);
        // The parent's database and scanner of the round before are already destroyed here. That
        // matters, as a SQLite connection must not be carried across a fork and threads do not
        // survive one in the child.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Builds the index and then writes every row again and again until killed.
            try {
                LibraryDb db(path, {});
                LibraryScanner(2).refresh(db, songs);
                for (;;) {
                    db.apply(db.rows(), {}, {});
                }
            } catch (...) {
            }
            // Leaves without returning from the test body. Otherwise the child would go on as a
            // second test run, and its copy of dir would be destroyed along with the parent's
            // files.
            _exit(1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that it no longer writes to the index or holds
        // its locks when the parent opens it.
        waitpid(child, &status, 0);
        // False if the child came to _exit, which means that an exception ended its loop before
        // the kill.
        EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";

        std::vector<std::string> console;
        LibraryDb db(path, [&](const std::string& line) { console.push_back(line); });
        // A file the kill left damaged would be kept aside and said; none is left so.
        EXPECT_TRUE(console.empty()) << console.front();
        LibraryScanner(2).refresh(db, songs);
        EXPECT_EQ(db.rows().size(), static_cast<std::size_t>(SONGS));
    }
}
#endif

} // namespace
} // namespace tarvelo::library
