#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

// One audio file that plays with a song.
struct AudioStem {
    std::filesystem::path path;
    std::string part;   // "song" (the whole mix or the backing track), "drums", "guitar", ...
    bool drums = false; // silenced by "Mute drums"

    friend bool operator==(const AudioStem&, const AudioStem&) = default;
};

// The audio that plays with a song: one file, or stems that together make the song.
struct AudioSet {
    std::vector<AudioStem> stems;

    bool empty() const { return stems.empty(); }
    bool has_drum_stem() const;
    friend bool operator==(const AudioSet&, const AudioSet&) = default;
};

// The endings of the audio files a song may have, the preferred first where a part is there
// in more than one form.
inline constexpr std::string_view AUDIO_ENDINGS[] = {".ogg", ".opus", ".flac", ".wav", ".mp3"};

// The audio that plays with the song file `song`, given the names of the files beside it
// (its folder's listing); the folder is not read.
//
// A song folder, one whose chart is "notes.mid", "notes.midi" or "notes.chart", plays its
// stems under their usual names: "song" (the backing track, or the whole mix), "drums" or
// "drums_1" to "drums_4", "guitar", "rhythm", "bass", "keys", "vocals" or "vocals_1" to
// "vocals_3", "crowd"; "preview" is the song list's excerpt and never plays.
//
// Any other song "Name.mid" plays "Name.ogg" (or .opus, .flac, .wav, .mp3) beside it; its
// stems stand beside it as "Name.drums.ogg", "Name.bass.ogg", and so on under the same part
// names, with "Name.ogg" itself as the backing track.
//
// File names compare without regard to ASCII case. Nothing found: an empty set.
AudioSet find_song_audio(const std::filesystem::path& song,
                         const std::vector<std::string>& folder_names);

// The same, listing the folder: `song` is a song file, or a song folder itself. A folder that
// cannot be read gives an empty set.
AudioSet find_song_audio(const std::filesystem::path& song);

} // namespace tarvelo
