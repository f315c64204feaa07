// A writer killed at random moments: the history opens afterwards and holds only whole results.
#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <thread>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/practice/history_fixture.h"

namespace tarvelo::practice_test {
namespace {

namespace fs = std::filesystem;

// Result i carries 1 to 12 lanes and says in `unplayed` how many it must have.
PlayResult numbered_result(int i) {
    PlayResult r = sample_result(i % 50);
    const int lanes = 1 + i % 12;
    r.lanes.clear();
    for (int k = 0; k < lanes; ++k) {
        r.lanes.push_back({"Lane " + std::to_string(k), {k + 1, k * 1.5, 2.0, {}}});
    }
    r.unplayed = lanes;
    return r;
}

[[noreturn]] void record_forever(const fs::path& path) {
    try {
        HistoryDb db(path, {});
        for (int i = 0;; ++i) {
            db.record(numbered_result(i));
        }
    } catch (...) {
    }
    ::_exit(3);
}

TEST(HistoryKill, KilledWriterLeavesOnlyWholeResults) {
    TempDir dir;
    const fs::path path = dir.path() / "Tarvelo-history.sqlite";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pause_ms(5, 80);

    std::size_t seen = 0;
    // On a busy machine a writer may be killed before it got to write at all: rounds go on
    // until results were seen.
    for (int round = 0; round < 15 || (seen == 0 && round < 400); ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            record_forever(path);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(rng)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;

        ConsoleLines console;
        {
            HistoryDb db(path, console.sink());
            EXPECT_TRUE(console.lines.empty()) << console.lines.at(0);
            const std::vector<PlayResult> results = db.results();
            EXPECT_GE(results.size(), seen);
            seen = results.size();
            for (const PlayResult& r : results) {
                ASSERT_EQ(r.lanes.size(), static_cast<std::size_t>(r.unplayed)) << "id " << r.id;
                for (std::size_t k = 0; k < r.lanes.size(); ++k) {
                    ASSERT_EQ(r.lanes[k].first, "Lane " + std::to_string(k));
                }
            }
        }
        SQLite::Database raw(path, SQLite::OPEN_READONLY);
        EXPECT_EQ(raw.execAndGet("SELECT count(*) FROM lane_timing WHERE result_id NOT IN "
                                 "(SELECT id FROM results)")
                      .getInt(),
                  0);
    }
    EXPECT_GT(seen, 0u);
    EXPECT_FALSE(fs::exists(dir.path() / "Tarvelo-history.sqlite.bad"));
}

} // namespace
} // namespace tarvelo::practice_test
