#include "trainer/midi_out/output_scheduler.h"

#include <algorithm>
#include <chrono>

namespace tarvelo {

namespace {

// A reading of the steady clock in seconds as the time point the waits take.
std::chrono::steady_clock::time_point steady_time(double seconds) {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds)));
}

} // namespace

OutputScheduler::OutputScheduler(const Clock& clock, Mode mode) : clock_(clock) {
    if (mode == Mode::own_thread) {
        thread_ = std::thread([this] { run(); });
    }
}

OutputScheduler::~OutputScheduler() {
    shut_down();
}

void OutputScheduler::set_plan(OutputPlan plan, const std::unique_lock<std::mutex>&) {
    plan_ = std::move(plan);
    changed_ = true;
    wake_.notify_one();
}

void OutputScheduler::update(const OutputPlan& plan) {
    auto held = hold();
    if (!(plan == plan_)) {
        set_plan(plan, held);
    }
}

std::optional<double> OutputScheduler::pump() {
    auto held = hold();
    return send_due(clock_.now());
}

void OutputScheduler::shut_down() {
    {
        auto held = hold();
        quit_ = true;
        plan_ = OutputPlan{};
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::optional<double> OutputScheduler::send_due(double now) {
    if (!plan_.sends()) {
        return std::nullopt;
    }
    const std::vector<TimedMessage>& events = *plan_.events;
    double cur = plan_.timing.position(now);
    // Woken at an event's due time, the position may come out a hair short of the event's
    // time by rounding; it is due all the same.
    if (const auto next = router_.next_event_time(events)) {
        if (const auto due = plan_.timing.clock_at(*next); due && now >= *due) {
            cur = std::max(cur, *next);
        }
    }
    router_.route(events, cur, plan_.filters, plan_.audio, plan_.led);
    const auto next = router_.next_event_time(events);
    return next ? plan_.timing.clock_at(*next) : std::nullopt;
}

void OutputScheduler::run() {
    auto held = hold();
    while (!quit_) {
        changed_ = false;
        const auto due = send_due(clock_.now());
        const auto woken = [this] { return quit_ || changed_; };
        if (due) {
            wake_.wait_until(held, steady_time(*due), woken);
        } else {
            wake_.wait(held, woken);
        }
    }
}

} // namespace tarvelo
