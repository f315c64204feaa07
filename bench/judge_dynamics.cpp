// What the dynamics verdict adds to judging one stroke: the same strokes judged with a velocity
// read through the kit's pads, and without one (keyboard and simulator strokes).
#include <cstddef>
#include <set>

#include <benchmark/benchmark.h>

#include "trainer/chart/chart.h"
#include "trainer/chart/drum_tracks.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/kit/kit_map.h"
#include "trainer/practice/judging.h"

namespace tarvelo {
namespace {

constexpr std::size_t NOTES = 10'000;
constexpr std::size_t STRIDE = 7'919; // a prime step: every note once per round, scattered

// Notes 50 ms apart through the twelve lanes; every fourth a ghost note, every seventh an accent.
MidiChart chart_with_dynamics() {
    MidiChart chart;
    for (std::size_t i = 0; i < NOTES; ++i) {
        NoteEvent ev;
        ev.lane = static_cast<int>(i % LANE_ORDER.size());
        ev.note = LANE_ORDER[static_cast<std::size_t>(ev.lane)];
        ev.t = static_cast<double>(i) * 0.05;
        ev.channel = 9;
        ev.velocity = i % 4 == 0 ? 30 : i % 7 == 0 ? 127 : 100;
        chart.events.push_back(ev);
    }
    chart.length = static_cast<double>(NOTES) * 0.05;
    return chart;
}

struct Play {
    Play() : chart(chart_with_dynamics()), judging(status) {
        judging.song_dynamics =
            intended_dynamics(chart, DrumTrackFilter(drum_tracks, chart));
        judging.reset(&chart);
        judging.session.begin(chart);
        timing.start_ts = 0.0;
    }
    MidiChart chart;
    BoundString status;
    Judging judging;
    KitMap kit;
    PlayTiming timing;
    std::set<int> drum_tracks;
    std::set<int> muted_notes;
};

void judge_strokes(benchmark::State& state, bool with_velocity) {
    Play p;
    const JudgeScope scope{p.drum_tracks, p.muted_notes};
    std::size_t k = 0;
    std::size_t judged = 0;
    for (auto _ : state) {
        if (judged == NOTES) {
            state.PauseTiming();
            p.judging.reset(&p.chart);
            judged = 0;
            state.ResumeTiming();
        }
        const NoteEvent& ev = p.chart.events[k];
        p.judging._on_hit(&p.chart, p.timing, scope, ev.note, ev.t, with_velocity ? 90 : 0,
                          with_velocity ? &p.kit : nullptr);
        ++judged;
        k = (k + STRIDE) % NOTES;
    }
    benchmark::DoNotOptimize(p.judging.verdicts.data());
}

void BM_JudgeStrokeWithoutVelocity(benchmark::State& state) {
    judge_strokes(state, false);
}
void BM_JudgeStrokeWithDynamics(benchmark::State& state) {
    judge_strokes(state, true);
}
BENCHMARK(BM_JudgeStrokeWithoutVelocity)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_JudgeStrokeWithDynamics)->Repetitions(5)->ReportAggregatesOnly(true);

// Reading a song's intended dynamics once, at its load.
void BM_IntendedDynamicsOnLoad(benchmark::State& state) {
    const MidiChart chart = chart_with_dynamics();
    const std::set<int> drum_tracks;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            intended_dynamics(chart, DrumTrackFilter(drum_tracks, chart)));
    }
}
BENCHMARK(BM_IntendedDynamicsOnLoad)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarvelo
