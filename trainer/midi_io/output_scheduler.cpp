#include "trainer/midi_io/output_scheduler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "common/midi/gm_drums.h"
#include "trainer/midi_io/output_slot.h"

namespace tarvelo {

namespace {

// A reading of the steady clock in seconds as the time point the waits take.
std::chrono::steady_clock::time_point steady_time(double seconds) {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds)));
}

} // namespace

OutputScheduler::OutputScheduler(const Clock& clock, Mode mode,
                                 std::function<void()> on_thread_start)
    : clock_(clock) {
    if (mode == Mode::own_thread) {
        thread_ = std::thread([this, start = std::move(on_thread_start)] {
            if (start) {
                start();
            }
            run();
        });
    }
}

OutputScheduler::~OutputScheduler() {
    shut_down();
}

void OutputScheduler::set_plan(OutputPlan plan, const std::unique_lock<std::mutex>&) {
    if (plan.clicks != plan_.clicks) {
        click_ = 0;
    }
    plan_ = std::move(plan);
    changed_ = true;
    wake_.notify_one();
}

void OutputScheduler::update(OutputPlan plan) {
    auto held = hold();
    if (!(plan == plan_)) {
        set_plan(std::move(plan), held);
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
    // The count-in's clicks, the General MIDI side stick.
    const std::vector<double>& clicks = plan_.clicks;
    const bool clicks_sound = plan_.timing.start_ts || plan_.clicks_alone;
    for (; click_ < clicks.size() && clicks[click_] <= now; ++click_) {
        if (!clicks_sound) {
            continue;
        }
        const double due = clicks[click_];
        for (const OutputDestination& to : plan_.destinations) {
            if (to.clicks) {
                send_click_quietly(
                    *to.port, midi::Message::note_on(gm::DRUM_CHANNEL, gm::SIDE_STICK, 100), due);
                send_click_quietly(
                    *to.port, midi::Message::note_off(gm::DRUM_CHANNEL, gm::SIDE_STICK, 0), due);
            }
        }
    }
    std::optional<double> next_click;
    if (click_ < clicks.size() && clicks_sound) {
        next_click = clicks[click_];
    }
    if (!plan_.sends()) {
        return next_click;
    }
    const SongMessages& events = *plan_.events;
    double cur = plan_.timing.position(now);
    // Woken at an event's due time, the position may come out a hair short of the event's
    // time by rounding; it is due all the same.
    if (const auto next = router_.next_event_time(events)) {
        if (const auto due = plan_.timing.clock_at(*next); due && now >= *due) {
            cur = std::max(cur, *next);
        }
    }
    if (plan_.until) {
        // Events at the section's end belong to the next pass.
        cur = std::min(cur, std::nextafter(*plan_.until, -INFINITY));
    }
    router_.route(events, cur, plan_.filters, plan_.destinations, &plan_.timing);
    std::optional<double> next_event;
    if (const auto next = router_.next_event_time(events);
        next && (!plan_.until || *next < *plan_.until)) {
        next_event = plan_.timing.clock_at(*next);
    }
    if (next_click && (!next_event || *next_click < *next_event)) {
        return next_click;
    }
    return next_event;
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
