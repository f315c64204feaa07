// tarvelo-cli songs, run as the real program over a small song folder.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/library/library_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/cli_run.h"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using cli_test::CliRun;
using cli_test::run_captured;

class SongsCli : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::write_midi_song(songs() / "Zed.mid", 8);
        testing::write_chart_song(songs() / "Pack" / "Caf\xC3\xA9",
                                  "[song]\nname = Nights\nartist = Beyonc\xC3\xA9\n");
        testing::write_chart_song(songs() / "Pack" / "Other",
                                  "[song]\nname = Other\nartist = Ann\ngenre = Metal\n");
    }
    CliRun songs_cli(const std::string& args) {
        return run_captured("'" + (fs::path(TARVELO_BIN_DIR) / "tarvelo-cli").string() +
                                "' songs --folder '" + songs().string() + "' --db '" +
                                (dir.path() / "library.sqlite").string() + "' " + args,
                            dir.path());
    }
    std::vector<std::string> keys(const CliRun& run) {
        std::vector<std::string> out;
        for (const auto& song : nlohmann::json::parse(run.out)) {
            out.push_back(song.at("key").get<std::string>());
        }
        return out;
    }
    fs::path songs() const { return dir.path() / "songs"; }

    testing::TempDir dir;
};

TEST_F(SongsCli, PrintsTheIndexSearchedAndSorted) {
    const CliRun all = songs_cli("");
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(keys(all),
              (std::vector<std::string>{"Pack/Caf\xC3\xA9", "Pack/Other", "Zed.mid"}));
    const auto first = nlohmann::json::parse(all.out).at(0);
    EXPECT_EQ(first.at("artist"), "Beyonc\xC3\xA9");
    EXPECT_EQ(first.at("difficulties"), nlohmann::json::array({"Expert"}));
    EXPECT_EQ(first.at("lane_notes"), (nlohmann::json{{"Kick", 2}, {"Snare", 1}}));
    EXPECT_TRUE(first.at("year").is_null());

    EXPECT_EQ(keys(songs_cli("--search BEYONCE")),
              (std::vector<std::string>{"Pack/Caf\xC3\xA9"}));
    EXPECT_EQ(keys(songs_cli("--search metal")), (std::vector<std::string>{"Pack/Other"}));
    EXPECT_EQ(keys(songs_cli("--sort notes")),
              (std::vector<std::string>{"Pack/Caf\xC3\xA9", "Pack/Other", "Zed.mid"}));
    EXPECT_EQ(keys(songs_cli("--sort length")).back(), "Zed.mid");
}

TEST_F(SongsCli, RefusesAnUnknownSortFieldAndOption) {
    const CliRun field = songs_cli("--sort 'title; DROP TABLE songs'");
    EXPECT_EQ(field.status, 2);
    EXPECT_NE(field.err.find("unknown sort field"), std::string::npos) << field.err;
    const CliRun option = songs_cli("--level 3");
    EXPECT_EQ(option.status, 2);
    EXPECT_NE(option.err.find("usage: tarvelo-cli songs"), std::string::npos) << option.err;
    EXPECT_EQ(songs_cli("").status, 0);
}

} // namespace
} // namespace tarvelo
