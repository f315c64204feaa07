#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "tests/chart/rhythm_fixtures.h"
#include "tests/chart/song_builder.h"
#include "tests/support/temp_dir.h"
#include "trainer/chart/chart_folder.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::NotesMidBuilder;

const std::string DASH = " \xE2\x80\x94 ";

struct ChartFolderTest : ::testing::Test {
    testing::TempDir dir;
    fs::path songs = dir.path() / "mid";

    void write(const fs::path& relative, const std::string& text) {
        fs::create_directories((songs / relative).parent_path());
        write_file_bytes(songs / relative, text);
    }
    void write(const fs::path& relative, const std::vector<std::uint8_t>& bytes) {
        fs::create_directories((songs / relative).parent_path());
        write_file_bytes(songs / relative, bytes);
    }
    static std::vector<std::uint8_t> expert_kick() {
        return NotesMidBuilder().note(0, 96).note(480, 98).bytes();
    }
};

std::vector<std::pair<std::string, std::string>>
keys_and_texts(const std::vector<SongEntry>& entries) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const SongEntry& e : entries) {
        out.emplace_back(e.key, e.display);
        EXPECT_EQ(e.chart_folder, e.key != e.display || e.key == "aa") << e.key;
    }
    return out;
}

TEST_F(ChartFolderTest, MidiFilesComeFirstAsTheyWereThenChartFoldersByTheirTexts) {
    for (const char* name : {"Song.MID", "b.midi", "A.mid", "notes.txt", "x.mid.bak"}) {
        write(name, std::string("x"));
    }
    write("zz/notes.chart", std::string("x"));
    write("zz/song.ini", std::string("[song]\nartist = X\nname = Y\n"));
    write("aa/notes.mid", std::string("x"));
    write("Cc/NOTES.CHART", std::string("x"));
    write("Cc/Song.ini", std::string("[Song]\nname = Name Only\n"));
    write("Dup1/notes.mid", std::string("x"));
    write("Dup1/song.ini", std::string("[song]\nartist = A\nname = B\n"));
    write("Dup2/notes.chart", std::string("x"));
    write("Dup2/song.ini", std::string("[song]\nartist = A\nname = B\n"));
    write("no chart/song.ini", std::string("[song]\nname = Nothing\n"));
    write("folder.mid/notes.mid", std::string("x"));
    std::error_code ec;
    const std::vector<SongEntry> entries = list_song_entries(songs, ec);
    ASSERT_FALSE(ec);
    EXPECT_THAT(keys_and_texts(entries),
                ElementsAre(std::pair{"A.mid", "A.mid"}, std::pair{"Song.MID", "Song.MID"},
                            std::pair{"b.midi", "b.midi"}, std::pair{"folder.mid", "folder.mid"},
                            std::pair{"Dup1", "A" + DASH + "B [Dup1]"},
                            std::pair{"Dup2", "A" + DASH + "B [Dup2]"},
                            std::pair{"Cc", "Name Only"}, std::pair{"zz", "X" + DASH + "Y"},
                            std::pair{"aa", "aa"}));
}

TEST_F(ChartFolderTest, ASongFolderThatCannotBeReadGivesNothing) {
    write("file", std::string("x"));
    std::error_code ec;
    EXPECT_THAT(list_song_entries(songs / "file", ec), ::testing::IsEmpty());
    EXPECT_TRUE(ec);
}

TEST_F(ChartFolderTest, LoadsMidiFilesAsBeforeAndChartFoldersAtTheDifficulty) {
    const auto midi = midi::write_smf(testing::SongBuilder().note(0, 38).file());
    write("plain.mid", midi);
    const LoadedSong plain = load_song(songs, "plain.mid", Difficulty::easy);
    EXPECT_EQ(plain.chart.events.size(), 1u);
    EXPECT_EQ(plain.chart.track_names, MidiChart::load_from_bytes(midi).track_names);
    EXPECT_TRUE(plain.folder.empty());
    EXPECT_EQ(plain.delay_ms, 0.0);

    write("Song/notes.mid", expert_kick());
    write("Song/song.ini", std::string("[song]\nname = S\ndelay = 250\npro_drums = True\n"));
    const LoadedSong song = load_song(songs, "Song", Difficulty::expert);
    ASSERT_EQ(song.chart.events.size(), 2u);
    EXPECT_EQ(song.chart.events[1].note, 42); // a cymbal, as song.ini says
    EXPECT_EQ(song.ini.name, "S");
    EXPECT_EQ(song.delay_ms, 250.0);
    EXPECT_EQ(song.folder, songs / "Song");
    EXPECT_EQ(song.difficulty, Difficulty::expert);
    EXPECT_FALSE(plain.difficulty) << "a MIDI file has no difficulty";
}

