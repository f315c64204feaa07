#include "trainer/settings/chart_difficulty.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace tarvelo {
namespace {

TEST(ChartDifficulty, ExpertUntilAnotherIsStoredAndKeptByName) {
    const testing::TempDir dir;
    const auto path = preferences_path(dir.path());
    const auto quiet = [](const std::string&) {};
    {
        JsonStore prefs(path, quiet);
        EXPECT_EQ(chart_difficulty(prefs), Difficulty::expert);
        set_chart_difficulty(prefs, Difficulty::medium);
    }
    JsonStore prefs(path, quiet);
    EXPECT_EQ(prefs.get_string(CHART_DIFFICULTY_KEY, ""), "Medium");
    EXPECT_EQ(chart_difficulty(prefs), Difficulty::medium);
    for (const auto& [stored, read] : {std::pair{nlohmann::json("easy"), Difficulty::easy},
                                       std::pair{nlohmann::json("HARD"), Difficulty::hard},
                                       std::pair{nlohmann::json("Expert+"), Difficulty::expert},
                                       std::pair{nlohmann::json(2), Difficulty::expert}}) {
        prefs.set(CHART_DIFFICULTY_KEY, stored);
        EXPECT_EQ(chart_difficulty(prefs), read) << stored;
    }
}

} // namespace
} // namespace tarvelo
