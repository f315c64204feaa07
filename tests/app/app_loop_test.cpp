// The loop through the App: passes over a section with their own figures and results, the song
// events of the section sent again on every pass with All Notes Off between passes, the speed
// trainer's climb, and the loop settings kept per song.
#include <gtest/gtest.h>

#include "tests/app/song_builder.h"
#include "tests/support/harness.h"

namespace tarvelo::testing {
namespace {

using midi::Message;

// Eight bars of 4/4 at 120 (2 s a bar): a kick on every beat, a snare on beats 2 and 4.
std::vector<std::uint8_t> eight_bars() {
    SongTrack drums;
    for (std::uint32_t beat = 0; beat < 32; ++beat) {
        drums.events.push_back({beat * 480, Message::note_on(9, 36, 100)});
        if (beat % 2 == 1) {
            drums.events.push_back({beat * 480, Message::note_on(9, 38, 100)});
        }
    }
    drums.events.push_back({32 * 480, Message::note_on(9, 36, 0)});
    return build_song({drums});
}

struct Looping : Harness {
    App& start_song() {
        ports.outputs = {"Synth"};
        put_settings(R"({"led_enabled": false, "sound_on": true, "out_port": "Synth",
                         "play_mode": "All instruments", "preroll_sec": 1.0})");
        put_song("eight.mid", eight_bars());
        App& a = start();
        a.choose_song("eight.mid");
        a.load_song();
        return a;
    }
    // Strikes every note of the section in the pass under way, late by `late` seconds, and
    // runs the clock through the pass; the output thread's part is pumped.
    void play_pass(App& a, double late) {
        for (const NoteEvent& ev : a.song().chart->events) {
            if (a.loop_run().span.contains(ev.t)) {
                strike(ev.note, time_of(a, ev.t) + late);
            }
        }
        const double end = time_of(a, a.loop_run().span.to + 0.2);
        while (clock.t < end) {
            clock.t = std::min(end, clock.t + 0.016);
            pump();
            tick();
        }
    }
    double time_of(const App& a, double chart_time) const {
        const PlayTiming& timing = a.timing();
        return *timing.start_ts + (chart_time - timing.offset - timing.origin) / timing.speed;
    }
    std::vector<Message> sent() const {
        std::vector<Message> out;
        for (const auto& s : ports.sent) {
            out.push_back(s.msg);
        }
        return out;
    }
};

// A loop started after a play-through of the whole song begins with every note open, also the
// notes outside the section that the play-through judged.
TEST(LoopApp, ALoopAfterAPlayThroughStartsWithEveryNoteOpen) {
    Looping h;
    App& app = h.start_song();
    app.start();
    h.strike(36, h.time_of(app, 0.0));
    h.tick();
    ASSERT_TRUE(app.song().chart->events[0].judged);
    app.stop();
    LoopSettings loop = app.fields().loop.get();
    loop.on = true;
    loop.from = 3;
    loop.to = 4;
    app.change_loop(loop);
    h.clock.t += 1.0;
    app.start();
    ASSERT_TRUE(app.loop_run().active);
    EXPECT_FALSE(app.song().chart->events[0].judged);
}

TEST(LoopApp, EachPassReopensTheSectionSendsItAgainAndIsRecorded) {
    Looping h;
    App& app = h.start_song();
    LoopSettings loop = app.fields().loop.get();
    loop.on = true;
    loop.from = 3;
    loop.to = 4; // 4.0 s to 8.0 s: eight kicks and four snares
    app.change_loop(loop);
    app.start();
    ASSERT_TRUE(app.loop_run().active);
    EXPECT_NEAR(app.play_position(*app.timing().start_ts), 4.0, 1e-9)
        << "the section starts the pass";

    h.play_pass(app, 0.0);
    ASSERT_EQ(h.store.results.size(), 1u);
    const PlayResult& first = h.store.results[0];
    EXPECT_EQ(first.pass, 1);
    ASSERT_TRUE(first.section);
    EXPECT_EQ(first.section->from, 3);
    EXPECT_EQ(first.section->to, 4);
    EXPECT_EQ(first.perfect, 12);
    EXPECT_EQ(first.unplayed, 0);
    EXPECT_EQ(app.fields().status_var.get(), "Pass 1: 100.0 % at 100 %");

    // The first pass's song events, the section's notes only, each once, then All Notes Off
    // and the count-in clicks of the next pass.
    std::vector<Message> sent = h.sent();
    const auto section_notes = std::count_if(sent.begin(), sent.end(), [](const Message& m) {
        return m.is_note_on() && m.channel() == 9 && m.note() != 37 && m.velocity() > 0;
    });
    EXPECT_EQ(section_notes, 12);
    const auto off = std::find(sent.begin(), sent.end(), Message::control_change(0, 123, 0));
    ASSERT_NE(off, sent.end());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Message::control_change(15, 123, 0)), 1);

    // The second pass: the notes open again, the pass counted from zero, the play-through's
    // counters running on.
    EXPECT_EQ(app.loop_run().pass, 2);
    const long long hits_so_far = app.counters().hits;
    h.ports.sent.clear();
    h.play_pass(app, 0.12); // every stroke a Miss
    ASSERT_EQ(h.store.results.size(), 2u);
    EXPECT_EQ(h.store.results[1].pass, 2);
    EXPECT_EQ(h.store.results[1].miss, 12);
    EXPECT_EQ(h.store.results[1].perfect, 0);
    EXPECT_EQ(app.counters().hits, hits_so_far) << "misses add no hits";
    EXPECT_EQ(app.counters().misses, 12);
    sent = h.sent();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const Message& m) { return m.is_note_on() && m.note() == 37; }),
              2)
        << "a one-second count-in at 120 clicks twice";

    // Stop ends the loop; Start again without the loop plays the song as always.
    app.stop();
    loop.on = false;
    app.change_loop(loop);
    app.start();
    EXPECT_FALSE(app.loop_run().active);
    EXPECT_NEAR(app.play_position(*app.timing().start_ts), 0.0, 1e-9);
}

