/*
 * Checks how a DrumPart, a list of hits with a tempo map, becomes a MidiChart, and that
 * count_drum_part arrives at the same figures as that chart. The first two tests work out the
 * expected notes by hand. The others run chart_from_drum_part and count_drum_part on the same part
 * and compare them, for made parts and for fixture files, so a change to the notes or timing of
 * one function has to be matched in the other.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "common/file_io.h"
#include "trainer/chart/drum_part.h"
#include "trainer/chart/notes_chart.h"
#include "trainer/chart/notes_mid.h"

namespace tarvelo {
namespace {

using ::testing::ElementsAre;

ChartHit hit(std::int64_t tick, ChartPad pad, Dynamic dynamic = Dynamic::normal) {
    ChartHit h;
    h.tick = tick;
    h.pad = pad;
    h.dynamic = dynamic;
    return h;
}

TEST(DrumPartChart, HitsInAnyOrderBecomeOneTrackInTimeOrderAcrossAnyGap) {
    // 2^33 ticks, while a delta time in a MIDI file ends at 2^28 - 1, so the gap before the last
    // hit is 32 times too long for one.
    constexpr std::int64_t FAR = std::int64_t{1} << 33; // more than one delta time holds
    constexpr int KICK = 36, SNARE = 38;
    DrumPart part;
    part.division.ticks_per_quarter = 480; // a 32nd note is 60 ticks
    // The latest hit comes first, and the louder of the two kicks on tick 0 comes second, so
    // neither list order nor the first of a pair may decide what is played.
    part.hits = {hit(FAR, ChartPad::red),
                 hit(10, ChartPad::red),
                 hit(10, ChartPad::kick),
                 hit(0, ChartPad::kick),
                 hit(0, ChartPad::kick, Dynamic::accent),
                 hit(0, ChartPad::red, Dynamic::ghost)};
    // The tempo map is out of order as well. 500,000 microseconds for 480 ticks makes 960 ticks a
    // second up to the last note-off at FAR + 60, where the change to 250,000 comes too late to
    // matter.
    part.tempo_map = {{FAR + 60, midi::Message::set_tempo(250'000)},
                      {0, midi::Message::set_tempo(500'000)}};
    const MidiChart c = chart_from_drum_part(part);

    // [tick, kind, note, velocity] at 960 ticks a second: the loudest of two kicks at one tick;
    // notes ended early where they come again, every note-off of a tick before its note-ons.
    using Row = std::tuple<long long, std::string, int, int>;
    std::vector<Row> played;
    for (const TimedMessage& m : c.full_events) {
        played.emplace_back(std::llround(m.t * 960), std::string(m.msg.type()), m.msg.note(),
                            m.msg.velocity());
    }
    const long long far = FAR;
    // The notes of tick 0 would end at 60 but come again at 10, so their note-offs move there;
    // those of tick 10 run their full 60 ticks to 70. Accent, normal and ghost give velocities
    // 127, 100 and 40, and the accent wins over the normal kick.
    EXPECT_THAT(played,
                ElementsAre(Row{0, "note_on", KICK, 127}, Row{0, "note_on", SNARE, 40},
                            Row{10, "note_off", KICK, 0}, Row{10, "note_off", SNARE, 0},
                            Row{10, "note_on", KICK, 100}, Row{10, "note_on", SNARE, 100},
                            Row{70, "note_off", KICK, 0}, Row{70, "note_off", SNARE, 0},
                            Row{far, "note_on", SNARE, 100}, Row{far + 60, "note_off", SNARE, 0}));
    ASSERT_EQ(c.events.size(), 5u);
    EXPECT_EQ(c.events[4].t, c.full_events[8].t);
    EXPECT_EQ(c.length, c.full_events[9].t); // the tempo change there moves no time
}

// A part of many hits, handed over in reverse: the hits are let go as the chart grows, and every
// tick keeps its notes (the loudest of a doubled one) across the points where that happens.
TEST(DrumPartChart, ALongPartKeepsEveryTicksNotes) {
    constexpr int TICKS = 150'000; // hits: two a tick, and a louder kick on every 1000th
    DrumPart part;
    part.division.ticks_per_quarter = 480;
    // Hits are 20 ticks apart and a note lasts 60, so each note is cut short by the next of its
    // pad. The 150 accents share a tick with a normal kick and must merge with it, which leaves
    // exactly two notes a tick.
    for (int k = TICKS - 1; k >= 0; --k) {
        part.hits.push_back(hit(20 * k, ChartPad::red));
        part.hits.push_back(hit(20 * k, ChartPad::kick));
        if (k % 1000 == 0) {
            part.hits.push_back(hit(20 * k, ChartPad::kick, Dynamic::accent));
        }
    }
    const MidiChart c = chart_from_drum_part(part);
    ASSERT_EQ(c.events.size(), 2u * TICKS);
    for (int k = 0; k < TICKS; ++k) {
        // The kick, the lower note, comes before the snare within a tick, so tick k has its notes
        // at 2k and 2k + 1. One lost or extra note would shift all that follow and show up here.
        const NoteEvent& kick = c.events[2 * static_cast<std::size_t>(k)];
        const NoteEvent& snare = c.events[2 * static_cast<std::size_t>(k) + 1];
        ASSERT_EQ(std::tuple(std::llround(kick.t * 960), int{kick.note}, int{kick.velocity}),
                  std::tuple(20LL * k, 36, k % 1000 == 0 ? 127 : 100))
            << k;
        ASSERT_EQ(std::tuple(std::llround(snare.t * 960), int{snare.note}),
                  std::tuple(20LL * k, 38))
            << k;
    }
}

// The counts of a part agree with the chart it makes, its length to the last bit.
void expect_counts_of_chart(const DrumPart& part, const std::string& what) {
    const MidiChart chart = chart_from_drum_part(part);
    const DrumPartCounts counts = count_drum_part(part);
    std::array<int, LANE_ORDER.size()> lanes{};
    for (const NoteEvent& e : chart.events) {
        // The lane is used as an index, so every event must have one from 0 up; a note without a
        // lane makes no NoteEvent in the first place.
        ++lanes[static_cast<std::size_t>(e.lane)];
    }
    EXPECT_EQ(counts.notes, static_cast<int>(chart.events.size())) << what;
    EXPECT_EQ(counts.lane_notes, lanes) << what;
    // Compared without a tolerance on purpose: the count has to add up the stretches between tempo
    // changes with the same rounding as the chart.
    EXPECT_EQ(counts.length, chart.length) << what;
}

TEST(DrumPartCounts, AgreeWithTheChartOfMadeParts) {
    constexpr std::int64_t FAR = std::int64_t{1} << 33; // more than one delta time holds
    auto flipped = [](ChartHit h) {
        h.flip = true;
        return h;
    };
    auto cymbal = [](ChartHit h) {
        h.cymbal = true;
        return h;
    };
    struct Case {
        const char* what;
        DrumLayout layout;
        bool smpte;
        std::vector<ChartHit> hits;
        std::vector<std::pair<std::int64_t, midi::Message>> tempo_map;
        std::int64_t end_tick;
    };
    // Each case aims at a point where counting and charting could part: doubled hits in any order,
    // notes cut short while the tempo changes, an end_tick of 123,457 far behind the last hit at
    // 130, a part with no hits, and SMPTE time, where the tempo at tick 10 must not count.
    const std::vector<Case> cases = {
        {"doubled notes in any order across a gap no delta time holds", DrumLayout::four_lane,
         false,
         {hit(FAR, ChartPad::red), hit(10, ChartPad::red), hit(10, ChartPad::kick),
          hit(0, ChartPad::kick), hit(0, ChartPad::kick, Dynamic::accent),
          hit(0, ChartPad::red, Dynamic::ghost)},
         {{FAR + 60, midi::Message::set_tempo(250'000)}, {0, midi::Message::set_tempo(500'000)}},
         0},
        {"a note cut short by the same note, tempo changes between notes", DrumLayout::pro, false,
         {hit(0, ChartPad::yellow), hit(7, ChartPad::yellow), cymbal(hit(7, ChartPad::yellow)),
          flipped(hit(13, ChartPad::red)), flipped(hit(13, ChartPad::yellow)),
          hit(13, ChartPad::red), hit(500, ChartPad::blue)},
         {{0, midi::Message::set_tempo(600'001)},
          {5, midi::Message::set_tempo(333'333)},
          {61, midi::Message::meta(midi::META_TIME_SIGNATURE, {7, 3, 24, 8})},
          {9000, midi::Message::set_tempo(700'000)}},
         0},
        {"the end after the last note, five lanes", DrumLayout::five_lane, false,
         {hit(100, ChartPad::fifth), hit(100, ChartPad::green), hit(130, ChartPad::yellow)},
         {{40, midi::Message::set_tempo(412'345)}},
         123'457},
        {"no notes, a tempo map only", DrumLayout::four_lane, false, {},
         {{0, midi::Message::set_tempo(412'345)}, {77, midi::Message::set_tempo(512'345)}},
         90},
        {"frames for time, tempos ignored", DrumLayout::four_lane, true,
         {hit(3, ChartPad::kick), hit(31, ChartPad::red), hit(31, ChartPad::kick)},
         {{10, midi::Message::set_tempo(250'000)}},
         0},
    };
    for (const Case& c : cases) {
        DrumPart part;
        if (c.smpte) {
            part.division.smpte = true;
            // 29 means 29.97 frames a second, so 40 ticks a frame make 1,198.8 ticks a second.
            part.division.frames_per_second = 29;
            part.division.ticks_per_frame = 40;
        } else {
            // 123 does not divide the tempos evenly, so the times have no exact binary form and a
            // difference in rounding can show in the length.
            part.division.ticks_per_quarter = 123;
        }
        part.layout = c.layout;
        part.hits = c.hits;
        part.tempo_map = c.tempo_map;
        part.end_tick = c.end_tick;
        expect_counts_of_chart(part, c.what);
    }
}

TEST(DrumPartCounts, AgreeWithTheChartOfEveryDifficultyOfTheChartFiles) {
    const std::filesystem::path fixtures(TARVELO_FIXTURES_DIR);
    const std::filesystem::path files[] = {
        fixtures / "notes_chart" / "pro.chart",
        fixtures / "notes_chart" / "five_lane.chart",
        fixtures / "real-songs" / "Surfing Dominos" / "notes.chart",
        fixtures / "notes_mid" / "pro.mid",
        fixtures / "notes_mid" / "four_lane.mid",
        fixtures / "notes_mid" / "five_lane.mid",
    };
    for (const auto& file : files) {
        const std::vector<std::uint8_t> bytes = read_file_bytes(file);
        int parts = 0;
        for (const Difficulty d :
             {Difficulty::expert, Difficulty::hard, Difficulty::medium, Difficulty::easy}) {
            for (const bool pro : {false, true}) {
                const DrumOptions options{.difficulty = d, .pro_drums = pro};
                try {
                    // The extension picks the reader, and both ways end in a DrumPart. The count
                    // goes up only after the reader has returned, so a difficulty the file lacks
                    // adds nothing.
                    const DrumPart part = file.extension() == ".chart"
                                              ? read_notes_chart(bytes, options).part
                                              : drum_part_from_notes_mid(bytes, options);
                    ++parts;
                    expect_counts_of_chart(part, file.filename().string() + " " +
                                                     std::string(difficulty_name(d)) +
                                                     (pro ? " pro" : ""));
                } catch (const MissingDifficulty&) {
                }
            }
        }
        // A file need not hold all four difficulties, so MissingDifficulty is passed over above.
        // This check keeps a file in which none is found from passing without a single comparison.
        EXPECT_GT(parts, 0) << file;
    }
}

} // namespace
} // namespace tarvelo
