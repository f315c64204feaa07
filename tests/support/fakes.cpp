#include "tests/support/fakes.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "common/file_io.h"

namespace tarvelo::testing {

void ManualScheduler::advance(double ms) {
    const double until = now_ms + ms;
    for (;;) {
        auto it =
            std::min_element(pending.begin(), pending.end(),
                             [](const Entry& a, const Entry& b) { return a.due_ms < b.due_ms; });
        if (it == pending.end() || it->due_ms > until) {
            break;
        }
        Entry e = std::move(*it);
        pending.erase(it);
        now_ms = std::max(now_ms, e.due_ms);
        e.fn();
    }
    now_ms = until;
}

bool ManualScheduler::run_next() {
    return run(std::min_element(pending.begin(), pending.end(), [](const Entry& a, const Entry& b) {
        return a.due_ms < b.due_ms;
    }));
}

bool ManualScheduler::run_next_of(int delay_ms) {
    auto it = pending.end();
    for (auto e = pending.begin(); e != pending.end(); ++e) {
        if (e->delay_ms == delay_ms && (it == pending.end() || e->due_ms < it->due_ms)) {
            it = e;
        }
    }
    return run(it);
}

bool ManualScheduler::run(std::vector<Entry>::iterator it) {
    if (it == pending.end()) {
        return false;
    }
    Entry e = std::move(*it);
    pending.erase(it);
    now_ms = std::max(now_ms, e.due_ms);
    e.fn();
    return true;
}

void RecordingCanvas::line(double x0, double y0, double x1, double y1, const std::string& color,
                           double width) {
    CanvasItem it;
    it.kind = "line";
    it.x0 = x0, it.y0 = y0, it.x1 = x1, it.y1 = y1;
    it.fill = color;
    it.width = width;
    items.push_back(std::move(it));
}

void RecordingCanvas::rect(double x0, double y0, double x1, double y1, const std::string& fill,
                           const std::string& outline, double outline_width) {
    CanvasItem it;
    it.kind = "rect";
    it.x0 = x0, it.y0 = y0, it.x1 = x1, it.y1 = y1;
    it.fill = fill;
    it.outline = outline;
    it.width = outline_width;
    items.push_back(std::move(it));
}

void RecordingCanvas::oval(double x0, double y0, double x1, double y1, const std::string& fill,
                           const std::string& outline, double outline_width) {
    rect(x0, y0, x1, y1, fill, outline, outline_width);
    items.back().kind = "oval";
}

void RecordingCanvas::text(double x, double y, const std::string& text, const std::string& color,
                           TextAnchor anchor) {
    CanvasItem it;
    it.kind = "text";
    it.x0 = it.x1 = x;
    it.y0 = it.y1 = y;
    it.fill = color;
    it.text = text;
    it.anchor = anchor;
    items.push_back(std::move(it));
}

void RecordingCanvas::image(double x, double y, const std::shared_ptr<const Image>& image) {
    CanvasItem it;
    it.kind = "image";
    it.x0 = it.x1 = x;
    it.y0 = it.y1 = y;
    it.image = image.get();
    items.push_back(std::move(it));
}

std::vector<CanvasItem> RecordingCanvas::of_kind(const std::string& kind) const {
    std::vector<CanvasItem> out;
    for (const auto& it : items) {
        if (it.kind == kind) {
            out.push_back(it);
        }
    }
    return out;
}

namespace {

class FakeInput final : public InputPort {
  public:
    FakeInput(FakePorts& owner, std::string name) : owner_(owner), name_(std::move(name)) {}
    std::string description() const override { return "FakeIn(" + name_ + ")"; }
    void close() override {
        owner_.closed.push_back("in:" + name_);
        owner_.input_callback = nullptr;
    }

  private:
    FakePorts& owner_;
    std::string name_;
};

class FakeOutput final : public OutputPort {
  public:
    FakeOutput(FakePorts& owner, std::string name) : owner_(owner), name_(std::move(name)) {}
    std::string description() const override { return "FakeOut(" + name_ + ")"; }
    void send(const midi::Message& msg) override {
        auto it = owner_.fail_send.find(name_);
        if (it != owner_.fail_send.end() && it->second) {
            throw PortError("send failed on " + name_);
        }
        owner_.sent.push_back({name_, msg, owner_.clock ? owner_.clock->now() : 0.0});
    }
    void close() override { owner_.closed.push_back("out:" + name_); }

  private:
    FakePorts& owner_;
    std::string name_;
};

} // namespace

std::unique_ptr<InputPort> FakePorts::open_input(const std::string& name, InputCallback cb) {
    if (auto it = fail_open.find(name); it != fail_open.end()) {
        throw PortError(it->second);
    }
    if (std::find(inputs.begin(), inputs.end(), name) == inputs.end()) {
        throw PortError("no such input port: " + name);
    }
    opened.push_back("in:" + name);
    input_callback = std::move(cb);
    return std::make_unique<FakeInput>(*this, name);
}

std::unique_ptr<OutputPort> FakePorts::open_output(const std::string& name) {
    if (auto it = fail_open.find(name); it != fail_open.end()) {
        throw PortError(it->second);
    }
    if (std::find(outputs.begin(), outputs.end(), name) == outputs.end()) {
        throw PortError("no such output port: " + name);
    }
    opened.push_back("out:" + name);
    return std::make_unique<FakeOutput>(*this, name);
}

void FakePorts::deliver(const std::vector<std::uint8_t>& bytes) {
    if (input_callback) {
        input_callback(bytes);
    }
}

void RecordingHost::set_window_icon(const std::filesystem::path& icon) {
    if (icon_error) {
        throw std::runtime_error(*icon_error);
    }
    if (!std::filesystem::exists(icon)) {
        throw std::runtime_error("no such file: " + path_to_utf8(icon));
    }
}

std::shared_ptr<const Image> RecordingHost::load_image(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    if (!in.read(sig, 8) || std::string(sig, 8) != std::string("\x89PNG\r\n\x1a\n", 8)) {
        return nullptr;
    }
    return std::make_shared<FakeImage>(24, 24);
}

TempAppDir::TempAppDir(const std::string& name)
    : path_(name.empty() ? root_.path() : root_.path() / path_from_utf8(name)) {
    std::filesystem::create_directories(path_);
}

} // namespace tarvelo::testing
