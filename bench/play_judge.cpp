// Cost of judging one stroke, which must not grow with the chart.
#include <cstddef>
#include <cstdint>
#include <set>

#include <benchmark/benchmark.h>

#include "trainer/chart/chart.h"
#include "trainer/chart/vocabulary.h"
#include "trainer/play/scoreboard.h"

namespace tarvelo {
namespace {

// n notes 50 ms apart, cycling through the twelve lanes, all in one track.
MidiChart big_chart(std::size_t n) {
    MidiChart chart;
    chart.events.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int lane = static_cast<int>(i % LANE_ORDER.size());
        NoteEvent ev;
        ev.t = static_cast<double>(i) * 0.05;
        ev.note = LANE_ORDER[static_cast<std::size_t>(lane)];
        ev.lane = lane;
        ev.channel = 9;
        chart.events.push_back(ev);
    }
    chart.length = static_cast<double>(n) * 0.05;
    return chart;
}

// The chart under judging, with no drum track set and no lane muted.
struct Judging {
    explicit Judging(std::size_t n) : chart(big_chart(n)) {
        board.judge(chart, scope, LANE_ORDER[0], -100.0); // an Extra hit that builds the index
    }
    MidiChart chart;
    std::set<int> drum_tracks;
    std::set<int> muted_notes;
    JudgeScope scope{drum_tracks, muted_notes};
    Scoreboard board;
};

// A prime step through the notes: every note once per round, in a scattered order, so the
// lookups do not ride on a warm cache.
constexpr std::size_t STRIDE = 7'919;

// A stroke on the lane of note k, late by the given seconds.
void strike(Judging& j, std::size_t k, double late) {
    const NoteEvent& ev = j.chart.events[k];
    j.board.judge(j.chart, j.scope, LANE_ORDER[static_cast<std::size_t>(ev.lane)], ev.t + late);
}

void sizes_and_repetitions(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
    b->Repetitions(5)->ReportAggregatesOnly(true);
}

// Each stroke lands exactly on a note and judges it. When all are judged the play reset starts
// over, outside the measured time.
template <class Strike> void judge_every_note_in_rounds(benchmark::State& state, Judging& j,
                                                        Strike strike_note) {
    const std::size_t n = j.chart.events.size();
    std::size_t k = 0;
    std::size_t judged = 0;
    for (auto _ : state) {
        if (judged == n) {
            state.PauseTiming();
            j.board.reset(&j.chart);
            judged = 0;
            state.ResumeTiming();
        }
        strike_note(k);
        ++judged;
        k = (k + STRIDE) % n;
    }
    benchmark::DoNotOptimize(j.board.counters.score);
}

void BM_JudgeStroke(benchmark::State& state) {
    Judging j(static_cast<std::size_t>(state.range(0)));
    judge_every_note_in_rounds(state, j, [&j](std::size_t k) { strike(j, k, 0.0); });
}
BENCHMARK(BM_JudgeStroke)->Apply(sizes_and_repetitions);

// A replay: every note was judged earlier, so each stroke must cross judged notes to find
// that nothing is open.
void BM_StrokeAmidJudgedNotes(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Judging j(n);
    for (std::size_t i = 0; i < n; ++i) {
        strike(j, i, 0.0);
    }
    std::size_t k = 0;
    for (auto _ : state) {
        strike(j, k, 0.01);
        k = (k + STRIDE) % n;
    }
    benchmark::DoNotOptimize(j.board.counters.combo);
}
BENCHMARK(BM_StrokeAmidJudgedNotes)->Apply(sizes_and_repetitions);

// A four-lane chart's cymbal notes struck on their toms: each stroke looks in its own lane and
// in its pair's.
void BM_JudgeTomStrokeOnAPairedLane(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Judging j(n);
    for (NoteEvent& ev : j.chart.events) {
        ev.note = gm::CLOSED_HI_HAT;
        ev.lane = lane_of(gm::CLOSED_HI_HAT);
    }
    j.chart.paired_lanes = true;
    judge_every_note_in_rounds(state, j, [&j](std::size_t k) {
        j.board.judge(j.chart, j.scope, gm::HI_MID_TOM, j.chart.events[k].t);
    });
}
BENCHMARK(BM_JudgeTomStrokeOnAPairedLane)->Apply(sizes_and_repetitions);

} // namespace
} // namespace tarvelo
