// The browser's table: which songs a filter and a search let through, the order of every sort,
// the history's figures per song and the texts of the cells.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "trainer/library/song_table.h"

namespace tarvelo::library {
namespace {

// Runs one small set of made-up songs through the table and compares the keys of the rows, in
// order, with lists written by hand. Each test hands the songs to the table first, then play
// figures where it needs them, and only then filters, sorts or reads cells. Rows are numbered as
// currently shown, so a row number means something only for the present filter and sort.
SongRecord song(std::string key, std::string title, std::string artist, int notes) {
    SongRecord s;
    s.key = std::move(key);
    s.kind = KIND_CHART_FOLDER;
    s.title = std::move(title);
    s.artist = std::move(artist);
    s.notes = notes;
    return s;
}

// Five songs that differ in what the tests ask about: accents, two folder depths, missing titles,
// no notes, and one with a reason set. Many fields are left at their defaults on purpose, since
// ties and empty cells are tested too. Changing a value here can move rows in several expected
// lists.
std::vector<SongRecord> library() {
    std::vector<SongRecord> songs;
    songs.push_back(song("Pack/One", "Élan", "Björk Ensemble", 300));
    songs.back().difficulties = "Expert,Hard";
    songs.back().chart_type = "pro";
    songs.back().dynamics = true;
    songs.back().length = 185.4;
    songs.back().tempo_first = 120;
    songs.back().tempo_min = 100;
    songs.back().tempo_max = 140;
    songs.push_back(song("Pack/Setlist/Two", "alpha", "Zed", 50));
    songs.back().difficulties = "Hard";
    songs.back().chart_type = "four-lane";
    songs.back().audio = true;
    songs.back().date_added = 200;
    songs.push_back(song("keys.mid", "Keys only", "Zed", 0));
    songs.back().kind = KIND_MIDI_FILE;
    songs.back().chart_type = "General MIDI";
    songs.push_back(song("Broken", "", "", 0));
    songs.back().reason = "notes.chart: line 3: expected a section name";
    songs.push_back(song("groove.mid", "", "Ann", 12));
    songs.back().kind = KIND_MIDI_FILE;
    songs.back().chart_type = "General MIDI";
    songs.back().album = "Grooves";
    songs.back().date_added = 100;
    return songs;
}

PlayResult result(std::string song, std::int64_t time, double accuracy, int pass = 0) {
    PlayResult r;
    r.song = std::move(song);
    r.unix_time = time;
    r.accuracy = accuracy;
    r.pass = pass;
    return r;
}

std::vector<std::string> shown(const SongTable& table) {
    std::vector<std::string> keys;
    for (std::size_t row = 0; row < table.size(); ++row) {
        keys.push_back(table.song(row).key);
    }
    return keys;
}

TEST(SongTable, FiltersAndSearchLetThroughTheRightSongs) {
    SongTable table;
    table.set_songs(library());
    struct Case {
        const char* name;
        SongFilter filter;
        std::vector<std::string> keys; // in title order
    };
    // Each filter replaces the one before it whole, so a case that names no drums setting hides
    // keys.mid again. In title order "Élan" sorts as "elan", between Broken, which has no title
    // and goes by its name, and groove.mid.
    const Case cases[] = {
        // Songs without drums stay hidden; a bad song shows with its reason all the same.
        {"default", {}, {"Pack/Setlist/Two", "Broken", "Pack/One", "groove.mid"}},
        {"without drums", {.drums = DrumsFilter::without_drums}, {"Broken", "keys.mid"}},
        {"any", {.drums = DrumsFilter::any},
         {"Pack/Setlist/Two", "Broken", "Pack/One", "groove.mid", "keys.mid"}},
        {"artist word, case and accent folded", {.query = "BJORK"}, {"Pack/One"}},
        {"two words in two fields", {.query = "zed alp"}, {"Pack/Setlist/Two"}},
        {"album", {.query = "grooves"}, {"groove.mid"}},
        {"a word no song has", {.query = "zed nothing"}, {}},
        {"audio", {.audio = true}, {"Pack/Setlist/Two"}},
        {"dynamics", {.dynamics = true}, {"Pack/One"}},
        {"difficulty", {.difficulty = "Expert"}, {"Pack/One"}},
        {"difficulty is a whole name", {.difficulty = "Har"}, {}},
        {"chart type", {.chart_type = "General MIDI"}, {"groove.mid"}},
        {"chart type without drums",
         {.drums = DrumsFilter::without_drums, .chart_type = "General MIDI"},
         {"keys.mid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.set_filter(c.filter);
        EXPECT_EQ(shown(table), c.keys);
    }
}

TEST(SongTable, EverySortHasOneOrderBothWays) {
    SongTable table;
    table.set_songs(library());
    // The times are out of order, so the figures can't lean on the order of the results. Pack/One
    // has a single pass at 40.0 and groove.mid several better ones, which puts groove.mid last for
    // both best and played.
    table.set_stats(play_stats({
        result("groove.mid", 50, 70.0),
        result("groove.mid", 90, 95.5),
        result("groove.mid", 80, 60.0),
        result("groove.mid", 99, 100.0, 2), // a loop pass
        result("Pack/One", 10, 40.0),
    }));
    table.set_filter({.drums = DrumsFilter::any});
    struct Case {
        SongColumn column;
        std::vector<std::string> ascending;
    };
    // Equal values have a fixed order too, and it is not the title's: the three unplayed songs
    // stand as Broken, Pack/Setlist/Two, keys.mid, although "alpha" comes before "Broken".
    // Difficulties don't sort as text either, for then "Expert,Hard" would come before "Hard".
    const Case cases[] = {
        {SongColumn::title, {"Pack/Setlist/Two", "Broken", "Pack/One", "groove.mid", "keys.mid"}},
        {SongColumn::artist, {"Broken", "groove.mid", "Pack/One", "Pack/Setlist/Two", "keys.mid"}},
        {SongColumn::notes, {"Broken", "keys.mid", "groove.mid", "Pack/Setlist/Two", "Pack/One"}},
        {SongColumn::added, {"Broken", "Pack/One", "keys.mid", "groove.mid", "Pack/Setlist/Two"}},
        {SongColumn::best, {"Broken", "Pack/Setlist/Two", "keys.mid", "Pack/One", "groove.mid"}},
        {SongColumn::played, {"Broken", "Pack/Setlist/Two", "keys.mid", "Pack/One", "groove.mid"}},
        {SongColumn::folder, {"Broken", "groove.mid", "keys.mid", "Pack/One", "Pack/Setlist/Two"}},
        {SongColumn::difficulties,
         {"Broken", "groove.mid", "keys.mid", "Pack/Setlist/Two", "Pack/One"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(column_title(c.column));
        table.sort(c.column, true);
        EXPECT_EQ(shown(table), c.ascending);
        table.sort(c.column, false);
        // Descending must be the exact mirror, ties included. A stable sort that only turned the
        // column's comparison round would leave equal songs in their ascending order and fail
        // here.
        EXPECT_EQ(shown(table), std::vector<std::string>(c.ascending.rbegin(), c.ascending.rend()));
    }
    // A search keeps the order of the sort.
    table.sort(SongColumn::notes, false);
    // The drums setting has to be given again with the query, or keys.mid, which has no notes,
    // would drop out.
    table.set_filter({.query = "zed", .drums = DrumsFilter::any});
    EXPECT_EQ(shown(table), (std::vector<std::string>{"Pack/Setlist/Two", "keys.mid"}));
}

TEST(SongTable, CellsSayWhatTheRowHolds) {
    SongTable table;
    table.set_songs(library());
    table.set_stats(play_stats({result("groove.mid", 50, 70.25),
                                result("groove.mid", 90, 95.55)}));
    // row_of gives an empty optional for a hidden song, so taking its value straight away relies
    // on the default filter showing this one.
    const std::size_t one = *table.row_of("Pack/One");
    EXPECT_EQ(table.text(one, SongColumn::title), "Élan");
    EXPECT_EQ(table.text(one, SongColumn::length), "3:05");
    // The literal is split after the dash because the digits of 140 would otherwise be read as
    // part of the hex escape.
    EXPECT_EQ(table.text(one, SongColumn::tempo), "120 (100\xE2\x80\x93" "140)");
    // The folder is the key without its last part, so a key with no slash, such as groove.mid,
    // gives an empty cell.
    EXPECT_EQ(table.text(one, SongColumn::folder), "Pack");
    EXPECT_EQ(table.text(one, SongColumn::best), "");
    const std::size_t groove = *table.row_of("groove.mid");
    EXPECT_EQ(table.text(groove, SongColumn::title), "groove.mid"); // no title: its name
    EXPECT_EQ(table.text(groove, SongColumn::folder), "");
    // The better of 70.25 and 95.55, to one decimal. The double nearest to 95.55 lies just below
    // it, so it shows as 95.5 and not 95.6. A song never played has an empty cell, not a zero.
    EXPECT_EQ(table.text(groove, SongColumn::best), "95.5 %");
    EXPECT_EQ(table.text(groove, SongColumn::played), "2");
    EXPECT_EQ(table.time(groove, SongColumn::last_played), 90);
    const std::size_t broken = *table.row_of("Broken");
    EXPECT_EQ(table.text(broken, SongColumn::problem),
              "notes.chart: line 3: expected a section name");
    EXPECT_FALSE(table.row_of("keys.mid")); // hidden: no drums
}

} // namespace
} // namespace tarvelo::library
