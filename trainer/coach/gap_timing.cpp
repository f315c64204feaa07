/*
 * Splits a play-through's bars into heard and silent ones by the plan, pools the timing errors of
 * each side, fits a drift to each silent stretch, and words the results. Index i of the record is
 * taken as bar i of the plan, so both must count from the song's first bar. The pooling and the
 * drift read the same two inputs independently; only gap_timing_lines brings their results
 * together.
 */
#include "trainer/coach/gap_timing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "common/text.h"

namespace tarvelo {

namespace {

// Pools bars' figures: sums of the errors and of their squares, rebuilt from each bar's mean
// and spread.
struct Pool {
    int strokes = 0;
    double sum = 0.0;
    double squares = 0.0;

    void add(const BarFigures& b) {
        const int n = b.graded();
        if (n <= 0) {
            return;
        }
        strokes += n;
        sum += n * b.mean_ms;
        // Gives back the bar's sum of squared errors, provided its spread was taken over n strokes
        // and not n - 1. Two bars of 2 strokes with means 0 and 10 and no spread give sum 20 and
        // squares 200: mean 5, spread sqrt(50 - 25) = 5, so differences between bars widen the
        // pooled spread.
        squares += n * (b.spread_ms * b.spread_ms + b.mean_ms * b.mean_ms);
    }
    ErrorFigures figures() const {
        ErrorFigures f;
        f.strokes = strokes;
        if (strokes > 0) {
            f.mean_ms = sum / strokes;
            // Rounding can leave the difference just below zero when the errors are nearly equal;
            // the clamp keeps sqrt from giving NaN.
            f.spread_ms = std::sqrt(std::max(0.0, squares / strokes - f.mean_ms * f.mean_ms));
        }
        return f;
    }
};

// The x values must not all be equal, or sxx is zero; silent_drift passes distinct bar numbers.
// Bars 1, 2, 3 with means 0, 4, 8 give sxy 8 and sxx 2, so 4 ms per bar.
std::optional<double> slope(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() < 2) {
        return std::nullopt;
    }
    const double n = static_cast<double>(x.size());
    double mx = 0.0;
    double my = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        mx += x[i] / n;
        my += y[i] / n;
    }
    double sxy = 0.0;
    double sxx = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    return sxy / sxx;
}

} // namespace

GapTiming gap_timing(const BarRecord& bars, const GapPlan& plan) {
    Pool heard;
    Pool silent;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        (plan.silent(static_cast<long>(i)) ? silent : heard).add(bars[i]);
    }
    return {heard.figures(), silent.figures()};
}

std::vector<SilentStretch> silent_drift(const BarRecord& bars, const GapPlan& plan) {
    std::vector<SilentStretch> stretches;
    const long count = static_cast<long>(bars.size());
    // No step in the loop header: a heard bar advances by one, and a stretch leaves bar just past
    // its end.
    for (long bar = 0; bar < count;) {
        if (!plan.silent(bar)) {
            ++bar;
            continue;
        }
        SilentStretch s;
        s.first_bar = bar;
        std::vector<double> x;
        std::vector<double> y;
        const auto take = [&](long b) {
            const BarFigures& f = bars[static_cast<std::size_t>(b)];
            // A bar without graded strokes is left out, since a mean of 0 would bend the line; the
            // others keep their true bar numbers.
            if (f.graded() > 0) {
                x.push_back(static_cast<double>(b));
                y.push_back(f.mean_ms);
            }
        };
        // The bar before a stretch is a heard one, as the stretch takes in every adjacent silent
        // bar. A song that opens silent has no such starting point.
        if (bar > 0) {
            take(bar - 1);
        }
        for (; bar < count && plan.silent(bar); ++bar) {
            take(bar);
        }
        s.last_bar = bar - 1;
        s.drift_ms_per_bar = slope(x, y);
        stretches.push_back(s);
    }
    return stretches;
}

} // namespace tarvelo

namespace tarvelo {

namespace {

std::string signed_ms(double ms) {
    const long whole = std::lround(ms);
    return (whole > 0 ? "+" : "") + std::to_string(whole) + " ms";
}

std::string figures_line(const char* bars, const ErrorFigures& f) {
    if (f.strokes == 0) {
        return std::string(bars) + ": no strokes";
    }
    return std::string(bars) + ": " + signed_ms(f.mean_ms) + " \xC2\xB1" +
           std::to_string(std::lround(f.spread_ms)) + " ms, " + std::to_string(f.strokes) +
           (f.strokes == 1 ? " stroke" : " strokes");
}

} // namespace

std::vector<std::string> gap_timing_lines(const GapTiming& timing,
                                          const std::vector<SilentStretch>& stretches) {
    std::vector<std::string> lines{figures_line("Heard bars", timing.heard),
                                   figures_line("Silent bars", timing.silent)};
    for (const SilentStretch& s : stretches) {
        std::string bars = s.first_bar == s.last_bar
                               ? "Bar " + std::to_string(s.first_bar + 1)
                               : "Bars " + std::to_string(s.first_bar + 1) + "-" +
                                     std::to_string(s.last_bar + 1);
        if (s.drift_ms_per_bar) {
            // Rounded before the sign is chosen, so that 0.04 shows no plus.
            const double d = std::round(*s.drift_ms_per_bar * 10.0) / 10.0;
            lines.push_back(bars + " silent: drifting " + (d > 0 ? "+" : "") + one_decimal(d) +
                            " ms per bar");
        } else {
            lines.push_back(bars + " silent: too few strokes to tell");
        }
    }
    return lines;
}

} // namespace tarvelo
