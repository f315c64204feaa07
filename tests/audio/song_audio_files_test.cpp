#include "trainer/audio/song_audio_files.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace tarvelo {
namespace {

struct Case {
    const char* what;
    const char* song;
    std::vector<std::string> names;
    // Expected: file name, part, drums.
    std::vector<std::tuple<std::string, std::string, bool>> stems;
};

std::vector<std::tuple<std::string, std::string, bool>> found(const AudioSet& set) {
    std::vector<std::tuple<std::string, std::string, bool>> out;
    for (const AudioStem& stem : set.stems) {
        out.emplace_back(stem.path.filename().string(), stem.part, stem.drums);
    }
    return out;
}

TEST(SongAudioFiles, FindsTheSongsAudioByNameOrStemNames) {
    const std::vector<Case> cases = {
        {"a song's own audio beside it",
         "songs/Groove.mid",
         {"Groove.mid", "Groove.ogg", "Other.ogg"},
         {{"Groove.ogg", "song", false}}},
        {".midi songs too, any case of name",
         "songs/Groove.MIDI",
         {"Groove.MIDI", "GROOVE.Flac"},
         {{"GROOVE.Flac", "song", false}}},
        {"the preferred ending where there are several",
         "songs/Groove.mid",
         {"Groove.mp3", "Groove.wav", "Groove.opus"},
         {{"Groove.opus", "song", false}}},
        {"no audio", "songs/Groove.mid", {"Groove.mid", "Groove.txt", "Groove.ogg.bak"}, {}},
        {"stems beside a plain song",
         "songs/Groove.mid",
         {"Groove.mid", "Groove.ogg", "Groove.drums.ogg", "Groove.bass.opus"},
         {{"Groove.ogg", "song", false},
          {"Groove.drums.ogg", "drums", true},
          {"Groove.bass.opus", "bass", false}}},
        {"a song folder's stems, the preview left out",
         "songs/Band - Title/notes.mid",
         {"notes.mid", "song.ini", "song.ogg", "drums_1.ogg", "drums_2.ogg", "vocals_1.opus",
          "crowd.ogg", "preview.ogg", "rhythm.ogg"},
         {{"song.ogg", "song", false},
          {"drums_1.ogg", "drums", true},
          {"drums_2.ogg", "drums", true},
          {"rhythm.ogg", "rhythm", false},
          {"vocals_1.opus", "vocals", false},
          {"crowd.ogg", "crowd", false}}},
        {"a song folder's chart as text",
         "Band/notes.chart",
         {"notes.chart", "drums.mp3"},
         {{"drums.mp3", "drums", true}}},
        {"a song folder does not play notes.ogg", "Band/notes.mid", {"notes.mid", "notes.ogg"}, {}},
        {"stem names of another song are not this one's",
         "songs/Groove.mid",
         {"Groove.mid", "drums.ogg", "Other.drums.ogg"},
         {}},
    };
    for (const Case& c : cases) {
        const AudioSet set = find_song_audio(c.song, c.names);
        const auto got = found(set);
        // The expected parts name the family: "drums_1" is one of the drums.
        const auto& expected = c.stems;
        ASSERT_EQ(got.size(), expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(std::get<0>(got[i]), std::get<0>(expected[i])) << c.what;
            EXPECT_TRUE(std::get<1>(got[i]).starts_with(std::get<1>(expected[i]))) << c.what;
            EXPECT_EQ(std::get<2>(got[i]), std::get<2>(expected[i])) << c.what;
        }
        EXPECT_EQ(set.has_drum_stem(), std::any_of(expected.begin(), expected.end(),
                                                   [](const auto& s) { return std::get<2>(s); }))
            << c.what;
        for (const AudioStem& stem : set.stems) {
            EXPECT_EQ(stem.path.parent_path(), std::filesystem::path(c.song).parent_path())
                << c.what;
        }
    }
}

TEST(SongAudioFiles, ListsTheSongsFolder) {
    testing::TempDir dir;
    testing::touch(dir.path() / "Groove.mid");
    testing::touch(dir.path() / "Groove.wav");
    const AudioSet set = find_song_audio(dir.path() / "Groove.mid");
    ASSERT_EQ(set.stems.size(), 1u);
    EXPECT_EQ(set.stems[0].path, dir.path() / "Groove.wav");
    EXPECT_TRUE(find_song_audio(dir.path() / "missing" / "Groove.mid").empty());
    // A song folder named by itself, as the song list names it.
    std::filesystem::create_directory(dir.path() / "Band - Title");
    testing::touch(dir.path() / "Band - Title" / "notes.chart");
    testing::touch(dir.path() / "Band - Title" / "Drums.OGG");
    const AudioSet folder = find_song_audio(dir.path() / "Band - Title");
    ASSERT_EQ(folder.stems.size(), 1u);
    EXPECT_EQ(folder.stems[0].path, dir.path() / "Band - Title" / "Drums.OGG");
    EXPECT_TRUE(folder.has_drum_stem());
}

} // namespace
} // namespace tarvelo
