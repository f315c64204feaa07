#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/midi/smf.h"
#include "tests/chart/rhythm_fixtures.h"
#include "tests/chart/song_builder.h"
#include "trainer/library/song_record.h"

namespace tarvelo::testing {

inline void write_text(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A General MIDI song of `notes` kicks and snares a quarter note apart, of rising velocities,
// at 120 bpm and from its middle note on at 150.
inline void write_midi_song(const std::filesystem::path& path, int notes = 4) {
    SongBuilder song(480, 1);
    song.at(0, midi::Message::track_name("Groove by Ann"));
    song.at(0, midi::Message::set_tempo(500000));
    for (int i = 0; i < notes; ++i) {
        const auto tick = static_cast<std::uint32_t>(i * 480);
        if (i == notes / 2) {
            song.at(tick, midi::Message::set_tempo(400000));
        }
        song.note(tick, i % 2 == 0 ? 36 : 38, 9, 0, 80 + i);
    }
    song.at(static_cast<std::uint32_t>(notes * 480), midi::Message::end_of_track());
    const auto bytes = midi::write_smf(song.file());
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A chart folder: notes.chart of Expert kicks and snares, and a song.ini where ini is given.
inline void write_chart_song(const std::filesystem::path& folder, std::string_view ini = "",
                             std::string_view expert = "0 = N 0 0\n192 = N 1 0\n384 = N 0 0\n") {
    write_text(folder / "notes.chart", chart_text(expert));
    if (!ini.empty()) {
        write_text(folder / "song.ini", ini);
    }
}

// The index's rows by their keys.
inline std::map<std::string, library::SongRecord> by_key(std::vector<library::SongRecord> rows) {
    std::map<std::string, library::SongRecord> out;
    for (library::SongRecord& r : rows) {
        out[r.key] = std::move(r);
    }
    return out;
}

} // namespace tarvelo::testing
