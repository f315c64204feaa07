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

} // namespace
} // namespace tarvelo
