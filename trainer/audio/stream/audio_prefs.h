#pragma once

#include <string>

#include "trainer/settings/json_store.h"

namespace tarvelo {

// The song audio's own settings, kept in the preferences file beside the settings.
struct SongAudioPrefs {
    bool on = true;          // recordings play with their songs
    int volume = 80;         // percent, 0 to 100
    bool mute_drums = false; // the drum stems are silent

    friend bool operator==(const SongAudioPrefs&, const SongAudioPrefs&) = default;
};

// Missing or mistyped members read as the defaults; numbers out of range are clamped.
SongAudioPrefs read_song_audio_prefs(const JsonStore& store);
void write_song_audio_prefs(JsonStore& store, const SongAudioPrefs& prefs);

// An offset beyond this is a typing slip, not a song's intro.
inline constexpr int LARGEST_SONG_AUDIO_OFFSET_MS = 600000;

// The audio offset of one song (see SongAudio::set_audio_offset) in milliseconds, kept by the
// song's name as the song list shows it; 0 where none was set.
int song_audio_offset_ms(const JsonStore& store, const std::string& song);
void set_song_audio_offset_ms(JsonStore& store, const std::string& song, int ms);

} // namespace tarvelo
