#include "trainer/practice/loop.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace tarvelo {

namespace {

using Json = nlohmann::json;

// The grid's beat length in chart seconds at time t: the gap between the beats around it.
double beat_at(const std::vector<double>& beats, double t) {
    constexpr double WITHOUT_GRID = 0.5; // 120 quarter notes a minute
    if (beats.size() < 2) {
        return WITHOUT_GRID;
    }
    auto it = std::upper_bound(beats.begin(), beats.end(), t);
    if (it == beats.end()) {
        --it;
    }
    if (it == beats.begin()) {
        ++it;
    }
    const double gap = *it - *(it - 1);
    return gap > 0.0 ? gap : WITHOUT_GRID;
}

template <class T> T member(const Json& j, const char* key, T fallback) {
    const auto it = j.find(key);
    if (it == j.end()) {
        return fallback;
    }
    if constexpr (std::is_same_v<T, bool>) {
        return it->is_boolean() ? it->get<bool>() : fallback;
    } else {
        return it->is_number() ? static_cast<T>(it->get<double>()) : fallback;
    }
}

} // namespace

std::string LoopSettings::to_json() const {
    const Json j = {
        {"on", on},     {"in_bars", in_bars},           {"from", from},
        {"to", to},     {"trainer", trainer},           {"start_tempo", start_tempo},
        {"step", step}, {"target_tempo", target_tempo}, {"required_accuracy", required_accuracy}};
    return j.dump();
}

LoopSettings LoopSettings::from_json(const std::string& text, const LoopSettings& fallback) {
    const Json j = Json::parse(text, nullptr, false);
    if (!j.is_object()) {
        return fallback;
    }
    LoopSettings s;
    s.on = member(j, "on", fallback.on);
    s.in_bars = member(j, "in_bars", fallback.in_bars);
    s.from = member(j, "from", fallback.from);
    s.to = member(j, "to", fallback.to);
    s.trainer = member(j, "trainer", fallback.trainer);
    s.start_tempo = member(j, "start_tempo", fallback.start_tempo);
    s.step = member(j, "step", fallback.step);
    s.target_tempo = member(j, "target_tempo", fallback.target_tempo);
    s.required_accuracy = member(j, "required_accuracy", fallback.required_accuracy);
    return s;
}

bool counts_in_bars(const MidiChart& chart) {
    return !chart.bars.empty();
}

std::optional<TimeSpan> section_span(const MidiChart& chart, const LoopSettings& loop) {
    TimeSpan span;
    if (loop.in_bars && counts_in_bars(chart)) {
        const auto& bars = chart.bars;
        const auto n = static_cast<long>(bars.size());
        const long first = std::clamp(std::lround(loop.from), 1L, n);
        const long last = std::clamp(std::lround(loop.to), first, n);
        span.from = bars[static_cast<std::size_t>(first - 1)];
        // A bar ends where the next begins; the last bar of the grid ends with the song.
        span.to = last < n ? bars[static_cast<std::size_t>(last)] : chart.length;
    } else {
        span.from = std::max(0.0, loop.from);
        span.to = std::min(loop.to, chart.length);
    }
    if (!(span.to > span.from)) {
        return std::nullopt;
    }
    return span;
}

std::pair<double, double> section_covering(const MidiChart& chart, double t0, double t1) {
    const double lo = std::max(0.0, std::min(t0, t1));
    const double hi = std::max(lo, std::max(t0, t1));
    if (!counts_in_bars(chart)) {
        return {std::round(lo * 10.0) / 10.0, std::round(hi * 10.0) / 10.0};
    }
    const auto& bars = chart.bars;
    // The bar a time lies in: the last bar that starts at or before it.
    auto bar_of = [&](double t) {
        const auto it = std::upper_bound(bars.begin(), bars.end(), t);
        return std::max<long>(1, static_cast<long>(it - bars.begin()));
    };
    return {static_cast<double>(bar_of(lo)), static_cast<double>(bar_of(hi))};
}

std::vector<double> count_in_clicks(const MidiChart& chart, double from, double speed,
                                    double start_ts, double preroll) {
    std::vector<double> clicks;
    if (!(speed > 0.0) || !(preroll > 0.0)) {
        return clicks;
    }
    const double beat = beat_at(chart.beats, from) / speed;
    const int count = static_cast<int>(std::floor(preroll / beat + 1e-9));
    for (int k = count; k >= 1; --k) {
        clicks.push_back(start_ts - k * beat);
    }
    return clicks;
}

SpeedTrainer::Outcome SpeedTrainer::after_pass(double accuracy, const LoopSettings& loop) {
    Outcome out;
    if (accuracy >= loop.required_accuracy) {
        out.target_reached = tempo >= loop.target_tempo;
        tempo = std::min(tempo + loop.step, std::max(loop.target_tempo, loop.start_tempo));
        failed_in_row = 0;
    } else if (++failed_in_row >= 3) {
        tempo = std::max(tempo - loop.step, loop.start_tempo);
        failed_in_row = 0;
    }
    out.tempo = tempo;
    return out;
}

} // namespace tarvelo
