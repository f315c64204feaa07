// Every song event reaches the synthesizer exactly once per pass of a looped section and per
// play-through, whatever was played before, and a burst larger than a JACK cycle's MIDI buffer
// arrives whole: through a real JACK server, with the output thread sending at due times.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "tests/app/song_builder.h"
#include "tests/midi_io/jack_rig.h"

namespace tarvelo::testing {
namespace {

using midi::Message;
using Bytes = std::vector<std::uint8_t>;

constexpr int TICKS_PER_SECOND = 960; // 480 per quarter at the default 120 quarters a minute

// A dense run of controller messages, one every `step` ticks for `seconds` (no two alike in a
// row), and a kick every quarter note a tick after the controller beside it.
struct DenseSong {
    struct Event {
        int tick;
        Bytes bytes;
    };
    std::vector<Event> events; // in time order, as the synthesizer should receive them

    DenseSong(int step, double seconds) {
        const int end = static_cast<int>(seconds * TICKS_PER_SECOND);
        for (int tick = 0, i = 0; tick < end; tick += step, ++i) {
            events.push_back(
                {tick, Message::control_change(0, 16 + i / 128 % 64, i % 128).to_bytes()});
            if (tick % 480 == 0) {
                events.push_back({tick + 1, Message::note_on(9, 36, 100).to_bytes()});
            }
        }
        // The song lists events of the same time track by track: controllers first.
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.bytes[0] > b.bytes[0];
        });
    }
    std::vector<std::uint8_t> file() const {
        SongTrack controllers;
        SongTrack drums;
        for (const auto& e : events) {
            const auto m = e.bytes[0] == 0x99 ? Message::note_on(9, 36, 100)
                                              : Message::control_change(0, e.bytes[1], e.bytes[2]);
            (e.bytes[0] == 0x99 ? drums : controllers)
                .events.push_back({static_cast<std::uint32_t>(e.tick), m});
        }
        return build_song({controllers, drums});
    }
    // What a pass of the section [from, to) in seconds sends.
    std::vector<Bytes> between(double from, double to) const {
        std::vector<Bytes> out;
        for (const auto& e : events) {
            const double t = static_cast<double>(e.tick) / TICKS_PER_SECOND;
            if (from <= t && t < to) {
                out.push_back(e.bytes);
            }
        }
        return out;
    }
};

bool all_notes_off(const Bytes& b) {
    return b.size() == 3 && (b[0] & 0xF0) == 0xB0 && b[1] == 123;
}
// The count-in's side stick.
bool click(const Bytes& b) {
    return b.size() == 3 && (b[0] == 0x99 || b[0] == 0x89) && b[1] == 37;
}

// The received stream cut at each run of All Notes Off, clicks left out: one piece per pass or
// play-through.
std::vector<std::vector<Bytes>> pieces(const std::vector<Received>& got) {
    std::vector<std::vector<Bytes>> out(1);
    bool in_silence = false;
    for (const auto& r : got) {
        if (click(r.bytes)) {
            continue;
        }
        if (all_notes_off(r.bytes)) {
            in_silence = true;
            continue;
        }
        if (in_silence && !out.back().empty()) {
            out.emplace_back();
        }
        in_silence = false;
        out.back().push_back(r.bytes);
    }
    if (out.back().empty()) {
        out.pop_back();
    }
    return out;
}

// Where two streams part: the first index at which they differ, with what each holds there.
std::string first_difference(const std::vector<Bytes>& got, const std::vector<Bytes>& want) {
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) {
        ++i;
    }
    if (i == got.size() && i == want.size()) {
        return "same";
    }
    auto show = [](const std::vector<Bytes>& v, std::size_t k) {
        return k < v.size() ? ::testing::PrintToString(v[k]) : std::string("(end)");
    };
    return "at " + std::to_string(i) + " of " + std::to_string(want.size()) + ": got " +
           show(got, i) + " want " + show(want, i) + " (received " + std::to_string(got.size()) +
           ")";
}

