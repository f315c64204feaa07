#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "trainer/chart/drum_part.h"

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
    constexpr std::int64_t FAR = std::int64_t{1} << 33; // more than one delta time holds
    constexpr int KICK = 36, SNARE = 38;
    DrumPart part;
    part.division.ticks_per_quarter = 480; // a 32nd note is 60 ticks
    part.hits = {hit(FAR, ChartPad::red),
                 hit(10, ChartPad::red),
                 hit(10, ChartPad::kick),
                 hit(0, ChartPad::kick),
                 hit(0, ChartPad::kick, Dynamic::accent),
                 hit(0, ChartPad::red, Dynamic::ghost)};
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

} // namespace
} // namespace tarvelo
