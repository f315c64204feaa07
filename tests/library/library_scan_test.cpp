// The song index: the walk through nested packs, what a row holds, and what a rescan reads.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <thread>

#include <gtest/gtest.h>

#include "tests/library/library_fixture.h"
#include "tests/support/temp_dir.h"
#include "trainer/library/library_db.h"
#include "trainer/library/library_scan.h"
#include "trainer/library/library_walk.h"

namespace tarvelo::library {
namespace {

namespace fs = std::filesystem;
using testing::by_key;
using testing::TempDir;
using testing::write_chart_song;
using testing::write_midi_song;
using testing::write_text;

// Checks what a scan finds, stores and reads again. The fixture joins a temp folder, an index and
// a scanner: refresh() walks songs() and brings the index up to date, rows() reads the result back
// by key. Index and scanner last for the whole test, so a second refresh() is a rescan, and
// scanner.reads() adds up over all of them while a ScanReport covers one. The last test works
// without the fixture and compares the plain walk on different numbers of threads.
class LibraryScan : public ::testing::Test {
  protected:
    fs::path songs() const { return dir.path() / "songs"; }
    ScanReport refresh() { return scanner.refresh(db, songs()); }
    std::map<std::string, SongRecord> rows() { return by_key(db.rows()); }

    // dir and console have to stay above db, which takes its path from the one and reports into
    // the other. The index lies in config, outside the folder that is walked.
    TempDir dir;
    std::vector<std::string> console;
    LibraryDb db{dir.path() / "config" / "Tarvelo-library.sqlite",
                 [this](const std::string& line) { console.push_back(line); }};
    LibraryScanner scanner{3};
};

TEST_F(LibraryScan, FindsSongsOfNestedPacksAndReadsTheirFields) {
    write_midi_song(songs() / "Top.mid", 4);
    write_midi_song(songs() / "Pack" / "Setlist" / "Deep.MID", 6);
    // Differs from Deep.MID in letter case, in the name as well as the extension, and still
    // belongs to it.
    write_text(songs() / "Pack" / "Setlist" / "deep.OGG", "");
    write_text(songs() / "Pack" / "Setlist" / "Deep.drums.ogg", "");
    write_text(songs() / "Top extra.ogg", ""); // no audio of Top.mid
    write_chart_song(songs() / "Pack" / "Setlist" / "Song One",
                     "[song]\nname = One\nartist = Ann\nalbum = First\ngenre = Rock\n"
                     "year = 1999\ncharter = Bo\npro_drums = True\n");
    write_text(songs() / "Pack" / "Setlist" / "Song One" / "song.ogg", "");
    write_text(songs() / "Pack" / "Setlist" / "Song One" / "drums.ogg", "");
    // A folder inside a chart folder is no song of its own.
    write_chart_song(songs() / "Pack" / "Setlist" / "Song One" / "extra");
    write_chart_song(songs() / "Pack" / "Bare");
    write_text(songs() / "Pack" / "readme.txt", "not a song");
    // The Expert part is left empty here, and B 90000 is a tempo in thousandths of a beat per
    // minute, so 90 bpm.
    write_text(songs() / "Pack" / "Hard only" / "notes.chart",
               testing::chart_text("", "0 = B 90000\n",
                                   "[HardDrums]\n{\n0 = N 0 0\n96 = N 2 0\n}\n"
                                   "[EasyDrums]\n{\n0 = N 0 0\n}\n"));
    write_text(songs() / "Pack" / "No hard" / "notes.chart",
               testing::chart_text("0 = N 0 0\n", "0 = B 120000\n",
                                   "[MediumDrums]\n{\n0 = N 0 0\n}\n"
                                   "[EasyDrums]\n{\n0 = N 0 0\n}\n"));

    // A link to a folder elsewhere is walked; one into the song folder is not walked twice.
    write_midi_song(dir.path() / "elsewhere" / "far.mid");
    fs::create_directory_symlink(dir.path() / "elsewhere", songs() / "Linked");
    fs::create_directory_symlink(songs() / "Pack", songs() / "Alias");

    const ScanReport report = refresh();
    // Two songs in Setlist, three chart folders in Pack, Top.mid, the linked far.mid and the row
    // for Alias make eight. Alias has no song to read, hence seven reads.
    EXPECT_EQ(report.songs, 8u);
    EXPECT_EQ(report.read, 7u);
    const auto r = rows();
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r.at("Linked/far.mid").notes, 4);
    EXPECT_EQ(r.at("Alias").kind, KIND_FOLDER);
    EXPECT_NE(r.at("Alias").reason.find("walked where it lies"), std::string::npos);

