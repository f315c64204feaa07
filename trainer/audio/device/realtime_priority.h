#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace tarvelo {

// Real-time scheduling for the threads whose timing is heard: the output scheduler's and the
// synthesizer's audio thread. The thread gets SCHED_FIFO where the system lets the process set
// it (RLIMIT_RTPRIO, or the right to), else it asks the desktop's real-time service
// (RealtimeKit over the system bus). Where both refuse, the console says so once, and the
// thread goes on at its ordinary priority.
class RealtimePriority {
  public:
    using Console = std::function<void(const std::string&)>;

    explicit RealtimePriority(Console console) : console_(std::move(console)) {}

    // Raises the calling thread to the priority (1-99, lowered to what is allowed); `who`
    // names the thread in the console line. True when it runs in real time now.
    bool raise_this_thread(const std::string& who, int priority);
    // The same as a hook to run on a thread as it starts.
    std::function<void()> hook(std::string who, int priority);

  private:
    Console console_;
    std::atomic<bool> refusal_said_{false};
};

// The priorities asked for: the audio thread above the thread that hands it the song, both
// below a JACK server's own.
inline constexpr int AUDIO_THREAD_PRIORITY = 60;
inline constexpr int SCHEDULER_THREAD_PRIORITY = 50;

} // namespace tarvelo
