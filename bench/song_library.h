#pragma once

// The made library the song index's benchmarks share: 10,000 chart folders (song.ini and
// notes.chart of 800 notes, in packs of 100 folders two levels deep) and 2,000 General MIDI
// files of 1,000 notes. TARVELO_LIBRARY_DIR names a folder to make it in (default: below the
// temporary folder); it is made once and kept for later runs.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/midi/smf.h"
#include "trainer/library/library_db.h"
#include "trainer/library/library_scan.h"

namespace tarvelo::bench {

namespace fs = std::filesystem;

inline constexpr int CHART_FOLDERS = 10'000;
inline constexpr int MIDI_FILES = 2'000;
inline constexpr int CHART_NOTES = 800;
inline constexpr int MIDI_NOTES = 1'000;

inline fs::path library_root() {
    const char* dir = std::getenv("TARVELO_LIBRARY_DIR");
    return dir != nullptr ? fs::path(dir) : fs::temp_directory_path() / "tarvelo-bench-library";
}

inline fs::path songs_dir() {
    return library_root() / "songs";
}

inline void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string chart_text(int seed) {
    std::string text = "[Song]\n{\n  Name = \"Song " + std::to_string(seed) +
                       "\"\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = TS 4\n  0 = B 120000\n"
                       "  7680 = B 140000\n}\n[ExpertDrums]\n{\n";
    for (int i = 0; i < CHART_NOTES; ++i) {
        text += "  " + std::to_string(i * 96) + " = N " + std::to_string((i + seed) % 5) + " 0\n";
    }
    return text + "}\n";
}

inline std::vector<std::uint8_t> midi_bytes(int seed) {
    midi::MidiFile file;
    file.format = 0;
    file.tracks.resize(1);
    auto& t = file.tracks[0];
    t.push_back(midi::Message::track_name("Groove " + std::to_string(seed)));
    t.push_back(midi::Message::set_tempo(500'000));
    static constexpr int DRUMS[] = {36, 38, 42, 46, 49};
    for (int i = 0; i < MIDI_NOTES; ++i) {
        t.push_back(midi::Message::note_on(9, DRUMS[(i + seed) % 5], 60 + i % 60, i == 0 ? 0 : 120));
        t.push_back(midi::Message::note_off(9, DRUMS[(i + seed) % 5], 0, 60));
    }
    t.push_back(midi::Message::end_of_track());
    return midi::write_smf(file);
}

// Makes the library once; a finished one is marked by a file of its own.
inline void make_library() {
    const fs::path done = library_root() / "made";
    if (fs::exists(done)) {
        return;
    }
    fs::remove_all(library_root());
    for (int i = 0; i < CHART_FOLDERS; ++i) {
        const fs::path folder = songs_dir() / ("Pack " + std::to_string(i / 1000)) /
                                ("Setlist " + std::to_string(i / 100 % 10)) /
                                ("Song " + std::to_string(i));
        fs::create_directories(folder);
        write(folder / "song.ini", "[song]\nname = Song " + std::to_string(i) +
                                       "\nartist = Artist " + std::to_string(i % 300) +
                                       "\nalbum = Album " + std::to_string(i % 900) +
                                       "\ngenre = Rock\nyear = 2001\ncharter = Someone\n");
        write(folder / "notes.chart", chart_text(i));
    }
    fs::create_directories(songs_dir() / "Grooves");
    for (int i = 0; i < MIDI_FILES; ++i) {
        const std::vector<std::uint8_t> bytes = midi_bytes(i);
        std::ofstream(songs_dir() / "Grooves" / ("groove " + std::to_string(i) + ".mid"),
                      std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    write(done, "");
}

// The index beside the library, as the trainer keeps it beside its settings.
inline fs::path db_path() {
    return library_root() / "Tarvelo-library.sqlite";
}

inline void make_up_to_date_index() {
    make_library();
    library::LibraryDb db(db_path(), {});
    library::LibraryScanner().refresh(db, songs_dir());
}

} // namespace tarvelo::bench