    const SongRecord& top = r.at("Top.mid");
    EXPECT_EQ(top.kind, KIND_MIDI_FILE);
    EXPECT_EQ(top.title, "Top");
    EXPECT_EQ(top.charter, "Groove by Ann"); // the track's name
    EXPECT_EQ(top.chart_type, "General MIDI");
    EXPECT_EQ(top.notes, 4);
    // The fixture alternates notes 36 and 38, so four notes are two kicks and two snares.
    EXPECT_EQ(top.lane_notes, (std::map<std::string, int>{{"Kick", 2}, {"Snare", 2}}));
    EXPECT_DOUBLE_EQ(top.tempo_first, 120.0);
    EXPECT_DOUBLE_EQ(top.tempo_min, 120.0);
    // From the middle note on a quarter lasts 400000 microseconds: 60000000 / 400000 = 150.
    EXPECT_DOUBLE_EQ(top.tempo_max, 150.0);
    // The velocities run from 80 to 83; they are not all the same.
    EXPECT_TRUE(top.dynamics);
    EXPECT_FALSE(top.audio);
    EXPECT_TRUE(top.reason.empty()) << top.reason;
    EXPECT_GT(top.size, 0);
    EXPECT_GT(top.date_added, 0);

    const SongRecord& deep = r.at("Pack/Setlist/Deep.MID");
    EXPECT_EQ(deep.notes, 6);
    EXPECT_TRUE(deep.audio);
    EXPECT_TRUE(deep.stems);

    const SongRecord& one = r.at("Pack/Setlist/Song One");
    EXPECT_EQ(one.kind, KIND_CHART_FOLDER);
    EXPECT_EQ(one.title, "One");
    EXPECT_EQ(one.artist, "Ann");
    EXPECT_EQ(one.album, "First");
    EXPECT_EQ(one.genre, "Rock");
    EXPECT_EQ(one.year, 1999);
    EXPECT_EQ(one.charter, "Bo");
    // Comes from pro_drums in song.ini; Pack/Bare has no such file and is four-lane.
    EXPECT_EQ(one.chart_type, "pro");
    EXPECT_EQ(one.difficulties, "Expert");
    EXPECT_EQ(one.notes, 3);
    EXPECT_DOUBLE_EQ(one.tempo_first, 120.0);
    EXPECT_TRUE(one.audio);
    EXPECT_TRUE(one.stems);

    const SongRecord& bare = r.at("Pack/Bare");
    EXPECT_EQ(bare.title, "Bare"); // the folder's name without a song.ini
    EXPECT_EQ(bare.chart_type, "four-lane");
    EXPECT_FALSE(bare.year);

