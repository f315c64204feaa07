// The starter set: written once into an empty song folder, never into one that holds
// anything, and not again once the user has deleted it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "common/file_io.h"
#include "groovegen/styles.h"
#include "tests/support/temp_dir.h"
#include "trainer/chart/chart.h"
#include "trainer/chart/song_folder.h"
#include "trainer/app/starter_songs.h"

namespace tarvelo::testing {
namespace {

using ::testing::AllOf;
using ::testing::Each;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

// "blast_death" -> "Blast Death", as the songs are named.
std::string genre_words(std::string_view genre) {
    std::string words(genre);
    // True at the outset so that the first word gets its capital as well as those after an
    // underscore.
    bool start = true;
    for (char& c : words) {
        if (c == '_') {
            c = ' ';
        } else if (start) {
            // For 'b' this gives 'B'. The shift holds only for lower-case ASCII letters, so each
            // word of a genre has to begin with one.
            c = static_cast<char>(c - 'a' + 'A');
        }
        // Looks at c after an underscore has become a space: in "blast_death" the 'd' finds start
        // true, while a letter that follows another letter finds it false.
        start = c == ' ';
    }
    return words;
}

// dir is declared first because songs and prefs are built from its path. songs is only a path here
// and the folder is not created, so a test that needs it beforehand makes it itself.
struct Folders {
    TempDir dir;
    std::filesystem::path songs = dir.path() / "mid";
    JsonStore prefs{preferences_path(dir.path()), [](const std::string&) {}};
    std::vector<std::string> listed() {
        std::error_code ec;
        return list_songs(songs, ec);
    }
};

TEST(StarterSongs, AnEmptyFolderGetsOneGroovePerGenreThatLoads) {
    Folders f;
    const auto status = write_starter_songs(f.songs, f.prefs);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, "Starter songs: 10 grooves to play along with, written into " +
                           path_to_utf8(f.songs) + ".");
    const std::vector<std::string> names = f.listed();
    ASSERT_THAT(names, SizeIs(10));
    // GoogleTest's regular expressions on Windows know no classes or groups: the parts.
    EXPECT_THAT(names,
                Each(AllOf(HasSubstr(" Starter "), HasSubstr(" groove "), EndsWith(" BPM.mid"))));
    for (const std::string_view genre : groovegen::GENRES) {
        const std::string title = " Starter " + genre_words(genre) + " groove ";
        // The title has to begin at index 2, right behind the two-digit number, as in "01 Starter
        // Reggae groove 84 BPM.mid". With ten names in all, a genre written twice or left out
        // shows up here.
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [&](const std::string& n) { return n.find(title) == 2; }),
                  1)
            << genre;
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const MidiChart chart = MidiChart::load_from_file(f.songs / name);
        EXPECT_GT(chart.events.size(), 50u);
        EXPECT_GT(chart.length, 5.0);
        EXPECT_LT(chart.length, 40.0);
    }
    // Remembered in the preferences file, not only in memory.
    JsonStore reread(f.prefs.path(), [](const std::string&) {});
    // The default is false, so true can only come from what the first store wrote to the file.
    EXPECT_TRUE(reread.get_bool(STARTER_SONGS_KEY, false));
}

// Listed by name, the set runs from easy to hard: the first song is a groove at a moderate
// tempo, and every later one is at least as fast and has at least as many strokes a second.
TEST(StarterSongs, TheListRunsFromAnEasyGrooveToTheHardestSong) {
    Folders f;
    ASSERT_TRUE(write_starter_songs(f.songs, f.prefs));
    const std::vector<std::string> names = f.listed();
    ASSERT_THAT(names, SizeIs(10));
    EXPECT_EQ(names.front(), "01 Starter Reggae groove 84 BPM.mid");
    EXPECT_THAT(names.back(), StartsWith("10 Starter Blast "));
    // Zero lets the first song pass both comparisons with its predecessor.
    double last_bpm = 0.0;
    double last_rate = 0.0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const MidiChart chart = MidiChart::load_from_file(f.songs / names[i]);
        ASSERT_GE(chart.beats.size(), 2u);
        // The tempo comes from the first beat interval alone: beats 0.5 s apart give 120 BPM. This
        // is why two beats are required above.
        const double bpm = 60.0 / (chart.beats[1] - chart.beats[0]);
        const double rate = static_cast<double>(chart.events.size()) / chart.length;
        if (i == 0) {
            EXPECT_GE(bpm, 80.0);
            EXPECT_LE(bpm, 110.0);
        }
        // The tempo may drop by up to a fifth from one song to the next, so 96 BPM may follow 120,
        // but the stroke rate below may not drop at all.
        EXPECT_GE(bpm, last_bpm * 0.8) << "no song much slower than the one before";
        EXPECT_GE(rate, last_rate) << "strokes a second";
        last_bpm = bpm;
        last_rate = rate;
    }
}

TEST(StarterSongs, TheSameSetEveryTime) {
    Folders a;
    // A folder and preferences of its own, since the mark left by the first writing would stop a
    // second one over the same preferences.
    Folders b;
    write_starter_songs(a.songs, a.prefs);
    write_starter_songs(b.songs, b.prefs);
    ASSERT_EQ(a.listed(), b.listed());
    for (const std::string& name : a.listed()) {
        EXPECT_EQ(read_file_bytes(a.songs / name), read_file_bytes(b.songs / name)) << name;
    }
}

TEST(StarterSongs, WrittenOnceAndDeletedStarterSongsStayDeleted) {
    Folders f;
    ASSERT_TRUE(write_starter_songs(f.songs, f.prefs));
    // listed() returns a finished vector, so removing files does not disturb the loop.
    for (const std::string& name : f.listed()) {
        std::filesystem::remove(f.songs / name);
    }
    // The folder is as empty as before the first call, so only the mark in the preferences can
    // make this one decline.
    EXPECT_FALSE(write_starter_songs(f.songs, f.prefs));
    EXPECT_THAT(f.listed(), IsEmpty());
}

TEST(StarterSongs, AFolderThatHoldsAnythingIsNeverTouched) {
    for (const char* entry : {"mine.mid", "notes.txt", ".hidden", "sub/"}) {
        SCOPED_TRACE(entry);
        Folders f;
        std::filesystem::create_directories(f.songs);
        const std::string name = entry;
        // A trailing slash in the table stands for a sub-folder, any other entry for a file.
        if (name.ends_with('/')) {
            std::filesystem::create_directory(f.songs / name);
        } else {
            touch(f.songs / name);
        }
        EXPECT_FALSE(write_starter_songs(f.songs, f.prefs));
        // Counts the raw directory entries rather than the listed songs, so that hidden files,
        // other files and folders count too. One means that only the entry placed above is there.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.songs),
                                std::filesystem::directory_iterator()),
                  1);
        // Declining leaves the mark unset: only a set that was really written counts as given.
        EXPECT_FALSE(f.prefs.get_bool(STARTER_SONGS_KEY, false));
    }
}

} // namespace
} // namespace tarvelo::testing
