#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "trainer/practice/play_result.h"

namespace tarvelo {
namespace {

// Sets the process's time zone for one test and puts the old one back.
class ZoneScope {
  public:
    explicit ZoneScope(const char* tz) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ZoneScope() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

  private:
    std::optional<std::string> old_;
};

// POSIX zone rules, so the cases need no zone database on the machine.
TEST(IsoLocalTime, LocalTimeWithItsOffsetFromUtc) {
    struct Case {
        const char* tz;
        std::int64_t unix_time;
        const char* want;
    };
    const Case cases[] = {
        {"UTC0", 0, "1970-01-01T00:00:00+00:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1797330153, "2026-12-15T11:22:33+01:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1782900000, "2026-07-01T12:00:00+02:00"},
        // Ahead of UTC into the next day and year, behind it back into the old one.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1798759800, "2027-01-01T00:30:00+01:00"},
        {"EST5EDT,M3.2.0,M11.1.0", 1798769700, "2026-12-31T21:15:00-05:00"},
        // Offsets with minutes, both ways.
        {"IST-5:30", 1797330153, "2026-12-15T15:52:33+05:30"},
        {"<-0330>3:30", 1798759800, "2026-12-31T20:00:00-03:30"},
    };
    for (const Case& c : cases) {
        ZoneScope zone(c.tz);
        EXPECT_EQ(iso_local_time(c.unix_time), c.want) << c.tz << " " << c.unix_time;
    }
}

} // namespace
} // namespace tarvelo
