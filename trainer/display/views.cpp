#include "trainer/display/views.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "trainer/chart/lane_pairs.h"
#include "trainer/coach/weak_spots.h"

namespace tarvelo::views {

namespace {

constexpr double PULSE_WINDOW = 0.25;
constexpr const char* BAR_CLEAN = "#22c55e";
constexpr const char* BAR_FAIR_COLOR = "#f59e0b";
constexpr const char* BAR_WEAK = "#ef4444";

const std::array<std::pair<std::string, std::string>, 4>& result_colors() {
    static const std::array<std::pair<std::string, std::string>, 4> table = {{
        {"Perfect", "#22c55e"},
        {"Great", "#84cc16"},
        {"Good", "#f59e0b"},
        {"Miss", "#ef4444"},
    }};
    return table;
}

} // namespace

const std::string* result_color(std::string_view result) {
    for (const auto& [name, color] : result_colors()) {
        if (name == result) {
            return &color;
        }
    }
    return nullptr;
}

std::string lane_color(const LaneColors& colors, int note, const std::string& fallback) {
    return colors.get(note).value_or(fallback);
}

std::optional<int> lane_note_of(const NoteEvent& ev) {
    if (ev.lane < 0 || ev.lane >= static_cast<int>(LANE_ORDER.size())) {
        return std::nullopt;
    }
    return LANE_ORDER[static_cast<std::size_t>(ev.lane)];
}

double pulsed_radius(double base, const NoteEvent& ev, double tdiff) {
    const double dist = std::abs(tdiff);
    const double anim = (ev.judged && dist < PULSE_WINDOW) ? 1.0 - dist / PULSE_WINDOW : 0.0;
    if (!ev.judged || anim <= 0.0) {
        return base;
    }
    if (ev.result == "Miss") {
        return base * (1.0 - 0.5 * anim);
    }
    return base * (1.0 + 0.6 * anim);
}

void draw_note(Canvas& canvas, double x, double y, double r, const std::string& color) {
    canvas.oval(x - r, y - r, x + r, y + r, color, "", 0.0);
    canvas.oval(x - r, y - r, x + r, y + r, "", BACKGROUND, 1.0);
}

namespace {

std::shared_ptr<const Image> icon_of(const Scene& scene, int note) {
    const auto icon = scene.icons.find(note);
    return icon != scene.icons.end() ? icon->second : nullptr;
}

} // namespace

void draw_label(Canvas& canvas, const Scene& scene, int note, double x, double y, TextAnchor anchor,
                double pair_dx, double pair_dy) {
    const LanePair* pair =
        scene.chart != nullptr && scene.chart->paired_lanes ? shown_pair_of(note) : nullptr;
    const std::string color = scene.muted_notes.count(note) > 0
                                  ? MUTED_LABEL
                                  : lane_color(scene.colors, note, DEFAULT_LABEL);
    if (const auto icon = icon_of(scene, note)) {
        canvas.image(x, y, icon);
        if (pair == nullptr) {
            return;
        }
        if (const auto tom = icon_of(scene, pair->tom)) {
            canvas.image(x + pair_dx, y + pair_dy, tom);
        } else {
            canvas.text(x + pair_dx, y + pair_dy, std::string(pair->label), color, anchor);
        }
        return;
    }
    canvas.text(x, y, pair != nullptr ? std::string(pair->label) : note_label(note), color, anchor);
}

std::string note_color(const NoteEvent& ev, std::string color) {
    if (ev.judged) {
        if (const std::string* rc = result_color(ev.result.text())) {
            return *rc;
        }
    }
    return color;
}

double dynamics_radius(const Scene& scene, std::size_t index, double r) {
    if (!scene.show_dynamics || scene.dynamics == nullptr) {
        return r;
    }
    return scene.dynamics->at(index) == Dynamics::ghost ? r * GHOST_SCALE : r;
}

void draw_dynamics_marks(Canvas& canvas, const Scene& scene, std::size_t index, double x, double y,
                         double r) {
    if (!scene.show_dynamics) {
        return;
    }
    if (scene.dynamics != nullptr && scene.dynamics->at(index) == Dynamics::accent) {
        const double ring = r + 3.0;
        canvas.oval(x - ring, y - ring, x + ring, y + ring, "", ACCENT_RING, 2.0);
    }
    if (scene.verdicts == nullptr || index >= scene.verdicts->size()) {
        return;
    }
    const auto& verdict = (*scene.verdicts)[index];
    if (verdict == DynamicsVerdict::too_loud) {
        canvas.text(x, y - r - 8.0, "\xE2\x96\xB2", VERDICT_MARK, TextAnchor::center);
    } else if (verdict == DynamicsVerdict::too_soft) {
        canvas.text(x, y + r + 8.0, "\xE2\x96\xBC", VERDICT_MARK, TextAnchor::center);
    }
}

void draw_bar_marks(Canvas& canvas, const Scene& scene, int w) {
    if (scene.bar_badness == nullptr || scene.chart == nullptr || !(scene.chart->length > 0.0)) {
        return;
    }
    const std::vector<double>& bars = scene.chart->bars;
    const double scale = (w - 40) / scene.chart->length;
    for (std::size_t i = 0; i < bars.size() && i < scene.bar_badness->size(); ++i) {
        const std::optional<double>& badness = (*scene.bar_badness)[i];
        if (!badness) {
            continue;
        }
        const double end = i + 1 < bars.size() ? bars[i + 1] : scene.chart->length;
        const char* color = *badness >= WEAK_BADNESS ? BAR_WEAK
                            : *badness >= BAR_FAIR   ? BAR_FAIR_COLOR
                                                     : BAR_CLEAN;
        // A pixel between bars keeps neighbours of one colour apart.
        canvas.rect(20.0 + bars[i] * scale, 20.0,
                    std::max(20.0 + bars[i] * scale + 1.0, 20.0 + end * scale - 1.0), 24.0, color,
                    "", 0.0);
    }
}

void draw_progress_bar(Canvas& canvas, const MidiChart& chart, double cur, int w) {
    if (!(chart.length > 0.0)) {
        return;
    }
    const double frac = std::clamp(cur / chart.length, 0.0, 1.0);
    canvas.rect(20.0, 16.0, 20.0 + frac * (w - 40), 18.0, HIT_LINE, "", 0.0);
}

} // namespace tarvelo::views
