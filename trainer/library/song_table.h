#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "trainer/library/song_record.h"
#include "trainer/practice/play_result.h"

namespace tarvelo::library {

// What the practice history holds of one song's whole play-throughs.
struct PlayStats {
    double best_accuracy = 0.0; // percent
    std::int64_t last_played = 0; // unix seconds
    int times = 0;
};

// The play statistics per song key, from the history's results (loop passes left out: a pass
// is a part of a song, not a play of it).
std::map<std::string, PlayStats> play_stats(const std::vector<PlayResult>& results);

// The browser's columns, in the order it shows them.
enum class SongColumn {
    title,
    artist,
    album,
    genre,
    year,
    charter,
    length,
    tempo,
    notes,
    difficulties,
    chart_type,
    best,
    played,
    last_played,
    dynamics,
    audio,
    added,
    folder,
    problem,
};
inline constexpr int SONG_COLUMN_COUNT = static_cast<int>(SongColumn::problem) + 1;

// The column's heading.
const char* column_title(SongColumn column);

// Which songs the drum part filter lets through. Songs without drum notes are kept out unless
// asked for; a song that could not be read is always shown, with its reason.
enum class DrumsFilter { with_drums, without_drums, any };

struct SongFilter {
    std::string query = {}; // words looked for in title, artist, album, genre and charter
    DrumsFilter drums = DrumsFilter::with_drums;
    bool audio = false;    // only songs with audio
    bool dynamics = false; // only songs with dynamics
    std::string difficulty = {}; // only songs that have it ("Expert", ...); empty: any
    std::string chart_type = {}; // only songs of this type ("pro", ...); empty: any
};

// The song index as the browser shows it: every row once, its search text folded once, an
// order kept per sort so that a keystroke is one pass over the rows.
class SongTable {
  public:
    void set_songs(std::vector<SongRecord> songs);
    void set_stats(std::map<std::string, PlayStats> stats);
    void set_filter(SongFilter filter);
    void sort(SongColumn column, bool ascending);

    const SongFilter& filter() const { return filter_; }
    // Rows shown, and rows held.
    std::size_t size() const { return shown_.size(); }
    std::size_t total() const { return songs_.size(); }
    const SongRecord& song(std::size_t row) const { return songs_[shown_[row]]; }
    const PlayStats* stats(std::size_t row) const;
    // The shown row of the key, if it is shown.
    std::optional<std::size_t> row_of(const std::string& key) const;

    // What the cell says; the date columns give nothing (the window shows them in local time)
    // and are read with time().
    std::string text(std::size_t row, SongColumn column) const;
    // The unix time of a date column (0: never).
    std::int64_t time(std::size_t row, SongColumn column) const;

  private:
    bool passes(std::size_t index, const std::string& folded_query) const;
    void apply_filter();

    std::vector<SongRecord> songs_;
    std::vector<std::string> search_texts_;
    std::vector<const PlayStats*> stats_of_;
    std::map<std::string, PlayStats> stats_;
    std::vector<std::size_t> order_; // every row, in the sort order
    std::vector<std::size_t> shown_; // those that pass the filter, in that order
    SongFilter filter_;
    SongColumn sort_column_ = SongColumn::title;
    bool ascending_ = true;
};

} // namespace tarvelo::library
