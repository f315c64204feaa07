#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

#include "tests/app/song_builder.h"
#include "tests/support/fakes.h"
#include "trainer/midi_io/output_slot.h"
#include "trainer/midi_io/routing.h"

namespace tarvelo::testing {
namespace {

using midi::Message;

// A song of up to four tracks whose tempo goes up and down, with messages of every kind,
// several on the same tick, some at tick 0; loaded through the real writer and loader.
MidiChart random_chart(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int tracks = pick(1, 4);
    std::vector<SongTrack> song(static_cast<std::size_t>(tracks));
    std::uint32_t tick = 0;
    for (int i = 0, n = pick(1, 12); i < n; ++i) {
        song[0].events.push_back(
            {tick, Message::set_tempo(static_cast<std::uint32_t>(pick(150000, 1500000)))});
        tick += static_cast<std::uint32_t>(pick(0, 4000));
    }
    for (auto& track : song) {
        std::uint32_t t = 0;
        for (int i = 0, n = pick(10, 400); i < n; ++i) {
            t += static_cast<std::uint32_t>(std::max(0, pick(-60, 240))); // runs on one tick
            const int ch = pick(0, 15);
            Message msg;
            switch (pick(0, 5)) {
            case 0:
                msg = Message::note_on(ch, pick(20, 90), pick(0, 1) == 0 ? 0 : pick(1, 127));
                break;
            case 1:
                msg = Message::note_off(ch, pick(20, 90), pick(0, 127));
                break;
            case 2:
                msg = Message::control_change(ch, pick(0, 127), pick(0, 127));
                break;
            case 3:
                msg = Message::program_change(ch, pick(0, 127));
                break;
            case 4:
                msg = Message::pitchwheel(ch, pick(-8192, 8191));
                break;
            default:
                msg = Message::note_on(ch, pick(35, 59), pick(1, 127));
                break;
            }
            track.events.push_back({t, msg});
        }
    }
    // Keep the tempo events in tick order among track 0's own messages.
    std::stable_sort(song[0].events.begin(), song[0].events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return MidiChart::load_from_bytes(build_song(song));
}

// What the output section sends, by its plain definition: walk the whole list and take every
// entry of the window (last, cur]. Audio Out only, every track let through, no drum tracks.
struct ReferenceWalk {
    double last = 0.0;
    std::vector<Message> sent;
    void step(const MidiChart& chart, double cur) {
        if (cur < last) {
            return;
        }
        for (const auto& e : chart.full_events) {
            if (last < e.t && e.t <= cur) {
                sent.push_back(normalize_msg(e.msg));
            }
        }
        last = cur;
    }
};

TEST(RouteCursor, SameResultsAsTheWalkOnRandomCharts) {
    for (unsigned seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto uniform = [&](double lo, double hi) {
            return std::uniform_real_distribution<double>(lo, hi)(rng);
        };
        FakePorts ports;
        ports.outputs = {"Synth"};
        OutputSlot audio_out{output_role(PortRole::audio_out)};
        audio_out.on.set(true);
        audio_out.open(ports, "Synth");
        const std::vector<OutputDestination> to = {*audio_out.destination()};
        RouteFilters filters;
        filters.mode = PlayMode::all_instruments;
        OutputRouter router;
        std::optional<MidiChart> chart = random_chart(rng);
        ASSERT_TRUE(
            std::is_sorted(chart->full_events.begin(), chart->full_events.end(),
                           [](const TimedMessage& a, const TimedMessage& b) { return a.t < b.t; }));

        ReferenceWalk ref;
        router.last_cur = ref.last = 0.0;
        double cur = 0.0;
        auto restart = [&] { // what Start and the play reset do to the window
            router.last_cur = ref.last = std::nextafter(0.0, -1.0);
            cur = -uniform(0.0, 2.0);
        };
        for (int step = 0; step < 300; ++step) {
            const int op = std::uniform_int_distribution<int>(0, 99)(rng);
            const auto& events = chart->full_events;
            if (op < 65) {
                cur += uniform(0.0, 0.05);
            } else if (op < 73) {
                cur -= uniform(0.0, 3.0); // tempo or offset lowered
            } else if (op < 81) {
                cur += uniform(0.0, 20.0); // tempo or offset raised
            } else if (op < 86) {
                restart();
            } else if (op < 90) {
                chart = random_chart(rng); // a load: new list, window back to the start
                restart();
            } else if (op < 93) {
                chart = random_chart(rng); // a new list under an old window
            } else if (!events.empty()) {
                // exactly on an entry's time
                cur =
                    events[std::uniform_int_distribution<std::size_t>(0, events.size() - 1)(rng)].t;
            }
            router.route(chart->full_events, cur, filters, to);
            ref.step(*chart, cur);
            ASSERT_EQ(router.last_cur, ref.last) << "step " << step;
            ASSERT_EQ(ports.sent.size(), ref.sent.size()) << "step " << step;
        }
        for (std::size_t i = 0; i < ref.sent.size(); ++i) {
            ASSERT_EQ(ports.sent[i].msg, ref.sent[i]) << "message " << i;
        }
    }
}

} // namespace
} // namespace tarvelo::testing