TEST(LoopApp, TheSpeedTrainerClimbsToTheTargetPassByPass) {
    Looping h;
    App& app = h.start_song();
    LoopSettings loop = app.fields().loop.get();
    loop.on = true;
    loop.from = 5;
    loop.to = 6;
    loop.trainer = true;
    loop.start_tempo = 80;
    loop.step = 10;
    loop.target_tempo = 100;
    loop.required_accuracy = 90;
    app.change_loop(loop);
    app.start();
    EXPECT_EQ(app.fields().tempo_var.text(), "80");
    std::vector<int> tempos;
    for (int pass = 0; pass < 4; ++pass) {
        h.play_pass(app, 0.0);
        tempos.push_back(h.store.results.back().tempo);
    }
    EXPECT_EQ(tempos, (std::vector<int>{80, 90, 100, 100}));
    EXPECT_EQ(app.fields().tempo_var.text(), "100") << "the field shows the tempo in use";
    EXPECT_EQ(app.fields().status_var.get(),
              "Pass 4: 100.0 % at 100 % \xE2\x80\x94 target tempo reached!");
}

TEST(LoopApp, SettingsAreKeptPerSongAndComeBackWithIt) {
    Looping h;
    App& app = h.start_song();
    LoopSettings loop = app.fields().loop.get();
    loop.on = true;
    loop.from = 2;
    loop.to = 7;
    loop.trainer = true;
    loop.step = 3;
    app.change_loop(loop);
    h.put_song("other.mid", eight_bars());
    app.choose_song("other.mid");
    app.load_song();
    EXPECT_EQ(app.fields().loop.get(), LoopSettings{}) << "another song, its own (fresh) settings";
    app.choose_song("eight.mid");
    app.load_song();
    EXPECT_EQ(app.fields().loop.get(), loop);
    EXPECT_EQ(h.read_settings().find("loop"), std::string::npos) << "not in the settings file";
}

TEST(LoopApp, ARightDragAcrossTheHighwayChoosesWholeBars) {
    Looping h;
    App& app = h.start_song();
    h.tick(); // draws at visual time 0: x = 120 + t x 420
    app.drag_section(120 + 2.5 * 420, 300, 120 + 5.1 * 420, 300, false);
    ASSERT_TRUE(app.display().dragged_section);
    EXPECT_EQ(*app.display().dragged_section, (TimeSpan{2.0, 6.0}))
        << "bars 2 and 3 while dragging";
    EXPECT_FALSE(app.fields().loop.get().on);
    app.drag_section(120 + 2.5 * 420, 300, 120 + 5.1 * 420, 300, true);
    EXPECT_FALSE(app.display().dragged_section);
    EXPECT_TRUE(app.fields().loop.get().on);
    EXPECT_EQ(app.fields().loop.get().from, 2);
    EXPECT_EQ(app.fields().loop.get().to, 3);
    // The bounds on screen show on the highway: bar 2 begins at x = 960, bar 4 off the right.
    const auto lines = h.host.canvas_.of_kind("line");
    const auto mark = std::find_if(lines.begin(), lines.end(),
                                   [](const CanvasItem& l) { return l.fill == "#e879f9"; });
    ASSERT_NE(mark, lines.end());
    EXPECT_EQ(mark->x0, 960);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const CanvasItem& l) { return l.fill == "#e879f9"; }),
              1);
}

} // namespace
} // namespace tarvelo::testing