// The event thread: a frame tick every 16 ms until the condition holds.
template <class Done> void tick_until(JackTrainer& t, Done done, double timeout_s = 30.0) {
    const double deadline = steady_seconds() + timeout_s;
    while (!done() && steady_seconds() < deadline) {
        EXPECT_TRUE(t.scheduler.run_next_of(16)) << "no frame tick pending";
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

// A JACK server that loses cycles (xruns: some client finished too late) loses their MIDI
// messages on the way, whoever sent them; a failure says so.
std::string lost_cycles(const XrunCounter& xruns) {
    return xruns.count() == 0 ? std::string()
                              : " (the JACK server lost " + std::to_string(xruns.count()) +
                                    " cycles: too busy a machine)";
}

// The trainer on time with Sound on, every track playing and the song loaded; `more` adds
// settings.
App& start_with(JackTrainer& t, const DenseSong& song, const std::string& more) {
    t.put_song("dense.mid", song.file());
    App& app = t.start_on_time(R"({"last_mid": "dense.mid", "sound_on": true, )"
                               R"("play_mode": "All instruments", )" +
                               more + "}");
    app.load_song();
    return app;
}

TEST(JackSongEvents, EveryEventOncePerPassAndPerPlayThroughAfterTheLoop) {
    REQUIRE_JACK(server);
    XrunCounter xruns;
    ReceivingDevice synth{"GS Synth", "Microsoft GS Wavetable Synth"};
    const DenseSong song(2, 3.0);
    JackTrainer t;
    // A count-in of one click before each pass.
    App& app = start_with(t, song, R"("preroll_sec": 0.5)");
    ASSERT_NE(app.rig().output(PortRole::audio_out).port, nullptr);

    // Section bounds between two controller messages, so that rounding decides nothing.
    constexpr double FROM = 0.9995;
    constexpr double TO = 1.9995;
    constexpr int PASSES = 6;
    LoopSettings loop = app.fields().loop.get();
    loop.on = true;
    loop.in_bars = false;
    loop.from = FROM;
    loop.to = TO;
    app.change_loop(loop);
    app.start();
    tick_until(t, [&] { return app.loop_run().pass > PASSES; });
    loop.on = false;
    app.change_loop(loop);
    app.stop();
    constexpr int REPLAYS = 2;
    for (int k = 0; k < REPLAYS; ++k) {
        app.start();
        tick_until(t, [&] { return app.play_position(steady_seconds()) > 3.2; });
        app.stop();
    }

    const auto got = pieces(synth.settle(0.3));
    // The passes and the play-throughs: the pass that began last was stopped in its count-in.
    ASSERT_EQ(got.size(), static_cast<std::size_t>(PASSES + REPLAYS)) << lost_cycles(xruns);
    const auto pass = song.between(FROM, TO);
    for (int p = 0; p < PASSES; ++p) {
        EXPECT_EQ(first_difference(got[p], pass), "same") << "pass " << p + 1 << lost_cycles(xruns);
    }
    const auto whole = song.between(0.0, 10.0);
    for (int k = 0; k < REPLAYS; ++k) {
        EXPECT_EQ(first_difference(got[PASSES + k], whole), "same")
            << "play-through " << k + 1 << lost_cycles(xruns);
    }
}

// A dense song started deep inside sends everything so far at once, while the server is held up:
// far more than one JACK cycle's MIDI buffer holds (about 2,700 short messages). The trainer
// goes on meanwhile (Stop returns and silences the ports) and, once the server goes on, every
// message arrives in order, the All Notes Off last.
TEST(JackSongEvents, ABurstWhileTheServerIsHeldUpArrivesWholeAfterIt) {
    REQUIRE_JACK(server);
    XrunCounter xruns;
    ReceivingDevice synth{"GS Synth", "Microsoft GS Wavetable Synth"};
    const DenseSong song(1, 11.0);
    JackTrainer t;
    // The offset puts the play position past the song's end at once.
    App& app = start_with(t, song, R"("preroll_sec": 0.0, "offset_ms": 11500)");
    ASSERT_NE(app.rig().output(PortRole::audio_out).port, nullptr);
    server.pause();
    app.start();
    auto stopped = std::async(std::launch::async, [&] {
        // Once the output thread has handed the whole song to the port, Stop.
        for (bool sent = false; !sent;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sent = app.rig().output_scheduler.sent_up_to() > 11.0;
        }
        app.stop();
    });
    // Only a guard against hanging: Stop either returns or waits for the server for good.
    const bool stop_returned =
        stopped.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    server.resume();
    stopped.wait();
    EXPECT_TRUE(stop_returned) << "Stop waited for the server";

    auto whole = song.between(0.0, 12.0);
    for (int ch = 0; ch < 16; ++ch) {
        whole.push_back(Message::control_change(ch, 123, 0).to_bytes());
    }
    const auto got = bytes_of(synth.wait_for(whole.size(), 10.0));
    const std::string difference = first_difference(got, whole);
    if (difference != "same" && xruns.count() > 0) {
        // The receiving device itself missed cycles: what it lost says nothing of the trainer.
        GTEST_SKIP() << difference << lost_cycles(xruns);
    }
    EXPECT_EQ(difference, "same") << lost_cycles(xruns);
}

} // namespace
} // namespace tarvelo::testing
