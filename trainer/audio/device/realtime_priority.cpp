#include "trainer/audio/device/realtime_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <systemd/sd-bus.h>

namespace tarvelo {

namespace {

const char* const RTKIT_SERVICE = "org.freedesktop.RealtimeKit1";
const char* const RTKIT_PATH = "/org/freedesktop/RealtimeKit1";

bool set_fifo(int priority) {
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

// Where the process may not set it itself: RealtimeKit, which grants a priority up to its own
// maximum to a process that limits its real-time CPU time (so a runaway thread cannot freeze
// the desktop). Gives the service's refusal, or "" when granted.
std::string ask_realtime_kit(int priority) {
    sd_bus* bus = nullptr;
    if (const int r = sd_bus_open_system(&bus); r < 0) {
        return std::string("no system bus (") + std::strerror(-r) + ")";
    }
    std::string refusal;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::int32_t max_priority = 0;
    std::int64_t max_rttime = 0;
    if (sd_bus_get_property_trivial(bus, RTKIT_SERVICE, RTKIT_PATH, RTKIT_SERVICE,
                                    "MaxRealtimePriority", &error, 'i', &max_priority) < 0 ||
        sd_bus_get_property_trivial(bus, RTKIT_SERVICE, RTKIT_PATH, RTKIT_SERVICE, "RTTimeUSecMax",
                                    &error, 'x', &max_rttime) < 0) {
        refusal = std::string("RealtimeKit does not answer (") +
                  (error.message != nullptr ? error.message : "no reason") + ")";
    } else {
        const rlimit limit{static_cast<rlim_t>(max_rttime), static_cast<rlim_t>(max_rttime)};
        setrlimit(RLIMIT_RTTIME, &limit);
        const auto tid = static_cast<std::uint64_t>(syscall(SYS_gettid));
        const auto granted = static_cast<std::uint32_t>(std::min(priority, max_priority));
        if (sd_bus_call_method(bus, RTKIT_SERVICE, RTKIT_PATH, RTKIT_SERVICE, "MakeThreadRealtime",
                               &error, nullptr, "tu", tid, granted) < 0) {
            refusal = std::string("RealtimeKit refused (") +
                      (error.message != nullptr ? error.message : "no reason") + ")";
        }
    }
    sd_bus_error_free(&error);
    sd_bus_unref(bus);
    return refusal;
}

} // namespace

bool RealtimePriority::raise_this_thread(const std::string& who, int priority) {
    // A thread that already runs in real time (a JACK server's client thread) keeps the
    // priority its server gave it.
    int policy = 0;
    sched_param current{};
    if (pthread_getschedparam(pthread_self(), &policy, &current) == 0 &&
        (policy == SCHED_FIFO || policy == SCHED_RR)) {
        return true;
    }
    rlimit limit{};
    int allowed = priority;
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur > 0) {
        allowed = std::min(priority, static_cast<int>(limit.rlim_cur));
    }
    // Without an rtprio limit the right to set it may still be there (CAP_SYS_NICE).
    if (set_fifo(allowed)) {
        return true;
    }
    const std::string refusal = ask_realtime_kit(priority);
    if (refusal.empty()) {
        return true;
    }
    if (!refusal_said_.exchange(true)) {
        const std::string rtprio = limit.rlim_cur == RLIM_INFINITY ? std::string("unlimited")
                                                                   : std::to_string(limit.rlim_cur);
        console_("No real-time priority for the " + who + ": SCHED_FIFO refused (rtprio limit " +
                 rtprio + ") and " + refusal +
                 "; its timing may suffer while the machine is busy.");
    }
    return false;
}

std::function<void()> RealtimePriority::hook(std::string who, int priority) {
    return [this, who = std::move(who), priority] { raise_this_thread(who, priority); };
}

} // namespace tarvelo
