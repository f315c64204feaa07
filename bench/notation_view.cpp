// The notation view over a five-minute drum part on a 1280 x 760 canvas: laying the song out
// (its measures and their systems and pages), and one frame of the view, into the widget's
// display list and painted with QPainter.
#include <benchmark/benchmark.h>

#include <set>

#include <QImage>
#include <QPainter>

#include "bench/five_minute_drums.h"
#include "bench/qt_app.h"
#include "trainer/display/highway.h"
#include "trainer/display/notation_view.h"
#include "trainer/gui/canvas_widget.h"
#include "trainer/notation/score.h"

namespace tarvelo {
namespace {

constexpr int W = 1280;
constexpr int H = 760;

void BM_LayOutSong(benchmark::State& state) {
    const MidiChart chart = bench::five_minute_song();
    std::size_t pages = 0;
    for (auto _ : state) {
        const notation::Sheet sheet =
            notation::lay_out_sheet(notation::build_score(chart), W, H, notation_view_style());
        pages = static_cast<std::size_t>(sheet.pages);
        benchmark::DoNotOptimize(sheet.systems.data());
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["seconds"] = chart.length;
}
BENCHMARK(BM_LayOutSong)->Unit(benchmark::kMillisecond);

// The song half played (every note before the middle judged), one lane muted; the play
// position moves on by a frame each call over the second after the middle.
struct Frame {
    Frame() : chart(bench::five_minute_song()) {
        static const char* const RESULTS[] = {"Perfect", "Great", "Good", "Miss"};
        for (std::size_t i = 0; i < chart.events.size(); ++i) {
            if (chart.events[i].t < chart.length / 2) {
                chart.events[i].judged = true;
                chart.events[i].result = RESULTS[i % 4];
            }
        }
        sheet = sheets.get(chart, W, H);
    }
    void draw(Canvas& canvas) {
        const double t = chart.length / 2 + static_cast<double>(frame++ % 60) / 60.0;
        const Scene scene{&chart,       t,     W,       H,       colors, muted, tracks, icons,
                          std::nullopt, false, nullptr, nullptr, sheet};
        benchmark::DoNotOptimize(repaint_view(canvas, scene, *notation_view()));
    }
    MidiChart chart;
    NotationSheets sheets;
    const notation::Sheet* sheet = nullptr;
    LaneColors colors;
    std::set<int> muted{38};
    std::set<int> tracks;
    LaneIcons icons;
    long frame = 0;
};

void BM_DrawNotationFrame(benchmark::State& state) {
    bench::qt_app("bench_notation_view");
    Frame f;
    CanvasWidget widget;
    widget.resize(W, H);
    for (auto _ : state) {
        f.draw(widget);
    }
}
BENCHMARK(BM_DrawNotationFrame)->Unit(benchmark::kMicrosecond);

// What a frame tick costs the event thread in the notation view: the drawing and its paint.
void BM_DrawAndPaintNotationFrame(benchmark::State& state) {
    bench::qt_app("bench_notation_view");
    Frame f;
    CanvasWidget widget;
    widget.resize(W, H);
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        f.draw(widget);
        QPainter painter(&image);
        widget.paint_to(painter);
    }
    benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_DrawAndPaintNotationFrame)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarvelo
