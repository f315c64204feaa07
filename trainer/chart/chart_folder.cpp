#include "trainer/chart/chart_folder.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>

#include "common/file_io.h"
#include "common/midi/smf.h"
#include "common/text.h"
#include "trainer/chart/notes_chart.h"
#include "trainer/chart/notes_mid.h"
#include "trainer/chart/song_folder.h"
#ifdef TARVELO_HAVE_MUSICXML
#include "trainer/notation/musicxml_reader.h"
#endif

namespace tarvelo {

namespace {

// A chart's text is held to the same limit as a MIDI file.
constexpr std::uintmax_t MAX_CHART_BYTES = midi::MAX_SMF_BYTES;

// The files of a folder a chart folder is made of, found in any case.
struct FolderFiles {
    std::optional<std::filesystem::path> notes_mid;
    std::optional<std::filesystem::path> notes_chart;
    std::optional<std::filesystem::path> song_ini;
};

FolderFiles scan(const std::filesystem::path& folder) {
    FolderFiles files;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = ascii_lower(path_to_utf8(it->path().filename()));
        auto* slot = name == "notes.mid"     ? &files.notes_mid
                     : name == "notes.chart" ? &files.notes_chart
                     : name == "song.ini"    ? &files.song_ini
                                             : nullptr;
        std::error_code type_ec;
        if (slot != nullptr && !*slot && it->is_regular_file(type_ec)) {
            *slot = it->path();
        }
    }
    return files;
}

std::string display_of(const SongIni& ini, const std::string& folder_name) {
    return ini.name.empty() ? folder_name : artist_and_name(ini.artist, ini.name);
}

std::vector<std::uint8_t> read_chart_bytes(const std::filesystem::path& path) {
    try {
        return read_file_bytes(path, MAX_CHART_BYTES);
    } catch (const FileTooLarge& e) {
        constexpr std::uintmax_t MB = 1024 * 1024;
        throw ChartFileError(path_to_utf8(path) + " is too large for a chart (" +
                             std::to_string((e.size() + MB - 1) / MB) + " MB)");
    }
}

bool is_text_chart(const std::filesystem::path& chart) {
    return ascii_lower(path_to_utf8(chart.extension())) == ".chart";
}

// The drum part of a chart's bytes or MIDI file at one difficulty.
struct ReadPart {
    DrumPart part;
    std::optional<double> offset_seconds; // a notes.chart's Offset
};

LoadedSong read_chart(const std::filesystem::path& chart, SongIni ini, Difficulty difficulty,
                      DifficultyRule rule) {
    // The file is read once; only its drum part is read again at another difficulty.
    const bool text = is_text_chart(chart);
    std::vector<std::uint8_t> bytes = text ? read_chart_bytes(chart) : midi::read_smf_bytes(chart);
    auto read_at = [&](Difficulty d) {
        const DrumOptions options = ini.drum_options(d);
        if (text) {
            TextChart read = read_notes_chart(bytes, options);
            return ReadPart{std::move(read.part), read.song.offset_seconds};
        }
        return ReadPart{drum_part_from_notes_mid(std::span<const std::uint8_t>(bytes), options),
                        std::nullopt};
    };
    ReadPart read;
    try {
        read = read_at(difficulty);
    } catch (const MissingDifficulty& e) {
        const std::optional<Difficulty> nearest = nearest_difficulty(difficulty, e.has());
        if (rule == DifficultyRule::exact || !nearest) {
            throw;
        }
        difficulty = *nearest;
        read = read_at(difficulty);
    }
    // The file's contents go before the chart is built from the part ("= {}" would keep the
    // capacity).
    std::vector<std::uint8_t>().swap(bytes);
    LoadedSong song;
    song.folder = chart.parent_path();
    song.chart = chart_from_drum_part(std::move(read.part));
    song.delay_ms = ini.delay_ms.value_or(read.offset_seconds.value_or(0.0) * 1000.0);
    song.difficulty = difficulty;
    song.ini = std::move(ini);
    return song;
}

SongIni read_ini_of(const FolderFiles& files) {
    return files.song_ini ? read_song_ini(*files.song_ini) : SongIni{};
}

} // namespace

std::optional<ChartFolder> find_chart_folder(const std::filesystem::path& folder) {
    FolderFiles files = scan(folder);
    if (!files.notes_mid && !files.notes_chart) {
        return std::nullopt;
    }
    return ChartFolder{files.notes_mid ? *files.notes_mid : *files.notes_chart, files.song_ini};
}

std::string artist_and_name(const std::string& artist, const std::string& name) {
    return artist.empty() ? name : artist + " \xE2\x80\x94 " + name;
}

void order_chart_entries(std::vector<SongEntry>& charts) {
    std::sort(charts.begin(), charts.end(), [](const SongEntry& a, const SongEntry& b) {
        return std::tie(a.display, a.key) < std::tie(b.display, b.key);
    });
    std::map<std::string, int> shown;
    for (const SongEntry& e : charts) {
        ++shown[e.display];
    }
    for (SongEntry& e : charts) {
        if (shown[e.display] > 1) {
            e.display += " [" + e.key + "]";
        }
    }
}

std::vector<SongEntry> list_song_entries(const std::filesystem::path& folder, std::error_code& ec) {
    std::vector<SongEntry> entries;
    for (std::string& name : list_songs(folder, ec)) {
        entries.push_back({name, name, false});
    }
    if (ec) {
        return {};
    }
    std::vector<SongEntry> charts;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code type_ec;
        std::string name = path_to_utf8(it->path().filename());
        if (is_listed_song_name(name) || !it->is_directory(type_ec)) {
            continue;
        }
        const FolderFiles files = scan(it->path());
        if (files.notes_mid || files.notes_chart) {
            std::string display = display_of(read_ini_of(files), name);
            charts.push_back({std::move(name), std::move(display), true});
        }
    }
    if (ec) {
        return {};
    }
    order_chart_entries(charts);
    entries.insert(entries.end(), std::make_move_iterator(charts.begin()),
                   std::make_move_iterator(charts.end()));
    return entries;
}

LoadedSong load_chart_folder(const std::filesystem::path& folder, Difficulty difficulty,
                             DifficultyRule rule) {
    const FolderFiles files = scan(folder);
    if (!files.notes_mid && !files.notes_chart) {
        throw ChartFileError("no notes.mid or notes.chart in " + path_to_utf8(folder));
    }
    return read_chart(files.notes_mid ? *files.notes_mid : *files.notes_chart, read_ini_of(files),
                      difficulty, rule);
}

LoadedSong load_chart_file(const std::filesystem::path& chart, Difficulty difficulty) {
    const std::filesystem::path parent = chart.parent_path();
    return read_chart(chart, read_ini_of(scan(parent.empty() ? "." : parent)), difficulty,
                      DifficultyRule::exact);
}

MidiChart load_song_file(const std::filesystem::path& path) {
#ifdef TARVELO_HAVE_MUSICXML
    if (is_score_name(path_to_utf8(path.filename()))) {
        return notation::load_musicxml_file(path);
    }
#endif
    return MidiChart::load_from_file(path);
}

LoadedSong load_song(const std::filesystem::path& song_folder, std::string_view key,
                     Difficulty difficulty) {
    if (!is_song_key(key)) {
        throw ChartFileError("not a song of the song folder: " + std::string(key));
    }
    const std::filesystem::path path = song_folder / path_from_utf8(key);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return load_chart_folder(path, difficulty, DifficultyRule::nearest);
    }
    LoadedSong song;
    song.chart = load_song_file(path);
    return song;
}

} // namespace tarvelo
