#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/app_dirs.h"
#include "tests/support/temp_dir.h"
#include "trainer/app/host.h"
#include "trainer/base/clock.h"
#include "trainer/display/canvas.h"
#include "trainer/midi_io/ports.h"
#include "trainer/practice/practice_store.h"

namespace tarvelo::testing {

class FakeClock final : public Clock {
  public:
    double now() const override { return t; }
    double t = 1000.0;
};

// Timers that run only when the test advances time.
class ManualScheduler final : public Scheduler {
  public:
    struct Entry {
        double due_ms;
        int delay_ms;
        std::function<void()> fn;
    };
    void call_later(int ms, std::function<void()> fn) override {
        pending.push_back({now_ms + ms, ms, std::move(fn)});
    }
    // Runs every timer that falls due within the next ms milliseconds, in due order.
    void advance(double ms);
    // Runs the earliest pending timer; false when none is pending.
    bool run_next();
    // Runs the earliest pending timer that was set `delay_ms` ahead; false when none is.
    bool run_next_of(int delay_ms);
    double now_ms = 0.0;
    std::vector<Entry> pending;

  private:
    // Runs that timer, if it is one.
    bool run(std::vector<Entry>::iterator it);
};

// One item the views painted, with every argument kept.
struct CanvasItem {
    std::string kind; // "line", "rect", "oval", "text", "image"
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string fill;    // fill colour; for lines and texts the colour
    std::string outline; // outline colour
    double width = 0;    // line or outline width
    std::string text;
    TextAnchor anchor = TextAnchor::west;
    const Image* image = nullptr;
};

class RecordingCanvas final : public Canvas {
  public:
    int width() const override { return w; }
    int height() const override { return h; }
    void clear() override {
        items.clear();
        ++clears;
    }
    void line(double x0, double y0, double x1, double y1, const std::string& color,
              double width) override;
    void rect(double x0, double y0, double x1, double y1, const std::string& fill,
              const std::string& outline, double outline_width) override;
    void oval(double x0, double y0, double x1, double y1, const std::string& fill,
              const std::string& outline, double outline_width) override;
    void text(double x, double y, const std::string& text, const std::string& color,
              TextAnchor anchor) override;
    void image(double x, double y, const std::shared_ptr<const Image>& image) override;

    std::vector<CanvasItem> of_kind(const std::string& kind) const;

    int w = 1000;
    int h = 600;
    int clears = 0;
    std::vector<CanvasItem> items;
};

class FakeImage final : public Image {
  public:
    FakeImage(int w, int h) : w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }

  private:
    int w_, h_;
};

// In-memory MIDI ports: names, opens that can be told to fail, sends recorded in order.
class FakePorts final : public MidiPorts {
  public:
    struct Sent {
        std::string port;
        midi::Message msg;
        double at = 0.0; // the clock's reading at the send, where a clock is given
    };
    bool available() const override { return midi_available; }
    std::vector<std::string> input_names() override { return inputs; }
    std::vector<std::string> output_names() override { return outputs; }
    std::unique_ptr<InputPort> open_input(const std::string& name, InputCallback cb) override;
    std::unique_ptr<OutputPort> open_output(const std::string& name) override;

    // Delivers raw bytes to the callback of the open input port.
    void deliver(const std::vector<std::uint8_t>& bytes);

    bool midi_available = true;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::map<std::string, std::string> fail_open; // name -> error text
    std::map<std::string, bool> fail_send;        // name -> sends throw
    std::vector<Sent> sent;
    const Clock* clock = nullptr;    // stamps each send
    std::vector<std::string> opened; // "in:NAME" / "out:NAME", in order
    std::vector<std::string> closed;
    InputCallback input_callback;
};

// The window around the core: records boxes and console lines, answers with scripted values.
class RecordingHost final : public AppHost {
  public:
    struct Box {
        std::string kind; // "info", "warning", "error"
        std::string title;
        std::string text;
    };
    void set_window_icon(const std::filesystem::path& icon) override;
    void build_ui(App&) override { ++builds; }
    Canvas& canvas() override { return canvas_; }
    void focus_main_window() override { ++focus_calls; }
    void show_info(const std::string& title, const std::string& text) override {
        boxes.push_back({"info", title, text});
    }
    void show_warning(const std::string& title, const std::string& text) override {
        boxes.push_back({"warning", title, text});
    }
    void show_error(const std::string& title, const std::string& text) override {
        boxes.push_back({"error", title, text});
    }
    std::shared_ptr<const Image> load_image(const std::filesystem::path& path) override;
    void run_port_dialog() override { dialogs.push_back("ports"); }
    void run_track_mixer() override { dialogs.push_back("tracks"); }
    void run_advanced_dialog() override { dialogs.push_back("advanced"); }
    void run_lane_colors_dialog() override { dialogs.push_back("lane_colors"); }
    void console(const std::string& line) override { console_lines.push_back(line); }
    bool songs_from_index() const override { return from_index; }
    void rescan_songs() override { ++rescans; }

    RecordingCanvas canvas_;
    bool from_index = false; // the song list comes from an index the test hands over
    int rescans = 0;
    std::vector<Box> boxes;
    std::vector<std::string> dialogs;
    void result_recorded() override { ++results_recorded; }
    void show_summary() override { ++summaries_shown; }
    int summaries_shown = 0;
    std::vector<std::string> console_lines;
    int results_recorded = 0;
    std::optional<std::string> icon_error; // set_window_icon throws this text
    int builds = 0;
    int focus_calls = 0;
};

// The practice store in memory: results in the order recorded, preferences, song settings.
class MemoryStore final : public PracticeStore {
  public:
    std::int64_t record(const PlayResult& result) override {
        results.push_back(result);
        results.back().id = static_cast<std::int64_t>(results.size());
        return results.back().id;
    }
    std::vector<PlayResult> recent_results(const std::string& song, int count) override {
        std::vector<PlayResult> out;
        for (auto it = results.rbegin();
             it != results.rend() && static_cast<int>(out.size()) < count; ++it) {
            if (it->song == song) {
                out.push_back(*it);
            }
        }
        return out;
    }
    std::optional<std::string> preference(const std::string& key) override {
        const auto it = preferences.find(key);
        return it == preferences.end() ? std::nullopt : std::optional(it->second);
    }
    void set_preference(const std::string& key, const std::string& value) override {
        preferences[key] = value;
    }
    std::optional<std::string> song_setting(const std::string& song,
                                            const std::string& key) override {
        const auto it = song_settings.find({song, key});
        return it == song_settings.end() ? std::nullopt : std::optional(it->second);
    }
    void set_song_setting(const std::string& song, const std::string& key,
                          const std::string& json_value) override {
        song_settings[{song, key}] = json_value;
    }

    std::vector<PlayResult> results;
    std::map<std::string, std::string> preferences;
    std::map<std::pair<std::string, std::string>, std::string> song_settings;
};

// A temporary application folder, removed at the end of the test: a fresh temporary folder,
// or the folder `name` (UTF-8) inside it.
class TempAppDir {
  public:
    explicit TempAppDir(const std::string& name = "");
    const std::filesystem::path& path() const { return path_; }
    AppDirs dirs() const { return app_dirs_for(path_); }

  private:
    TempDir root_;
    std::filesystem::path path_;
};

} // namespace tarvelo::testing
