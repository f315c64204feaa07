#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "trainer/base/clock.h"
#include "trainer/base/play_timing.h"
#include "trainer/chart/chart.h"
#include "trainer/midi_io/ports.h"
#include "trainer/midi_io/routing.h"

namespace tarvelo {

// What the output scheduler sends from: the song, where the play-through stands in time, the
// filters, and the usable outputs. The event thread hands over a new plan whenever one of these
// changes; the ports and the song stay alive until a plan without them is handed over.
struct OutputPlan {
    const SongMessages* events = nullptr; // the loaded song's; nullptr: none
    PlayTiming timing;
    RouteFilters filters;
    // The usable outputs, in the order each event visits them.
    std::vector<OutputDestination> destinations;
    // While a section is looped: no event at or after this chart time goes out.
    std::optional<double> until;
    // Clock readings of the count-in's metronome clicks, ascending; they sound on the outputs
    // whose role takes them.
    std::vector<double> clicks;
    // The clicks sound without a play-through too (the calibration's).
    bool clicks_alone = false;

    // Song events go out: a song, a play-through and at least one usable output.
    bool sends() const { return events != nullptr && timing.start_ts && !destinations.empty(); }
    friend bool operator==(const OutputPlan&, const OutputPlan&) = default;
};

// Sends each song event when the play position reaches its chart time, on a thread of its own
// that waits on the clock for the next due event: the frame tick's 16 ms no longer delay the
// song. Every decision about what goes where stays with the router. The event thread hands over
// changes through one lock, which no send holds across: while the event thread holds it
// (hold()), nothing is being sent, so it can close ports, replace the song or send All Notes
// Off itself.
class OutputScheduler {
  public:
    enum class Mode {
        own_thread, // the real thing: needs a clock that reads std::chrono::steady_clock
        pumped,     // no thread: pump() sends what is due (tests over a settable clock)
    };

    // on_thread_start runs first thing on the scheduler's own thread: the place to ask for a
    // real-time priority, so that the song keeps its time while the machine is busy.
    OutputScheduler(const Clock& clock, Mode mode, std::function<void()> on_thread_start = {});
    ~OutputScheduler();
    OutputScheduler(const OutputScheduler&) = delete;
    OutputScheduler& operator=(const OutputScheduler&) = delete;

    // While the returned lock is held no event is being sent.
    std::unique_lock<std::mutex> hold() { return std::unique_lock(mutex_); }
    // Takes a new plan (under a held lock) and wakes the thread to act on it at once.
    void set_plan(OutputPlan plan, const std::unique_lock<std::mutex>& held);
    // Takes the plan if it differs from the one in force.
    void update(OutputPlan plan);
    // The router, whose last position and cursor the thread moves; touch it under a held lock
    // or, in pumped mode, on the event thread.
    OutputRouter& router() { return router_; }
    const OutputRouter& router() const { return router_; }
    // The play position up to which song events have gone out; safe from any thread.
    double sent_up_to() const {
        std::lock_guard lock(mutex_);
        return router_.last_cur;
    }

    // Pumped mode: sends everything due at the clock's reading now, and gives the clock
    // reading at which the next event falls due.
    std::optional<double> pump();

    // Ends the thread at once, also in the middle of a wait; nothing is sent afterwards.
    void shut_down();

  private:
    void run();
    // Sends what is due at `now` and gives the clock reading of the next due event.
    std::optional<double> send_due(double now);

    const Clock& clock_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    OutputPlan plan_;
    OutputRouter router_;
    std::size_t click_ = 0; // the next click of the plan's count-in
    bool changed_ = false;
    bool quit_ = false;
    std::thread thread_;
};

// Turns an output scheduler that runs without a thread of its own: each turn sends what is due
// at the clock's reading then. Tests over a settable clock hold one and turn it by hand.
class OutputPump {
  public:
    // Sends everything due now; gives the clock reading at which the next event falls due.
    std::optional<double> pump() {
        return scheduler_ != nullptr ? scheduler_->pump() : std::nullopt;
    }
    // The scheduler it turns; nullptr: none.
    void attach(OutputScheduler* scheduler) { scheduler_ = scheduler; }

  private:
    OutputScheduler* scheduler_ = nullptr;
};

} // namespace tarvelo
