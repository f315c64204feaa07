#include "trainer/audio/stream/audio_prefs.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace tarvelo {
namespace {

TEST(SongAudioPrefs, KeptBesideTheSettingsAndReadBackWhateverTheFileHolds) {
    testing::TempDir dir;
    const auto path = preferences_path(dir.path());
    auto quiet = [](const std::string&) {};
    {
        JsonStore store(path, quiet);
        EXPECT_EQ(read_song_audio_prefs(store), SongAudioPrefs{});
        EXPECT_EQ(song_audio_offset_ms(store, "Groove.mid"), 0);
        store.set("kit", "kept"); // another addition's member stays
        write_song_audio_prefs(store, {false, 35, true});
        set_song_audio_offset_ms(store, "Groove.mid", -120);
        set_song_audio_offset_ms(store, "Band - Title/notes.mid", 250);
        set_song_audio_offset_ms(store, "Band - Title/notes.mid", 0);
    }
    JsonStore store(path, quiet);
    EXPECT_EQ(read_song_audio_prefs(store), (SongAudioPrefs{false, 35, true}));
    EXPECT_EQ(song_audio_offset_ms(store, "Groove.mid"), -120);
    EXPECT_EQ(song_audio_offset_ms(store, "Band - Title/notes.mid"), 0);
    EXPECT_EQ(store.get_string("kit", ""), "kept");

    // Members of the wrong type or out of range.
    store.replace({{"song_audio_on", "yes"},
                   {"song_audio_volume", 250},
                   {"song_audio_offsets_ms", {{"Groove.mid", "soon"}, {"Other.mid", 99999999}}}});
    EXPECT_EQ(read_song_audio_prefs(store), (SongAudioPrefs{true, 100, false}));
    EXPECT_EQ(song_audio_offset_ms(store, "Groove.mid"), 0);
    EXPECT_EQ(song_audio_offset_ms(store, "Other.mid"), 600000);
    store.replace({{"song_audio_offsets_ms", 3}});
    EXPECT_EQ(song_audio_offset_ms(store, "Groove.mid"), 0);
    set_song_audio_offset_ms(store, "Groove.mid", 40);
    EXPECT_EQ(song_audio_offset_ms(store, "Groove.mid"), 40);
}

} // namespace
} // namespace tarvelo