    // The hardest difficulty there is gives the notes.
    const SongRecord& hard = r.at("Pack/Hard only");
    EXPECT_EQ(hard.difficulties, "Hard,Easy");
    EXPECT_EQ(hard.notes, 2);
    // 60000000 / 90 is 666666.67, which has to be stored as a whole number. 666667 gives back
    // about 89.99996 bpm, so an exact comparison would fail.
    EXPECT_NEAR(hard.tempo_first, 90.0, 0.001); // through microseconds per quarter note
    // Listed from the hardest down, with the missing Hard simply left out.
    EXPECT_EQ(r.at("Pack/No hard").difficulties, "Expert,Medium,Easy");
}

TEST_F(LibraryScan, RescanReadsOnlyWhatChangedCameOrWent) {
    write_midi_song(songs() / "a.mid", 4);
    write_midi_song(songs() / "b.mid", 4);
    write_chart_song(songs() / "Pack" / "c", "[song]\nname = C\n");
    ASSERT_EQ(refresh().read, 3u);
    // The report counts one refresh, reads() the scanner's whole life. They agree here because
    // this is the first.
    ASSERT_EQ(scanner.reads(), 3u);
    const std::int64_t added = rows().at("a.mid").date_added;

    const ScanReport same = refresh();
    EXPECT_EQ(same.read, 0u);
    EXPECT_EQ(scanner.reads(), 3u);

    // A changed song.ini is a change of its chart folder; audio coming beside a song is seen
    // without reading it.
    write_text(songs() / "Pack" / "c" / "song.ini", "[song]\nname = C two\n");
    write_text(songs() / "b.ogg", "");
    // The one read is Pack/c. The row of b.mid changes too, yet does not count as a read.
    EXPECT_EQ(refresh().read, 1u);
    EXPECT_EQ(scanner.reads(), 4u);
    EXPECT_EQ(rows().at("Pack/c").title, "C two");
    EXPECT_TRUE(rows().at("b.mid").audio);

    // The same size, another time.
    const fs::path a = songs() / "a.mid";
    // Moves the time without touching the content, so a comparison of sizes alone would miss it.
    fs::last_write_time(a, fs::last_write_time(a) + std::chrono::seconds(5));
    EXPECT_EQ(refresh().read, 1u);
    // Reading a song again must not make it look newly added.
    EXPECT_EQ(rows().at("a.mid").date_added, added);

    fs::remove(songs() / "b.mid");
    write_midi_song(songs() / "Pack" / "new.mid", 2);
    const ScanReport moved = refresh();
    EXPECT_EQ(moved.read, 1u);
    EXPECT_EQ(moved.removed, 1u);
    // Three at first, then one each for song.ini, the new time and new.mid: six.
    EXPECT_EQ(scanner.reads(), 6u);
    const auto r = rows();
    EXPECT_EQ(r.count("b.mid"), 0u);
    EXPECT_EQ(r.at("Pack/new.mid").notes, 2);
}

// A refresh asked to stop (the window closes during a long first scan) keeps what it read and
// takes nothing as removed; the next refresh reads the rest.
TEST_F(LibraryScan, AStoppedRefreshKeepsWhatItReadAndTheNextOneReadsTheRest) {
    constexpr std::size_t SONGS = 200;
    for (std::size_t i = 0; i < SONGS; ++i) {
        write_chart_song(songs() / ("Song " + std::to_string(i)));
    }
    // Fills the index first, so that the stopped refresh has rows it could wrongly drop.
    ASSERT_EQ(refresh().read, SONGS);
    for (std::size_t i = 0; i < SONGS; ++i) {
        // The folders had no song.ini before, so each of them now counts as changed.
        write_text(songs() / ("Song " + std::to_string(i)) / "song.ini", "[song]\nname = New\n");
    }
    write_midi_song(songs() / "new.mid");
    LibraryScanner stopping(2);
    std::thread run([&] { stopping.refresh(db, songs()); });
    // Nothing fixes when the stop arrives: before the refresh starts, in the middle or after its
    // end. The checks below have to hold for all three.
    stopping.stop();
    // The index is not looked at from this thread until the refresh has ended.
    run.join();
    // Whether new.mid was reached is open, so it may add one row; the 200 known songs must all
    // still be there.
    EXPECT_EQ(rows().size(), SONGS + (rows().count("new.mid") != 0 ? 1 : 0));
    EXPECT_EQ(stopping.refresh(db, songs()).read, 0u) << "a stopped scanner stays stopped";

    // Uses the fixture's scanner, which was never stopped.
    const ScanReport rest = refresh();
    EXPECT_EQ(rest.removed, 0u);
    const auto r = rows();
    ASSERT_EQ(r.size(), SONGS + 1);
    // A chart still carrying its old title would mean that the stopped refresh recorded the new
    // stamp without reading the song. The MIDI song is exempt because its title comes from its
    // file name.
    for (const auto& [key, song] : r) {
        EXPECT_TRUE(song.kind == KIND_MIDI_FILE || song.title == "New") << key;
    }
}

TEST_F(LibraryScan, SortsByAnyColumnAndRefusesOtherNames) {
    write_midi_song(songs() / "long.mid", 8);
    write_midi_song(songs() / "short.mid", 2);
    refresh();
    // Shortest first: two notes against eight.
    const auto sorted = db.rows("length");
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0].key, "short.mid");
    // A name that is not a column throws, and the count below shows that the table is untouched.
    EXPECT_THROW(db.rows("length; DROP TABLE songs"), std::invalid_argument);
    EXPECT_EQ(db.rows().size(), 2u);
}

