#include "trainer/practice/timing_figures.h"

#include <algorithm>
#include <cmath>

namespace tarvelo {

double LaneFigures::accuracy() const {
    const int done = passed();
    if (done == 0) {
        return 0.0;
    }
    return 100.0 * static_cast<double>(graded() - grades[3]) / static_cast<double>(done);
}

double LaneFigures::mean_ms() const {
    const int n = graded();
    return n == 0 ? 0.0 : error_sum_ms / n;
}

double LaneFigures::spread_ms() const {
    const int n = graded();
    if (n == 0) {
        return 0.0;
    }
    const double mean = mean_ms();
    return std::sqrt(std::max(0.0, error_square_sum_ms / n - mean * mean));
}

void TimingFigures::count(const Judgement& judgement) {
    counters_.count(judgement);
    if (judgement.kind == Judgement::Kind::dropped || judgement.lane < 0) {
        return;
    }
    LaneFigures& lane = lanes_.at(static_cast<std::size_t>(judgement.lane));
    if (judgement.kind == Judgement::Kind::extra) {
        ++lane.extra;
        ++total_.extra;
        return;
    }
    const double ms = judgement.error * 1000.0;
    for (LaneFigures* f : {&lane, &total_}) {
        ++f->grades[static_cast<std::size_t>(judgement.grade)];
        f->error_sum_ms += ms;
        f->error_square_sum_ms += ms * ms;
    }
    const int bin = static_cast<int>(std::floor((ms + HISTOGRAM_MS) / BIN_MS));
    ++histogram_[static_cast<std::size_t>(std::clamp(bin, 0, BINS - 1))];
    errors_ms_.push_back(ms);
}

void TimingFigures::count_unplayed(int lane) {
    ++lanes_.at(static_cast<std::size_t>(lane)).unplayed;
    ++total_.unplayed;
}

void TimingFigures::uncount_unplayed(int lane) {
    --lanes_.at(static_cast<std::size_t>(lane)).unplayed;
    --total_.unplayed;
}

std::string CorrectionSuggestion::text() const {
    if (!ms) {
        return std::to_string(more_needed) + " more graded strokes needed";
    }
    if (*ms == 0) {
        return "your strokes arrive on time";
    }
    return "your strokes arrive " + std::to_string(std::abs(*ms)) + " ms " +
           (*ms > 0 ? "late" : "early");
}

CorrectionSuggestion suggest_correction(const TimingFigures& figures) {
    std::vector<double> errors = figures.errors_ms();
    const int n = static_cast<int>(errors.size());
    if (n < CorrectionSuggestion::STROKES_NEEDED) {
        return {std::nullopt, CorrectionSuggestion::STROKES_NEEDED - n};
    }
    const auto mid = errors.begin() + n / 2;
    std::nth_element(errors.begin(), mid, errors.end());
    double median = *mid;
    if (n % 2 == 0) {
        median = (median + *std::max_element(errors.begin(), mid)) / 2.0;
    }
    return {static_cast<int>(std::lround(median)), 0};
}

} // namespace tarvelo
