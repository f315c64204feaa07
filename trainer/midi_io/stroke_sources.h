#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "trainer/base/clock.h"
#include "trainer/base/hit_queue.h"
#include "trainer/midi_io/kit_processor.h"
#include "trainer/midi_io/ports.h"

namespace tarvelo {

// The drum note a key press plays: the characters it produces, upper or lower case, when they
// are exactly one drum key; nothing for Shift and the like or for a compose sequence.
std::optional<int> note_for_key_text(const std::string& text);

// The note of a stroke from the drum kit: only a well-formed note-on (status 9n and two data
// bytes) with a velocity above 0 is one.
std::optional<int> note_of_kit_message(std::span<const std::uint8_t> bytes);

// Where strokes come from. A source turns what arrives into strokes, stamps each with the clock
// the moment it is recognised and puts it into the hit queue; the time a stroke then waits
// there does not change its grade. A source judges nothing and filters as little as it can.
class StrokeSource {
  protected:
    StrokeSource(HitQueue& queue, const Clock& clock) : queue_(queue), clock_(clock) {}
    ~StrokeSource() = default;
    StrokeSource(const StrokeSource&) = delete;
    StrokeSource& operator=(const StrokeSource&) = delete;

    // A stroke of `note`, taken now; from any thread but MIDI In's.
    void strike(int note) { queue_.put(HitEvent{"hit", note, clock_.now()}); }
    // A stroke from MIDI In that knows its own time and velocity; on MIDI In's thread, where
    // it neither locks nor allocates.
    void strike(const KitStroke& stroke) {
        queue_.put_from_midi_in(HitEvent{"hit", stroke.note, stroke.ts, stroke.velocity});
    }
    const Clock& clock() const { return clock_; }

  private:
    HitQueue& queue_;
    const Clock& clock_;
};

// The computer keyboard: the drum keys, upper or lower case; every other key strikes nothing.
class KeyboardSource final : public StrokeSource {
  public:
    KeyboardSource(HitQueue& queue, const Clock& clock) : StrokeSource(queue, clock) {}

    // A key press on the main window, as the characters it produces (empty for Shift and the
    // like).
    void _on_key_hit(const std::string& text);
};

// The drum kit over MIDI In: every message that arrives on the open input port goes through
// the kit processor, and what it reads as a stroke (a lane note with its velocity) is queued.
// Where the MIDI system gives each message the time of its frame, a stroke carries that time;
// elsewhere it is stamped as it arrives.
class KitSource final : public StrokeSource {
  public:
    KitSource(HitQueue& queue, const Clock& clock) : StrokeSource(queue, clock) {}
    ~KitSource() { close_quietly(); }

    std::string in_port_name; // the chosen MIDI In port; empty: none
    // The kit map, the hi-hat pedal, floors and guards; the Kit window learns and watches
    // through it.
    KitProcessor processor;
    // Sees every raw message first with the time it came in, on the port library's thread (the
    // kit heard at once); set only while the port is closed.
    std::function<void(std::span<const std::uint8_t>, double)> monitor;

    // MIDI In while open; nullptr while closed.
    const InputPort* in_port() const { return in_port_.get(); }
    // Whether the open port stamps strokes with their frame's time.
    bool timed() const { return in_port_ && timed_; }
    // Opens the port of that exact name in place of any open one; throws PortError when it
    // cannot be opened (the source is closed then).
    void open(MidiPorts& ports, const std::string& port_name);
    // Closes the port; a port that fails to close is forgotten all the same.
    void close_quietly();

    // Raw bytes of one incoming message; runs on the port library's thread, where it reads the
    // clock, reads the message and fills the queue, nothing else.
    void _midi_callback(std::span<const std::uint8_t> bytes);
    // The same for a message that came in at clock reading ts.
    void _timed_callback(std::span<const std::uint8_t> bytes, double ts);

  private:
    std::unique_ptr<InputPort> in_port_;
    bool timed_ = false;
};

// The simulator: a worker that strikes a random lane about four times a second while it runs.
// At most one worker ever strikes: switching it on or off first wakes and joins the one that
// runs, so a switch never waits out a pause.
class Simulator final : public StrokeSource {
  public:
    Simulator(HitQueue& queue, const Clock& clock) : StrokeSource(queue, clock) {}
    ~Simulator() { shut_down(); }

    // sim: whether the worker runs; written here on the event thread, read by the worker.
    std::atomic<bool> running{false};

    void set(bool wanted);
    // Ends the worker for good; later switch-ons start none.
    void shut_down();

  private:
    // The worker's body.
    void _sim_loop();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool shutting_down_ = false;
};

} // namespace tarvelo
