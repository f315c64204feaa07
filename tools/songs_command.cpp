/*
 * Prints the song index as JSON on stdout, while usage text, log lines and errors go to stderr, so
 * the output can be piped. The options are checked first; then the database is opened, refreshed
 * from the folder and read in sort order, the search narrows the rows in memory, and each
 * remaining row becomes one object. The exit code is 2 for a bad command line, 1 when the refresh
 * or the reading throws, and 0 otherwise.
 */
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/app_dirs.h"
#include "common/file_io.h"
#include "tools/commands.h"
#include "tools/options.h"
#include "trainer/library/library_db.h"
#include "trainer/library/library_scan.h"
#include "trainer/library/library_search.h"

namespace tarvelo::cli {

namespace {

using nlohmann::ordered_json;
using library::SongRecord;

constexpr const char* SONGS_USAGE =
    "usage: tarvelo-cli songs [--search TEXT] [--sort FIELD] [--folder DIR] [--db FILE]\n";

// The ordered JSON type keeps keys in insertion order, so the order of these statements is the
// order a reader of the output sees.
ordered_json song_json(const SongRecord& s) {
    ordered_json out;
    out["key"] = s.key;
    out["kind"] = s.kind;
    out["title"] = s.title;
    out["artist"] = s.artist;
    out["album"] = s.album;
    out["genre"] = s.genre;
    // A song without a year still gets the key, with null as its value.
    out["year"] = s.year ? ordered_json(*s.year) : ordered_json(nullptr);
    out["charter"] = s.charter;
    out["length"] = s.length;
    out["tempo_first"] = s.tempo_first;
    out["tempo_min"] = s.tempo_min;
    out["tempo_max"] = s.tempo_max;
    // Set to an empty object first, so a song without lane counts prints {} instead of lacking the
    // key.
    out["lane_notes"] = ordered_json::object();
    for (const auto& [label, count] : s.lane_notes) {
        out["lane_notes"][label] = count;
    }
    out["notes"] = s.notes;
    out["difficulties"] = ordered_json::array();
    // Splits the comma-separated list. For "a,bc" the first comma is at 1, giving "a"; from 2 no
    // comma is found, so min turns npos into the size 4, giving "bc", and from = 5 ends the loop.
    // An empty string gives an empty array.
    for (std::size_t from = 0; from < s.difficulties.size();) {
        const std::size_t comma = std::min(s.difficulties.find(',', from), s.difficulties.size());
        out["difficulties"].push_back(s.difficulties.substr(from, comma - from));
        from = comma + 1;
    }
    out["chart_type"] = s.chart_type;
    out["dynamics"] = s.dynamics;
    out["audio"] = s.audio;
    out["stems"] = s.stems;
    out["date_added"] = s.date_added;
    out["size"] = s.size;
    out["mtime"] = s.mtime;
    out["reason"] = s.reason;
    return out;
}

} // namespace

// Brings the song index up to date with the song folder (reading only what changed) and prints
// its rows as one JSON array, those of the search only, in the order of the sort column.
int songs_command(const std::vector<std::string>& args) {
    const auto options = parse_options(args, {"--search", "--sort", "--folder", "--db"}, {});
    if (!options) {
        std::cerr << SONGS_USAGE;
        return 2;
    }
    const std::string sort = options->count("--sort") != 0 ? options->at("--sort") : "key";
    // An unknown column ends the command here, before the database is opened or the folder
    // scanned.
    if (std::find(library::SONG_COLUMNS.begin(), library::SONG_COLUMNS.end(), sort) ==
        library::SONG_COLUMNS.end()) {
        std::string names;
        for (const std::string& c : library::SONG_COLUMNS) {
            names += (names.empty() ? "" : ", ") + c;
        }
        std::cerr << "unknown sort field: " << sort << " (one of " << names << ")\n";
        return 2;
    }
    const AppDirs dirs = find_app_dirs();
    const std::filesystem::path folder =
        options->count("--folder") != 0 ? path_from_utf8(options->at("--folder")) : dirs.mid_dir;
    const std::filesystem::path db_path = options->count("--db") != 0
                                              ? path_from_utf8(options->at("--db"))
                                              : library::library_path(dirs);
    std::vector<SongRecord> rows;
    try {
        library::LibraryDb db(db_path, [](const std::string& line) { std::cerr << line << "\n"; });
        library::LibraryScanner scanner;
        scanner.refresh(db, folder);
        rows = db.rows(sort);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    if (options->count("--search") != 0) {
        rows = library::search_songs(std::move(rows), options->at("--search"));
    }
    // Starts as an array so that no matching songs prints [] and not null.
    ordered_json out = ordered_json::array();
    for (const SongRecord& s : rows) {
        out.push_back(song_json(s));
    }
    // Keys and names come from file names and song files, which need not be UTF-8.
    std::cout << out.dump(-1, ' ', false, ordered_json::error_handler_t::replace) << "\n";
    return 0;
}

} // namespace tarvelo::cli
