/*
 * Keeps the song rows in place and moves only indices: order_ lists every row in sort order, and
 * shown_ lists those that pass the filter, in that same order. A change runs down one chain, from
 * songs to statistics to sort to filter, and each setter enters it at its own step, so the later
 * steps are always redone. The row arguments of the public readers are positions in shown_, not in
 * songs_, and are not range-checked; any setter can change what they refer to.
 */
#include "trainer/library/song_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "common/text.h"
#include "trainer/library/library_search.h"

namespace tarvelo::library {

namespace {

// Cuts the key at its last '/': "Rock/Live/a.mid" gives "Rock/Live", and a key without a slash
// gives an empty folder.
std::string folder_of(const std::string& key) {
    const std::size_t slash = key.rfind('/');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

// Falls back to the last name in the key. Sorting and the title cell both go through here, so an
// untitled song stands where its shown name belongs.
std::string shown_title(const SongRecord& s) {
    if (!s.title.empty()) {
        return s.title;
    }
    const std::size_t slash = s.key.rfind('/');
    return slash == std::string::npos ? s.key : s.key.substr(slash + 1);
}

std::string whole(double value) {
    return std::to_string(static_cast<long long>(std::lround(value)));
}

// Rounds to whole seconds before splitting: 59.6 becomes 60 and reads "1:00", where rounding the
// remainder alone would give "0:60". Minutes are not carried into hours, so 3600 reads "60:00".
std::string minutes(double seconds) {
    const long long s = std::llround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

bool has_drums(const SongRecord& s) {
    return s.notes > 0;
}

// Compares whole entries between commas, so "Expert" does not match an entry that merely begins
// with it.
bool has_difficulty(const std::string& list, const std::string& wanted) {
    std::size_t from = 0;
    while (from <= list.size()) {
        // The last entry has no comma after it: npos is cut to the list's size, and the step past
        // it then ends the loop.
        const std::size_t comma = std::min(list.find(',', from), list.size());
        if (list.compare(from, comma - from, wanted) == 0) {
            return true;
        }
        from = comma + 1;
    }
    return false;
}

// One more than the commas: "Expert,Hard" gives 2. The empty list needs its own case, or it would
// count as 1.
std::ptrdiff_t difficulty_count(const std::string& list) {
    return list.empty() ? 0 : std::count(list.begin(), list.end(), ',') + 1;
}

// The text a text column sorts by, folded as search folds it; nothing for the other columns.
std::optional<std::string> sort_text(const SongRecord& s, SongColumn column) {
    // Whether there is a text depends on the column alone, never on the song; sort() relies on
    // this when it asks only the first row.
    switch (column) {
    case SongColumn::title:
        return fold_for_search(shown_title(s));
    case SongColumn::artist:
        return fold_for_search(s.artist);
    case SongColumn::album:
        return fold_for_search(s.album);
    case SongColumn::genre:
        return fold_for_search(s.genre);
    case SongColumn::charter:
        return fold_for_search(s.charter);
    case SongColumn::chart_type:
        return fold_for_search(s.chart_type);
    case SongColumn::folder:
        return fold_for_search(folder_of(s.key));
    case SongColumn::problem:
        return fold_for_search(s.reason);
    default:
        return std::nullopt;
    }
}

// Rows compare by the (number) column, and rows that are equal there by their keys, so that
// every sort has one order.
bool before(const SongRecord& a, const PlayStats* sa, const SongRecord& b, const PlayStats* sb,
            SongColumn column) {
    // Stands in for a song without statistics, which then compares with zero times and a zero
    // date.
    const PlayStats none;
    const PlayStats& pa = sa != nullptr ? *sa : none;
    const PlayStats& pb = sb != nullptr ? *sb : none;
    // Takes x and y by value because std::tie needs named variables to refer to, and most callers
    // pass temporaries.
    auto number = [&](auto x, auto y) { return std::tie(x, a.key) < std::tie(y, b.key); };
    switch (column) {
    case SongColumn::year:
        return number(a.year.value_or(0), b.year.value_or(0));
    case SongColumn::length:
        return number(a.length, b.length);
    case SongColumn::tempo:
        return number(a.tempo_first, b.tempo_first);
    case SongColumn::notes:
        return number(a.notes, b.notes);
    case SongColumn::difficulties:
        // More difficulties first in ascending order would surprise: they sort by their count.
        return number(difficulty_count(a.difficulties), difficulty_count(b.difficulties));
    case SongColumn::dynamics:
        return number(a.dynamics, b.dynamics);
    case SongColumn::audio:
        // The two flags add up to 0, 1 or 2, so songs with both audio and stems come last in
        // ascending order.
        return number(a.audio + a.stems, b.audio + b.stems);
    case SongColumn::best:
        // An unplayed song counts as -1, which keeps it apart from one played with a best of 0
        // percent.
        return number(pa.times > 0 ? pa.best_accuracy : -1.0, pb.times > 0 ? pb.best_accuracy : -1.0);
    case SongColumn::last_played:
        return number(pa.last_played, pb.last_played);
    case SongColumn::played:
        return number(pa.times, pb.times);
    case SongColumn::added:
        return number(a.date_added, b.date_added);
    default:
        return a.key < b.key;
    }
}

} // namespace

std::map<std::string, PlayStats> play_stats(const std::vector<PlayResult>& results) {
    std::map<std::string, PlayStats> stats;
    for (const PlayResult& r : results) {
        // Skipped before the map is touched, so a song with loop passes alone gets no entry and
        // its play cells stay empty.
        if (r.pass != 0) {
            continue;
        }
        PlayStats& s = stats[r.song];
        // The first play is taken as it is, later ones only if higher: 71, 88, 80 leave 71, 88,
        // 88. The count is raised last because zero marks the first play here.
        s.best_accuracy = s.times == 0 ? r.accuracy : std::max(s.best_accuracy, r.accuracy);
        s.last_played = std::max(s.last_played, r.unix_time);
        ++s.times;
    }
    return stats;
}

const char* column_title(SongColumn column) {
    // Indexed by the enum's value, so the headings must keep the order of SongColumn; a column
    // inserted there without its heading here shifts all that follow.
    static constexpr const char* TITLES[SONG_COLUMN_COUNT] = {
        "Title",    "Artist", "Album",  "Genre",       "Year",     "Charter", "Length",
        "Tempo",    "Notes",  "Difficulties", "Type",   "Best",     "Played",  "Last played",
        "Dynamics", "Audio",  "Added",  "Folder",      "Problem",
    };
    return TITLES[static_cast<int>(column)];
}

void SongTable::set_songs(std::vector<SongRecord> songs) {
    songs_ = std::move(songs);
    // search_texts_ runs parallel to songs_: the same index must mean the same song in both.
    search_texts_.clear();
    search_texts_.reserve(songs_.size());
    for (const SongRecord& s : songs_) {
        search_texts_.push_back(search_text(s));
    }
    // Passes the present statistics through again, because the links per row, the order and the
    // shown rows all still belong to the old songs.
    set_stats(std::move(stats_));
}

void SongTable::set_stats(std::map<std::string, PlayStats> stats) {
    stats_ = std::move(stats);
    // The links point into stats_, and the old map's entries are gone after the move, so every
    // link is renewed before sort() reads them.
    stats_of_.assign(songs_.size(), nullptr);
    for (std::size_t i = 0; i < songs_.size(); ++i) {
        const auto it = stats_.find(songs_[i].key);
        stats_of_[i] = it != stats_.end() ? &it->second : nullptr;
    }
    sort(sort_column_, ascending_);
}

void SongTable::sort(SongColumn column, bool ascending) {
    sort_column_ = column;
    ascending_ = ascending;
    order_.resize(songs_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) {
        order_[i] = i;
    }
    // A text column is folded once per row, not once per comparison.
    std::vector<std::string> texts;
    // An empty texts list afterwards means that the column is not a text column, which is how the
    // comparison picks its branch.
    if (!songs_.empty() && sort_text(songs_[0], column)) {
        texts.reserve(songs_.size());
        for (const SongRecord& s : songs_) {
            texts.push_back(*sort_text(s, column));
        }
    }
    auto less = [&](std::size_t x, std::size_t y) {
        if (!texts.empty()) {
            return std::tie(texts[x], songs_[x].key) < std::tie(texts[y], songs_[y].key);
        }
        return before(songs_[x], stats_of_[x], songs_[y], stats_of_[y], column);
    };
    // Descending swaps the arguments rather than negating the result: a negated "less" would be
    // true for equal rows, which std::sort does not allow. The keys that break ties run backwards
    // too.
    std::sort(order_.begin(), order_.end(),
              [&](std::size_t x, std::size_t y) { return ascending ? less(x, y) : less(y, x); });
    apply_filter();
}

void SongTable::set_filter(SongFilter filter) {
    filter_ = std::move(filter);
    apply_filter();
}

bool SongTable::passes(std::size_t index, const std::string& folded_query) const {
    const SongRecord& s = songs_[index];
    // A song with a reason whose notes were still read is not bad and is filtered like the others.
    // Being bad lifts the drums test alone; the tests further down still apply.
    const bool bad = !s.reason.empty() && !has_drums(s);
    if (!bad) {
        if ((filter_.drums == DrumsFilter::with_drums && !has_drums(s)) ||
            (filter_.drums == DrumsFilter::without_drums && has_drums(s))) {
            return false;
        }
    }
    // Stems count as audio here. An empty difficulty or chart type turns its test off.
    if ((filter_.audio && !s.audio && !s.stems) || (filter_.dynamics && !s.dynamics) ||
        (!filter_.difficulty.empty() && !has_difficulty(s.difficulties, filter_.difficulty)) ||
        (!filter_.chart_type.empty() && s.chart_type != filter_.chart_type)) {
        return false;
    }
    return has_every_word(search_texts_[index], folded_query);
}

void SongTable::apply_filter() {
    // The query is folded once for the whole pass, the way the stored search texts were, so that
    // the two can be compared.
    const std::string folded = fold_for_search(filter_.query);
    shown_.clear();
    for (const std::size_t i : order_) {
        if (passes(i, folded)) {
            shown_.push_back(i);
        }
    }
}

// Null when the song has no counted play; the pointer holds until the next set_songs() or
// set_stats().
const PlayStats* SongTable::stats(std::size_t row) const {
    return stats_of_[shown_[row]];
}

// Looks through the shown rows one by one, so a song that is held but filtered out gives nothing.
std::optional<std::size_t> SongTable::row_of(const std::string& key) const {
    for (std::size_t row = 0; row < shown_.size(); ++row) {
        if (songs_[shown_[row]].key == key) {
            return row;
        }
    }
    return std::nullopt;
}

std::string SongTable::text(std::size_t row, SongColumn column) const {
    const SongRecord& s = song(row);
    const PlayStats* p = stats(row);
    switch (column) {
    case SongColumn::title:
        return shown_title(s);
    case SongColumn::artist:
        return s.artist;
    case SongColumn::album:
        return s.album;
    case SongColumn::genre:
        return s.genre;
    case SongColumn::year:
        return s.year ? std::to_string(*s.year) : std::string();
    case SongColumn::charter:
        return s.charter;
    case SongColumn::length:
        return s.length > 0.0 ? minutes(s.length) : std::string();
    case SongColumn::tempo:
        if (s.tempo_first <= 0.0) {
            return {};
        }
        // Compares the rounded texts, not the numbers: 119.8 to 120.2 reads just "120", while a
        // song that starts at 120 and ranges from 90 to 140 gets the range in brackets.
        return whole(s.tempo_min) == whole(s.tempo_max)
                   ? whole(s.tempo_first)
                   : whole(s.tempo_first) + " (" + whole(s.tempo_min) + "\xE2\x80\x93" +
                         whole(s.tempo_max) + ")";
    case SongColumn::notes:
        return std::to_string(s.notes);
    case SongColumn::difficulties:
        return s.difficulties;
    case SongColumn::chart_type:
        return s.chart_type;
    case SongColumn::dynamics:
        return s.dynamics ? "yes" : "";
    case SongColumn::audio:
        // Stems win over plain audio when a song has both.
        return s.stems ? "stems" : s.audio ? "yes" : "";
    case SongColumn::best:
        return p != nullptr ? one_decimal(p->best_accuracy) + " %" : std::string();
    case SongColumn::played:
        return p != nullptr ? std::to_string(p->times) : std::string();
    case SongColumn::folder:
        return folder_of(s.key);
    case SongColumn::problem:
        return s.reason;
    case SongColumn::last_played:
    case SongColumn::added:
        return {};
    }
    return {};
}

std::int64_t SongTable::time(std::size_t row, SongColumn column) const {
    if (column == SongColumn::added) {
        return song(row).date_added;
    }
    if (column == SongColumn::last_played) {
        const PlayStats* p = stats(row);
        return p != nullptr ? p->last_played : 0;
    }
    // Columns that are not dates give 0 as well, the same value as a song never played.
    return 0;
}

} // namespace tarvelo::library