// Folders listed side by side give the walk of one thread: the same entries in the same order,
// links, folders too deep and songs beside audio included.
TEST(LibraryWalk, ListingOnManyThreadsFindsWhatOneThreadFinds) {
    TempDir dir;
    const fs::path songs = dir.path() / "songs";
    for (int pack = 0; pack < 3; ++pack) {
        for (int song = 0; song < 7; ++song) {
            const fs::path folder =
                songs / ("Pack " + std::to_string(pack)) / ("Song " + std::to_string(song));
            // Songs 0, 2, 4 and 6 get a song.ini and song 3 gets audio, so neighbouring folders
            // differ and a mix-up between threads would show.
            write_chart_song(folder, song % 2 == 0 ? "[song]\nname = N\n" : "");
            if (song == 3) {
                write_text(folder / "song.ogg", "");
            }
        }
        for (int file = 0; file < 9; ++file) {
            write_midi_song(songs / ("Pack " + std::to_string(pack)) /
                            ("groove " + std::to_string(file) + ".mid"));
        }
        write_text(songs / ("Pack " + std::to_string(pack)) / "groove 4.ogg", "");
    }
    fs::path deep = songs / "Deep";
    // Runs MAX_DEPTH + 1 times, so the song ends up below the deepest level that is walked.
    for (int level = 0; level <= MAX_DEPTH; ++level) {
        deep /= "level";
    }
    write_chart_song(deep / "Song");
    fs::create_directory_symlink("..", songs / "Pack 1" / "loop");
    // Points to a sibling pack that the walk also reaches directly. Which of the two is taken must
    // not depend on which thread gets there first.
    fs::create_directory_symlink(songs / "Pack 2", songs / "Pack 0" / "again");
    write_midi_song(dir.path() / "elsewhere" / "far.mid");
    fs::create_directory_symlink(dir.path() / "elsewhere", songs / "Pack 0" / "linked");

    auto walked = [&](unsigned threads) {
        std::vector<std::string> seen;
        std::vector<std::string> called;
        for (const FoundSong& f :
             walk_song_folder(songs, [&](const FoundSong& f) { called.push_back(f.key); },
                              threads)) {
            // Puts the compared fields into one string, so that two walks compare as plain vectors
            // and a failure prints readable text.
            seen.push_back(f.key + " | " + f.kind + " | " + std::to_string(f.stamp.size) + " " +
                           std::to_string(f.stamp.mtime) + " | " + (f.audio ? "audio" : "") +
                           " | " + f.reason + " | " + f.chart.generic_string() + " | " +
                           (f.song_ini ? f.song_ini->generic_string() : ""));
        }
        // Compares the number of callbacks with the number of results, not their order.
        EXPECT_EQ(called.size(), seen.size());
        return seen;
    };
    const std::vector<std::string> one = walked(1);
    // More than the 48 plain songs (3 packs of 7 folders and 9 files) must be there; otherwise
    // equal but nearly empty lists would pass.
    ASSERT_GT(one.size(), 3u * (7 + 9));
    for (const unsigned threads : {2u, 5u, 16u}) {
        EXPECT_EQ(walked(threads), one) << threads << " threads";
    }
}

} // namespace
} // namespace tarvelo::library
