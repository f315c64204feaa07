// The metronome, the gap click and the demo through the App: the clicks leave on Audio Out at
// the clock readings of their beats, silent bars leave out what they silence while the strokes
// in them are judged, the demo plays every drum note and records nothing, and the choices come
// back from the preferences.
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/midi/gm_drums.h"
#include "tests/app/song_builder.h"
#include "tests/support/harness.h"

namespace tarvelo::testing {
namespace {

using midi::Message;

constexpr int KICK = 36;
constexpr int SNARE = 38;

// Four bars of 4/4 at 120 (2 s a bar): a kick on every beat, a snare on beats 2 and 4.
std::vector<std::uint8_t> four_bars() {
    SongTrack drums;
    for (std::uint32_t beat = 0; beat < 16; ++beat) {
        drums.events.push_back({beat * 480, Message::note_on(9, KICK, 90 + beat % 4)});
        if (beat % 2 == 1) {
            drums.events.push_back({beat * 480, Message::note_on(9, SNARE, 60)});
        }
    }
    drums.events.push_back({16 * 480, Message::note_on(9, KICK, 0)});
    return build_song({drums});
}

struct Note {
    double at; // clock reading of the send
    int note;
    int velocity;
    friend bool operator==(const Note&, const Note&) = default;
};

struct Coaching : Harness {
    App& start_song(const std::string& play_mode = "Drums only") {
        ports.outputs = {"Synth"};
        ports.clock = &clock;
        put_settings(R"({"led_enabled": false, "sound_on": true, "out_port": "Synth",
                         "play_mode": ")" +
                     play_mode + R"(", "preroll_sec": 0.0})");
        put_song("four.mid", four_bars());
        App& a = start();
        a.choose_song("four.mid");
        a.load_song();
        return a;
    }
    // Runs the clock on to `end`, stepping onto each due send as the output thread would wake
    // for it, with the frame ticks between.
    void run_until(double end) {
        while (clock.t < end) {
            const auto next = output.pump();
            const double step = std::min(clock.t + 0.016, end);
            clock.t = next && *next > clock.t && *next < step ? *next : step;
            output.pump();
            scheduler.advance(16.0);
        }
    }
    // The note-ons sent on Audio Out, of one note or of all.
    std::vector<Note> note_ons(std::optional<int> only = std::nullopt) const {
        std::vector<Note> out;
        for (const auto& s : ports.sent) {
            if (s.msg.is_note_on() && s.msg.velocity() > 0 && (!only || s.msg.note() == *only)) {
                out.push_back({s.at, s.msg.note(), s.msg.velocity()});
            }
        }
        return out;
    }
    std::vector<Note> clicks() const { return note_ons(gm::SIDE_STICK); }
    double start_ts() { return *app().timing().start_ts; }
};

TEST(Metronome, ClicksLeaveAtTheirBeatsAccentedWithTheSubdivisionsAndTheTempo) {
    struct Case {
        const char* name;
        Subdivision sub;
        int tempo;
        int volume;
        // Over the first bar, as (beats from the start, velocity).
        std::vector<std::pair<double, int>> first_bar;
    };
    const Case cases[] = {
        {"beats", Subdivision::none, 100, 100, {{0, 127}, {1, 100}, {2, 100}, {3, 100}}},
        {"eighths at 70 %",
         Subdivision::eighths,
         70,
         100,
         {{0, 127}, {0.5, 70}, {1, 100}, {1.5, 70}, {2, 100}, {2.5, 70}, {3, 100}, {3.5, 70}}},
        {"sixteenths",
         Subdivision::sixteenths,
         100,
         100,
         {{0, 127}, {0.25, 50}, {0.5, 70}, {0.75, 50}, {1, 100}, {1.25, 50}, {1.5, 70},
          {1.75, 50}, {2, 100}, {2.25, 50}, {2.5, 70}, {2.75, 50}, {3, 100}, {3.25, 50},
          {3.5, 70}, {3.75, 50}}},
        {"triplets at half volume",
         Subdivision::triplets,
         100,
         50,
         {{0, 64}, {1.0 / 3, 35}, {2.0 / 3, 35}, {1, 50}, {4.0 / 3, 35}, {5.0 / 3, 35}, {2, 50},
          {7.0 / 3, 35}, {8.0 / 3, 35}, {3, 50}, {10.0 / 3, 35}, {11.0 / 3, 35}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Coaching h;
        App& app = h.start_song();
        app.change_metronome({true, c.sub, c.volume, false});
        app.type_into(Field::tempo, std::to_string(c.tempo));
        app.start();
        const double start = h.start_ts();
        const double beat = 0.5 * 100.0 / c.tempo;
        h.run_until(start + 4 * beat + 0.001);
        const std::vector<Note> clicks = h.clicks();
        ASSERT_EQ(clicks.size(), c.first_bar.size() + 1); // and the next bar's first beat
        for (std::size_t i = 0; i < c.first_bar.size(); ++i) {
            EXPECT_NEAR(clicks[i].at, start + c.first_bar[i].first * beat, 1e-9) << i;
            EXPECT_EQ(clicks[i].velocity, c.first_bar[i].second) << i;
        }
        EXPECT_NEAR(clicks.back().at, start + 4 * beat, 1e-9);
        // The song plays with them.
        EXPECT_EQ(h.note_ons(KICK).size(), 5u);
    }
}

TEST(Metronome, ClickOnlySilencesTheSongAndOffTheSongPlaysAlone) {
    struct Case {
        bool on;
        bool click_only;
        std::size_t clicks;
        std::size_t kicks;
    };
    for (const Case c : {Case{false, false, 0, 16}, Case{true, false, 17, 16},
                         Case{true, true, 17, 0}}) {
        SCOPED_TRACE(std::to_string(c.on) + std::to_string(c.click_only));
        Coaching h;
        App& app = h.start_song();
        app.change_metronome({c.on, Subdivision::none, 100, c.click_only});
        app.start();
        h.run_until(h.start_ts() + 8.5);
        EXPECT_EQ(h.clicks().size(), c.clicks);
        EXPECT_EQ(h.note_ons(KICK).size(), c.kicks);
    }
}

TEST(Metronome, TheLoopsCountInStaysAsItIs) {
    Coaching h;
    App& app = h.start_song();
    app.type_into(Field::preroll, "1.0");
    LoopSettings loop;
    loop.on = true;
    loop.from = 1;
    loop.to = 2;
    app.change_loop(loop);
    app.change_metronome({true, Subdivision::none, 25, false});
    app.start();
    const double start = h.start_ts();
    h.run_until(start + 0.001);
    // The count-in's two clicks at its own velocity, then the song's first beat at the
    // metronome's.
    const std::vector<Note> clicks = h.clicks();
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[0], (Note{start - 1.0, gm::SIDE_STICK, 100}));
    EXPECT_EQ(clicks[1], (Note{start - 0.5, gm::SIDE_STICK, 100}));
    EXPECT_EQ(clicks[2], (Note{start, gm::SIDE_STICK, 32}));
}

TEST(GapClick, SilentBarsLeaveOutWhatTheySilenceAndTheStrokesInThemAreJudged) {
    struct Case {
        GapSilences silences;
        std::size_t clicks; // two bars heard, two silent: beats of bars 1, 2 and the last one
        std::size_t kicks;
    };
    for (const Case c : {Case{GapSilences::click, 9, 16}, Case{GapSilences::song, 17, 8},
                         Case{GapSilences::both, 9, 8}}) {
        SCOPED_TRACE(silences_name(c.silences));
        Coaching h;
        App& app = h.start_song();
        GapSettings gap;
        gap.on = true;
        gap.silences = c.silences;
        app.change_gap_click(gap);
        app.start();
        const double start = h.start_ts();
        // Every kick of the silent bars struck 20 ms late.
        for (int beat = 8; beat < 16; ++beat) {
            h.strike(KICK, start + 0.5 * beat + 0.020);
        }
        h.run_until(start + 8.5);
        const std::vector<Note> clicks = h.clicks();
        EXPECT_EQ(clicks.size(), c.clicks);
        for (const Note& n : clicks) {
            EXPECT_TRUE(n.at < start + 4.0 || n.at >= start + 8.0 ||
                        c.silences == GapSilences::song)
                << n.at - start;
        }
        EXPECT_EQ(h.note_ons(KICK).size(), c.kicks);
        EXPECT_EQ(app.counters().hits, 8);
    }
}

TEST(GapClick, RandomSilentBarsFollowTheLeadInAndTheLongestSilence) {
    Coaching h;
    App& app = h.start_song();
    GapSettings gap;
    gap.on = true;
    gap.random = true;
    gap.silent_share = 1.0; // every bar that may fall silent does
    gap.lead_in = 1;
    gap.max_off = 2;
    app.change_gap_click(gap);
    app.start();
    const double start = h.start_ts();
    h.run_until(start + 8.5);
    // Bar 1 heard, bars 2 and 3 silent, bar 4 heard after the longest silence, bar 5 silent.
    std::vector<double> heard;
    for (const Note& n : h.clicks()) {
        heard.push_back(n.at - start);
    }
    EXPECT_THAT(heard, ::testing::ElementsAre(0.0, 0.5, 1.0, 1.5, 6.0, 6.5, 7.0, 7.5));
    EXPECT_EQ(app.playback().gap_plan().silent_bars(),
              (std::vector<bool>{false, true, true, false, true}));
}

TEST(GapClick, TheTimingInHeardAndSilentBarsAndTheDriftAreShownAndRecorded) {
    Coaching h;
    App& app = h.start_song();
    GapSettings gap;
    gap.on = true;
    app.change_gap_click(gap);
    app.start();
    const double start = h.start_ts();
    // On the beat while the click is heard, then 10 ms later with every silent bar.
    const double late_ms[] = {0.0, 0.0, 10.0, 20.0};
    for (int beat = 0; beat < 16; ++beat) {
        h.strike(KICK, start + 0.5 * beat + late_ms[beat / 4] / 1000.0);
    }
    h.run_until(start + 8.5);
    const std::optional<GapResult> shown = app.playback().gap_result();
    ASSERT_TRUE(shown);
    EXPECT_THAT(gap_timing_lines(shown->timing, shown->stretches),
                ::testing::ElementsAre("Heard bars: 0 ms \xC2\xB1" "0 ms, 8 strokes",
                                       "Silent bars: +15 ms \xC2\xB1" "5 ms, 8 strokes",
                                       "Bars 3-4 silent: drifting +10.0 ms per bar"));
    app.stop();
    ASSERT_EQ(h.store.results.size(), 1u);
    const std::optional<GapResult>& kept = h.store.results[0].gap;
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->timing.silent.strokes, 8);
    EXPECT_NEAR(kept->timing.silent.mean_ms, 15.0, 1e-6);
    ASSERT_EQ(kept->stretches.size(), 1u);
    EXPECT_NEAR(*kept->stretches[0].drift_ms_per_bar, 10.0, 1e-6);

    // Without the gap click a result has no such figures.
    app.change_gap_click(GapSettings{});
    app.start();
    h.strike(KICK, h.start_ts());
    h.run_until(h.start_ts() + 1.0);
    app.stop();
    ASSERT_EQ(h.store.results.size(), 2u);
    EXPECT_FALSE(h.store.results[1].gap);
    EXPECT_FALSE(app.playback().gap_result());
}

TEST(Demo, PlaysEveryDrumNoteAsMeantJudgesNothingAndRecordsNothing) {
    Coaching h;
    App& app = h.start_song("All except drums");
    h.click_lanes({SNARE}); // a muted lane is heard in the demo all the same
    app.play_demo();
    EXPECT_EQ(app.fields().play_btn_text.get(), "Stop");
    const double start = h.start_ts();
    for (int beat = 0; beat < 16; ++beat) {
        h.strike(KICK, start + 0.5 * beat);
    }
    h.run_until(start + 11.0);
    std::vector<Note> expected;
    for (int beat = 0; beat < 16; ++beat) {
        expected.push_back({start + 0.5 * beat, KICK, 90 + beat % 4});
        if (beat % 2 == 1) {
            expected.push_back({start + 0.5 * beat, SNARE, 60});
        }
    }
    EXPECT_EQ(h.note_ons(), expected);
    EXPECT_EQ(app.counters().hits, 0);
    EXPECT_EQ(app.counters().misses, 0);
    app.press_play();
    EXPECT_EQ(app.fields().play_btn_text.get(), "Start");
    EXPECT_TRUE(h.store.results.empty());

    // Afterwards the play mode holds again, and a play-through is judged.
    h.ports.sent.clear();
    app.start();
    h.strike(KICK, h.start_ts());
    h.run_until(h.start_ts() + 1.0);
    EXPECT_TRUE(h.note_ons(KICK).empty());
    EXPECT_EQ(app.counters().hits, 1);
}

TEST(CoachSettings, KeptInThePreferencesNotInTheSettings) {
    Coaching h;
    App& app = h.start_song();
    const MetronomeSettings metronome{true, Subdivision::triplets, 75, true};
    GapSettings gap;
    gap.on = true;
    gap.on_bars = 4;
    gap.off_bars = 1;
    gap.silences = GapSilences::both;
    app.change_metronome(metronome);
    app.change_gap_click(gap);
    EXPECT_EQ(h.read_settings().find("metronome"), std::string::npos);
    h.app_ptr.reset();
    App& again = h.start();
    EXPECT_EQ(again.fields().coach.get().metronome, metronome);
    EXPECT_EQ(again.fields().coach.get().gap, gap);
}

TEST(CoachSettings, AHandEditedPreferenceKeepsItsDefaultsOrIsBroughtIntoRange) {
    const nlohmann::json kept = {{"on", "yes"}, {"subdivision", "Quintuplets"}, {"volume", 400}};
    const MetronomeSettings m = metronome_from_json(&kept);
    EXPECT_FALSE(m.on);
    EXPECT_EQ(m.subdivision, Subdivision::none);
    EXPECT_EQ(m.volume, 100);
    const nlohmann::json gap = {{"on_bars", 0}, {"silent_share", -1}, {"silences", "Song"}};
    const GapSettings g = gap_from_json(&gap);
    EXPECT_EQ(g.on_bars, 1);
    EXPECT_EQ(g.silent_share, 0.0);
    EXPECT_EQ(g.silences, GapSilences::song);
    EXPECT_EQ(gap_from_json(nullptr), GapSettings{});
}

} // namespace
} // namespace tarvelo::testing
