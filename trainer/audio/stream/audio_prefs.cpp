/*
 * Keeps the song audio's settings in a JsonStore: three play settings as members of their own, and
 * one object of millisecond offsets keyed by song name. Stored numbers are brought into range on
 * reading.
 */
#include "trainer/audio/stream/audio_prefs.h"

#include <algorithm>

namespace tarvelo {

namespace {

constexpr const char* ON = "song_audio_on";
constexpr const char* VOLUME = "song_audio_volume";
constexpr const char* MUTE_DRUMS = "song_audio_mute_drums";
constexpr const char* OFFSETS = "song_audio_offsets_ms";

} // namespace

SongAudioPrefs read_song_audio_prefs(const JsonStore& store) {
    const SongAudioPrefs fallback;
    SongAudioPrefs prefs;
    prefs.on = store.get_bool(ON, fallback.on);
    // Clamped while still a long long, so a huge stored number cannot wrap in the cast; 250 reads
    // as 100.
    prefs.volume = static_cast<int>(std::clamp(store.get_int(VOLUME, fallback.volume), 0LL, 100LL));
    prefs.mute_drums = store.get_bool(MUTE_DRUMS, fallback.mute_drums);
    return prefs;
}

void write_song_audio_prefs(JsonStore& store, const SongAudioPrefs& prefs) {
    // Starting from a copy of the whole store carries the song offsets and other members through
    // the replace.
    nlohmann::json object = store.data();
    object[ON] = prefs.on;
    object[VOLUME] = std::clamp(prefs.volume, 0, 100);
    object[MUTE_DRUMS] = prefs.mute_drums;
    store.replace(std::move(object));
}

int song_audio_offset_ms(const JsonStore& store, const std::string& song) {
    const nlohmann::json* offsets = store.find(OFFSETS);
    if (offsets == nullptr || !offsets->is_object()) {
        return 0;
    }
    const auto it = offsets->find(song);
    if (it == offsets->end() || !it->is_number_integer()) {
        return 0;
    }
    // The setter stores ms unclamped, so the range is enforced here: 700000 reads as 600000.
    return static_cast<int>(std::clamp<long long>(
        it->get<long long>(), -LARGEST_SONG_AUDIO_OFFSET_MS, LARGEST_SONG_AUDIO_OFFSET_MS));
}

void set_song_audio_offset_ms(JsonStore& store, const std::string& song, int ms) {
    const nlohmann::json* found = store.find(OFFSETS);
    nlohmann::json offsets =
        (found != nullptr && found->is_object()) ? *found : nlohmann::json::object();
    // A missing entry already reads as 0, so zero is erased rather than kept.
    if (ms == 0) {
        offsets.erase(song);
    } else {
        offsets[song] = ms;
    }
    store.set(OFFSETS, std::move(offsets));
}

} // namespace tarvelo
