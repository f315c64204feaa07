#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "trainer/chart/chart.h"
#include "trainer/chart/drum_part.h"
#include "trainer/chart/song_ini.h"

namespace tarvelo {

// What a rhythm-game song folder holds: its chart (notes.mid where there is one, else
// notes.chart) and its song.ini, if any. File names are matched in any case.
struct ChartFolder {
    std::filesystem::path chart;
    std::optional<std::filesystem::path> song_ini;
};

// The chart folder a folder is, if it holds a notes.mid or notes.chart.
std::optional<ChartFolder> find_chart_folder(const std::filesystem::path& folder);

// One entry of the song list.
struct SongEntry {
    // The file name of a MIDI file or the name of a chart folder inside the song folder: what
    // the settings' "last_mid" stores and what load_song takes.
    std::string key;
    // What the list shows: a MIDI file's name; a chart folder's "Artist — Name" from its
    // song.ini (its name alone without artist, the folder's name without name).
    std::string display;
    bool chart_folder = false;
};

// "Artist — Name" as the list shows a chart folder; the name alone without an artist.
std::string artist_and_name(const std::string& artist, const std::string& name);

// Chart folders in list order: by display text (by character code), then by key; two that would
// show the same text show their keys after it in brackets.
void order_chart_entries(std::vector<SongEntry>& charts);

// The songs of the song folder (made first where it is missing): the MIDI files (and scores)
// exactly as list_songs gives them, then the chart folders in the order of their display texts (by
// character code, then by folder name). Two chart folders that would show the same text show
// their folder names after it in brackets. A folder whose own name ends in ".mid" or ".midi" is
// listed among the MIDI files, as it always was. A song folder that cannot be made or read sets
// ec and gives nothing; a chart folder that cannot be read is left out.
std::vector<SongEntry> list_song_entries(const std::filesystem::path& folder, std::error_code& ec);

// A song as the trainer loads it.
struct LoadedSong {
    MidiChart chart;
    // The chart folder's song.ini; empty for a MIDI file.
    SongIni ini;
    // The chart folder, where its audio lies; empty for a MIDI file.
    std::filesystem::path folder;
    // How far the audio runs ahead of the chart: at chart time t the audio plays at
    // t + delay_ms / 1000. song.ini's delay, else the Offset of a notes.chart, else 0.
    double delay_ms = 0.0;
    // The difficulty the chart was read at; nothing for a MIDI file.
    std::optional<Difficulty> difficulty;
};

// Whether a chart folder without notes at the wanted difficulty is read at the nearest one it
// has (see nearest_difficulty) or refused.
enum class DifficultyRule { exact, nearest };

// The chart of a chart folder at the difficulty, read with its song.ini.
LoadedSong load_chart_folder(const std::filesystem::path& folder, Difficulty difficulty,
                             DifficultyRule rule = DifficultyRule::exact);

// The chart of one chart file (notes.mid or a .chart file) with the song.ini beside it.
LoadedSong load_chart_file(const std::filesystem::path& chart, Difficulty difficulty);

// Loads a song file: a MusicXML score (where scores are songs) as its percussion part's chart,
// anything else with MidiChart::load_from_file. Throws as those do.
MidiChart load_song_file(const std::filesystem::path& path);

// Loads the song list entry with this key from the song folder: a folder as a chart folder at
// the difficulty or, where it lacks that one, at the nearest it has; a MusicXML score (where
// scores are songs) as its percussion part's chart; anything else with
// MidiChart::load_from_file, exactly as a MIDI song always loaded. A key is the song's names
// below the song folder with '/' between them ("x.mid", "Pack/Setlist/Song"); a key with any
// other name ("..", "a/../b", "a\\b", "/a", "a//b") is refused. Throws an exception whose what()
// is the text meant for the user.
LoadedSong load_song(const std::filesystem::path& song_folder, std::string_view key,
                     Difficulty difficulty);

} // namespace tarvelo
