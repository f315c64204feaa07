// The loop's pieces alone: where a section lies in the chart, what a drag covers, the count-in
// and the speed trainer's rule.
#include <gtest/gtest.h>

#include "tests/app/song_builder.h"
#include "trainer/practice/loop.h"

namespace tarvelo::testing {
namespace {

using midi::Message;

// 4/4 at 120 (a bar is 2 s) for bars 1-4; from bar 5 on 3/4 at 60 (a bar is 3 s); nine bars
// of kicks in all.
MidiChart changing_song() {
    SongTrack meta;
    meta.events = {{0, Message::time_signature(4, 4)},
                   {4 * 1920, Message::time_signature(3, 4)},
                   {4 * 1920, Message::set_tempo(1'000'000)}};
    const std::uint32_t end = 4 * 1920 + 5 * 1440;
    SongTrack drums;
    for (std::uint32_t tick = 0; tick < end; tick += 480) {
        drums.events.push_back({tick, Message::note_on(9, 36, 100)});
    }
    drums.events.push_back({end, Message::note_on(9, 36, 0)});
    return MidiChart::load_from_bytes(build_song({meta, drums}));
}

TEST(LoopSection, BarsAcrossTempoAndMetreChanges) {
    const MidiChart chart = changing_song();
    ASSERT_TRUE(counts_in_bars(chart));
    struct Case {
        double from, to;
        TimeSpan span;
    };
    const Case cases[] = {
        {1, 1, {0.0, 2.0}},  {3, 6, {4.0, 14.0}},   // two 2-s bars, then two 3-s bars
        {5, 8, {8.0, 20.0}}, {8, 99, {17.0, 23.0}}, // past the song: to its end
        {0, 2, {0.0, 4.0}},                         // before the first bar: from the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "-" + std::to_string(c.to));
        LoopSettings loop;
        loop.from = c.from;
        loop.to = c.to;
        const auto span = section_span(chart, loop);
        ASSERT_TRUE(span);
        EXPECT_NEAR(span->from, c.span.from, 1e-9);
        EXPECT_NEAR(span->to, c.span.to, 1e-9);
    }
    // A drag over 5.0 s to 12.5 s covers bars 3 to 6.
    EXPECT_EQ(section_covering(chart, 12.5, 5.0), (std::pair<double, double>{3, 6}));
}

TEST(LoopSection, SecondsWhereTheSongHasNoBars) {
    MidiChart chart;
    chart.length = 10.0;
    EXPECT_FALSE(counts_in_bars(chart));
    LoopSettings loop;
    loop.in_bars = false;
    loop.from = 2.5;
    loop.to = 12.0;
    EXPECT_EQ(section_span(chart, loop), (TimeSpan{2.5, 10.0}));
    loop.to = 2.0;
    EXPECT_FALSE(section_span(chart, loop)) << "an empty section";
    EXPECT_EQ(section_covering(chart, 3.04, 1.26), (std::pair<double, double>{1.3, 3.0}));
}

TEST(LoopCountIn, ClicksOnTheBeatsBeforeTheSectionAtTheTempoInUse) {
    const MidiChart chart = changing_song();
    // Bar 5 on: beats of 1 s at 60; at 200 % half a second apart. A 2.2-s pre-roll holds four.
    const auto clicks = count_in_clicks(chart, 8.0, 2.0, 100.0, 2.2);
    ASSERT_EQ(clicks.size(), 4u);
    EXPECT_NEAR(clicks.front(), 98.0, 1e-9);
    EXPECT_NEAR(clicks.back(), 99.5, 1e-9);
    EXPECT_TRUE(count_in_clicks(chart, 8.0, 1.0, 100.0, 0.0).empty()) << "no pre-roll, no clicks";
}

TEST(SpeedTrainer, RisesByTheStepToTheTargetAndFallsAfterThreeFailures) {
    LoopSettings loop; // start 70, step 5, target 100, required 90
    loop.target_tempo = 80;
    SpeedTrainer trainer{70, 0};
    struct Pass {
        double accuracy;
        int tempo;
        bool reached;
    };
    const Pass passes[] = {
        {95, 75, false}, {90, 80, false}, // clean passes rise; 90 % is clean
        {99, 80, true},                   // clean at the target: capped, and said
        {50, 80, false}, {89.9, 80, false}, {10, 75, false}, // the third failure in a row falls
        {95, 80, false},                                     // a clean pass resets the count
        {0, 80, false},  {0, 80, false},    {0, 75, false},  {0, 75, false}, {0, 75, false},
        {0, 70, false},  {0, 70, false},    {0, 70, false},  {0, 70, false}, // never below the
                                                                             // start
    };
    int n = 0;
    for (const Pass& p : passes) {
        SCOPED_TRACE("pass " + std::to_string(++n));
        const auto outcome = trainer.after_pass(p.accuracy, loop);
        EXPECT_EQ(outcome.tempo, p.tempo);
        EXPECT_EQ(outcome.target_reached, p.reached);
    }
}

TEST(LoopSettings, KeptAsJsonAndReadBackWithFallbacks) {
    LoopSettings s;
    s.on = true;
    s.from = 5;
    s.to = 8;
    s.trainer = true;
    s.step = 10;
    EXPECT_EQ(LoopSettings::from_json(s.to_json(), {}), s);
    const LoopSettings fallback;
    EXPECT_EQ(LoopSettings::from_json("not json", fallback), fallback);
    const LoopSettings partial = LoopSettings::from_json(R"({"from": 3, "on": "yes"})", fallback);
    EXPECT_EQ(partial.from, 3);
    EXPECT_FALSE(partial.on) << "a wrong type keeps the fallback";
}

} // namespace
} // namespace tarvelo::testing
