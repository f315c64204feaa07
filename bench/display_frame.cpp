// Cost of one highway frame must not grow with the song: the views search the sorted times
// for what can be on screen. Both charts have the same density (33 notes a second, 120 beats a
// minute); the long one lasts ten times as long.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "bench/qt_app.h"
#include "tests/support/fakes.h"
#include "trainer/display/canvas_widget.h"

namespace tarvelo {
namespace {

using testing::FakeClock;
using testing::FakePorts;
using testing::ManualScheduler;
using testing::RecordingCanvas;
using testing::TempAppDir;

constexpr int W = 1280;
constexpr int H = 760;
constexpr double NOTES_PER_SECOND = 20000.0 / 600.0;

// The window around the App: only the canvas matters here.
class FrameHost final : public AppHost {
  public:
    explicit FrameHost(Canvas& canvas) : canvas_(&canvas) {}
    void set_window_icon(const std::filesystem::path&) override {}
    void build_ui(App&) override {}
    Canvas& canvas() override { return *canvas_; }
    void focus_main_window() override {}
    void show_info(const std::string&, const std::string&) override {}
    void show_warning(const std::string&, const std::string&) override {}
    void show_error(const std::string&, const std::string&) override {}
    std::shared_ptr<const Image> load_image(const std::filesystem::path&) override {
        return nullptr;
    }
    void run_port_dialog() override {}
    void run_track_mixer() override {}
    void run_advanced_dialog() override {}
    void run_lane_colors_dialog() override {}
    void console(const std::string&) override {}
    void use(Canvas& canvas) { canvas_ = &canvas; }

  private:
    Canvas* canvas_;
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

// An App over the fakes with a long chart loaded, looking at the middle of the song.
struct Frame {
    explicit Frame(const benchmark::State& state)
        : host(recording), app(AppEnv{dir.dirs(), clock, scheduler, ports, host}) {
        recording.w = W;
        recording.h = H;
        app.view_mode.set(state.range(0) == 0 ? "Horizontal" : "Perspective");
        app.chart = long_chart(static_cast<int>(state.range(1)));
        app.muted_notes = {45};
        mid = app.chart->length / 2;
        app._current_visual_time = mid;
    }
    // A visual time that moves on by a frame each call, over one second around the middle.
    void next_time() { app._current_visual_time = mid + (frame++ % 60) / 60.0; }

    TempAppDir dir;
    FakeClock clock;
    ManualScheduler scheduler;
    FakePorts ports;
    RecordingCanvas recording;
    FrameHost host;
    App app;
    double mid = 0.0;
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
    for (auto _ : state) {
        f.next_time();
        f.app._redraw();
        benchmark::DoNotOptimize(f.recording.items.data());
    }
    state.counters["items"] = static_cast<double>(f.recording.items.size());
}
BENCHMARK(BM_RedrawIntoRecordingCanvas)->Apply(args);

// The QPainter work alone: one recorded frame painted, antialiased, into an offscreen image.
void BM_PaintFrame(benchmark::State& state) {
    bench::qt_app("bench_display");
    Frame f(state);
    CanvasWidget widget;
    widget.resize(W, H);
    f.host.use(widget);
    f.app._redraw();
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
    f.host.use(widget);
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        f.next_time();
        f.app._redraw();
        QPainter painter(&image);
        widget.paint_to(painter);
    }
    benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_RedrawAndPaintFrame)->Apply(args);

} // namespace
} // namespace tarvelo
