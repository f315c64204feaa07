// Cost of one highway frame must not grow with the song: the views search the sorted times
// for what can be on screen. Both charts have the same density (33 notes a second, 120 beats a
// minute); the long one lasts ten times as long.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "bench/qt_app.h"
#include "trainer/chart/chart.h"
#include "trainer/display/highway.h"
#include "trainer/gui/canvas_widget.h"

namespace tarvelo {
namespace {

constexpr int W = 1280;
constexpr int H = 760;
constexpr double NOTES_PER_SECOND = 20000.0 / 600.0;

// A canvas that keeps each item's kind and box, as a display list would.
class ListCanvas final : public Canvas {
  public:
    struct Item {
        char kind;
        double x0, y0, x1, y1;
    };
    int width() const override { return W; }
    int height() const override { return H; }
    void clear() override { items.clear(); }
    void line(double x0, double y0, double x1, double y1, const std::string&, double) override {
        items.push_back({'l', x0, y0, x1, y1});
    }
    void rect(double x0, double y0, double x1, double y1, const std::string&, const std::string&,
              double) override {
        items.push_back({'r', x0, y0, x1, y1});
    }
    void oval(double x0, double y0, double x1, double y1, const std::string&, const std::string&,
              double) override {
        items.push_back({'o', x0, y0, x1, y1});
    }
    void text(double x, double y, const std::string&, const std::string&, TextAnchor) override {
        items.push_back({'t', x, y, x, y});
    }
    void image(double x, double y, const std::shared_ptr<const Image>&) override {
        items.push_back({'i', x, y, x, y});
    }
    std::vector<Item> items;
};

// Notes spread over the lanes with a little swing, beats every half second and bars every
// two; notes behind the middle of the song are judged with every result in turn.
MidiChart long_chart(int notes) {
    static const char* const RESULTS[] = {"Perfect", "Great", "Good", "Miss"};
    MidiChart chart;
    chart.events.reserve(static_cast<std::size_t>(notes));
    const double length = notes / NOTES_PER_SECOND;
    for (int i = 0; i < notes; ++i) {
        NoteEvent ev;
        ev.t = i / NOTES_PER_SECOND + ((i % 3 == 0) ? 0.004 : 0.0);
        ev.lane = (i * 7 + i / 5) % 12;
        ev.note = LANE_ORDER[static_cast<std::size_t>(ev.lane)];
        ev.channel = 9;
        if (ev.t < length / 2 + 1.0 && i % 5 != 4) {
            ev.judged = true;
            ev.result = RESULTS[i % 4];
        }
        chart.events.push_back(ev);
    }
    for (double t = 0.0; t < length; t += 0.5) {
        chart.beats.push_back(t);
        if (chart.beats.size() % 4 == 1) {
            chart.bars.push_back(t);
        }
    }
    chart.length = length;
    return chart;
}

// A long chart looked at around the middle of the song, one lane muted.
struct Frame {
    explicit Frame(const benchmark::State& state)
        : view_mode(state.range(0) == 0 ? "Horizontal" : "Perspective"),
          chart(long_chart(static_cast<int>(state.range(1)))), mid(chart.length / 2), time(mid) {}
    // A visual time that moves on by a frame each call, over one second around the middle.
    void next_time() { time = mid + static_cast<double>(frame++ % 60) / 60.0; }
    void redraw(Canvas& canvas) {
        const Scene scene{&chart, time, W, H, lane_colors, muted_notes, drum_tracks, icons};
        benchmark::DoNotOptimize(repaint_highway(canvas, scene, view_mode));
    }

    std::string view_mode;
    MidiChart chart;
    LaneColors lane_colors;
    std::set<int> muted_notes{45};
    std::set<int> drum_tracks;
    LaneIcons icons;
    double mid = 0.0;
    double time = 0.0;
    long frame = 0;
};

void args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"perspective", "notes"});
    for (int view : {0, 1}) {
        for (int notes : {20000, 200000}) {
            b->Args({view, notes});
        }
    }
    b->Unit(benchmark::kMicrosecond);
}

void BM_RedrawIntoRecordingCanvas(benchmark::State& state) {
    Frame f(state);
    ListCanvas canvas;
    for (auto _ : state) {
        f.next_time();
        f.redraw(canvas);
        benchmark::DoNotOptimize(canvas.items.data());
    }
    state.counters["items"] = static_cast<double>(canvas.items.size());
}
BENCHMARK(BM_RedrawIntoRecordingCanvas)->Apply(args);

// The QPainter work alone: one recorded frame painted, antialiased, into an offscreen image.
void BM_PaintFrame(benchmark::State& state) {
    bench::qt_app("bench_display");
    Frame f(state);
    CanvasWidget widget;
    widget.resize(W, H);
    f.redraw(widget);
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        widget.paint_to(painter);
    }
    benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_PaintFrame)->Apply(args);

// What a frame tick costs the event thread: the repaint into the widget and its paint.
void BM_RedrawAndPaintFrame(benchmark::State& state) {
    bench::qt_app("bench_display");
    Frame f(state);
    CanvasWidget widget;
    widget.resize(W, H);
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        f.next_time();
        f.redraw(widget);
        QPainter painter(&image);
        widget.paint_to(painter);
    }
    benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_RedrawAndPaintFrame)->Apply(args);

} // namespace
} // namespace tarvelo
