// Cost of the frame tick's output section when nothing is due, which must not grow with the
// song.
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "trainer/chart/chart.h"
#include "trainer/midi_io/output_scheduler.h"
#include "trainer/midi_io/output_slot.h"
#include "trainer/midi_io/routing.h"

namespace tarvelo {
namespace {

constexpr double GAP = 0.003; // seconds between two messages

// n channel messages GAP apart over sixteen tracks: notes, controllers, program changes.
MidiChart big_song(std::size_t n) {
    MidiChart chart;
    chart.full_events.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int ch = static_cast<int>(i % 16);
        midi::Message msg = i % 5 == 0 ? midi::Message::control_change(ch, 7, 100)
                            : i % 7 == 0
                                ? midi::Message::program_change(ch, 1)
                                : midi::Message::note_on(ch, 36 + static_cast<int>(i % 24), 90);
        chart.full_events.push_back({static_cast<double>(i) * GAP, std::move(msg), ch});
    }
    chart.length = static_cast<double>(n) * GAP;
    return chart;
}

// An output port that only counts what it is given.
class CountingPort final : public OutputPort {
  public:
    explicit CountingPort(std::size_t& sent) : sent_(sent) {}
    std::string description() const override { return "counting"; }
    void send(const midi::Message&) override { ++sent_; }
    void close() override {}

  private:
    std::size_t& sent_;
};

// Both outputs open, "All instruments", over a very large song.
struct Routing {
    explicit Routing(std::size_t n) : song(big_song(n)) {
        for (OutputSlot* slot : {&audio, &led}) {
            slot->on.set(true);
            slot->port = std::make_unique<CountingPort>(sent);
            destinations.push_back(*slot->destination());
        }
        filters.mode = PlayMode::all_instruments;
    }
    void route(double cur) { router.route(song.full_events, cur, filters, destinations); }
    MidiChart song;
    std::size_t sent = 0;
    OutputSlot audio{output_role(PortRole::audio_out)};
    OutputSlot led{output_role(PortRole::led_out)};
    std::vector<OutputDestination> destinations;
    RouteFilters filters;
    OutputRouter router;
};

// Consecutive ticks in the middle of the song, each moving the position a little inside one
// gap between two messages.
void BM_OutputSectionNothingDue(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Routing r(n);
    const double base = static_cast<double>(n / 2) * GAP + GAP / 4;
    r.route(base); // the first call finds the cursor and sends the first half
    r.sent = 0;
    double cur = base;
    for (auto _ : state) {
        cur += 1e-9;
        if (cur > base + GAP / 2) { // still inside the gap: the cursor stays where it is
            cur = base;
            r.router.last_cur = base;
        }
        r.route(cur);
    }
    if (r.sent != 0) {
        state.SkipWithError("something was due");
    }
}
BENCHMARK(BM_OutputSectionNothingDue)->Arg(1'000'000)->Repetitions(10)->ReportAggregatesOnly(true);

// Each tick after the window was moved elsewhere (Start, a load, another chart), so the cursor
// has to be found again by its search.
void BM_OutputSectionAfterAJump(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Routing r(n);
    std::mt19937 rng(7);
    std::vector<double> lasts(4096);
    for (double& v : lasts) {
        const auto i = std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
        v = static_cast<double>(i) * GAP + GAP / 4;
    }
    std::size_t k = 0;
    for (auto _ : state) {
        const double last = lasts[k++ % lasts.size()];
        r.router.last_cur = last;
        r.route(last + GAP / 4);
    }
    if (r.sent != 0) {
        state.SkipWithError("something was due");
    }
}
BENCHMARK(BM_OutputSectionAfterAJump)->Arg(1'000'000)->Repetitions(10)->ReportAggregatesOnly(true);

// What the frame tick now adds: handing the current state to the output scheduler, which
// compares it with the plan in force (here unchanged, as in almost every tick).
void BM_FrameTickHandOver(benchmark::State& state) {
    Routing r(1000);
    SteadyClock clock;
    OutputScheduler scheduler(clock, OutputScheduler::Mode::pumped);
    RouteFilters filters = r.filters;
    filters.drum_tracks = {9};
    filters.muted_tracks = {2, 3};
    filters.muted_notes = {46};
    const OutputPlan plan{&r.song.full_events,
                          PlayTiming{clock.now(), 1.0, 0.0},
                          filters,
                          r.destinations,
                          std::nullopt,
                          {}};
    scheduler.update(plan);
    for (auto _ : state) {
        // The tick builds the plan from the App's state (the sets and the list of usable outputs
        // are copied) and hands it over.
        OutputPlan now = plan;
        scheduler.update(now);
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(BM_FrameTickHandOver)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace tarvelo
