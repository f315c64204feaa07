#include "trainer/practice/play_result.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tarvelo {

namespace {

std::chrono::sys_days day_of(const std::tm& tm) {
    using namespace std::chrono;
    return sys_days{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                    day{static_cast<unsigned>(tm.tm_mday)}};
}

// The same moment broken down as UTC and as local time; false where the C library cannot.
bool break_down(std::time_t t, std::tm& utc, std::tm& local) {
#if defined(_WIN32)
    return gmtime_s(&utc, &t) == 0 && localtime_s(&local, &t) == 0;
#else
    return gmtime_r(&t, &utc) != nullptr && localtime_r(&t, &local) != nullptr;
#endif
}

} // namespace

std::string iso_local_time(std::int64_t unix_time) {
    std::tm utc{};
    std::tm local{};
    if (!break_down(static_cast<std::time_t>(unix_time), utc, local)) {
        return {};
    }
    // The offset is read off the two broken-down times, because the C library's own field
    // for it (tm_gmtoff) does not exist everywhere.
    const long long offset_s = (day_of(local) - day_of(utc)).count() * 86400LL +
                               (local.tm_hour - utc.tm_hour) * 3600LL +
                               (local.tm_min - utc.tm_min) * 60LL + (local.tm_sec - utc.tm_sec);
    const long long offset_min = std::llabs(offset_s) / 60;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset_s < 0 ? '-' : '+', offset_min / 60,
                  offset_min % 60);
    return buf;
}

} // namespace tarvelo