// A song of the list falls back to the nearest difficulty its chart has, in both chart forms;
// asked for exactly (as the command line asks), the missing difficulty is refused.
TEST_F(ChartFolderTest, ASongLackingTheDifficultyIsReadAtTheNearestOne) {
    write("mid/notes.mid", expert_kick());
    write("chart/notes.chart",
          testing::chart_text("0 = N 0 0\n", "0 = B 120000\n", "[EasyDrums]\n{\n0 = N 1 0\n}\n"));
    write("chart/song.ini", std::string("[song]\ndelay = 30\n"));
    const LoadedSong mid = load_song(songs, "mid", Difficulty::easy);
    EXPECT_EQ(mid.difficulty, Difficulty::expert);
    EXPECT_EQ(mid.chart.events.size(), 2u);
    const LoadedSong chart = load_song(songs, "chart", Difficulty::medium);
    EXPECT_EQ(chart.difficulty, Difficulty::easy);
    ASSERT_EQ(chart.chart.events.size(), 1u);
    EXPECT_EQ(chart.chart.events[0].note, 38);
    EXPECT_EQ(chart.delay_ms, 30.0);
    EXPECT_EQ(load_song(songs, "chart", Difficulty::expert).chart.events[0].note, 36);
    try {
        load_chart_folder(songs / "mid", Difficulty::hard);
        ADD_FAILURE() << "an exact difficulty is refused";
    } catch (const MissingDifficulty& e) {
        EXPECT_STREQ(e.what(), "no Hard drum notes in PART DRUMS; it has Expert");
    }
    write("none/notes.mid", NotesMidBuilder().note(0, 116).bytes()); // overdrive only
    EXPECT_THROW(load_song(songs, "none", Difficulty::expert), MissingDifficulty);
}

TEST(NearestDifficulty, TheWantedOneElseTheNearestAndTheEasierOfTwoAsNear) {
    using D = Difficulty;
    struct Case {
        D wanted;
        std::array<bool, 4> has; // Expert, Hard, Medium, Easy
        std::optional<D> nearest;
    };
    for (const Case& c :
         std::vector<Case>{{D::hard, {true, true, true, true}, D::hard},
                           {D::hard, {true, false, false, false}, D::expert},
                           {D::hard, {true, false, true, false}, D::medium},
                           {D::medium, {false, true, false, true}, D::easy},
                           {D::expert, {false, false, false, true}, D::easy},
                           {D::easy, {true, true, false, false}, D::hard},
                           {D::expert, {false, false, false, false}, std::nullopt}}) {
        EXPECT_EQ(nearest_difficulty(c.wanted, c.has), c.nearest)
            << difficulty_name(c.wanted) << c.has[0] << c.has[1] << c.has[2] << c.has[3];
    }
}

TEST_F(ChartFolderTest, TheAudioDelayIsSongInisElseTheChartsOffset) {
    const std::string chart = "[Song]\n{\nResolution = 192\nOffset = 0.5\n}\n"
                              "[ExpertDrums]\n{\n0 = N 0 0\n}\n";
    write("a/notes.chart", chart);
    EXPECT_EQ(load_song(songs, "a", Difficulty::expert).delay_ms, 500.0);
    write("a/song.ini", std::string("[song]\ndelay = -40\n"));
    EXPECT_EQ(load_song(songs, "a", Difficulty::expert).delay_ms, -40.0);
    // notes.mid is read where both are there.
    write("a/notes.mid", expert_kick());
    EXPECT_EQ(load_song(songs, "a", Difficulty::expert).chart.track_names,
              std::vector<std::string>{"PART DRUMS"});
}

TEST_F(ChartFolderTest, SongsOfNestedPacksLoadByTheirNamesBelowTheSongFolder) {
    write("Pack/Setlist/Song/notes.mid", expert_kick());
    write("Pack/groove.mid", expert_kick());
    EXPECT_EQ(load_song(songs, "Pack/Setlist/Song", Difficulty::expert).folder,
              songs / "Pack/Setlist/Song");
    EXPECT_EQ(load_song(songs, "Pack/Setlist/Song", Difficulty::expert).chart.events.size(), 2u);
    EXPECT_TRUE(load_song(songs, "Pack/groove.mid", Difficulty::expert).folder.empty());
}

TEST_F(ChartFolderTest, BadKeysAndBadFoldersAreRefusedWithAClearText) {
    for (const char* key : {"..", ".", "", "a\\b", "../mid", "a/../b", "a/./b", "/a", "a/", "a//b",
                            "/"}) {
        try {
            load_song(songs, key, Difficulty::expert);
            ADD_FAILURE() << key;
        } catch (const ChartFileError& e) {
            EXPECT_EQ(std::string(e.what()), "not a song of the song folder: " + std::string(key));
        }
    }
    write("empty/song.ini", std::string("[song]\n"));
    write("damaged/notes.chart", std::string("[Song]\n{\nResolution = 192\n}\nnoise\n"));
    fs::create_directories(songs / "huge");
    write_file_bytes(songs / "huge" / "notes.chart", std::string("x"));
    fs::resize_file(songs / "huge" / "notes.chart", midi::MAX_SMF_BYTES + 1);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", "no notes.mid or notes.chart in " + path_to_utf8(songs / "empty")},
        {"damaged", "line 5: expected a section name in [brackets], found \"noise\""},
        {"huge",
         path_to_utf8(songs / "huge" / "notes.chart") + " is too large for a chart (65 MB)"},
    };
    for (const auto& [key, error] : cases) {
        try {
            load_song(songs, key, Difficulty::expert);
            ADD_FAILURE() << key;
        } catch (const ChartFileError& e) {
            EXPECT_EQ(std::string(e.what()), error);
        }
    }
    // A missing song fails as a missing MIDI file always did.
    EXPECT_THROW(load_song(songs, "gone.mid", Difficulty::expert), midi::MidiFileError);
}

} // namespace
} // namespace tarvelo
